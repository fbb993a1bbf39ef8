#include "platform/engine/resources.h"

#include "platform/engine/log.h"

#include <fstream>
#include <sstream>

namespace engine {

SceneObject* Template::instantiate(Scene& scene, SceneObject* parent) const {
  return scene.build(name_, parent, builder_);
}

bool isValidResourceName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  if (name.front() == '/' || name.back() == '/') return false;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f || c == '\\' || c == ':') return false;
  }
  std::string_view rest = name;
  while (true) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    rest = rest.substr(slash + 1);
  }
  return true;
}

Resources::Resources(std::filesystem::path assetsRoot) : root_(std::move(assetsRoot)) {}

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

bool Resources::put(std::type_index type, std::string_view name, std::shared_ptr<void> object,
                    bool fromCode) {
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

std::optional<std::string> Resources::readFile(std::string_view name, std::string_view extension) const {
  namespace fs = std::filesystem;
  const fs::path path = root_ / (std::string(name) + std::string(extension));
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  // A link inside the assets folder must not lead out of it.
  const fs::path realRoot = fs::weakly_canonical(root_, ec);
  const fs::path realPath = fs::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  const auto rel = realPath.lexically_relative(realRoot);
  if (rel.empty() || *rel.begin() == "..") {
    logError("Resource \"{}\" leads outside the assets folder; refused", name);
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    logError("Cannot read resource file {}", path.string());
    return std::nullopt;
  }
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::shared_ptr<TextAsset> Resources::loadTextFile(std::string_view name) const {
  auto text = readFile(name, ".txt");
  if (!text) return nullptr;
  return std::make_shared<TextAsset>(TextAsset{std::string(name), std::move(*text)});
}

std::shared_ptr<nlohmann::json> Resources::loadJsonFile(std::string_view name) const {
  auto text = readFile(name, ".json");
  if (!text) return nullptr;
  auto json = nlohmann::json::parse(*text, nullptr, false);
  if (json.is_discarded()) {
    logError("Resource \"{}\" is not valid JSON", name);
    return nullptr;
  }
  return std::make_shared<nlohmann::json>(std::move(json));
}

SceneObject* Resources::instantiate(std::string_view name, Scene& scene, SceneObject* parent) {
  auto tmpl = load<Template>(name);
  if (!tmpl) return nullptr;
  return tmpl->instantiate(scene, parent);
}

std::size_t Resources::unloadUnused() {
  std::size_t dropped = 0;
  for (auto it = entries_.begin(); it != entries_.end();) {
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
