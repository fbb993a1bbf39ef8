#pragma once
// The command-line options of the SDK sandboxes and the run's set of sandboxes built from
// them: --sdk-script FILE, --remote-config FILE, --deep-link [FRAME:]URL and
// --message [FRAME:]KEY=VALUE,... (both repeatable).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace engine {
class Engine;
}
namespace sdk {
class Sandboxes;
}

struct SdkOptions {
  std::string scriptFile;
  std::string remoteConfigFile;
  std::vector<std::string> deepLinks;
  std::vector<std::string> messages;
};

// Adds the options; malformed links and messages are refused by the parser with a message.
void AddSdkOptions(CLI::App& cli, SdkOptions& options);

// The run's sandboxes: recordings and the kept remote configuration in `dataDir`, the script
// (a script that cannot be read is logged and the defaults answer), the injections, the
// native plug-ins on the engine's bridge, and the frame pump on the engine's input stage.
// The set is current for the app's code while this object lives; it goes before the engine.
class SdkSandboxRun {
 public:
  SdkSandboxRun(const SdkOptions& options, const std::filesystem::path& dataDir, bool windowed, engine::Engine& engine);
  ~SdkSandboxRun();
  SdkSandboxRun(const SdkSandboxRun&) = delete;
  SdkSandboxRun& operator=(const SdkSandboxRun&) = delete;

  sdk::Sandboxes& sandboxes() { return *sandboxes_; }
  // Whether the sandboxes' advert covers the screen.
  bool AdvertShowing() const;

 private:
  engine::Engine& engine_;
  std::unique_ptr<sdk::Sandboxes> sandboxes_;
  std::uint64_t hook_ = 0;
};
