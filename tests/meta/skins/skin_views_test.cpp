// The skin views on their UI trees: the progress bar tweens from the old to the new value and
// opens the choice at 100; the background takes the configured colour once.
#include "meta/skins/skin_views.h"

#include "frame/util/random_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "skin_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace skins_test {
namespace {

// Runs the skin views on a small scene and moves their animations by hand, so each assertion sits
// at a known moment. SetUp starts the skin world and runs one frame of it before Popup is created,
// because the views read the contexts that frame leaves behind. Tween time passes only through
// Advance, while engine.frame() drives components such as the background view; neither stands in
// for the other.
class SkinViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RandomService::Game = std::make_shared<RandomService>(11);
    world.Catalogue({{"classic", SkinUnlockType::Money, 0, true}, {"p1", SkinUnlockType::Progress, 1}});
    world.Start();
    world.Frame();
    root = &engine.scene().create("Popup");
  }
  void TearDown() override {
    // One huge step gives leftover tweens time to finish while the engine and views still exist,
    // since members are destroyed only after TearDown.
    tween::defaultManager().update(100.f, 100.f);
    RandomService::Game.reset();
  }
  void Advance(float seconds) {
    // The total is rounded up to whole steps: Advance(0.25f) makes three, 0.3 s in all.
    for (float t = 0.f; t < seconds; t += 0.1f) tween::defaultManager().update(0.1f, 0.1f);
  }

  engine::Engine engine;
  SkinWorld world;
  engine::SceneObject* root = nullptr;
};

TEST_F(SkinViewsTest, TheBarFillsOverOneAndAHalfSecondsAfterTheDelay) {
  world.contexts->game().ReplaceSkinProgress(40);
  auto& view = SkinProgressView::Build(*root);
  view.Setup(*world.contexts);
  // Read back after Setup, not written as a number: the bar starts at the old 40 and must end at
  // the value held now.
  const int target = world.contexts->game().skinProgress().Value;
  bool done = false;
  view.Show(0.2f, [&] { done = true; });
  EXPECT_FLOAT_EQ(view.Fill->fillAmount(), 0.4f);
  EXPECT_EQ(view.ProgressText->text(), "40%") << "no texts loaded yet";
  // With the 0.2 s delay this is 0.8 s into the 1.5 s fill; the next second passes the end at 1.7
  // s.
  Advance(1.0f);
  EXPECT_FALSE(done);
  EXPECT_GT(view.Fill->fillAmount(), 0.4f);
  Advance(1.0f);
  EXPECT_TRUE(done);
  EXPECT_FLOAT_EQ(view.Fill->fillAmount(), static_cast<float>(target) / 100.f);
  EXPECT_FALSE(view.ShowOnComplete->sceneObject().activeSelf());
}

TEST_F(SkinViewsTest, AFullBarShowsTheChoiceAndLoseHidesIt) {
  world.contexts->game().ReplaceSkinProgress(99);
  auto& view = SkinProgressView::Build(*root);
  view.Setup(*world.contexts);
  bool done = false;
  view.Show(0.f, [&] { done = true; });
  Advance(2.5f);
  // A full bar does not report completion by itself; the callback waits until the choice is made.
  EXPECT_FALSE(done);
  EXPECT_TRUE(view.ShowOnComplete->sceneObject().activeSelf());
  EXPECT_FLOAT_EQ(view.ShowOnComplete->alpha(), 1.f);
  EXPECT_TRUE(view.GetSkinButton->interactable());
  view.LoseSkinButton->onClick().invoke("click");
  // Checked before any tween step: the click must block the other button at once, not after the
  // fade.
  EXPECT_FALSE(view.GetSkinButton->interactable());
  Advance(1.1f);
  EXPECT_TRUE(done);
  EXPECT_FALSE(view.ShowOnComplete->sceneObject().activeSelf());
  EXPECT_TRUE(world.Skin("p1")->isSkinUnlockable());
  EXPECT_EQ(view.ProgressText->text(), "SkinProgress.LostLabel");
  // Without this an empty outline list would let the loop pass unchecked.
  ASSERT_FALSE(view.ProgressOutline.empty());
  for (const ui::Label* outline : view.ProgressOutline)
    EXPECT_EQ(outline->text(), view.ProgressText->text()) << "the outline follows the label";
}

TEST_F(SkinViewsTest, BackgroundViewTakesTheTileColourWhenItStarts) {
  ui::RectTransform& rt = ui::createUiObject(engine.scene(), "Tile", root);
  auto& image = rt.sceneObject().addComponent<ui::Image>();
  auto config = std::make_shared<SkinConfigTemplate>(
      nlohmann::json::parse(R"({"tileBackgroundColor": [0.2, 0.4, 0.6, 1.0]})").get<SkinConfigTemplate>());
  world.contexts->config().ReplaceSkinConfig(config);
  BackgroundView::AddTo(image);
  engine.frame();
  EXPECT_EQ(image.color(), math::Color(0.2f, 0.4f, 0.6f, 1.f));
  config->UpdateFrom(nullptr);
  // White differs from the configured colour, so a second application in the next frame would
  // show.
  image.setColor(math::Color::white());
  engine.frame();
  EXPECT_EQ(image.color(), math::Color::white()) << "the colour is applied once";
}

}  // namespace
}  // namespace skins_test
