#pragma once
// The app's own wiring in-process on a manual clock: a fresh temporary data folder per test,
// frames of 1/60 s, and the process-wide tween manager reset afterwards so one test's tweens
// never run in the next.
#include "app/wiring.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace test_support {

class AppRunFixture : public ::testing::Test {
 protected:
  AppRunFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "twinspot-app-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    options.dataDir = dir / "data";
    options.clock = clock;
  }
  ~AppRunFixture() override {
    tween::resetDefaultManager();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // A rewarded advert that loads and plays to its end, for ScriptSdk.
  static constexpr const char* kRewardedAdvertPlays = R"({"ads": {"initialize": {"answer": "frames", "frames": 1},
      "rewarded": {"load": {"result": "loaded", "frames": 2}, "show": {"result": "displayed", "frames": 1}}}})";

  // The SDK sandboxes of the runs made from `options` answer as the JSON `script` says.
  void ScriptSdk(const std::string& script) {
    const std::filesystem::path file = dir / "sdk-script.json";
    std::filesystem::create_directories(dir);
    std::ofstream(file) << script;
    options.sdk.scriptFile = file.string();
  }

  void Frames(AppRun& run, int count) {
    for (int i = 0; i < count; ++i) {
      clock->advance(1.0 / 60);
      run.engine().frame();
    }
  }

  // The blocks still on the board (not picked, not matching), in the order they were made.
  static std::vector<GameEntity*> BoardBlocks(GameContext& game) {
    std::vector<GameEntity*> out;
    for (GameEntity* e : game.GetGroup(GameMatcher::BlockTypeId()))
      if (!e->isPicked() && !e->hasMatchBlock() && !e->isDestroyed()) out.push_back(e);
    std::sort(out.begin(), out.end(), [](auto* a, auto* b) { return a->creationIndex() < b->creationIndex(); });
    return out;
  }

  // The first open (not destroyed) screen or popup whose view is a `View`, or null.
  template <class View>
  static View* OpenModal(AppRun& run) {
    for (GameEntity* e : run.contexts().game().GetGroup(GameMatcher::ModalCategory()).GetEntities())
      if (e->hasView() && !e->isDestroyed())
        if (auto* view = dynamic_cast<View*>(e->view().Value.get())) return view;
    return nullptr;
  }
  // The same, waiting for it a frame at a time for at most `frames` frames; null when it never opened.
  template <class View>
  View* WaitForModal(AppRun& run, int frames = 600) {
    for (int i = 0; i < frames; ++i) {
      if (View* view = OpenModal<View>(run)) return view;
      Frames(run, 1);
    }
    return nullptr;
  }

  // The first board block of the type with the most blocks left on the board (the first such
  // type by id on a tie), so that tapping these fills the tray with triples; null on an empty board.
  static GameEntity* FirstOfMostCommonType(GameContext& game) {
    std::map<int, std::vector<GameEntity*>> byType;
    for (GameEntity* b : BoardBlocks(game)) byType[b->blockTypeId().Value].push_back(b);
    if (byType.empty()) return nullptr;
    auto most = std::max_element(byType.begin(), byType.end(),
                                 [](auto& a, auto& b) { return a.second.size() < b.second.size(); });
    return most->second.front();
  }

  // Copies pictures the test wrote into its folder to $TWINSPOT_KEEP_PICTURES, when set, so
  // they can be looked at (or taken into the README) after the folder is gone.
  void KeepPictures(std::initializer_list<const char*> names) const {
    const char* keep = std::getenv("TWINSPOT_KEEP_PICTURES");
    if (keep == nullptr) return;
    for (const char* name : names) {
      std::error_code ec;
      std::filesystem::copy_file(dir / name, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing, ec);
    }
  }

  std::filesystem::path dir;
  std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
  AppOptions options;
};

}  // namespace test_support
