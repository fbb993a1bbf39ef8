/*
 * Describes the desktop the program runs on, answers advertising id requests and opens URLs.
 * detectDesktopDevice gathers language and country from the locale variables, memory from
 * /proc/meminfo, the system name from uname and an id kept in the data directory. An advertising
 * id request waits in a queue with the answer set at that moment, and beginFrame counts it down
 * and calls back, so no answer arrives unless beginFrame keeps being called.
 */
#include "platform/engine/device.h"

#include "platform/engine/data_file.h"
#include "platform/engine/io_log.h"
#include "platform/engine/log.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <utility>

namespace engine {
namespace {

struct LanguageName {
  const char* code;
  const char* name;
};

// ISO 639-1 codes and the names text resources use: only the 43 language names the device
// reports (a language outside them, Hindi say, is "Unknown").
constexpr LanguageName kLanguages[] = {
    {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},        {"be", "Belarusian"},    {"bg", "Bulgarian"},
    {"ca", "Catalan"},   {"cs", "Czech"},      {"da", "Danish"},        {"nl", "Dutch"},         {"en", "English"},
    {"et", "Estonian"},  {"fo", "Faroese"},    {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},
    {"el", "Greek"},     {"he", "Hebrew"},     {"hu", "Hungarian"},     {"is", "Icelandic"},     {"id", "Indonesian"},
    {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},
    {"nb", "Norwegian"}, {"nn", "Norwegian"},  {"no", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
    {"ro", "Romanian"},  {"ru", "Russian"},    {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"sk", "Slovak"},
    {"sl", "Slovenian"}, {"es", "Spanish"},    {"sv", "Swedish"},       {"th", "Thai"},          {"tr", "Turkish"},
    {"uk", "Ukrainian"}, {"vi", "Vietnamese"},
};

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char above 127 may be.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The first variable that is set and not empty wins: an empty LC_ALL is passed over, so LANG can
// still decide.
std::string localeFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "C";
}

// Each of the 16 bytes becomes two digits, high half first (0xa7 gives "a7"), which makes the 32
// digits isHexId asks for.
std::string randomId() {
  std::random_device rd;
  std::ostringstream out;
  for (int i = 0; i < 16; ++i) {
    const unsigned byte = rd() & 0xffu;
    out << "0123456789abcdef"[byte >> 4] << "0123456789abcdef"[byte & 15];
  }
  return out.str();
}

bool isHexId(const std::string& s) {
  return s.size() == 32 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

constexpr const char* kIdFile = "device-id";
constexpr const char* kIdFileNewSuffix = ".new";

// The id kept in dataDir/device-id, made and kept on first use, written whole or not at all.
// The file is opened without following links; a link or anything but a plain file is
// refused and left alone, and the run gets a fresh id.
std::string keptDeviceId(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = dataDir / kIdFile;
  const std::string shown = logSafe(file.string());
  std::error_code ec;
  // create_directories returns true only when it made something, so a directory that already
  // exists keeps its permissions. A failure here shows up below, when the file cannot be written.
  if (!std::filesystem::exists(dataDir, ec) && std::filesystem::create_directories(dataDir, ec))
    std::filesystem::permissions(dataDir, std::filesystem::perms::owner_all, ec);
  std::string id, error;
  DataFileProblem problem = DataFileProblem::None;
  bool readFailed = false;
  if (const DataFile in = openDataFile(file, DataFileMode::Read, &error, &problem); in.isOpen()) {
    // Room for the 32 digits and a line end; a longer run of digits fails the length check even
    // when cut here.
    char text[64];
    const ssize_t got = ::read(in.fd(), text, sizeof text);
    if (got > 0) id.assign(text, static_cast<std::size_t>(got));
    // An empty file is not a failed read: the id stays empty and is replaced below.
    readFailed = got < 0;
    if (readFailed) error = "cannot read " + shown + ": " + std::strerror(errno);
    // The first line, without the blanks an editor may leave at its end ("\r\n").
    id = id.substr(0, id.find('\n'));
    while (!id.empty() && (id.back() == '\r' || id.back() == ' ' || id.back() == '\t')) id.pop_back();
  }
  if (problem == DataFileProblem::Link || problem == DataFileProblem::NotPlain) {
    logError(
        "{} is a symbolic link or not a plain file; refused and left alone, so the device id "
        "changes every run",
        shown);
    return randomId();
  }
  // A file that is there but cannot be read may hold a good id: it is left as it is.
  if (problem == DataFileProblem::Other || readFailed) {
    logError("The device id cannot be read ({}); the file is left alone and this run has an id of its own", error);
    return randomId();
  }
  // A missing file leaves the id empty and so takes this path too, without the warning. Cases
  // where a good id might still be in the file have returned before this point.
  if (!isHexId(id)) {
    if (problem != DataFileProblem::Missing)
      logWarning("{} holds no device id (32 hexadecimal digits); a new id replaces it", shown);
    // The new id is returned even when it cannot be written, so this run has one either way.
    id = randomId();
    if (!writeDataFileWhole(file, id + "\n", &error, kIdFileNewSuffix))
      logWarning("Cannot keep the device id ({}); it changes every run", error);
  }
  return id;
}

}  // namespace

std::string systemLanguageFromLocale(const std::string& locale) {
  if (locale.empty() || locale == "C" || locale == "POSIX" || locale.rfind("C.", 0) == 0) return "English";
  const std::string l = lower(locale);
  // "de_AT.UTF-8" gives "de"; with no separator the whole string is the code.
  const std::string code = l.substr(0, l.find_first_of("_.@-"));
  if (code == "zh") {
    // Traditional script for Taiwan, Hong Kong and Macau, simplified elsewhere.
    const bool traditional = l.find("_tw") != std::string::npos || l.find("_hk") != std::string::npos ||
                             l.find("_mo") != std::string::npos || l.find("hant") != std::string::npos;
    return traditional ? "ChineseTraditional" : "ChineseSimplified";
  }
  for (const auto& entry : kLanguages)
    if (code == entry.code) return entry.name;
  return "Unknown";
}

// Takes the two characters after the first separator if both are letters: "pt_BR.UTF-8" gives
// "BR", while "es_419" and "C.UTF-8" give an empty string.
std::string countryFromLocale(const std::string& locale) {
  const auto sep = locale.find_first_of("_-");
  if (sep == std::string::npos) return {};
  std::string country = locale.substr(sep + 1, 2);
  if (country.size() != 2 || !std::isalpha(static_cast<unsigned char>(country[0])) ||
      !std::isalpha(static_cast<unsigned char>(country[1])))
    return {};
  std::transform(country.begin(), country.end(), country.begin(), [](unsigned char c) { return std::toupper(c); });
  return country;
}

DeviceInfo detectDesktopDevice(const std::filesystem::path& dataDir) {
  DeviceInfo info;
  const std::string locale = localeFromEnvironment();
  info.systemLanguage = systemLanguageFromLocale(locale);
  info.country = countryFromLocale(locale);

  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long kb = 0;
  // Reads a key and a number per line and skips the rest; a line of another shape ends the loop
  // and leaves the memory field as it was.
  while (meminfo >> key >> kb) {
    if (key == "MemTotal:") {
      // The file counts in kB: 16384000 becomes 16000.
      info.systemMemoryMb = static_cast<int>(kb / 1024);
      break;
    }
    meminfo.ignore(256, '\n');
  }

  const std::string id = keptDeviceId(dataDir);
  info.uniqueId = id;

  if (utsname names{}; uname(&names) == 0) info.operatingSystem = std::string(names.sysname) + " " + names.release;
  return info;
}

// False means that no callback will come.
bool Device::requestAdvertisingId(AdvertisingIdCallback callback) {
  if (!callback || !answer_.supported) return false;
  if (answer_.never) return true;  // accepted, and never answered
  // The request keeps its own copy of the answer, so later changes do not reach it. At least one
  // frame is counted, so the callback does not run inside this call; a delay of 3 is answered by
  // the third beginFrame.
  pending_.push_back({std::move(callback), answer_, std::max(1, answer_.delayFrames)});
  return true;
}

void Device::beginFrame() {
  // Due requests leave the queue before any callback runs, because a callback may make a new
  // request, and growing pending_ would invalidate the iterator. Such a request is first counted
  // in the next call.
  std::vector<Pending> due;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (--it->framesLeft <= 0) {
      due.push_back(std::move(*it));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& p : due) {
    try {
      p.callback(p.answer.advertisingId, p.answer.trackingEnabled, p.answer.error);
    } catch (...) {
      logError("Exception in advertising id callback: {}", describeException(std::current_exception()));
    }
  }
}

void Device::openUrl(const std::string& url) {
  if (url.empty()) {
    logWarning("Refused to open an empty URL");
    return;
  }
  // Recorded before the opener runs, so the URL is listed even when the opener throws or none is
  // set.
  openedUrls_.push_back(url);
  logInfo("Open URL: {}", logSafeUrl(url));
  if (opener_) {
    try {
      opener_(url);
    } catch (...) {
      logError("Opening {} failed: {}", logSafeUrl(url), describeException(std::current_exception()));
    }
  }
}

}  // namespace engine
