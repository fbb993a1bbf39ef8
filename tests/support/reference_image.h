#pragma once
// Reference-picture checks: a drawn image against a PNG in the source tree, per channel with
// a small tolerance. TWINSPOT_UPDATE_REFERENCE=1 writes the reference instead (check it by
// eye); a mismatch leaves the drawn picture in the temp directory as `actualName`.
#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace test_support {

inline void ExpectMatchesReference(const render::Image& image, const std::filesystem::path& reference,
                                   const std::string& actualName, int tolerance = 6) {
  if (std::getenv("TWINSPOT_UPDATE_REFERENCE")) {
    std::filesystem::create_directories(reference.parent_path());
    ASSERT_TRUE(render::writePng(reference, image));
    GTEST_SKIP() << "reference written to " << reference;
  }
  render::Image expected;
  ASSERT_TRUE(render::readPng(reference, expected)) << "make it with TWINSPOT_UPDATE_REFERENCE=1 and check it by eye";
  ASSERT_EQ(expected.width, image.width);
  ASSERT_EQ(expected.height, image.height);
  int worst = 0;
  std::size_t off = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const int d = std::abs(static_cast<int>(image.pixels[i]) - static_cast<int>(expected.pixels[i]));
    worst = std::max(worst, d);
    if (d > tolerance) ++off;
  }
  if (off > 0) render::writePng(std::filesystem::temp_directory_path() / actualName, image);
  EXPECT_EQ(off, 0u) << "channels off by more than " << tolerance << "; worst " << worst
                     << "; the picture drawn is in the temp directory as " << actualName;
}

}  // namespace test_support
