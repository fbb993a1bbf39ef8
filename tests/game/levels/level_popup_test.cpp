// The level-end popups on a manual tween clock: the moments the buttons become usable and the
// popup animator's binding of them, the title, the continue, revive and rating decisions, and
// the coins of a win and their bonus.
#include "entity/game/contexts_extensions.h"
#include "entity/game/generated/GameEventSystems.h"
#include "frame/ui/theme_config.h"
#include "game/levels/level_end_popups.h"
#include "game/levels/level_flow_systems.h"
#include "game/levels/level_hud_views.h"
#include "game/levels/level_templates.h"
#include "meta/currency/currency_config.h"
#include "meta/currency/currency_feature.h"
#include "meta/skins/skin_config.h"
#include "meta/skins/skin_data.h"
#include "meta/skins/skin_views.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/label.h"
#include "platform/ui/rect_transform.h"
#include "tests/game/levels/level_world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using levels_test::LevelWorld;

// The shipped Default theme, which the popup animator reads.
void UseShippedTheme(Contexts& contexts) {
  const char* source = std::getenv("TWINSPOT_SOURCE_DIR");
  engine::Resources shipped(std::filesystem::path(source ? source : ".") / "assets");
  auto themes = shipped.load<ThemesConfigAsset>("Themes Config");
  ASSERT_TRUE(themes && !themes->Themes().empty());
  contexts.config().ReplaceThemeConfig(themes->Themes().front());
}

class PopupClock : public ::testing::Test {
 protected:
  PopupClock() {
    UseShippedTheme(*world.contexts);
    LevelTemplates::Register(world.engine.resources());
  }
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

// The skin popup's progress part: with a locked Progress skin the gain is stored when the
// popup is linked, the bar runs from the old to the new value from 0.8 s for 1.5 s, and
// continue comes 0.3 s after it. With no Progress skin left the part hides itself and
// continue follows at once, with no part left half faded.
TEST_F(PopupClock, TheSkinPopupsContinueFollowsTheProgressBar) {
  struct Case {
    const char* name;
    bool progressSkin;
    float notUsableAt, usableAt;
  };
  for (const Case& c : {Case{"a skin to fill", true, 2.55f, 2.65f}, Case{"none left", false, 0.85f, 0.95f}}) {
    SCOPED_TRACE(c.name);
    GameContext& game = world.game();
    game.ReplaceSkinProgress(40);
    if (game.hasSkinProgressCurrentSkin()) game.RemoveSkinProgressCurrentSkin();
    GameEntity* skin = nullptr;
    if (c.progressSkin) {
      auto data = std::make_shared<Twinspot::BlockSkinData>();
      data->Id = "hexagon";
      data->UnlockType = SkinUnlockType::Progress;
      skin = game.CreateEntity();
      skin->AddSkinId(data->Id);
      skin->AddSkinData(data);
      skin->AddSkinUnlockType(SkinUnlockType::Progress);
      skin->AddSkinType(data->Type());
    }
    auto skinConfig = std::make_shared<SkinConfigTemplate>();
    skinConfig->SetProgressRange(20, 35);
    world.contexts->config().ReplaceSkinConfig(skinConfig);
    elapsed_ = 0.f;
    auto* view = Open<LevelCompleteSkinPopupView>("Twinspot LevelCompleteSkinPopup");
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Progress, nullptr);
    const int stored = game.skinProgress().Value;
    if (c.progressSkin) {
      EXPECT_GE(stored, 60);
      EXPECT_LE(stored, 74);
      EXPECT_EQ(game.skinProgressCurrentSkin().Value, "hexagon");
      EXPECT_TRUE(view->Progress->sceneObject().activeSelf());
    } else {
      EXPECT_EQ(stored, 40) << "nothing to fill: the progress stays";
      EXPECT_FALSE(view->Progress->sceneObject().activeSelf());
    }
    // Without a bar the entrance stops at 0.6 s with every part fully in; with one it runs on.
    RunTo(c.progressSkin ? 1.2f : 0.65f);
    EXPECT_FLOAT_EQ(view->TitleLabel->color().a, 1.f);
    for (ui::Graphic* g : view->Subtitle.Graphics) EXPECT_FLOAT_EQ(g->color().a, 1.f);
    if (c.progressSkin) {
      EXPECT_GT(view->Progress->Fill->fillAmount(), 0.4f);
      EXPECT_LT(view->Progress->Fill->fillAmount(), stored / 100.f) << "the bar is on its way";
    }
    RunTo(c.notUsableAt);
    EXPECT_FALSE(view->ContinueUsable());
    RunTo(c.usableAt);
    EXPECT_TRUE(view->ContinueUsable());
    if (c.progressSkin) {
      EXPECT_FLOAT_EQ(view->Progress->Fill->fillAmount(), stored / 100.f);
    }
    view->Unlink();
    opened_.clear();
    if (skin != nullptr) skin->Destroy();
    tween::defaultManager().clear();
  }
}

// The popup animator binds the buttons once its show has ended and drops them when the hide
// begins; a press in between and only then reaches the view.
TEST_F(PopupClock, TheButtonsAnswerOnlyWhileThePopupIsFullyShown) {
  world.game().ReplaceLevelCount(10);
  world.game().ReplaceCompletedLevels(3);
  world.game().ReplaceHighestLevel(3);
  auto* view = Open<CustomLevelFailPopupView>("Twinspot LevelFailPopup");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Continue->onClick().empty());
  EXPECT_TRUE(view->Revive->onClick().empty());
  RunTo(4.f);
  EXPECT_EQ(view->Continue->onClick().size(), 1u);
  EXPECT_EQ(view->Revive->onClick().size(), 1u);
  view->Hide(nullptr);
  EXPECT_TRUE(view->Continue->onClick().empty());
  EXPECT_TRUE(view->Revive->onClick().empty());
  view->Continue->onClick().invoke("click");
  EXPECT_EQ(world.game().GetGroup(GameMatcher::StartLevel()).count(), 0u);
}

// --- the coins of a win -------------------------------------------------------------------

// A currency configuration of multiplier 3, offered from the level shown as 3 every 4 levels
// (progress 2, 6, 10, ...), and the collect system that adds the requests to the balance.
class Coins : public PopupClock {
 protected:
  Coins() {
    const nlohmann::json json{
        {"currencyFromLevelCompleteMin", 20}, {"currencyFromLevelCompleteMax", 40},   {"currencyMultiplier", 3},
        {"currencyMultiplierLevelStart", 3},  {"currencyMultiplierLevelInterval", 4}, {"flyingMoneyParticles", 5}};
    currency = std::make_shared<CurrencyConfigTemplate>(json.get<CurrencyConfigTemplate>());
    world.contexts->config().ReplaceCurrencyConfig(currency);
    world.game().ReplaceCurrency(100);
    world.game().ReplaceLevelCount(10);
  }
  // A won level of progress index `completed` with its coins, and its popup.
  LevelCompletePopupView* Win(int completed, int coins) {
    world.game().ReplaceCompletedLevels(completed);
    world.game().ReplaceHighestLevel(completed);
    world.game().ReplaceLevelEndCurrency(coins);
    auto* view = Open<LevelCompletePopupView>("Twinspot LevelCompletePopup");
    if (view != nullptr) bonus = view->CurrencyReward;
    EXPECT_NE(bonus, nullptr);
    return view;
  }
  // Runs the collect system over the open requests; the balance after it.
  int Collect() {
    collect.Execute();
    return world.game().currency().Value;
  }
  std::vector<std::string> Received() { return world.Tracked("TrackCurrencyReceived"); }

  std::shared_ptr<CurrencyConfigTemplate> currency;
  CollectCurrencySystem collect{*world.contexts};
  BonusCurrencyView* bonus = nullptr;
};

struct OfferCase {
  int completed;
  bool offered;
};

TEST_F(Coins, TheWinShowsItsCoinsAndOffersTheBonusOnTheMultiplierInterval) {
  for (const OfferCase& c : {OfferCase{2, true}, OfferCase{6, true}, OfferCase{10, true}, OfferCase{1, false},
                             OfferCase{3, false}, OfferCase{7, false}}) {
    auto* view = Win(c.completed, 30);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(bonus->sceneObject().activeSelf());
    EXPECT_EQ(bonus->_bonusCurrency->text(), "+30");
    EXPECT_EQ(bonus->_multiplierLabel->text(), "x3");
    EXPECT_EQ(bonus->_bonusCurrencyWithRewarded->text(), "90");
    EXPECT_EQ(bonus->OffersBonus(), c.offered) << c.completed;
    EXPECT_FALSE(bonus->_bonusCurrencyParent->activeSelf());  // until the entrance brings it
    RunTo(elapsed_ + 1.1f);
    EXPECT_EQ(bonus->_bonusCurrencyParent->activeSelf(), c.offered) << c.completed;
  }
}

TEST_F(Coins, AClaimedBonusFliesTheMultipliedCoinsIntoTheBalanceOnce) {
  ASSERT_NE(Win(2, 30), nullptr);
  RunTo(2.f);
  bonus->OnBonusRewarded(false);
  EXPECT_EQ(Collect(), 100);  // no reward, no coins
  EXPECT_TRUE(bonus->_bonusButton->interactable());
  bonus->OnBonusRewarded(true);
  int flying = 0;
  for (GameEntity* e : world.game().GetGroup(GameMatcher::CurrencyAmount()).GetEntities())
    if (e->hasCurrencySourceScreen()) ++flying;
  EXPECT_EQ(flying, 1);  // the coins fly from the button
  EXPECT_EQ(Collect(), 190);
  EXPECT_TRUE(bonus->Claimed());
  EXPECT_FALSE(bonus->_bonusButton->sceneObject().activeSelf());
  bonus->OnBonusRewarded(true);           // a late second answer
  bonus->sceneObject().setActive(false);  // the popup goes
  EXPECT_EQ(Collect(), 190);
  EXPECT_EQ(Received(), std::vector<std::string>{"TrackCurrencyReceived(level_end, 90, 190)"});
}

TEST_F(Coins, UnclaimedCoinsAreAddedOnceWhenThePopupGoes) {
  ASSERT_NE(Win(3, 25), nullptr);
  bonus->sceneObject().setActive(false);  // suspended under another popup...
  bonus->sceneObject().setActive(true);   // ...back...
  bonus->sceneObject().setActive(false);  // ...and closed
  EXPECT_EQ(Collect(), 125);
  EXPECT_EQ(Received(), std::vector<std::string>{"TrackCurrencyReceived(level_end, 25, 125)"});
}

TEST_F(Coins, APooledPopupNeverCarriesTheLastLevelsCoins) {
  auto* view = Win(3, 25);
  ASSERT_NE(view, nullptr);
  view->Unlink();
  world.game().RemoveLevelEndCurrency();
  view->Link(*world.contexts, world.game().CreateEntity());
  EXPECT_EQ(bonus->CurrencyAmount(), 0);
  EXPECT_EQ(bonus->_bonusCurrency->text(), "+0");
}

TEST_F(Coins, ALostLevelEarnsNothing) {
  world.game().isLevelFailed(true);
  ASSERT_NE(Win(2, 30), nullptr);
  EXPECT_EQ(bonus->CurrencyAmount(), 0);
  EXPECT_FALSE(bonus->OffersBonus());
  EXPECT_FALSE(bonus->_label->activeSelf());
}

TEST_F(Coins, WithoutACurrencyConfigurationThePopupShowsNoCoinsAndKeepsItsSize) {
  world.contexts->config().RemoveCurrencyConfig();
  auto* view = Win(2, 30);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(bonus->sceneObject().activeSelf());
  const float small = view->Panel->sizeDelta().y;
  view->Unlink();
  world.contexts->config().ReplaceCurrencyConfig(currency);
  view->Link(*world.contexts, world.game().CreateEntity());
  EXPECT_FLOAT_EQ(view->Panel->sizeDelta().y, small + view->BonusHeight);
  view->Unlink();
  view->Link(*world.contexts, world.game().CreateEntity());  // pooled: it grows once, not twice
  EXPECT_FLOAT_EQ(view->Panel->sizeDelta().y, small + view->BonusHeight);
  bonus->sceneObject().setActive(false);
  EXPECT_EQ(Collect(), 130);  // one win's coins
}

}  // namespace

namespace {

TEST(PopupTitle, PicksOneEntryOfTheListAndNothingFromAnEmptyOne) {
  const auto first = [](int) { return 0; };
  const auto last = [](int count) { return count - 1; };
  EXPECT_EQ(LevelEndPopupView::PickTitle("Great!, Super! ,,Nice!", first), "Great!");
  EXPECT_EQ(LevelEndPopupView::PickTitle("Great!, Super! ,,Nice!", last), "Nice!");
  EXPECT_EQ(LevelEndPopupView::PickTitle("", first), "");
  EXPECT_EQ(LevelEndPopupView::PickTitle(" , ,", last), "");
}

struct RatingCase {
  int completed;
  bool rated;
  bool rating;
};

// With RatePopupLevelStart 5 and interval 10: the wins of the levels shown as 5, 15, 25.
TEST(PopupContinue, TheRatingPopupFollowsTheIntervalUntilTheAppIsRated) {
  for (const RatingCase& c : {RatingCase{4, false, true}, RatingCase{14, false, true}, RatingCase{24, false, true},
                              RatingCase{5, false, false}, RatingCase{3, false, false}, RatingCase{14, true, false}}) {
    LevelWorld world;
    world.contexts->app().isAppRated(c.rated);
    EXPECT_EQ(LevelCompletePopupView::ShowsRating(*world.contexts, c.completed), c.rating) << c.completed;
  }
}

TEST_F(PopupClock, ContinueAfterAWinWithoutAnAdvertGoesOnAtOnceAndCloses) {
  world.game().ReplaceLevelCount(10);
  world.game().ReplaceCompletedLevels(1);
  world.game().ReplaceHighestLevel(1);
  auto* view = Open<LevelCompletePopupView>("Twinspot LevelCompletePopup");
  ASSERT_NE(view, nullptr);
  GameEntity* entity = view->LinkedEntity();
  view->OnContinue();
  EXPECT_EQ(world.game().completedLevels().Value, 2);
  EXPECT_EQ(world.game().GetGroup(GameMatcher::StartNextLevel()).count(), 1u);
  EXPECT_TRUE(entity->isDestroyed());
}

TEST_F(PopupClock, ASecondContinueBeforeThePopupHasGoneStartsNoFurtherLevel) {
  for (const int completed : {1, 4}) {  // the advert path, then the rating path
    SCOPED_TRACE(completed);
    world.game().ReplaceLevelCount(10);
    world.game().ReplaceCompletedLevels(completed);
    world.game().ReplaceHighestLevel(completed);
    auto* view = Open<LevelCompletePopupView>("Twinspot LevelCompletePopup");
    ASSERT_NE(view, nullptr);
    view->OnContinue();
    view->OnContinue();
    EXPECT_EQ(world.game().completedLevels().Value, completed + 1);
  }
}

TEST_F(PopupClock, ContinueOnTheRatingIntervalOpensTheRatingPopup) {
  world.game().ReplaceLevelCount(10);
  world.game().ReplaceCompletedLevels(4);
  world.game().ReplaceHighestLevel(4);
  auto* view = Open<LevelCompletePopupView>("Twinspot LevelCompletePopup");
  ASSERT_NE(view, nullptr);
  view->OnContinue();
  int rating = 0;
  for (GameEntity* e : world.game().GetGroup(GameMatcher::Asset()).GetEntities())
    if (e->asset().Value == "AppRatingPopup") ++rating;
  EXPECT_EQ(rating, 1);
  EXPECT_EQ(world.game().completedLevels().Value, 5);
}

TEST_F(PopupClock, ContinueAfterALossRestartsTheLevel) {
  world.game().ReplaceLevelCount(10);
  world.game().ReplaceCompletedLevels(3);
  world.game().ReplaceHighestLevel(3);
  auto* view = Open<CustomLevelFailPopupView>("Twinspot LevelFailPopup");
  ASSERT_NE(view, nullptr);
  view->OnContinue();
  auto requests = world.game().GetGroup(GameMatcher::StartLevel()).GetEntities();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]->startLevel().Value, 3);
  EXPECT_TRUE(view->LinkedEntity() == nullptr || view->LinkedEntity()->isDestroyed());
}

}  // namespace
