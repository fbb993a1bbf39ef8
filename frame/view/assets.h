#pragma once
// Assets: loads named resources through one cache per element type, and builds copies of
// view templates. The caches live until ClearCaches (the game switcher clears them when it
// unloads a game).
//
// Resources come from the live engine (engine::Engine::current()). Main thread only.
#include "platform/ecs/logging.h"
#include "platform/engine/engine.h"

#include <map>
#include <memory>
#include <string>
#include <typeindex>

class IAssetCache {
 public:
  virtual ~IAssetCache() = default;
  virtual void Clear() = 0;
  virtual std::size_t count() const = 0;
};

// The cache of one type: a dictionary from name to what the engine gave for that name.
template <class T>
class ResourcesAssetCache final : public IAssetCache {
 public:
  // Without cache, asks the engine every time. With cache, answers from the dictionary, or
  // loads and stores the result under the name (also a null result). A null result logs
  // "Loaded <name> but was null", unless the caller reports the failure itself: a failure
  // is logged once, by whoever understands it.
  std::shared_ptr<T> Load(bool cache, const std::string& name, bool reportMissing = true) {
    if (cache) {
      if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    }
    std::shared_ptr<T> asset;
    if (engine::Engine* engine = engine::Engine::current())
      asset = engine->resources().load<T>(name, engine::Resources::Missing::Quiet);
    if (cache) loaded_[name] = asset;
    if (!asset && reportMissing) ecs::GetLogger("ResourcesAssetCache").Warn("Loaded " + name + " but was null");
    return asset;
  }
  void Clear() override { loaded_.clear(); }
  std::size_t count() const override { return loaded_.size(); }

 private:
  std::map<std::string, std::shared_ptr<T>> loaded_;
};

class Assets {
 public:
  Assets() = delete;

  template <class T>
  static std::shared_ptr<T> Load(bool cache, const std::string& name) {
    return CacheOf<T>().Load(cache, name);
  }

  // Loads the template `name` and builds a copy of it (named after the template) under
  // `parent`, or as a root of the engine's scene. Null when there is no such template, which
  // the caller reports (it knows what it wanted the template for).
  static engine::SceneObject* Instantiate(bool cache, const std::string& name, engine::SceneObject* parent = nullptr);

  // Empties every cache, then the registry of caches.
  static void ClearCaches();
  // Caches in the registry (for tests and diagnostics).
  static std::size_t CacheCount() { return Registry().size(); }

 private:
  template <class T>
  static ResourcesAssetCache<T>& CacheOf() {
    auto& registry = Registry();
    auto& slot = registry[std::type_index(typeid(T))];
    if (!slot) slot = std::make_unique<ResourcesAssetCache<T>>();
    return static_cast<ResourcesAssetCache<T>&>(*slot);
  }
  static std::map<std::type_index, std::unique_ptr<IAssetCache>>& Registry();
};
