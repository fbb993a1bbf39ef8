// Remote configuration: the file a fetch reads (--remote-config FILE) and the copy the app
// keeps in its data directory (remote-config.json), read by the SDK sandbox at start; then
// the "config" value as the app reads it and every configuration object that refreshes
// itself from it.
#include "frame/config/app_config_asset.h"
#include "fuzz/fuzz_support.h"
#include "game/puzzle/config/puzzle_config.h"
#include "meta/currency/currency_config.h"
#include "meta/skins/skin_config.h"
#include "platform/sdk/firebase_sandbox.h"
#include "platform/sdk/record.h"
#include "platform/sdk/scheduler.h"
#include "platform/sdk/script.h"
#include "services/firebase/firebase_feature.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

void Apply(std::string_view text) {
  const RemoteConfigParse parsed = FirebaseRemoteConfigService::Parse(text);
  if (parsed.kind != RemoteConfigParse::Kind::Object || !parsed.values) return;
  AppConfigAsset app;
  app.UpdateFrom(parsed.values.get());
  LevelConfigTemplate level;
  level.UpdateFrom(parsed.values.get());
  SkinConfigTemplate skin;
  skin.UpdateFrom(parsed.values.get());
  CurrencyConfigTemplate currency;
  currency.UpdateFrom(parsed.values.get());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietLog();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The same bytes as the fetched file and as the kept copy of the last run.
  const std::filesystem::path source = fuzz::Folder() / "remote.json", kept = fuzz::Folder() / "remote-config.json";
  fuzz::Write(source, bytes);
  fuzz::Write(kept, bytes);
  static const sdk::Script script =
      sdk::Script::Parse(R"({"firebase": {"fetch": {"answer": "immediate"}, "activate": {"answer": "immediate"}}})");
  sdk::Recorder recorder;
  sdk::Scheduler scheduler;
  {
    sdk::RemoteConfigSandbox remote(sdk::SandboxContext{recorder, scheduler, script}, kept, source);
    Apply(remote.GetValueString("config"));
    remote.FetchAsync(std::chrono::seconds(0), [](const sdk::FetchResult&) {});
    remote.ActivateAsync([](bool) {});
    Apply(remote.GetValueString("config"));
  }
  // The value itself, as a fetch hands it over.
  Apply(bytes);
  return 0;
}
