// The leak check at the exit of a sanitized program, with the runtime defaults every program
// of the build links: the GL driver's LLVM gives the main thread a dynamic thread-local block,
// and where that block lands in the heap must not crash the check, hide what it holds, or
// hide a real leak.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

// GCC marks an AddressSanitizer build with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LEAK_CHECKED_BUILD 1
#endif
#endif

namespace {

struct ChildRun {
  int status = -1;
  std::string output;  // standard output and error
};

ChildRun RunChild(const std::string& what) {
  const std::string command =
      std::string("'") + LEAK_CHECK_EXIT_CHILD + "' '" + THREAD_LOCAL_MODULE + "' " + what + " 2>&1";
  ChildRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(LeakCheckExitTest, ThreadLocalBlocksNeitherCrashTheCheckNorHideLeaks) {
#if !defined(LEAK_CHECKED_BUILD)
  GTEST_SKIP() << "the leak check runs in sanitizer builds";
#endif
  struct Case {
    const char* what;
    int status;          // the child's exit status
    const char* prints;  // what its output must hold
  };
  const Case cases[] = {
      // The block 16 bytes into a page (the fixture checks it got there).
      {"page-offset", 0, "offset 16\n"},
      // Pointers held only in the main thread's and a live worker's blocks are no leak.
      {"held", 0, "leaks while held 0\n"},
      // The check still runs and reports.
      {"leak", 1, "detected memory leaks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ChildRun run = RunChild(c.what);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.prints), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer has encountered a fatal error"), std::string::npos) << run.output;
  }
}

}  // namespace
