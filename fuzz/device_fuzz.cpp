// What a start reads of the desktop and the data directory before anything else: the kept
// device id (data directory's device-id), the locale (LC_ALL) for the language and country,
// and XDG_DATA_HOME and HOME for the default data directory. The bytes are split at NUL
// bytes into those four.
#include "fuzz/fuzz_support.h"
#include "platform/engine/device.h"
#include "platform/engine/settings_store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const auto take = [&rest] {
    const std::size_t end = rest.find('\0');
    const std::string part(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
  };
  const std::string id = take(), locale = take(), dataHome = take(), home = take();
  const std::filesystem::path dir = fuzz::Folder() / "device";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  fuzz::Write(dir / "device-id", id);
  ::setenv("LC_ALL", locale.c_str(), 1);
  ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  ::setenv("HOME", home.c_str(), 1);
  (void)engine::detectDesktopDevice(dir);
  (void)engine::userDataDirectory("twinspot");
  return 0;
}
