#pragma once
// What the harnesses share: a quiet log (TWINSPOT_FUZZ_LOG=1 shows it) and a folder of their
// own for the files a parser reads.
#include "platform/engine/log.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// Called first in every input: a harness that logs each refusal would spend its time writing.
inline void QuietLog() {
  static const bool once = [] {
    const char* show = std::getenv("TWINSPOT_FUZZ_LOG");
    if (!show || std::string_view(show) != "1") engine::Log::setStderr(false);
    return true;
  }();
  (void)once;
}

// A folder for this process's files, made at the first call and removed at a normal exit
// (a crash leaves it; libFuzzer keeps the input that caused it in any case).
inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    // In memory where the system has it: the settings store syncs every write.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    auto path = base / ("twinspot-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path;
  }();
  static const bool removedAtExit = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Folder(), ec);
    });
    return true;
  }();
  (void)removedAtExit;
  return folder;
}

inline void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
