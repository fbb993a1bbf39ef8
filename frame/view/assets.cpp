/*
 * Builds copies of templates and holds the registry of per-type caches. Instantiate places the
 * copy in the parent's scene, or in the current engine's scene when there is no parent.
 * ClearCaches destroys the cache objects too, so references to them must not be kept across it;
 * the next Load makes new ones.
 */
#include "frame/view/assets.h"

std::map<std::type_index, std::unique_ptr<IAssetCache>>& Assets::Registry() {
  static std::map<std::type_index, std::unique_ptr<IAssetCache>> registry;
  return registry;
}

engine::SceneObject* Assets::Instantiate(bool cache, const std::string& name, engine::SceneObject* parent) {
  auto tmpl = Load<engine::Template>(cache, name);
  if (!tmpl) return nullptr;
  if (parent != nullptr) return tmpl->instantiate(parent->scene(), parent);
  engine::Engine* engine = engine::Engine::current();
  if (engine == nullptr) return nullptr;
  return tmpl->instantiate(engine->scene(), nullptr);
}

void Assets::ClearCaches() {
  auto& registry = Registry();
  for (auto& [type, cache] : registry) cache->Clear();
  registry.clear();
}
