#include "app/sdk_options.h"

#include "platform/engine/engine.h"
#include "platform/engine/io_log.h"
#include "platform/engine/log.h"
#include "platform/sdk/sandboxes.h"

#include <CLI/CLI.hpp>

namespace {

template <class Parse>
CLI::Validator InjectionValidator(Parse parse, const char* name) {
  return CLI::Validator(
      [parse](std::string& text) {
        std::string error;
        return parse(text, &error) ? std::string{} : error;
      },
      "", name);
}

// Each occurrence takes one value: "--deep-link A B" leaves B a stray argument.
CLI::Option* Repeatable(CLI::Option* option) { return option->allow_extra_args(false); }

}  // namespace

void AddSdkOptions(CLI::App& cli, SdkOptions& options) {
  const CLI::Validator existingFile = CLI::Validator(CLI::ExistingFile).description("");
  cli.add_option("--sdk-script", options.scriptFile, "JSON script of the SDK sandboxes' answers (see the README)")
      ->type_name("FILE")
      ->check(existingFile);
  cli.add_option("--remote-config", options.remoteConfigFile, "JSON file the remote configuration is fetched from")
      ->type_name("FILE")
      ->check(existingFile);
  Repeatable(
      cli.add_option("--deep-link", options.deepLinks, "Hand in a deep link, at once or at that frame (repeatable)"))
      ->type_name("[FRAME:]URL")
      ->check(InjectionValidator(sdk::ParseDeepLinkInjection, "DEEP-LINK"));
  Repeatable(cli.add_option("--message", options.messages,
                            "Hand in a push message's data, at once or at that frame (repeatable; values hold no "
                            "comma)"))
      ->type_name("[FRAME:]KEY=VALUE,...")
      ->check(InjectionValidator(sdk::ParseMessageInjection, "MESSAGE"));
}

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
