/*
 * Sets up everything a skin screen or tile needs to run in a test: game contexts, scene, canvas,
 * templates, skin config and, when it can be loaded, a theme. The constructor does that part;
 * Start then puts the skins and pages in place and gets the skin feature going, so it comes before
 * a frame is run. From there a test changes entities and runs a frame to carry the changes to the
 * linked views, or advances the tweens. The random services, tween manager and asset caches are
 * static state, so the destructor resets them for the next test.
 */
#pragma once
// The skin world with a live engine, a canvas, the skin screen's templates and a paged
// catalogue: for the skin screen and tile tests.
#include "entity/game/generated/GameEventSystems.h"
#include "frame/ui/theme_config.h"
#include "frame/util/random_service.h"
#include "frame/view/assets.h"
#include "meta/skins/skin_screen_view.h"
#include "meta/skins/skin_tiles.h"
#include "meta/skins/skins_config.h"
#include "platform/engine/engine.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "skin_world.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace skins_test {

class PagedCatalogue final : public ISkinsConfig {
 public:
  PagedCatalogue(std::vector<std::shared_ptr<SkinData>> skins, SkinPageList pages)
      : skins_(std::move(skins)), pages_(std::move(pages)) {}
  std::vector<std::shared_ptr<SkinData>> GetSkins() const override { return skins_; }
  // Hands out a reference into this object, so the pages live only as long as the catalogue does.
  const SkinPageList& SkinPages() const override { return pages_; }

 private:
  std::vector<std::shared_ptr<SkinData>> skins_;
  SkinPageList pages_;
};

inline SkinPage Page(std::vector<std::string> ids, std::string title = "SkinSelector.TitleLabel.Tab1") {
  SkinPage page;
  page.LocalizedName = std::move(title);
  page.Type = "Block";
  page.Skins.SkinIds = std::move(ids);
  return page;
}

class ScreenWorld {
 public:
  ScreenWorld() {
    RandomService::Game = std::make_shared<RandomService>(3);
    RandomService::View = std::make_shared<RandomService>(4);
    // Screens and tiles are instantiated by template name, so the templates have to be registered
    // before the first one is made.
    RegisterSkinScreenTemplates(engine.resources());
    auto& canvasRect = ui::createUiObject(engine.scene(), "Canvas", nullptr);
    canvas = &canvasRect.sceneObject().addComponent<ui::Canvas>();
    canvasRoot = &canvasRect.sceneObject();
    auto config = std::make_shared<SkinConfigTemplate>(nlohmann::json::parse(R"({
        "adReward": 100, "baseThemeCost": 250, "themeCostIncrease": 250, "skinUnlockLevel": 5,
        "selectionTemplates": [
          {"type": 0, "base": "SkinSelectionMoney"}, {"type": 1, "base": "SkinSelectionLevel"},
          {"type": 2, "base": "SkinSelectionInstagram"}, {"type": 3, "base": "SkinSelectionProgress"},
          {"type": 4, "base": "SkinSelectionBuy"}, {"type": 5, "base": "SkinSelectionChest"},
          {"type": 6, "base": "SkinSelectionRewarded"}, {"type": 7, "base": "SkinSelectionRewardedRandom"},
          {"type": 8, "base": "SkinSelectionTime"}]})")
                                                           .get<SkinConfigTemplate>());
    world.contexts->config().ReplaceSkinConfig(config);
    // The screen's animator reads the active theme.
    const char* source = std::getenv("TWINSPOT_SOURCE_DIR");
    // Without the environment variable the assets are looked up below the working directory.
    engine::Resources shipped(std::filesystem::path(source ? source : ".") / "assets");
    // A theme asset that is absent or empty is passed over, and the world then has no theme config
    // from here.
    if (auto themes = shipped.load<ThemesConfigAsset>("Themes Config"); themes && !themes->Themes().empty())
      world.contexts->config().ReplaceThemeConfig(themes->Themes().front());
  }
  // This body runs before the members are destroyed, so the event systems go while the contexts
  // and the scene still exist.
  ~ScreenWorld() {
    events.reset();
    tween::resetDefaultManager();
    Assets::ClearCaches();
    RandomService::Game.reset();
    RandomService::View.reset();
  }

  // The catalogue, its pages, and the skin feature started with one frame run.
  void Start(const std::vector<SkinSpec>& specs, SkinPageList pages) {
    world.Catalogue(specs);
    auto skins = world.contexts->config().skinsConfig().value->GetSkins();
    // The skins just built are wrapped together with the pages, before the feature starts, so that
    // its systems start on the paged catalogue.
    world.contexts->config().ReplaceSkinsConfig(std::make_shared<PagedCatalogue>(skins, std::move(pages)));
    world.Start();
    events = std::make_unique<GameEventSystems>(world.contexts->game());
    Frame();
  }

  SkinScreenView& OpenScreen() {
    engine::SceneObject* object = Assets::Instantiate(true, SkinScreenView::TemplateName, canvasRoot);
    auto* view = object->getComponent<SkinScreenView>();
    screenEntity = world.contexts->game().CreateEntity();
    view->Link(*world.contexts, screenEntity);
    return *view;
  }

  // Runs whole steps until the time is covered: 0.12 seconds takes three steps of 0.05. The small
  // tolerance keeps rounding from adding a step, so 0.1 takes two. Only the tweens move; the
  // world's clock stays where it is.
  void Advance(float seconds, float step = 0.05f) {
    for (float t = 0.f; t < seconds - 1e-4f; t += step) tween::defaultManager().update(step, step);
  }

  GameContext& game() { return world.contexts->game(); }
  // The skin systems, then the listeners (as the app's event rows), then the cleanup.
  void Frame() {
    world.feature->Execute();
    events->Execute();
    world.feature->Cleanup();
    world.cleanup->Cleanup();
  }

  SkinWorld world;  // outlives the engine's objects, whose views hold its entities
  engine::Engine engine;
  ui::Canvas* canvas = nullptr;
  engine::SceneObject* canvasRoot = nullptr;
  GameEntity* screenEntity = nullptr;
  // Null until Start, and Frame uses it unchecked.
  std::unique_ptr<GameEventSystems> events;
};

}  // namespace skins_test
