// The run's SDK sandboxes, built from the SDK options. Apart from the options' reading:
// CLI11 and the sandboxes' headers are each a large part of the unit that includes them.
#include "app/sdk_options.h"
#include "platform/engine/engine.h"
#include "platform/engine/io_log.h"
#include "platform/engine/log.h"
#include "platform/sdk/sandboxes.h"

SdkSandboxRun::SdkSandboxRun(const SdkOptions& options, const std::filesystem::path& dataDir, bool windowed,
                             engine::Engine& engine)
    : engine_(engine) {
  sdk::SandboxOptions sandbox;
  sandbox.dataDirectory = dataDir;
  sandbox.remoteConfigFile = options.remoteConfigFile;
  sandbox.windowed = windowed;
  sandbox.deviceCountry = engine.device().info().country;
  sandbox.utcNow = [&engine] { return engine.clock().utcNow(); };
  if (!options.scriptFile.empty()) {
    std::string error;
    sandbox.script = sdk::Script::Load(options.scriptFile, &error);
    if (!error.empty())
      engine::logError("SDK script not used, the sandboxes answer with their defaults: {}", error);
    else
      engine::logInfo("SDK sandboxes answer from the script {}", engine::logSafe(options.scriptFile));
  }
  sandboxes_ = std::make_unique<sdk::Sandboxes>(std::move(sandbox));
  for (const std::string& text : options.deepLinks) {
    if (auto injection = sdk::ParseDeepLinkInjection(text, nullptr)) sandboxes_->Inject(std::move(*injection));
  }
  for (const std::string& text : options.messages) {
    if (auto injection = sdk::ParseMessageInjection(text, nullptr)) sandboxes_->Inject(std::move(*injection));
  }
  sandboxes_->InstallNativePlugins(engine.plugins());
  // Headless runs step the countdowns by a fixed 1/60 s so a script gives the same run
  // every time; a window counts real time.
  sdk::Sandboxes* pump = sandboxes_.get();
  hook_ = engine.addHook(engine::Stage::Input, [pump, windowed, &engine] {
    pump->BeginFrame(windowed ? engine.time().unscaledDeltaTime() : 1.0 / 60.0);
  });
  sandboxes_->MakeCurrent();
}

SdkSandboxRun::~SdkSandboxRun() {
  engine_.removeHook(hook_);
  sdk::Sdks::Use(nullptr);
}

bool SdkSandboxRun::AdvertShowing() const { return sandboxes_->ads().overlay().visible; }
