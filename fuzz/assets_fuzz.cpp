// The shipped JSON assets a damaged install could change: the bytes as the file of every
// asset type the app loads by name, through the resources' own load (size cap, the one JSON
// reader, the type's from_json and its refusals).
#include "frame/config/app_config_asset.h"
#include "frame/config/service_config_asset.h"
#include "frame/ui/theme_config.h"
#include "fuzz/fuzz_support.h"
#include "game/puzzle/config/puzzle_config.h"
#include "meta/currency/currency_config.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skins_config.h"
#include "platform/engine/resources.h"
#include "platform/render/render_settings.h"
#include "platform/ui/assets.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

template <class... T>
void LoadAll(const std::filesystem::path& root) {
  // A fresh registry for each type: nothing is served from an earlier load.
  (
      [&] {
        engine::Resources resources(root);
        (void)resources.load<T>("Fuzz", engine::Resources::Missing::Quiet);
      }(),
      ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  fuzz::Write(fuzz::Folder() / "Fuzz.json", std::string_view(reinterpret_cast<const char*>(data), size));
  LoadAll<nlohmann::json, AppConfigAsset, ServiceConfigAsset, ThemesConfigAsset, TwinspotConfigAsset,
          LevelConfigTemplate, LightingConfigTemplate, PhysicsConfigTemplate, GameAudioSourceSettings,
          CurrencyConfigTemplate, TwinspotSkinsConfigAsset, SkinConfigTemplate, engine::RenderPipelineAsset, ui::Sprite,
          ui::Texture>(fuzz::Folder());
  return 0;
}
