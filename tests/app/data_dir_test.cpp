// The executable's own pieces: its data directory (mode, lock, what may stand in its place)
// and the value of --frames.
#include "app/data_dir.h"

#include "app/frame_count.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class DataDirectoryTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX inside the buffer, so root is taken from pattern only after the
  // call. Each test gets a directory of its own, and no lock or file carries over to the next one.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "twinspot-dir-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST_F(DataDirectoryTest, IsMadeForTheUserOnly) {
  // Neither "share" nor "twinspot" exists yet, so Open has to make the parent directory as well.
  const fs::path data = root / "share" / "twinspot";
  const DataDirectory dir = DataDirectory::Open(data);
  ASSERT_TRUE(dir.ready()) << dir.error();
  EXPECT_EQ(dir.exitCode(), 0);
  struct stat info {};
  ASSERT_EQ(::stat(data.c_str(), &info), 0);
  // The mask 07777 drops the file type but keeps the set-id and sticky bits, so exactly rwx for
  // the owner and nothing else passes.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(DataDirectoryTest, ASecondHolderIsToldItIsInUseUntilTheFirstLetsGo) {
  const fs::path data = root / "data";
  {
    // The braces bound the lifetime of first: its lock has to be gone by the time the third Open
    // runs below them.
    const DataDirectory first = DataDirectory::Open(data);
    ASSERT_TRUE(first.ready()) << first.error();
    // Both holders live in this one process, so the lock must also conflict within a process, not
    // just between two of them.
    const DataDirectory second = DataDirectory::Open(data);
    EXPECT_EQ(second.state(), DataDirectory::State::InUse);
    EXPECT_EQ(second.exitCode(), kExitDataDirectoryInUse);
    EXPECT_THAT(second.error(), HasSubstr("Another twinspot is already running"));
    EXPECT_THAT(second.error(), HasSubstr(data.string()));
  }
  EXPECT_TRUE(DataDirectory::Open(data).ready()) << "the lock goes with its holder";
}

TEST_F(DataDirectoryTest, AFileInItsPlaceIsAClearError) {
  std::ofstream(root / "data") << "not a directory";
  const DataDirectory dir = DataDirectory::Open(root / "data");
  EXPECT_EQ(dir.state(), DataDirectory::State::Failed);
  EXPECT_EQ(dir.exitCode(), 1);
  EXPECT_THAT(dir.error(), HasSubstr("not a directory"));
}

TEST_F(DataDirectoryTest, ItsPathIsEscapedInMessages) {
  // The directory name really holds a newline and an escape byte. The first holder stays alive so
  // that the second Open fails with a message quoting this path.
  const fs::path data = root / "evil\n[Info] forged\x1b[2J";
  const DataDirectory first = DataDirectory::Open(data);
  ASSERT_TRUE(first.ready()) << first.error();
  const DataDirectory second = DataDirectory::Open(data);
  EXPECT_THAT(second.error(), HasSubstr("evil\\x0a[Info] forged\\x1b[2J"));
  EXPECT_EQ(second.error().find('\n'), std::string::npos);
  EXPECT_EQ(second.error().find('\x1b'), std::string::npos);
}

struct FramesCase {
  const char* name;
  std::string text;
  // nullopt marks a text that must be refused.
  std::optional<long> frames;
};

class FrameCount : public ::testing::TestWithParam<FramesCase> {};

TEST_P(FrameCount, IsADecimalNumberInRange) {
  std::string error;
  // error starts empty on each run, so a successful parse must leave it empty too.
  EXPECT_EQ(ParseFrameCount(GetParam().text, &error), GetParam().frames);
  if (GetParam().frames)
    EXPECT_EQ(error, "");
  else
    EXPECT_THAT(error, HasSubstr("--frames takes a decimal whole number"));
}

// The limit is checked on both sides: LONG_MAX itself parses, while 9223372036854775808, one more
// than a 64-bit long holds, is refused rather than clamped.
INSTANTIATE_TEST_SUITE_P(
    Values, FrameCount,
    ::testing::Values(FramesCase{"Zero", "0", 0L}, FramesCase{"Ten", "10", 10L},
                      FramesCase{"LeadingZeroIsStillDecimal", "010", 10L},
                      FramesCase{"Largest", std::to_string(LONG_MAX), LONG_MAX},
                      FramesCase{"PastTheLargest", "9223372036854775808", std::nullopt},
                      FramesCase{"FarPast", std::string(40, '9'), std::nullopt},
                      FramesCase{"Hexadecimal", "0x10", std::nullopt}, FramesCase{"Negative", "-2", std::nullopt},
                      FramesCase{"Plus", "+5", std::nullopt}, FramesCase{"Exponent", "1e3", std::nullopt},
                      FramesCase{"Fraction", "2.5", std::nullopt}, FramesCase{"Spaces", " 5", std::nullopt},
                      FramesCase{"Trailing", "5x", std::nullopt}, FramesCase{"Empty", "", std::nullopt}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(FrameCountError, EscapesWhatItQuotes) {
  std::string error;
  EXPECT_FALSE(ParseFrameCount("1\n\x1b[2J", &error));
  EXPECT_THAT(error, HasSubstr("\"1\\x0a\\x1b[2J\""));
}

}  // namespace
