// The main of every test program. The tests read the shipped assets and the reference
// pictures by paths relative to the source tree, where ctest runs them; a program started by
// hand from another folder (a debugger, a build folder) moves there first instead of failing
// on files it cannot find.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv) {
  std::error_code ec;
  const std::filesystem::path tree = TWINSPOT_SOURCE_TREE;
  if (!std::filesystem::equivalent(std::filesystem::current_path(ec), tree, ec)) {
    std::filesystem::current_path(tree, ec);
    if (ec)
      std::fprintf(stderr, "cannot work in the source tree %s: %s\n", tree.c_str(), ec.message().c_str());
    else
      std::fprintf(stderr, "working in the source tree %s\n", tree.c_str());
  }
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
