// Pictures written as PNG: read back unchanged at every size and content, and a picture that
// cannot be written leaves nothing behind under its name.
#include "platform/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Gives each test an empty folder of its own, named after the test, so that checks for files that
// must not exist see only what that test wrote.
class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("twinspot-png-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// Content that every filter byte matters for: noise, gradients, flat runs and transparency.
render::Image MakeImage(int w, int h, int kind) {
  // The same arguments give the same pixels, four bytes each, rows one after another. Kind 0 is
  // noise, 1 a wrapping gradient, and any other value a ramp down the rows with a transparent left
  // half.
  render::Image image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  std::uint32_t state = 12345u + static_cast<std::uint32_t>(kind);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    // Splits the byte index into a pixel and its place: with w = 3, byte 17 is channel 1 of pixel
    // 4, at x = 1, y = 1.
    const std::size_t pixel = i / 4, x = pixel % static_cast<std::size_t>(w), y = pixel / static_cast<std::size_t>(w);
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The noise takes the top
    // byte because the low bits of such a sequence repeat after a short run.
    state = state * 1664525u + 1013904223u;
    switch (kind) {
      case 0:
        image.pixels[i] = static_cast<std::uint8_t>(state >> 24);
        break;
      case 1:
        // The remainder binds as (i % 4) * 60, an offset per channel. At x = 40, y = 0, channel 3
        // the sum is 280 + 180 = 460, which the mask turns into 204.
        image.pixels[i] = static_cast<std::uint8_t>((x * 7 + y * 3 + i % 4 * 60) & 0xff);
        break;
      default:
        // Transparent pixels keep their row's colour, so a round trip that dropped colour under
        // zero alpha would fail the comparison. At width 17 columns 0 to 7 are transparent; at
        // height 5 the rows hold 0, 51, 102, 153 and 204.
        image.pixels[i] = i % 4 == 3 ? static_cast<std::uint8_t>(x < static_cast<std::size_t>(w) / 2 ? 0 : 255)
                                     : static_cast<std::uint8_t>(y * 255 / static_cast<std::size_t>(h));
        break;
    }
  }
  return image;
}

TEST_F(PngTest, PicturesReadBackUnchanged) {
  struct Case {
    int width, height, kind;
  };
  // 1 x 1; odd widths; a picture whose deflated data spans several IDAT chunks (noise).
  for (const Case& c :
       {Case{1, 1, 0}, Case{3, 2, 1}, Case{17, 5, 2}, Case{301, 203, 0}, Case{540, 960, 1}, Case{64, 33, 2}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " kind " + std::to_string(c.kind));
    const render::Image image = MakeImage(c.width, c.height, c.kind);
    // One name for all cases, so each write after the first also has to replace an existing
    // picture.
    const std::filesystem::path file = dir_ / "picture.png";
    ASSERT_TRUE(render::writePng(file, image));
    render::Image back;
    ASSERT_TRUE(render::readPng(file, back));
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_TRUE(back.pixels == image.pixels);
  }
}

// A picture written from its rows asks for them in order, a band at a time, never the whole
// picture at once, and reads back as the picture.
TEST_F(PngTest, APictureWrittenFromBandsOfRowsReadsBackWhole) {
  // Heights on both sides of the 64-row limit: 65 needs at least two bands and 200 at least four.
  for (const int height : {1, 63, 64, 65, 200}) {
    SCOPED_TRACE("height " + std::to_string(height));
    const render::Image image = MakeImage(37, height, 0);
    const std::size_t stride = 37 * 4;
    int next = 0, largest = 0;
    const std::filesystem::path file = dir_ / "banded.png";
    // The callback fills `out` with `count` rows starting at row `first` and returns whether it
    // could. Its checks are EXPECT, because ASSERT returns without a value and would not compile
    // in a lambda that returns bool.
    ASSERT_TRUE(render::writePng(file, image.width, image.height, [&](int first, int count, std::uint8_t* out) {
      EXPECT_EQ(first, next) << "rows in order, each once";
      next = first + count;
      largest = std::max(largest, count);
      std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * stride),
                  static_cast<std::size_t>(count) * stride, out);
      return true;
    }));
    // Together with the check in the callback this shows that the bands cover every row with no
    // gap or repeat.
    EXPECT_EQ(next, height);
    EXPECT_LE(largest, std::min(height, 64)) << "a band, not the picture";
    render::Image back;
    ASSERT_TRUE(render::readPng(file, back));
    EXPECT_TRUE(back.pixels == image.pixels);
  }
}

// Rows that cannot be read fail the write and leave the file that was there.
TEST_F(PngTest, RowsThatCannotBeReadLeaveTheOldPicture) {
  const std::filesystem::path file = dir_ / "kept.png";
  const render::Image old = MakeImage(9, 9, 2);
  ASSERT_TRUE(render::writePng(file, old));
  const render::Image image = MakeImage(20, 150, 1);
  // The picture has 150 rows, so a band starting at row 0 succeeds and the failure comes only
  // after some rows were accepted. The fill value differs from the old picture, so a partial
  // replacement would show.
  EXPECT_FALSE(render::writePng(file, image.width, image.height, [&](int first, int count, std::uint8_t* out) {
    std::fill_n(out, static_cast<std::size_t>(count) * 20 * 4, std::uint8_t{7});
    return first < 64;  // the second band fails
  }));
  // A width of zero is refused even though the callback would succeed.
  EXPECT_FALSE(render::writePng(file, 0, 10, [](int, int, std::uint8_t*) { return true; }));
  render::Image back;
  ASSERT_TRUE(render::readPng(file, back));
  EXPECT_TRUE(back.pixels == old.pixels);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "kept.png.part"));
}

// Rows added as they come, in any grouping, read back as the picture.
TEST_F(PngTest, RowsAddedInAnyGroupingReadBackAsThePicture) {
  const render::Image image = MakeImage(41, 130, 0);
  const std::size_t stride = 41 * 4;
  // Parentheses make 130 groups of one row, braces a single group of 130. The last grouping also
  // adds up to 130 and includes an empty group, which must be accepted without moving the
  // position.
  for (const std::vector<int>& groups :
       {std::vector<int>{130}, std::vector<int>(130, 1), std::vector<int>{7, 0, 64, 59}}) {
    SCOPED_TRACE("first group " + std::to_string(groups.front()) + " of " + std::to_string(groups.size()));
    const std::filesystem::path file = dir_ / "rows.png";
    // The round before left a finished file here, which would fail the check that nothing appears
    // before finish().
    std::filesystem::remove(file);
    render::PngWriter writer;
    ASSERT_TRUE(writer.open(file, image.width, image.height));
    int first = 0;
    for (const int count : groups) {
      ASSERT_TRUE(writer.addRows(image.pixels.data() + static_cast<std::size_t>(first) * stride, count));
      first += count;
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "the file appears only when whole";
    ASSERT_TRUE(writer.finish());
    render::Image back;
    ASSERT_TRUE(render::readPng(file, back));
    EXPECT_TRUE(back.pixels == image.pixels);
  }
}

// A picture whose rows stop short, run past its height or are dropped unfinished leaves the
// file that was there and no partial file.
TEST_F(PngTest, APictureLeftIncompleteLeavesTheOldOne) {
  const std::filesystem::path file = dir_ / "kept.png";
  const render::Image old = MakeImage(9, 9, 2);
  const render::Image image = MakeImage(20, 30, 1);
  enum class End { Short, PastTheEnd, Dropped };
  // Each round accepts 20 of 30 rows first. Short then finishes ten rows early, PastTheEnd offers
  // 11 more, one too many, and Dropped lets the writer go out of scope without finishing.
  for (const End end : {End::Short, End::PastTheEnd, End::Dropped}) {
    SCOPED_TRACE(static_cast<int>(end));
    ASSERT_TRUE(render::writePng(file, old));
    {
      // The writer lives in an inner block so that its destructor has run before the folder is
      // checked; for Dropped that is the only chance to remove the partial file.
      render::PngWriter writer;
      ASSERT_TRUE(writer.open(file, image.width, image.height));
      ASSERT_TRUE(writer.addRows(image.pixels.data(), 20));
      if (end == End::Short) {
        EXPECT_FALSE(writer.finish());
      }
      if (end == End::PastTheEnd) {
        EXPECT_FALSE(writer.addRows(image.pixels.data(), 11));
        // A refused group spoils the whole picture: finishing afterwards fails too.
        EXPECT_FALSE(writer.finish());
      }
    }
    render::Image back;
    ASSERT_TRUE(render::readPng(file, back));
    EXPECT_TRUE(back.pixels == old.pixels);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "kept.png.part"));
  }
  // A refused open leaves the writer closed, so adding rows and finishing both report failure.
  render::PngWriter empty;
  EXPECT_FALSE(empty.open(file, 0, 4));
  EXPECT_FALSE(empty.addRows(image.pixels.data(), 1)) << "not open";
  EXPECT_FALSE(empty.finish());
}

TEST_F(PngTest, APictureThatCannotBeWrittenLeavesNothingBehind) {
  const render::Image good = MakeImage(8, 8, 1);
  render::Image malformed = good;
  // An 8 x 8 picture needs 256 bytes; this one has 255.
  malformed.pixels.pop_back();
  const std::filesystem::path folder = dir_ / "taken";
  // The entry inside shows afterwards whether the folder in the way was emptied or replaced.
  std::filesystem::create_directories(folder / "inside");
  struct Case {
    const char* name;
    std::filesystem::path path;
    const render::Image* image;
  };
  for (const Case& c :
       {Case{"no such folder", dir_ / "missing" / "a.png", &good}, Case{"a folder of that name", folder, &good},
        Case{"malformed pixels", dir_ / "b.png", &malformed}}) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(render::writePng(c.path, *c.image));
  }
  // The writer does not create missing parent folders.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
  EXPECT_TRUE(std::filesystem::exists(folder / "inside")) << "a folder in the way stays as it was";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "b.png"));
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    EXPECT_NE(entry.path().extension(), ".part") << entry.path() << ": a half-written picture is left";
}

}  // namespace
