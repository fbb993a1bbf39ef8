// The views of the boosts, the tutorial and the effects on a manual clock: the boost button's
// gates, badges and pulse; the Same counters' timing; the shuffle body and its end; the
// finger; effect placement, reuse and lifetime, the merge tint, the ring and the force field.
#include "entity/game/contexts_extensions.h"
#include "game/puzzle/config/puzzle_config.h"
#include "game/puzzle/views/boost_templates.h"
#include "game/puzzle/views/boost_view.h"
#include "game/puzzle/views/default_game_ui_view.h"
#include "game/puzzle/views/effect_request.h"
#include "game/puzzle/views/effect_views.h"
#include "game/puzzle/views/shuffle_view.h"
#include "game/puzzle/views/tutorial_view.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/world_text.h"
#include "views_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Twinspot;
using viewstest::ViewsFixture;

// Advances game time and real time separately, in 1/60 s steps.
void Tick(float scaled, float real) {
  // The step count comes from the larger of the two amounts, rounded to the nearest step: 0.32 s
  // gives 19.2 and so 19 steps. A clock given zero stands still through all of them. Pass equal
  // amounts, or zero for one clock, because with two different amounts above zero both clocks
  // would run for the longer time.
  const int steps = static_cast<int>(std::max(scaled, real) * 60.f + 0.5f);
  for (int i = 0; i < steps; ++i)
    tween::defaultManager().update(scaled > 0.f ? 1.f / 60.f : 0.f, real > 0.f ? 1.f / 60.f : 0.f);
}

// --- Boost buttons ----------------------------------------------------------------------------

class BoostViewTest : public ::testing::Test, public ViewsFixture {
 public:
  // Builds the real button template and one entity for each of the three boost types, every one
  // unlocked and with a stock of 1. The tutorial is marked complete because the buttons stay
  // hidden until then. No view is linked yet; a test does that through Linked for the button it
  // needs.
  BoostViewTest() {
    holder_ = &engine_.scene().create("Boosters");
    BoostTemplates::BuildBoostButtons(*holder_);
    for (BoostType type : {BoostType::Match, BoostType::Shuffle, BoostType::Same}) {
      auto data = std::make_shared<BoostData>();
      data->Type = type;
      data->Sprite = type == BoostType::Same ? PuzzleTemplates::kBoostSameIcon : PuzzleTemplates::kBoostMatchIcon;
      GameEntity* e = contexts_.game().CreateEntity();
      e->AddBoostType(type);
      e->AddBoostData(data);
      e->AddBoostAvailable(1);
      e->isBoostUnlocked(true);
    }
    contexts_.game().isTutorialComplete(true);
  }
  BoostView& Button(BoostType type) {
    // The buttons sit two levels down, inside rows, and children without a BoostView are passed
    // over. A type without a button throws, so the test fails here with a message and not later on
    // a null view.
    for (engine::SceneObject* row : holder_->children())
      for (engine::SceneObject* child : row->children())
        if (auto* view = child->getComponent<BoostView>(); view && view->BoostType == type) return *view;
    throw std::logic_error("no button");
  }
  // This has to be public: the lambdas of the case table reach it through a BoostViewTest
  // reference, and protected access from the class a TEST_F generates would not allow that.
  GameEntity* Entity(BoostType type) { return ContextsExtensions::GetEntityWithBoostType(contexts_.game(), type); }
  BoostView& Linked(BoostType type) {
    BoostView& view = Button(type);
    view.BindContexts = &contexts_;
    // Linking lets the view take in the entity's present state, so a boost that is usable at this
    // point starts to pulse straight away. The contexts are set first.
    view.Link(contexts_, Entity(type));
    return view;
  }

  engine::SceneObject* holder_ = nullptr;
};

TEST_F(BoostViewTest, ATapRequestsAUseOnlyPastEveryGate) {
  struct Case {
    const char* name;
    std::function<void(BoostViewTest&)> arrange;
    bool requested;
  };
  // Each case closes one gate for the Same button. A use pending on Match blocks Same as well,
  // while a cooldown on Match does not: cooldowns count for their own boost, pending uses for all
  // of these. An empty stock asks for nothing here, as there is no advert service to offer a
  // refill.
  const std::vector<Case> cases = {
      {"usable", [](BoostViewTest&) {}, true},
      {"locked", [](BoostViewTest& t) { t.Entity(BoostType::Same)->isBoostUnlocked(false); }, false},
      {"cooling down", [](BoostViewTest& t) { t.Entity(BoostType::Same)->ReplaceBoostCooldown(1.f); }, false},
      {"another use pending", [](BoostViewTest& t) { t.Entity(BoostType::Match)->isBoostActivate(true); }, false},
      {"Same counting in", [](BoostViewTest& t) { t.contexts_.game().isStartSameBoost(true); }, false},
      {"Same running", [](BoostViewTest& t) { t.contexts_.game().isBlockSameBoost(true); }, false},
      {"another boost cools down", [](BoostViewTest& t) { t.Entity(BoostType::Match)->ReplaceBoostCooldown(1.f); },
       true},
      {"empty stock, no advert service", [](BoostViewTest& t) { t.Entity(BoostType::Same)->ReplaceBoostAvailable(0); },
       false},
  };
  // One linked view serves every case, which is why the end of the loop must undo whatever a case
  // arranged. A flag left set would make the following cases fail at the wrong gate.
  BoostView& view = Linked(BoostType::Same);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameEntity* same = Entity(BoostType::Same);
    c.arrange(*this);
    view.OnSelected();
    EXPECT_EQ(same->isBoostActivate(), c.requested);
    // The stock must read the same after the tap as before it, even when a use was requested: the
    // view raises BoostActivate and leaves the counting to others.
    EXPECT_EQ(same->boostAvailable().Value, c.name == std::string("empty stock, no advert service") ? 0 : 1)
        << "the view never changes the stock itself";
    // Back to a usable boost with nothing pending.
    for (GameEntity* e : contexts_.game().GetGroup(GameMatcher::BoostType()).GetEntities()) {
      e->isBoostActivate(false);
      e->isBoostUnlocked(true);
      e->ReplaceBoostAvailable(1);
      // The cooldown is removed only where a case has added it, since most cases leave the
      // entities without that component.
      if (e->hasBoostCooldown()) e->RemoveBoostCooldown();
    }
    contexts_.game().isStartSameBoost(false);
    contexts_.game().isBlockSameBoost(false);
  }
}

TEST_F(BoostViewTest, BadgesLabelGroupsAndVisibilityFollowTheBoost) {
  BoostView& view = Linked(BoostType::Same);
  GameEntity* e = Entity(BoostType::Same);
  EXPECT_TRUE(view.sceneObject()->activeSelf());
  EXPECT_EQ(view.Icons.front()->sprite(), PuzzleTemplates::BoostIconAsset(PuzzleTemplates::BoostIcon::Same));
  struct Case {
    int stock;
    bool unlocked;
  };
  // Stock and lock are varied apart. The two knobs follow the stock alone, so with {2, false} the
  // amount knob keeps its own active flag although the group around it is off. IsUsable needs both
  // conditions, which {3, true} alone meets.
  for (const Case& c : {Case{3, true}, Case{0, true}, Case{2, false}, Case{0, false}}) {
    SCOPED_TRACE(c.stock);
    e->ReplaceBoostAvailable(c.stock);
    view.OnBoostAvailable(e, c.stock);
    e->isBoostUnlocked(c.unlocked);
    if (c.unlocked)
      view.OnBoostUnlocked(e);
    else
      view.OnBoostUnlockedRemoved(e);
    EXPECT_EQ(view.AvailableLabel->text(), std::to_string(c.stock));
    EXPECT_EQ(view.AmountKnob->activeSelf(), c.stock > 0);
    EXPECT_EQ(view.AdKnob->activeSelf(), c.stock == 0);
    EXPECT_EQ(view.ActiveGroup->activeSelf(), c.unlocked);
    EXPECT_EQ(view.KnobGroup->activeSelf(), c.unlocked);
    EXPECT_EQ(view.IsUsable(), c.unlocked && c.stock > 0);
  }
  // Hidden until the tutorial is complete, checked when the progress changes.
  contexts_.game().isTutorialComplete(false);
  // Changing the tutorial flag does not hide the button by itself; the view looks at it again in
  // this handler, so the flag must be set before the call.
  view.OnAnyCompletedLevels(e, 2);
  EXPECT_FALSE(view.sceneObject()->activeSelf());
  contexts_.game().isTutorialComplete(true);
  view.OnAnyCompletedLevels(e, 3);
  EXPECT_TRUE(view.sceneObject()->activeSelf());
}

TEST_F(BoostViewTest, ItPulsesOnceEachTimeItBecomesUsableAndNotWhileCoolingDown) {
  BoostView& view = Linked(BoostType::Match);
  GameEntity* e = Entity(BoostType::Match);
  EXPECT_TRUE(view.isPulsing()) << "usable at link";
  // Long enough for the pulse to finish, after which the scale must be exactly 1.
  Tick(0.8f, 0.8f);
  EXPECT_FALSE(view.isPulsing());
  EXPECT_EQ(view.sceneObject()->localScale(), math::Vec3(1.f));
  // The pulse marks the change from unusable to usable. The same stock reported again is no
  // change, whereas the cooldown below makes the boost unusable and its removal makes the change
  // happen anew.
  view.OnBoostAvailable(e, 1);
  EXPECT_FALSE(view.isPulsing()) << "still usable: no second pulse";
  e->ReplaceBoostCooldown(2.f);
  view.OnBoostCooldown(e, 2.f);
  EXPECT_FALSE(view.isPulsing());
  e->RemoveBoostCooldown();
  view.OnBoostCooldownRemoved(e);
  EXPECT_TRUE(view.isPulsing()) << "usable again";
  // A use punches the button; it ends at its own scale.
  view.OnBoostActivate(e);
  // No time has passed since the second pulse began, so the punch starts while it is still
  // running. The two must not add up to a lasting change of scale.
  Tick(0.8f, 0.8f);
  EXPECT_EQ(view.sceneObject()->localScale(), math::Vec3(1.f));
}

// --- Same boost counters ----------------------------------------------------------------------

class CountersTest : public ::testing::Test, public ViewsFixture {
 protected:
  DefaultGameUiView& Counters() {
    GameEntity* entity = nullptr;
    // The entity is not handed out: the counters are driven through handlers that these tests call
    // with a null entity.
    return Make<DefaultGameUiView>(BoostTemplates::kBoostCounters, entity);
  }
};

TEST_F(CountersTest, TheCountInSays3_2_1_GoAndStartsTheRun2_55SecondsIn) {
  DefaultGameUiView& view = Counters();
  GameContext& game = contexts_.game();
  EXPECT_FLOAT_EQ(view.TimerGroup2->alpha(), 0.f);
  game.isStartSameBoost(true);
  view.OnAnyStartSameBoost(nullptr);
  struct Step {
    float at;
    const char* text;
  };
  float now = 0.f;
  for (const Step& s : {Step{0.05f, "3"}, Step{0.65f, "2"}, Step{1.25f, "1"}, Step{1.85f, "Go!"}}) {
    // The table holds times from the start, so the difference is what still has to pass: from 0.05
    // to 0.65 it is 0.6 s. Each label is read 0.05 s after a multiple of 0.6 s, clear of the
    // moment it changes.
    Tick(s.at - now, s.at - now);
    now = s.at;
    EXPECT_EQ(view.BoostCountdownLabel->text(), s.text) << s.at;
  }
  // Brings the total to 2.5 s, just before the run may start; the next 0.1 s passes the 2.55 s
  // mark.
  Tick(2.5f - now, 2.5f - now);
  EXPECT_FALSE(game.isBlockSameBoost());
  Tick(0.1f, 0.1f);
  EXPECT_TRUE(game.isBlockSameBoost());
}

TEST_F(CountersTest, TheGoStepFollowsRealTimeAndALevelChangeCancelsIt) {
  DefaultGameUiView& view = Counters();
  GameContext& game = contexts_.game();
  game.isStartSameBoost(true);
  view.OnAnyStartSameBoost(nullptr);
  // At 1.9 s "Go!" is showing and the run is still 0.65 s away. This is the last stretch in which
  // a cancelled count could still start a run.
  Tick(1.9f, 1.9f);
  ASSERT_EQ(view.BoostCountdownLabel->text(), "Go!");
  // The level changes before "Go!" has started the run: nothing starts on the new level.
  game.isStartSameBoost(false);
  view.OnAnyCurrentLevel(nullptr, 4);
  // Runs on to 3.9 s, well past the 2.55 s at which the cancelled sequence would have started the
  // boost.
  Tick(2.f, 2.f);
  EXPECT_FALSE(game.isBlockSameBoost());
  EXPECT_FLOAT_EQ(view.TimerGroup->alpha(), 0.f);
  EXPECT_FLOAT_EQ(view.TimerGroup2->alpha(), 0.f);
}

TEST_F(CountersTest, TheRunCountsTheSecondsInItsColoursAndEndsWithEpic) {
  DefaultGameUiView& view = Counters();
  view.OnAnyBlockSameBoost(nullptr);
  for (int n = 6; n >= 0; --n) {
    // The first step is short so that the label is read 0.05 s into each second, at 0.05, 1.05 and
    // so on up to 6.05. The colour index runs the other way from the number: "6" takes entry 0 and
    // "Epic!" entry 6, so Colors needs at least seven entries.
    Tick(n == 6 ? 0.05f : 1.f, n == 6 ? 0.05f : 1.f);
    EXPECT_EQ(view.BoostRemainingTimeLabel->text(), n > 0 ? std::to_string(n) : "Epic!");
    EXPECT_EQ(view.BoostRemainingTimeLabel->color(), view.Colors[static_cast<std::size_t>(6 - n)]);
  }
  view.OnAnyBlockSameBoostRemoved(nullptr);
  EXPECT_FLOAT_EQ(view.TimerGroup->alpha(), 0.f);
}

TEST_F(CountersTest, TheDefaultBlockersHideTheHud) {
  DefaultGameUiView& view = Counters();
  auto blockers = std::make_shared<std::unordered_set<const void*>>();
  contexts_.game().ReplaceDefaultGameUiBlockers(blockers);
  EXPECT_TRUE(view.IsVisible());
  // The set holds addresses as keys, and one entry is enough to hide the HUD. The test uses its
  // own address, which no other owner can share.
  blockers->insert(this);
  view.OnAnyDefaultGameUiBlockers(nullptr, blockers);
  EXPECT_FALSE(view.IsVisible());
  EXPECT_FALSE(view.sceneObject()->activeSelf());
}

// --- Shuffle ----------------------------------------------------------------------------------

class ShuffleViewTest : public ::testing::Test, public ViewsFixture {};

TEST_F(ShuffleViewTest, TheBodyStirsForThreeSecondsThenTheBoostEnds) {
  GameEntity* entity = nullptr;
  ShuffleView& view = Make<ShuffleView>("ShuffleView", entity);
  GameContext& game = contexts_.game();
  EXPECT_FALSE(view.sceneObject()->activeSelf());
  EXPECT_EQ(view.Rigidbody->sceneObject().localScale(), math::Vec3(0.f));
  game.isBoostActive(true);
  entity->isBlockShuffle(true);
  view.OnBlockShuffle(entity);
  EXPECT_TRUE(view.sceneObject()->activeSelf());
  EXPECT_EQ(view.Rigidbody->sceneObject().position(), math::Vec3(0.f));
  Tick(0.3f, 0.3f);
  EXPECT_NEAR(view.Rigidbody->sceneObject().localScale().x, 1.f, 1e-4f);
  // With the 0.3 s of growth this makes 2.9 s, when the shuffle must still be on; the next 0.2 s
  // passes the three second mark.
  Tick(2.6f, 2.6f);
  EXPECT_TRUE(entity->isBlockShuffle());
  Tick(0.2f, 0.2f);
  EXPECT_FALSE(entity->isBlockShuffle());
  EXPECT_TRUE(entity->isDestroyed());
  // The view clears BlockShuffle on its own entity when the time is up, and the test then delivers
  // the removal event by hand. The check that the boost has ended comes after that event.
  view.OnBlockShuffleRemoved(entity);
  EXPECT_FALSE(game.isBoostActive());
}

TEST_F(ShuffleViewTest, AnEntityDestroyedMidStirStillEndsTheBoost) {
  GameEntity* entity = nullptr;
  ShuffleView& view = Make<ShuffleView>("ShuffleView", entity);
  contexts_.game().isBoostActive(true);
  entity->isBlockShuffle(true);
  view.OnBlockShuffle(entity);
  // Stops one second into the three, so the normal end has not come. The destroy handler has to
  // clear BoostActive itself, or the boost would still count as active after its entity has gone.
  Tick(1.f, 1.f);
  entity->isDestroyed(true);
  view.OnDestroyed(entity);  // the level clean-up took it
  EXPECT_FALSE(contexts_.game().isBoostActive());
}

// --- Tutorial finger --------------------------------------------------------------------------

class TutorialViewTest : public ::testing::Test, public ViewsFixture {};

TEST_F(TutorialViewTest, TheFingerTapsAtTheTargetsScreenPointUntilTheTargetGoes) {
  engine::SceneObject& cameraObject = engine_.scene().create("Camera");
  cameraObject.setPosition({0.f, 0.f, -16.f});
  auto& camera = cameraObject.addComponent<engine::Camera>();
  // The scene object owns the camera component, so the shared pointer gets a deleter that does
  // nothing. With the default one the camera would be deleted twice.
  contexts_.game().ReplaceCamera(std::shared_ptr<engine::Camera>(&camera, [](engine::Camera*) {}));
  GameEntity* entity = nullptr;
  TutorialView& view = Make<TutorialView>("TutorialView", entity);
  EXPECT_FALSE(view.Image->sceneObject().activeSelf());
  const math::Vec3 target{2.f, -1.f, 0.f};
  view.OnAnyTutorialTap(entity, target);
  EXPECT_TRUE(view.Image->sceneObject().activeSelf());
  const math::Vec3 screen = camera.WorldToScreenPoint(target);
  auto* rect = view.Image->sceneObject().getComponent<ui::RectTransform>();
  EXPECT_NEAR(rect->screenPosition().x, screen.x, 0.5f);
  EXPECT_NEAR(rect->screenPosition().y, screen.y, 0.5f);
  // Raised and fading in, then pressed, then fading out: 0.6 s a cycle, again and again.
  Tick(0.1f, 0.1f);
  EXPECT_EQ(view.Image->sprite(), view.SpriteUp);
  EXPECT_GT(view.Image->color().a, 0.2f);
  EXPECT_LT(view.Image->color().a, 0.95f);
  // At 0.3 s, halfway through the 0.6 s cycle, the finger is pressed and fully opaque. The 0.4 s
  // after that lead to 0.7 s, which is 0.1 s into the second cycle, so the raised sprite is back.
  Tick(0.2f, 0.2f);
  EXPECT_EQ(view.Image->sprite(), view.SpriteDown);
  EXPECT_NEAR(view.Image->color().a, 1.f, 1e-4f);
  Tick(0.4f, 0.4f);
  EXPECT_EQ(view.Image->sprite(), view.SpriteUp) << "the next cycle";
  EXPECT_NEAR(rect->screenPosition().x, screen.x, 0.5f) << "the pivot change keeps the fingertip in place";
  // The camera settles after the tap was set (the level's framing): the next tap of the
  // finger is on the target's new screen point.
  cameraObject.setPosition({1.f, 0.5f, -14.f});
  Tick(0.2f, 0.2f);
  const math::Vec3 moved = camera.WorldToScreenPoint(target);
  // Makes sure the camera move shifted the target's screen point by far more than the 0.5
  // tolerance below. Otherwise a finger left at the old point could pass.
  ASSERT_GT(std::abs(moved.x - screen.x), 5.f);
  EXPECT_NEAR(rect->screenPosition().x, moved.x, 0.5f);
  EXPECT_NEAR(rect->screenPosition().y, moved.y, 0.5f);
  view.OnAnyTutorialTapRemoved(entity);
  EXPECT_FALSE(view.Image->sceneObject().activeSelf());
  EXPECT_FALSE(view.isTapping());
}

// --- Effects ----------------------------------------------------------------------------------

class EffectTest : public ::testing::Test, public ViewsFixture {};

TEST_F(EffectTest, PlacementComesFromTheRequestElseTheTemplateAlsoOnReuse) {
  engine::SceneObject* object = Assets::Instantiate(false, "LevelCompleteParticles");
  auto* view = object->getComponent<MergeEffectSmall>();
  ASSERT_NE(view, nullptr);
  // Read before the first link, because linking overwrites the position and the template's own
  // value could no longer be told.
  const math::Vec3 own = object->localPosition();
  EXPECT_EQ(own, math::Vec3(0.f, 2.f, -6.f));

  GameContext& game = contexts_.game();
  GameEntity* first = GameContextEffectsExtension::CreateEffect(game, "LevelCompleteParticles", math::Vec3(1, 2, 3),
                                                                math::Quat(1, 0, 0, 0), math::Vec3(2.f),
                                                                math::Color{1, 0, 0, 1}, nullptr);
  EXPECT_TRUE(first->isPooled());
  EXPECT_FALSE(first->hasParent());
  view->Link(contexts_, first);
  EXPECT_EQ(object->localPosition(), math::Vec3(1, 2, 3));
  EXPECT_EQ(object->localScale(), math::Vec3(2.f));
  // The same view is linked twice, as pooled objects are. The second request has no placement, so
  // the position (1, 2, 3) and the scale 2 left by the first must not survive.
  view->Unlink();
  // Reused for a request without placement: back to the template's own.
  GameEntity* second =
      GameContextEffectsExtension::CreateEffect(game, "LevelCompleteParticles", std::nullopt, std::nullopt, nullptr);
  EXPECT_FALSE(second->hasEffectPosition());
  EXPECT_FALSE(second->hasEffectColor());
  view->Link(contexts_, second);
  EXPECT_EQ(object->localPosition(), own);
  EXPECT_EQ(object->localScale(), math::Vec3(1.f));
}

TEST_F(EffectTest, AnEffectDestroysItsEntityAfterItsDurationOfGameTime) {
  engine::SceneObject* object = Assets::Instantiate(false, "MergeEffectMini");
  auto* view = object->getComponent<MergeEffectSmall>();
  GameEntity* entity = CreateEffectRequest(contexts_.game(), "MergeEffectMini", {0, 0, 0}, {1, 1, 1, 1});
  view->Link(contexts_, entity);
  Tick(0.f, 5.f);
  EXPECT_FALSE(entity->isDestroyed()) << "real time does not count";
  // The lifetime is read from the view and bracketed by 0.05 s on either side, so the test holds
  // for whatever duration the template sets.
  Tick(view->_duration - 0.05f, 0.f);
  EXPECT_FALSE(entity->isDestroyed());
  Tick(0.1f, 0.f);
  EXPECT_TRUE(entity->isDestroyed());
}

TEST_F(EffectTest, TheMergeTintIsTheColourADarkerOrLighterShade) {
  // The shades are 0.95 and 1.05 times the colour: 0.5 becomes 0.475, 0.1 becomes 0.095, and 0.2
  // becomes 0.21 in the lighter one. Alpha is set to 1 whatever comes in, so the request below,
  // with alpha 1 in place of 0.4, must give the same pair.
  const auto [darker, lighter] = MergeEffectSmall::Shades({0.5f, 0.2f, 0.1f, 0.4f});
  EXPECT_NEAR(darker.r, 0.475f, 1e-5f);
  EXPECT_NEAR(darker.b, 0.095f, 1e-5f);
  EXPECT_NEAR(lighter.g, 0.21f, 1e-5f);
  EXPECT_FLOAT_EQ(darker.a, 1.f);
  EXPECT_FLOAT_EQ(MergeEffectSmall::Shades({1.f, 1.f, 1.f, 1.f}).second.r, 1.f) << "clamped";

  engine::SceneObject* object = Assets::Instantiate(false, "MergeEffectMini");
  auto* view = object->getComponent<MergeEffectSmall>();
  const math::Color templateColor = view->Particles->settings().startColor;
  view->Link(contexts_, CreateEffectRequest(contexts_.game(), "MergeEffectMini", {0, 0, 0}, {0.5f, 0.2f, 0.1f, 1}));
  EXPECT_TRUE(view->Particles->settings().twoColors);
  EXPECT_EQ(view->Particles->settings().startColor, darker);
  EXPECT_EQ(view->Particles->settings().startColor2, lighter);
  EXPECT_GT(view->Particles->particleCount(), 0);

  // A fresh object is needed here, as the first one already carries the tint and could not show
  // that the template's colour stays.
  engine::SceneObject* plain = Assets::Instantiate(false, "MergeEffectMini");
  auto* plainView = plain->getComponent<MergeEffectSmall>();
  plainView->Link(contexts_, GameContextEffectsExtension::CreateEffect(contexts_.game(), "MergeEffectMini",
                                                                       std::nullopt, std::nullopt, nullptr));
  EXPECT_EQ(plainView->Particles->settings().startColor, templateColor) << "no colour: the template's stay";
}

TEST_F(EffectTest, TheRingsGrowAndFadeAndTheBurstIsThirtyParticles) {
  engine::SceneObject& root = engine_.scene().create("Ring");
  engine::SceneObject& r1 = engine_.scene().create("Ring 1", &root);
  engine::SceneObject& r2 = engine_.scene().create("Ring 2", &root);
  auto& s1 = r1.addComponent<engine::SpriteRenderer>();
  auto& s2 = r2.addComponent<engine::SpriteRenderer>();
  auto& particles = root.addComponent<engine::ParticleSystem>();
  auto& ring = root.addComponent<RingEffect>();
  // The sprites, the particles and the timings are all set before Link, because linking emits the
  // burst and puts the rings in their starting state.
  ring.Ring1Sprite = &s1;
  ring.Ring2Sprite = &s2;
  ring.ParticleSystem = &particles;
  ring.Ring1ScaleDuration = 0.4f;
  ring.Ring2ScaleDuration = 0.4f;
  ring.Ring2Delay = 0.2f;
  GameEntity* entity = GameContextEffectsExtension::CreateEffect(contexts_.game(), "Ring", std::nullopt, std::nullopt,
                                                                 math::Color{0.2f, 0.4f, 0.6f, 1.f}, nullptr);
  ring.Link(contexts_, entity);
  EXPECT_EQ(particles.particleCount(), RingEffect::kBurst);
  EXPECT_EQ(r1.localScale(), ring.Ring1StartScale);
  EXPECT_FLOAT_EQ(s1.color().a, 0.3f);
  EXPECT_FLOAT_EQ(s1.color().b, 0.6f);
  // A quarter of ring 1's 0.4 s: its alpha has risen from 0.3 to full. Ring 2 has a delay of 0.2 s
  // and must not have moved.
  Tick(0.1f, 0.f);
  EXPECT_NEAR(s1.color().a, 1.f, 0.02f) << "full at a quarter of the ring's time";
  EXPECT_EQ(r2.localScale(), ring.Ring2StartScale) << "ring 2 waits its delay";
  // Ring 1 is now just past its 0.4 s and has faded out at its end scale. Ring 2 ends at 0.2 + 0.4
  // = 0.6 s, which the next step passes.
  Tick(0.32f, 0.f);
  EXPECT_NEAR(r1.localScale().x, ring.Ring1EndScale.x, 1e-4f);
  EXPECT_NEAR(s1.color().a, 0.f, 0.02f);
  Tick(0.3f, 0.f);
  EXPECT_NEAR(r2.localScale().x, ring.Ring2EndScale.x, 1e-4f);
}

TEST(ForceField, PullTowardsTheOriginAndTheCameraWithinItsClamp) {
  struct Case {
    const char* name;
    float strength;
    math::Vec3 collider, body;
    math::Vec3 expected;
  };
  const std::vector<Case> cases = {
      // d^2 = 1: k = 0.3 + 0.7 = 1; u points from (3, 4, 0) to the origin.
      {"unit distance", 1.f, {1, 0, 0}, {3, 4, 0}, {-0.6f, -0.8f, -1.f}},
      // d^2 clamps to 0.1: k = 3 + 0.7 = 3.7.
      {"close in", 1.f, {0, 0, 5}, {0, 2, 0}, {0.f, -3.7f, -3.7f}},
      // k is capped at 10.
      {"strong", 5.f, {0.1f, 0, 0}, {-1, 0, 0}, {10.f, 0.f, -10.f}},
      {"no strength", 0.f, {2, 0, 0}, {1, 1, 0}, {0.f, 0.f, 0.f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The origin and the collider set the strength k, and the body sets the direction. The pull is
    // k towards the origin plus -k along z. Depth does not count in d^2: the "close in" collider
    // is 5 away in z alone and still gets the 0.1 floor. In "strong", 5 * 3.7 = 18.5 is cut to 10.
    const math::Vec3 v = ForceFieldHandView::Pull(c.strength, {0, 0, 0}, c.collider, c.body);
    EXPECT_NEAR(v.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(v.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(v.z, c.expected.z, 1e-4f);
  }
}

}  // namespace
