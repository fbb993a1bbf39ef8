// The files the engine writes into the data directory (the device id and the log): readable
// by their owner only, never written through a link planted in their place.
#include "engine_test_util.h"
#include "platform/engine/data_file.h"
#include "platform/engine/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;
using enginetest::LogCapture;
using enginetest::TempDir;

// Follows links, and gives an empty string for a file that can't be opened, so a check for content
// also catches a missing file.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses lstat, so a link would report itself and not its target. The mask drops the file type and
// keeps the permission bits with setuid, setgid and sticky.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

struct WriterCase {
  std::string name;
  std::string file;  // in the data directory
  // Writes the file in dataDir the way the app does; false when the writer refused.
  std::function<bool(const fs::path& dataDir)> write;
};

// Judges by the id handed back, not by what is on disk, so the tests look at the file themselves.
bool writeDeviceId(const fs::path& dataDir) { return engine::detectDesktopDevice(dataDir).uniqueId.size() == 32; }

bool writeLogLine(const fs::path& dataDir) {
  const bool opened = engine::Log::setFile(dataDir / "twinspot.log");
  // Written even after setFile has refused, so the link test also covers a line logged after the
  // refusal.
  engine::Log::write(LogLevel::Error, "a line for the file");
  // The log is shared by the whole process, so it lets go of the file before the test's folder is
  // deleted.
  engine::Log::setFile({});
  return opened;
}

class DataFiles : public ::testing::TestWithParam<WriterCase> {
 protected:
  TempDir dir;
  LogCapture logs;
  // Must stay below `dir`, whose path it uses. The folder isn't created here, so the writers have
  // to make it, and its mode can be tested.
  fs::path data = dir.path() / "data";
};

TEST_P(DataFiles, NewFilesAndTheDirectoryAreTheOwnersOnly) {
  ASSERT_TRUE(GetParam().write(data));
  EXPECT_EQ(modeOf(data), 0700u);
  EXPECT_EQ(modeOf(data / GetParam().file), 0600u);
  EXPECT_FALSE(readFile(data / GetParam().file).empty());
}

TEST_P(DataFiles, APlantedLinkIsRefusedAndItsTargetUntouched) {
  fs::create_directories(data);
  const fs::path target = dir.path() / "precious.txt";
  std::ofstream(target) << "keep me";
  fs::create_symlink(target, data / GetParam().file);

  // The result is ignored, since the state on disk is what counts. The second call shows that the
  // first refusal left nothing behind that would let a later write through.
  GetParam().write(data);
  GetParam().write(data);

  EXPECT_EQ(readFile(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(data / GetParam().file)) << "the link is left for the user to see";
  // The test's own stream created the target: 0666 less a umask of 022 is 0644. A change of mode
  // made through the link would show here as 0600.
  EXPECT_EQ(modeOf(target), 0644u);
}

// The case name becomes part of the test's name, where GoogleTest doesn't accept a dash, hence
// "DeviceId" beside the file name "device-id".
INSTANTIATE_TEST_SUITE_P(Writers, DataFiles,
                         ::testing::Values(WriterCase{"DeviceId", "device-id", writeDeviceId},
                                           WriterCase{"Log", "twinspot.log", writeLogLine}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST(DeviceIdFile, ALinkIsReportedAndTheIdChangesEachRun) {
  TempDir dir;
  LogCapture logs;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  // A well-formed id, 32 characters and a newline as the engine stores it, so a reader that
  // followed the link would have no reason to reject it.
  std::ofstream(dir.path() / "elsewhere") << "0123456789abcdef0123456789abcdef\n";
  fs::create_symlink(dir.path() / "elsewhere", data / "device-id");

  const auto first = engine::detectDesktopDevice(data);
  const auto second = engine::detectDesktopDevice(data);

  EXPECT_NE(first.uniqueId, "0123456789abcdef0123456789abcdef") << "a link's target is not read";
  EXPECT_NE(first.uniqueId, second.uniqueId);
  // One error for each of the two runs.
  EXPECT_EQ(logs.count(LogLevel::Error, {"device-id", "symbolic link"}), 2u);
}

TEST(DeviceIdFile, ALeftOverPartialWriteDoesNotStopTheNextOne) {
  TempDir dir;
  LogCapture logs;
  const fs::path data = dir.path() / "data";
  fs::create_directories(data);
  std::ofstream(data / "device-id.new") << "0123";  // a crash between writing and renaming

  const auto first = engine::detectDesktopDevice(data);

  EXPECT_EQ(readFile(data / "device-id"), first.uniqueId + "\n");
  EXPECT_FALSE(fs::exists(data / "device-id.new"));
  // The same id again shows that it was read back from the file, not made anew as in the link
  // test.
  EXPECT_EQ(engine::detectDesktopDevice(data).uniqueId, first.uniqueId);
  EXPECT_EQ(logs.count(LogLevel::Warning) + logs.count(LogLevel::Error), 0u);
}

TEST(LogFile, ALinkInTheLogsPlaceIsReported) {
  TempDir dir;
  // The link's target doesn't exist, so an open that followed the link would create it, which the
  // last check would notice. There is no LogCapture here because it turns off the stderr output
  // this test reads.
  fs::create_symlink(dir.path() / "target", dir.path() / "twinspot.log");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(engine::Log::setFile(dir.path() / "twinspot.log"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, ::testing::HasSubstr("symbolic link"));
  EXPECT_FALSE(fs::exists(dir.path() / "target"));
}

// A log that has reached its size is moved aside when the next run opens it (the older
// aside file replaced), one below it is appended to; the new file says where the lines went.
TEST(LogFile, AFullLogIsMovedAsideWhenOpened) {
  TempDir dir;
  const fs::path log = dir.path() / "twinspot.log";
  const fs::path aside = dir.path() / "twinspot.log.1";
  std::ofstream(aside) << "oldest\n";
  std::ofstream(log) << "0123456789\n";  // 11 bytes

  // 11 bytes are below the limit of 12, so the file is kept and appended to. The new line takes it
  // past 12, yet `aside` still holds "oldest" afterwards: the size matters when the file is
  // opened, not while it is written.
  ASSERT_TRUE(engine::Log::setFile(log, 12));
  engine::Log::write(LogLevel::Error, "second run");
  engine::Log::setFile({});
  EXPECT_EQ(readFile(aside), "oldest\n");
  EXPECT_THAT(readFile(log), ::testing::StartsWith("0123456789\n"));

  // Now the file is over the limit, so it takes the place of "oldest" and a new log is started.
  ASSERT_TRUE(engine::Log::setFile(log, 12));
  engine::Log::write(LogLevel::Error, "third run");
  engine::Log::setFile({});
  const std::string moved = readFile(aside);
  EXPECT_THAT(moved, ::testing::StartsWith("0123456789\n"));
  EXPECT_THAT(moved, ::testing::HasSubstr("second run"));
  const std::string fresh = readFile(log);
  EXPECT_THAT(fresh, ::testing::HasSubstr("earlier lines are in twinspot.log.1"));
  EXPECT_THAT(fresh, ::testing::HasSubstr("third run"));
  EXPECT_THAT(fresh, ::testing::Not(::testing::HasSubstr("second run")));
  // The first log came from the test's own stream with the default mode; this one was created by
  // the engine.
  EXPECT_EQ(modeOf(log), 0600u);
}

// --- the one way the data directory's files are opened -----------------------------------

enum class Planted { Link, Pipe, Directory };
enum class Writer { Read, Append, Truncate, Whole };

// Opens or writes `file` as `writer` says; false when refused, with the reason in `error`.
bool useDataFile(Writer writer, const fs::path& file, std::string& error) {
  switch (writer) {
    case Writer::Read:
      return engine::openDataFile(file, engine::DataFileMode::Read, &error).isOpen();
    case Writer::Append:
      // After a refused open, writeAll is called on a file that isn't open. The callers rely on it
      // returning false and leaving the reason for the refusal in `error`.
      return engine::openDataFile(file, engine::DataFileMode::Append, &error).writeAll("line\n");
    case Writer::Truncate:
      return engine::openDataFile(file, engine::DataFileMode::Truncate, &error).writeAll("line\n");
    case Writer::Whole:
      return engine::writeDataFileWhole(file, "whole\n", &error);
  }
  return false;
}

TEST(DataFile, WhatStandsInAFilesPlaceIsRefusedAndLeftAloneWithoutWaitingOnIt) {
  for (const Writer writer : {Writer::Read, Writer::Append, Writer::Truncate, Writer::Whole}) {
    for (const Planted planted : {Planted::Link, Planted::Pipe, Planted::Directory}) {
      SCOPED_TRACE(::testing::Message() << "writer " << static_cast<int>(writer) << ", planted "
                                        << static_cast<int>(planted));
      // Made inside the loops, so each of the 12 combinations starts with an empty folder.
      TempDir dir;
      const fs::path file = dir.path() / "ads.jsonl";
      const fs::path target = dir.path() / "precious.txt";
      std::ofstream(target) << "keep me";
      if (planted == Planted::Link) fs::create_symlink(target, file);
      if (planted == Planted::Pipe) {
        // Nobody holds the other end of this pipe, so a plain blocking open would wait for ever: a
        // test that hangs here means the open has started to wait.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      }
      if (planted == Planted::Directory) fs::create_directory(file);

      std::string error;
      EXPECT_FALSE(useDataFile(writer, file, error));
      EXPECT_THAT(error, ::testing::HasSubstr(planted == Planted::Link ? "symbolic link" : "not a plain file"));
      EXPECT_THAT(error, ::testing::HasSubstr("ads.jsonl"));
      EXPECT_EQ(readFile(target), "keep me");
      struct stat info {};
      // lstat again: stat would follow the link and report the plain file behind it.
      ASSERT_EQ(::lstat(file.c_str(), &info), 0);
      EXPECT_TRUE(planted == Planted::Link   ? S_ISLNK(info.st_mode)
                  : planted == Planted::Pipe ? S_ISFIFO(info.st_mode)
                                             : S_ISDIR(info.st_mode))
          << "left as it was";
    }
  }
}

TEST(DataFile, ANewFileIsTheOwnersOnlyAndAnExistingOneKeepsItsModeAndIsRewritten) {
  // Read is left out because it creates and changes nothing.
  for (const Writer writer : {Writer::Append, Writer::Truncate, Writer::Whole}) {
    SCOPED_TRACE(static_cast<int>(writer));
    TempDir dir;
    const fs::path fresh = dir.path() / "fresh";
    std::string error;
    ASSERT_TRUE(useDataFile(writer, fresh, error)) << error;
    EXPECT_EQ(modeOf(fresh), 0600u);

    const fs::path old = dir.path() / "old";
    std::ofstream(old) << "before\n";
    // 0640 differs both from the 0600 of a new file and from the usual stream default of 0644, so
    // a file that was recreated or had its mode reset would be noticed.
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(useDataFile(writer, old, error)) << error;
    EXPECT_EQ(readFile(old), writer == Writer::Append  ? "before\nline\n"
                             : writer == Writer::Whole ? "whole\n"
                                                       : "line\n");
    // A whole write goes through a temporary file that replaces the old one, so the old mode isn't
    // checked for it.
    if (writer != Writer::Whole) {
      EXPECT_EQ(modeOf(old), 0640u) << "an existing file keeps its mode";
    }
  }
}

TEST(DataFile, AWholeWriteClearsAPlantedTemporaryLinkWithoutFollowingIt) {
  TempDir dir;
  const fs::path file = dir.path() / "remote-config.json";
  const fs::path target = dir.path() / "precious.txt";
  std::ofstream(target) << "keep me";
  // This is the name the whole write uses for its temporary file. Unlike a link in the file's own
  // place, which is refused, one here is removed and the write succeeds.
  fs::create_symlink(target, dir.path() / "remote-config.json.tmp");

  std::string error;
  ASSERT_TRUE(engine::writeDataFileWhole(file, "{}\n", &error)) << error;

  EXPECT_EQ(readFile(target), "keep me");
  EXPECT_EQ(readFile(file), "{}\n");
  // Renaming the planted link into place would leave `file` a link, with the content written to
  // its target.
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(modeOf(file), 0600u);
  // symlink_status doesn't follow links, so even a dangling one would count as existing.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "remote-config.json.tmp")));
}

}  // namespace
