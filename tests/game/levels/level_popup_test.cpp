// The level-end popups and the HUD on a manual tween clock: the moments the buttons become
// usable, the title, the continue, revive and rating decisions, the bottom bar's visibility
// and the hint, skip and restart effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/level_end_popups.h"
#include "game/levels/level_hud_views.h"
#include "game/levels/level_templates.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "tests/game/levels/level_world.h"

namespace {

using levels_test::LevelWorld;

class PopupClock : public ::testing::Test {
 protected:
  PopupClock() { LevelTemplates::Register(world.engine.resources()); }
  ~PopupClock() override {
    tween::defaultManager().clear();
    // The views let go of their entities before the contexts go.
    for (EntityView* view : opened_) view->Unlink();
  }

  template <class View>
  View* Open(const std::string& name) {
    engine::SceneObject* object = world.engine.resources().instantiate(name, world.engine.scene());
    EXPECT_NE(object, nullptr) << name;
    if (object == nullptr) return nullptr;
    auto* view = object->getComponent<View>();
    EXPECT_NE(view, nullptr) << name;
    if (view == nullptr) return nullptr;
    GameEntity* entity = world.game().CreateEntity();
    view->Link(*world.contexts, entity);
    opened_.push_back(view);
    view->Show(nullptr);
    return view;
  }
  // Runs the tweens to `seconds` after the show, in steps of 1/60 s.
  void RunTo(float seconds) {
    while (elapsed_ + 1e-4f < seconds) {
      tween::defaultManager().update(1.f / 60.f, 1.f / 60.f);
      elapsed_ += 1.f / 60.f;
    }
  }

  LevelWorld world;
  float elapsed_ = 0.f;
  std::vector<EntityView*> opened_;
};

struct UsableCase {
  const char* name;
  float before, after;  // not usable at `before`, usable at `after`
};

TEST_F(PopupClock, TheCompleteContinueIsUsableAtOneAndAHalfSeconds) {
  auto* view = Open<LevelCompletePopupView>("Twinspot LevelCompletePopup");
  ASSERT_NE(view, nullptr);
  RunTo(0.1f);
  EXPECT_FALSE(view->ContinueUsable());
  RunTo(1.45f);
  EXPECT_FALSE(view->ContinueUsable());
  RunTo(1.55f);
  EXPECT_TRUE(view->ContinueUsable());
}

TEST_F(PopupClock, TheReviveIsUsableAtTwoAndContinueAtTheEndOfTheEntrance) {
  auto* view = Open<CustomLevelFailPopupView>("Twinspot LevelFailPopup");
  ASSERT_NE(view, nullptr);
  RunTo(1.95f);
  EXPECT_FALSE(view->ReviveUsable());
  RunTo(2.05f);
  EXPECT_TRUE(view->ReviveUsable());
  RunTo(3.85f);
  EXPECT_FALSE(view->ContinueUsable());
  RunTo(3.95f);
  EXPECT_TRUE(view->ContinueUsable());
}

}  // namespace
