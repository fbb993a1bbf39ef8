/*
 * Builds a world in which a view can be created, linked to an entity and stepped through its
 * tweens without a running game. ViewsFixture registers the templates and puts a fake
 * configuration and a selected skin into the contexts, which views reach through Link. A test
 * derives from it, calls Make for a view, invokes the view's handlers directly and then calls
 * Advance. The tween manager and the asset caches are shared by the whole process, so they are
 * reset both before and after each world.
 */
#pragma once
// A small world for the puzzle's views: an engine on a manual clock, the contexts, the
// templates, a configuration with eight colours, and a selected block skin.
#include "entity/app/config_types.h"
#include "entity/game/contexts.h"
#include "entity/game/contexts_extensions.h"
#include "frame/view/assets.h"
#include "game/puzzle/views/puzzle_templates.h"
#include "meta/skins/skin_data.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace viewstest {

// Fixed values that the view tests rely on, some of them as plain numbers: changing zAmount or
// transitionDuration here also breaks positions and times written out in those tests.
class FakeTwinspotConfig : public ITwinspotConfig {
 public:
  FakeTwinspotConfig() {
    colors = {{0.91f, 0.31f, 0.36f, 1}, {0.98f, 0.63f, 0.25f, 1}, {0.96f, 0.82f, 0.33f, 1}, {0.36f, 0.73f, 0.44f, 1},
              {0.25f, 0.65f, 0.84f, 1}, {0.49f, 0.36f, 0.65f, 1}, {0.93f, 0.5f, 0.66f, 1},  {0.31f, 0.8f, 0.77f, 1}};
    // One icon for each of the eight colours above; the two lists have to stay the same length.
    for (int i = 0; i < 8; ++i) icons.push_back(PuzzleTemplates::IconName(i));
  }
  const std::vector<std::string>& BlockIcons() const override { return icons; }
  const std::vector<math::Color>& BlockColors() const override { return colors; }
  const std::string& SameIcon() const override { return sameIcon; }
  math::Color SameColor() const override { return sameColor; }
  const std::vector<std::shared_ptr<BoostData>>& Boosts() const override { return boosts; }
  float BoostCooldownInSeconds() const override { return 10.f; }
  float ZAmount() const override { return zAmount; }
  float TransitionDuration() const override { return transitionDuration; }
  float BlockHeight() const override { return 1.f; }
  math::Vec2 SpawnArea() const override { return {7.f, 7.f}; }
  // The views never read the level list (the puzzle's own tests do).
  const std::vector<LevelDataContainer>& Levels() const override {
    // Aborting stops the test program at once with the reason on stderr, where an empty list could
    // let a view carry on and pass.
    std::fputs("the views read the level list\n", stderr);
    std::abort();
  }
  const std::string& SelectSound() const override { return selectSound; }
  const std::string& PlaceSound() const override { return placeSound; }
  const std::string& MatchSound() const override { return matchSound; }
  std::int32_t TileCount() const override { return 8; }
  float BonusTileDuration() const override { return 180.f; }
  math::Color BonusActiveColor() const override { return {0.2f, 1.f, 0.3f, 1.f}; }
  math::Color BonusDeactiveColor() const override { return {1.f, 0.2f, 0.2f, 1.f}; }
  std::int32_t TutorialLevels() const override { return 3; }

  std::vector<math::Color> colors;
  std::vector<std::string> icons;
  std::string sameIcon = PuzzleTemplates::kSameIcon;
  math::Color sameColor{1.f, 1.f, 1.f, 1.f};
  float zAmount = 10.f;
  float transitionDuration = 2.f;
  std::string selectSound, placeSound, matchSound;  // none by default
  std::vector<std::shared_ptr<BoostData>> boosts;
};

class ViewsFixture {
 public:
  ViewsFixture() : engine_(engine::EngineOptions{std::make_shared<engine::ManualClock>()}) {
    // Tweens left by an earlier test could still point at objects of a scene that is gone, so they
    // are dropped before anything new is built.
    tween::resetDefaultManager();
    Assets::ClearCaches();
    PuzzleTemplates::Register(engine_.resources());
    config_ = std::make_shared<FakeTwinspotConfig>();
    contexts_.config().SetTwinspotConfig(config_);
    skin_ = std::make_shared<Twinspot::BlockSkinData>();
    skin_->Id = "classic";
    skin_->Mesh = PuzzleTemplates::BlockMesh();
    skin_->SpriteSize = 0.7f;
    skin_->SpriteYPos = 0.05f;
    // The skin is found in two steps: the selection names an id, and the entity with that SkinId
    // holds the data. "classic" must therefore be the same in all three places.
    GameEntity* skinEntity = contexts_.game().CreateEntity();
    skinEntity->AddSkinId("classic");
    skinEntity->AddSkinData(skin_);
    contexts_.game().CreateEntity()->AddSkinSelected(Twinspot::SkinType::Block, "classic");
  }
  // The body runs before the members are destroyed, so tweens are dropped while the scene objects
  // they move still exist.
  ~ViewsFixture() {
    tween::resetDefaultManager();
    Assets::ClearCaches();
  }

  // A view of `asset` linked to a fresh entity.
  template <class View>
  View& Make(const std::string& asset, GameEntity*& entity) {
    // The asset must be a registered template whose object carries a View component, because the
    // result is dereferenced unchecked. The caller's entity pointer is overwritten.
    engine::SceneObject* object = Assets::Instantiate(false, asset);
    View* view = object->getComponent<View>();
    entity = contexts_.game().CreateEntity();
    view->Link(contexts_, entity);
    return *view;
  }

  // Advances tweens by `seconds` in steps of 1/60 s.
  static void Advance(float seconds) {
    // Adding a half rounds to the nearest step, so float error cannot lose one: 0.45 s gives 27
    // steps and 0.1 s gives 6. The engine's manual clock is not moved.
    const int steps = static_cast<int>(seconds * 60.f + 0.5f);
    for (int i = 0; i < steps; ++i) tween::defaultManager().update(1.f / 60.f, 1.f / 60.f);
  }

  // The contexts outlive the engine: views let go of their entities when the scene goes.
  Contexts contexts_;
  // Members are destroyed in reverse order of declaration, so engine_ has to stay below contexts_.
  engine::Engine engine_;
  std::shared_ptr<FakeTwinspotConfig> config_;
  std::shared_ptr<Twinspot::BlockSkinData> skin_;
};

}  // namespace viewstest
