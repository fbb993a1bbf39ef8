/*
 * Loads the two shipped assets through the live engine's resources at start-up and places them in
 * the Config context. Both systems return early when the load gives null, which leaves the context
 * as it was. The app configuration receives its deletion key before it is placed there, so readers
 * of the context do not see it without the key.
 */
#include "frame/config/config_systems.h"

#include "entity/app/generated/Config.h"
#include "entity/game/contexts.h"
#include "frame/config/app_config_asset.h"
#include "frame/config/service_config_asset.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"

#include <cstdlib>
#include <fstream>

namespace {

// The named asset from the live engine's resources, not kept by any cache of ours.
template <class T>
std::shared_ptr<T> LoadUncached(const char* name) {
  engine::Engine* engine = engine::Engine::current();
  // A missing engine ends in the same null and the same logged error as a failed load.
  std::shared_ptr<T> asset = engine ? engine->resources().load<T>(name) : nullptr;
  if (!asset) engine::logError("Loaded {} but was null", name);
  return asset;
}

}  // namespace

std::string ReadDeploymentSecret(const char* variable, const char* fileVariable) {
  // A variable that is set but empty counts as unset, and the file is tried next.
  if (const char* value = std::getenv(variable); value && *value) return value;
  const char* file = std::getenv(fileVariable);
  if (!file || !*file) return {};
  std::ifstream in(file);
  std::string line;
  // An empty file fails in getline and is logged; a blank first line gives an empty secret without
  // an error.
  if (!in || !std::getline(in, line)) {
    engine::logError("The secret file named by {} cannot be read", fileVariable);
    return {};
  }
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  // Only spaces and carriage returns at the end are dropped: "abc \r" gives "abc", while leading
  // spaces stay.
  return line;
}

std::string InitAppConfigSystem::SecretDeleteDataKey() { return ReadDeploymentSecret(KeyVariable, KeyFileVariable); }

void InitAppConfigSystem::Initialize() {
  auto asset = LoadUncached<AppConfigAsset>(AssetName);
  if (!asset) return;
  // Without a secret the asset keeps the value it was loaded with.
  if (std::string key = SecretDeleteDataKey(); !key.empty()) asset->SetGdprDeleteDataKey(std::move(key));
  contexts_.config().ReplaceAppConfig(asset);
  engine::logInfo("App configuration loaded; the deletion API key is {}",
                  asset->GdprDeleteDataKey() && !asset->GdprDeleteDataKey()->empty() ? "set" : "not set");
}

void InitServiceConfigSystem::Initialize() {
  auto asset = LoadUncached<ServiceConfigAsset>(AssetName);
  if (!asset) return;
  contexts_.config().ReplaceServiceConfig(asset);
}
