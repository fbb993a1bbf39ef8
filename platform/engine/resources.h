#pragma once
// Named resources, loaded by type and name:
//  - JSON data assets: files `<assets root>/<name>.json`, loaded as nlohmann::json or as any
//    type nlohmann can convert to (from_json);
//  - text resources (TextAsset): files `<assets root>/<name>.txt`;
//  - anything registered in code under a name (registerAsset), templates and texts included.
// Templates are builders registered in code: a name and a function that fills a new scene
// object tree; instantiate builds a fresh copy under a parent.
//
// Names may use "/" for folders inside the assets root, nothing else that could lead out of
// it: no "." or ".." parts, no absolute paths, backslashes, drive colons, control characters
// or NUL. A refused name is a logged error and a null result; an unknown one a logged
// warning and a null result.
//
// A file is checked after it is opened: what was opened must be a plain file inside the
// assets root (links that stay inside are fine), and no larger than the size cap; a swapped
// link cannot slip another file in between a check and the open.
//
// File assets stay loaded while anyone holds them; unloadUnused drops those only the
// registry still holds. Assets registered in code stay until unregistered.
//
// The header declares the JSON library ahead only, and so may a file that loads a JSON data
// asset: the file is parsed out of line and the asset filled by its type's own from_json,
// defined out of line where the type is. A file that reads the loaded nlohmann::json itself
// includes <nlohmann/json.hpp>.
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

struct TextAsset {
  std::string name;
  std::string text;
};

class Template {
 public:
  using Builder = std::function<void(SceneObject& root)>;
  Template(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

  const std::string& name() const { return name_; }
  // A new tree whose root is named after the template, under `parent` (or a root of
  // `scene`); null when the builder failed (logged).
  SceneObject* instantiate(Scene& scene, SceneObject* parent = nullptr) const;

 private:
  std::string name_;
  Builder builder_;
};

// True for names that stay inside the assets root (see above).
bool isValidResourceName(std::string_view name);

// Types with a from_json(const nlohmann::json&, T&) of their own load from their JSON file.
template <class T>
concept JsonLoadable = std::is_default_constructible_v<T> && requires(const nlohmann::json& j, T& value) {
  from_json(j, value);
};

class Resources {
 public:
  explicit Resources(std::filesystem::path assetsRoot = "assets");

  const std::filesystem::path& assetsRoot() const { return root_; }
  void setAssetsRoot(std::filesystem::path root);

  static constexpr std::size_t kDefaultMaxFileBytes = 16 * 1024 * 1024;
  // The largest file a load reads; a larger one is a logged error and a null result.
  std::size_t maxFileBytes() const { return maxFileBytes_; }
  void setMaxFileBytes(std::size_t bytes) { maxFileBytes_ = bytes; }

  // --- registered in code ----------------------------------------------------------------
  template <class T>
  bool registerAsset(std::string_view name, std::shared_ptr<T> asset) {
    return put(typeid(T), name, std::move(asset), true);
  }
  bool registerTemplate(std::string_view name, Template::Builder builder);
  bool registerText(std::string_view name, std::string text);
  template <class T>
  bool unregisterAsset(std::string_view name) {
    return erase(typeid(T), name);
  }

  // --- loading ---------------------------------------------------------------------------
  // Whether a name that names nothing is logged here (Warn) or left to the caller, which
  // reports it in its own terms (Quiet). Broken files are logged either way.
  enum class Missing { Warn, Quiet };

  template <class T>
  std::shared_ptr<T> load(std::string_view name, Missing missing = Missing::Warn) {
    const std::string type = typeName(typeid(T));
    if (!checkName(name, type)) return nullptr;
    if (auto found = find(typeid(T), name)) return std::static_pointer_cast<T>(found);
    std::shared_ptr<T> loaded;
    if constexpr (std::is_same_v<T, TextAsset>) {
      loaded = loadTextFile(name);
    } else if constexpr (std::is_same_v<T, nlohmann::json>) {
      loaded = loadJsonFile(name);
    } else if constexpr (JsonLoadable<T>) {
      if (auto json = loadJsonFile(name)) {
        try {
          // What nlohmann's get<T>() does for such a type (a value-initialised T filled by
          // from_json), called here directly so that a load needs no more than the declarations.
          auto value = std::make_shared<T>();
          from_json(*json, *value);
          loaded = std::move(value);
        } catch (const std::exception& e) {
          logError("Resource \"{}\" is not a valid {}: {}", name, type, e.what());
          return nullptr;
        }
      }
    }
    if (!loaded) {
      if (missing == Missing::Warn) logWarning("Resource not found: {} \"{}\"", type, name);
      return nullptr;
    }
    put(typeid(T), name, loaded, false);
    return loaded;
  }

  // Builds the template `name` under `parent` (or as a root of `scene`); null with a logged
  // warning when there is no such template.
  SceneObject* instantiate(std::string_view name, Scene& scene, SceneObject* parent = nullptr);
  SceneObject* instantiate(std::string_view name, SceneObject& parent) {
    return instantiate(name, parent.scene(), &parent);
  }

  // --- bookkeeping -----------------------------------------------------------------------
  template <class T>
  bool isLoaded(std::string_view name) const {
    return entries_.count(Key{typeid(T), std::string(name)}) > 0;
  }
  // Holders of the asset outside the registry; -1 when it is not loaded.
  template <class T>
  long referenceCount(std::string_view name) const {
    auto it = entries_.find(Key{typeid(T), std::string(name)});
    return it == entries_.end() ? -1 : it->second.object.use_count() - 1;
  }
  // The names of the assets of one type that are registered or loaded, in name order (for
  // templates: every template the app can build).
  template <class T>
  std::vector<std::string> namesOf() const {
    std::vector<std::string> names;
    for (const auto& [key, entry] : entries_)
      if (key.first == std::type_index(typeid(T))) names.push_back(key.second);
    return names;
  }
  // Drops file assets nobody holds any more; returns how many.
  std::size_t unloadUnused();
  std::size_t loadedCount() const { return entries_.size(); }

 private:
  using Key = std::pair<std::type_index, std::string>;
  struct Entry {
    std::shared_ptr<void> object;
    bool fromCode = false;
  };

  bool checkName(std::string_view name, const std::string& type) const;
  bool put(std::type_index type, std::string_view name, std::shared_ptr<void> object, bool fromCode);
  bool erase(std::type_index type, std::string_view name);
  std::shared_ptr<void> find(std::type_index type, std::string_view name) const;
  std::optional<std::string> readFile(std::string_view name, std::string_view extension) const;
  std::shared_ptr<TextAsset> loadTextFile(std::string_view name) const;
  std::shared_ptr<nlohmann::json> loadJsonFile(std::string_view name) const;

  std::filesystem::path root_;
  std::size_t maxFileBytes_ = kDefaultMaxFileBytes;
  std::map<Key, Entry> entries_;
};

}  // namespace engine
