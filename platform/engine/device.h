#pragma once
// The device and the app as the platform reports them: system language, country, ids, the
// app's identifier, version and name, memory; the asynchronous advertising-id request; and
// opening URLs. All values are settable (tests, the command line); the defaults are fixed
// neutral values, and detectDesktopDevice reads the real ones on a desktop.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct DeviceInfo {
  // The system language by its English name ("English", "German", "ChineseSimplified",
  // "Unknown"), as text resources are named.
  std::string systemLanguage = "English";
  std::string country = "US";  // two-letter code, as the system reports it
  std::string uniqueId = "00000000000000000000000000000000";
  std::string appIdentifier = "org.example.app";
  std::string version = "1.0";
  std::string productName = "App";
  int systemMemoryMb = 4096;
  // The kind of device by the engine's names: "Unknown", "Handheld", "Console" or "Desktop".
  std::string deviceType = "Desktop";
  // The operating system as one readable line, for example "Linux 6.1.0-18-amd64".
  std::string operatingSystem = "Linux";
};

// The language name for a POSIX locale such as "de_DE.UTF-8" or "pt_BR" ("Unknown" when the
// language is not known; "C" and "POSIX" read as English).
std::string systemLanguageFromLocale(const std::string& locale);
// The country part of a POSIX locale ("DE" for "de_DE.UTF-8"), empty when there is none.
std::string countryFromLocale(const std::string& locale);

// Values of this desktop: language and country from LC_ALL, LC_MESSAGES or LANG, memory from
// /proc/meminfo, the operating system from uname, and a unique id kept in `dataDir`/device-id (made on first use; a
// fresh one each run when the directory cannot be written). App fields keep their defaults.
DeviceInfo detectDesktopDevice(const std::filesystem::path& dataDir);

struct AdvertisingIdAnswer {
  std::string advertisingId;
  bool trackingEnabled = false;
  std::string error = "advertising id is not available on this platform";
  int delayFrames = 1;    // answered at the start of the frame this many frames later (min 1)
  bool never = false;     // the request is never answered
  bool supported = true;  // false: the platform cannot supply one and refuses the request
};

class Device {
 public:
  using AdvertisingIdCallback =
      std::function<void(const std::string& advertisingId, bool trackingEnabled, const std::string& error)>;
  using UrlOpener = std::function<void(const std::string& url)>;

  const DeviceInfo& info() const { return info_; }
  DeviceInfo& info() { return info_; }
  void setInfo(DeviceInfo info) { info_ = std::move(info); }

  // Asks for the advertising id; the callback comes in a later frame on the main thread.
  // True when the request will be answered; false when the platform cannot supply an id.
  bool requestAdvertisingId(AdvertisingIdCallback callback);
  void setAdvertisingIdAnswer(AdvertisingIdAnswer answer) { answer_ = std::move(answer); }
  std::size_t pendingAdvertisingIdRequests() const { return pending_.size(); }

  // Every URL opened is recorded; with an opener set (the window sets one) it is also handed
  // to the system. An empty URL is refused (logged).
  void openUrl(const std::string& url);
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }
  void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

  // The frame driver calls this at the start of every frame.
  void beginFrame();

 private:
  struct Pending {
    AdvertisingIdCallback callback;
    AdvertisingIdAnswer answer;
    int framesLeft;
  };
  DeviceInfo info_;
  AdvertisingIdAnswer answer_;
  std::vector<Pending> pending_;
  std::vector<std::string> openedUrls_;
  UrlOpener opener_;
};

}  // namespace engine
