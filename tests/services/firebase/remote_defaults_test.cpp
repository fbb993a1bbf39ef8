// The shipped defaults of the remote value "config" (the text resource "RemoteConfig") hold
// the shipped configuration's own values: a run whose activation leaves only the defaults in
// force must not move any setting. Every remotely set key is there but the deletion API key,
// a deployment secret that the defaults must not blank out.
#include "frame/config/app_config_asset.h"
#include "meta/skins/skin_config.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace remote_defaults_test {
namespace {

std::filesystem::path Assets() {
  const char* dir = std::getenv("TWINSPOT_SOURCE_DIR");
  return std::filesystem::path(dir ? dir : ".") / "assets";
}

nlohmann::json ReadJson(const std::string& name) {
  std::ifstream in(Assets() / name);
  return nlohmann::json::parse(in);
}

// "App.AdFreeSeconds" -> "adFreeSeconds", the asset's field.
std::string FieldOf(const std::string& key) {
  std::string field = key.substr(key.find('.') + 1);
  field[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(field[0])));
  return field;
}

// Settings without a remote key name none.
void AddKey(std::vector<std::string>& keys, const char* key) {
  if (key != nullptr) keys.emplace_back(key);
}

struct Section {
  const char* prefix;
  const char* asset;
  nlohmann::json fallback;  // a field the asset leaves out has its class default
};

TEST(RemoteDefaults, EveryKeyHoldsTheShippedValue) {
  std::ifstream in(Assets() / "RemoteConfig.txt");
  ASSERT_TRUE(in) << "the text resource RemoteConfig ships with the app";
  const nlohmann::json defaults = nlohmann::json::parse(in);
  ASSERT_TRUE(defaults.is_object());

  std::vector<std::string> remoteKeys;
#define APP_REMOTE_KEY(Type, Property, field, remote) AddKey(remoteKeys, remote);
  APP_CONFIG_PROPERTIES(APP_REMOTE_KEY)
#undef APP_REMOTE_KEY
#define SKIN_REMOTE_KEY(Property, field, remote) remoteKeys.emplace_back(remote);
  SKIN_CONFIG_REMOTE_INTS(SKIN_REMOTE_KEY)
  SKIN_CONFIG_REMOTE_INTS_AFTER_ORDER(SKIN_REMOTE_KEY)
#undef SKIN_REMOTE_KEY
  remoteKeys.emplace_back("Skin.SkinUnlockOrder");
  remoteKeys.emplace_back("Level.RatePopupLevelStart");
  remoteKeys.emplace_back("Level.RatePopupLevelInterval");

  const std::vector<Section> sections = {{"App.", "App Config.json", nullptr},
                                         {"Level.", "Twinspot LevelConfig.json", nullptr},
                                         {"Skin.", "Twinspot SkinConfig.json", ""}};
  for (const std::string& key : remoteKeys) {
    if (key == "App.GdprDeleteDataKey") {
      EXPECT_FALSE(defaults.contains(key)) << "the secret is never shipped, not even as null";
      continue;
    }
    ASSERT_TRUE(defaults.contains(key)) << key;
    for (const Section& section : sections) {
      if (key.rfind(section.prefix, 0) != 0) continue;
      const nlohmann::json asset = ReadJson(section.asset);
      const std::string field = FieldOf(key);
      const nlohmann::json shipped = asset.contains(field) ? asset[field] : section.fallback;
      EXPECT_EQ(defaults[key], shipped) << key << " differs from " << section.asset;
    }
  }
  EXPECT_EQ(defaults.size(), remoteKeys.size() - 1) << "no key that no setting reads";
}

}  // namespace
}  // namespace remote_defaults_test
