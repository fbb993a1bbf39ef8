/*
 * Keeps assets of mixed types in one map keyed by type and name, filled from files below a root
 * folder or from objects registered in code. A load checks the name, looks for a kept entry and
 * only then reads a file through readFile, whose text becomes a TextAsset or parsed JSON; put
 * keeps the result, so the next load returns the same object. Entries from code and from files
 * differ in one flag, which unloadUnused goes by.
 */
#include "platform/engine/resources.h"

#include "platform/engine/json_reader.h"
#include "platform/engine/log.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

SceneObject* Template::instantiate(Scene& scene, SceneObject* parent) const {
  return scene.build(name_, parent, builder_);
}

bool isValidResourceName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name.front() == '/' || name.back() == '/') return false;
  for (const char c : name) {
    // Without the cast, where char is signed, a UTF-8 byte such as 0xc3 would read as -61 and fall
    // under the 0x20 test.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
  }
  std::string_view rest = name;
  while (true) {
    const auto slash = rest.find('/');
    // With no slash left, substr takes the whole rest: "ui/icons" gives "ui", then "icons" and the
    // end. "a//b" gives an empty middle part and is refused, while "a..b" is one ordinary part.
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return true;
}

Resources::Resources(std::filesystem::path assetsRoot) : root_(std::move(assetsRoot)) {}

// Only later file reads see the new root; entries already loaded stay, and load goes on returning
// them.
void Resources::setAssetsRoot(std::filesystem::path root) { root_ = std::move(root); }

bool Resources::checkName(std::string_view name, const std::string& type) const {
  if (isValidResourceName(name)) return true;
  std::string shown;
  for (const char c : name.substr(0, 80)) {
    const auto u = static_cast<unsigned char>(c);
    shown += (u < 0x20 || u == 0x7f) ? '?' : c;
  }
  logError("Refused resource name for {}: \"{}\"", type, shown);
  return false;
}

// An entry of the same type and name is replaced; whoever holds the old object keeps it alive. The
// same name under another type is a separate entry.
bool Resources::put(std::type_index type, std::string_view name, std::shared_ptr<void> object, bool fromCode) {
  if (!checkName(name, "a registered resource")) return false;
  if (!object) {
    logWarning("Refused to register null as resource \"{}\"", name);
    return false;
  }
  entries_[Key{type, std::string(name)}] = Entry{std::move(object), fromCode};
  return true;
}

bool Resources::erase(std::type_index type, std::string_view name) {
  return entries_.erase(Key{type, std::string(name)}) > 0;
}

std::shared_ptr<void> Resources::find(std::type_index type, std::string_view name) const {
  auto it = entries_.find(Key{type, std::string(name)});
  return it == entries_.end() ? nullptr : it->second.object;
}

bool Resources::registerTemplate(std::string_view name, Template::Builder builder) {
  if (!builder) {
    logWarning("Refused to register template \"{}\" without a builder", name);
    return false;
  }
  return registerAsset(name, std::make_shared<Template>(std::string(name), std::move(builder)));
}

bool Resources::registerText(std::string_view name, std::string text) {
  return registerAsset(name, std::make_shared<TextAsset>(TextAsset{std::string(name), std::move(text)}));
}

namespace {

struct FileHandle {
  int fd;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> Resources::readFile(std::string_view name, std::string_view extension) const {
  namespace fs = std::filesystem;
  const fs::path path = root_ / (std::string(name) + std::string(extension));
  // Opened first and checked after: the checks are about the file that will be read.
  const FileHandle file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (file.fd < 0) {
    // A missing file is no error at this level: load warns about it, or stays silent for
    // Missing::Quiet.
    if (errno != ENOENT && errno != ENOTDIR) logError("Cannot read resource file {}", path.string());
    return std::nullopt;
  }
  struct stat info {};
  // O_NONBLOCK lets the open of a pipe without a writer return at once, so it is turned away here
  // along with folders and devices instead of hanging the load.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  // A link inside the assets folder must not lead out of it.
  char opened[PATH_MAX];
  const std::string fdLink = "/proc/self/fd/" + std::to_string(file.fd);
  const ssize_t length = ::readlink(fdLink.c_str(), opened, sizeof opened - 1);
  std::error_code ec;
  const fs::path realRoot = fs::canonical(root_, ec);
  if (length <= 0 || ec) {
    logError("Resource \"{}\": cannot tell where its file lies; refused", name);
    return std::nullopt;
  }
  // Both paths are free of links here. With the root /app/assets, /app/assets/ui/a.json gives
  // ui/a.json, while /app/other/a.json gives ../other/a.json and is refused below.
  const auto rel = fs::path(std::string(opened, static_cast<std::size_t>(length))).lexically_relative(realRoot);
  if (rel.empty() || *rel.begin() == "..") {
    logError("Resource \"{}\" leads outside the assets folder; refused", name);
    return std::nullopt;
  }

  const auto tooLarge = [&] {
    logError("Resource \"{}\" is larger than {} bytes; refused", name, maxFileBytes_);
    return std::nullopt;
  };
  if (static_cast<std::uintmax_t>(info.st_size) > maxFileBytes_) return tooLarge();
  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  // One byte past the cap tells a file that grew since it was measured.
  const std::size_t limit = maxFileBytes_ + (maxFileBytes_ < SIZE_MAX ? 1 : 0);
  char chunk[65536];
  // With a cap of 100 bytes the limit is 101: a file of exactly 100 ends at got == 0 and passes,
  // one that grew to 150 stops at 101 and is refused after the loop.
  while (text.size() < limit) {
    const ssize_t got = ::read(file.fd, chunk, std::min(sizeof chunk, limit - text.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      logError("Cannot read resource file {}", path.string());
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  if (text.size() > maxFileBytes_) return tooLarge();
  return text;
}

std::shared_ptr<TextAsset> Resources::loadTextFile(std::string_view name) const {
  auto text = readFile(name, ".txt");
  if (!text) return nullptr;
  return std::make_shared<TextAsset>(TextAsset{std::string(name), std::move(*text)});
}

std::shared_ptr<nlohmann::json> Resources::loadJsonFile(std::string_view name) const {
  auto text = readFile(name, ".json");
  if (!text) return nullptr;
  std::string error;
  auto json = readJson(*text, &error);
  if (!json) {
    logError("Resource \"{}\" is not valid JSON: {}", name, error);
    return nullptr;
  }
  return std::make_shared<nlohmann::json>(std::move(*json));
}

SceneObject* Resources::instantiate(std::string_view name, Scene& scene, SceneObject* parent) {
  auto tmpl = load<Template>(name);
  if (!tmpl) return nullptr;
  return tmpl->instantiate(scene, parent);
}

std::size_t Resources::unloadUnused() {
  std::size_t dropped = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
    // A count of 1 is the registry's own reference, so an asset with one outside holder counts 2
    // and stays. Entries registered in code stay even when unheld.
    if (!it->second.fromCode && it->second.object.use_count() == 1) {
      it = entries_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

}  // namespace engine
