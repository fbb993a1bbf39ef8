/*
 * Connects the main menu's buttons and tweens to the app and game-state contexts. Link creates a
 * listener entity in each of the two contexts, registers the view on them and starts the play
 * button's pulse; ReleaseListenersAndTweens undoes this on relinking and on both teardown paths. A
 * press of Play only writes a flag, and the menu closes when the matching event comes back to its
 * listeners. Show, Resume and consent updates all refresh the reminder button through
 * UpdateReminderButton.
 */
#include "app/screens/main_menu_view.h"

#include "app/screens/screen_support.h"
#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/localization/localization.h"
#include "frame/ui/safe_area.h"
#include "frame/ui/ui_buttons.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"
#include "services/misc/app_store.h"

std::string MainMenuView::TemplateName(AppContext& app) {
  // The name is used only if the flag, the entity, its Game component and a non-empty GameName are
  // all there. The suffix starts with a space, so "Foo" gives "Foo MainMenu".
  if (app.isActiveGame()) {
    AppEntity* game = app.activeGameEntity();
    if (game != nullptr && game->hasGame() && !game->game().GameName.empty())
      return game->game().GameName + kTemplateSuffix;
  }
  return kDefaultTemplate;
}

bool MainMenuView::ReminderVisible(AppContext& app) {
  if (app.areAdsDisabled()) return false;
  // A consent value that is not set yet does not count as opted out, so the reminder stays hidden
  // until one is stored as OptOut.
  const bool advertisingOut = app.hasGdprAdvertising() && app.gdprAdvertising().Value == GdprStatus::OptOut;
  const bool analyticsOut = app.hasGdprAnalytics() && app.gdprAnalytics().Value == GdprStatus::OptOut;
  return advertisingOut || analyticsOut;
}

void MainMenuView::awake() {
  // UpdateReminderButton moves the button and slides it back to this position, so it has to be
  // read before the first refresh. Read later, it could be the start or the middle of a slide.
  if (GdprReminderButton != nullptr)
    reminderInitialPosition_ = ui::requireRect(GdprReminderButton->sceneObject()).anchoredPosition();
}

void MainMenuView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiScreen::Link(contexts, entity);
  ReleaseListenersAndTweens();  // a pooled menu linked again starts afresh
  // Remembered now because OnAnyPauseRemoved runs when Pause is already gone and could no longer
  // tell how the menu was opened.
  openedOverPause_ = contexts.gameState().isPause();
  appListener_ = ListenerContextExtension::CreateListenerEntity(contexts.app(), this);
  appListener_->AddAnyGdprConsentUpdatedListener(static_cast<IAnyGdprConsentUpdatedListener*>(this));
  appListener_->AddAnyAdsDisabledListener(static_cast<IAnyAdsDisabledListener*>(this));
  gameStateListener_ = ListenerContextExtension::CreateListenerEntity(contexts.gameState(), this);
  gameStateListener_->AddAnyStartRoundListener(static_cast<IAnyStartRoundListener*>(this));
  gameStateListener_->AddAnyPauseRemovedListener(static_cast<IAnyPauseRemovedListener*>(this));
  if (PlayButton != nullptr) {
    ui::RectTransform& rect = ui::requireRect(PlayButton->sceneObject());
    // A tween killed in mid-pulse leaves the scale anywhere between the ends, so each link sets
    // the start again. The yoyo takes 0.6 s from 0.95 to 1 and 0.6 s back, a cycle of 1.2 s.
    rect.setLocalScale({kPulseScale, kPulseScale, kPulseScale});
    playButtonTween_ = ui::tweenLocalScale(rect, {1.f, 1.f, 1.f}, kPulseDuration)
                           .setLoops(-1, tween::LoopType::Yoyo)
                           .setEase(tween::Ease::InOutSine);
  }
}

void MainMenuView::OnDestroyed(GameEntity* entity) {
  ModalUiScreen::OnDestroyed(entity);
  ReleaseListenersAndTweens();
}

void MainMenuView::onDestroy() {
  ReleaseListenersAndTweens();
  ModalUiScreen::onDestroy();
}

// Can run several times for one menu. The members are copied and nulled before the entities are
// destroyed, so a repeated or nested call does not pass the same entity twice. On the first Link
// both pointers are still null, and DestroyListenerEntity is called with them all the same.
void MainMenuView::ReleaseListenersAndTweens() {
  AppEntity* app = appListener_;
  GameStateEntity* gameState = gameStateListener_;
  appListener_ = nullptr;
  gameStateListener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(app, this);
  ListenerContextExtension::DestroyListenerEntity(gameState, this);
  playButtonTween_.kill();
  reminderTween_.kill();
}

void MainMenuView::Show(Completion onComplete) {
  ModalUiScreen::Show(std::move(onComplete));
  UpdateReminderButton();
  if (FirstShow) {
    // The first menu of the run is simply there: the splash has covered the start.
    FirstShow = false;
    Screen().ShowTween().complete();
  }
  if (contexts_ != nullptr) contexts_->app().isGameReady(true);
}

void MainMenuView::Resume(Completion onComplete) {
  ModalUiScreen::Resume(std::move(onComplete));
  UpdateReminderButton();
}

void MainMenuView::AddListeners() {
  // Clears earlier handlers first, so repeated calls do not stack them; the names must match those
  // in RemoveListeners.
  RemoveListeners();
  if (PlayButton != nullptr) PlayButton->AddClickListener(this, "OnPlayButton", [this](auto*) { OnPlayButton(); });
  if (SettingsButton != nullptr)
    SettingsButton->AddClickListener(this, "OnSettingsButton", [this](auto*) { OnSettingsButton(); });
  if (RateButton != nullptr) RateButton->AddClickListener(this, "OnRateButton", [this](auto*) { OnRateButton(); });
  if (GdprReminderButton != nullptr)
    GdprReminderButton->AddClickListener(this, "OnReminderButton", [this](auto*) { OnReminderButton(); });
  if (InstagramButton != nullptr)
    InstagramButton->AddClickListener(this, "OnInstagramButton", [this](auto*) { OnInstagramButton(); });
}

void MainMenuView::RemoveListeners() {
  if (PlayButton != nullptr) PlayButton->RemoveClickListener(this, "OnPlayButton");
  if (SettingsButton != nullptr) SettingsButton->RemoveClickListener(this, "OnSettingsButton");
  if (RateButton != nullptr) RateButton->RemoveClickListener(this, "OnRateButton");
  if (GdprReminderButton != nullptr) GdprReminderButton->RemoveClickListener(this, "OnReminderButton");
  if (InstagramButton != nullptr) InstagramButton->RemoveClickListener(this, "OnInstagramButton");
}

void MainMenuView::OnPlayButton() {
  if (contexts_ == nullptr) return;
  GameStateContext& gameState = contexts_->gameState();
  // Pause is tested first, so a press over a paused round resumes it instead of requesting a new
  // start.
  if (gameState.isPause()) {
    gameState.isPause(false);
  } else {
    gameState.isStartRound(true);
  }
}

void MainMenuView::OnSettingsButton() {
  if (contexts_ != nullptr) ViewGameContextExtension::CreateGameScreen(contexts_->game(), kSettingsScreen, false);
}

void MainMenuView::OnRateButton() { AppRating::Rate(); }

void MainMenuView::OnReminderButton() {
  if (contexts_ != nullptr) ViewGameContextExtension::CreateGamePopup(contexts_->game(), kGdprOptOutPopup, false);
}

void MainMenuView::OnInstagramButton() {
  // Tracked before the text is looked up, so the click is reported even when no link can be
  // opened.
  ScreenSupport::TrackButtonClicked("instagram", "");
  const Localization* texts = ScreenSupport::Texts();
  if (texts == nullptr) return;
  ScreenSupport::OpenHttpsUrl(texts->LinksInstagram(), "MainMenuView");
}

void MainMenuView::OnAnyAdsDisabled(AppEntity*) {
  // Hides the button directly, which agrees with ReminderVisible: it returns false whenever
  // adverts are disabled.
  if (GdprReminderButton != nullptr) GdprReminderButton->sceneObject().setActive(false);
}

void MainMenuView::Close() {
  // Both the round start and the end of a pause can lead here, so an entity already marked
  // destroyed is left alone.
  if (linkedEntity_ != nullptr && linkedEntity_->isEnabled() && !linkedEntity_->isDestroyed())
    linkedEntity_->isDestroyed(true);
}

void MainMenuView::UpdateReminderButton() {
  if (GdprReminderButton == nullptr || contexts_ == nullptr) return;
  AppContext& app = contexts_->app();
  GdprReminderButton->sceneObject().setActive(ReminderVisible(app));
  // The old slide must stop before the button is placed, or it would go on pulling the button from
  // its new start.
  reminderTween_.kill();
  ui::RectTransform& rect = ui::requireRect(GdprReminderButton->sceneObject());
  // Without both the safe area and its factor the slide starts at 0.
  const int top =
      app.hasSafeArea() && app.hasSafeAreaFactor() ? SafeAreaUtil::CalculatePhysicalHeight(app.safeArea().Top) : 0;
  // Keeps the resting x, so the slide is purely vertical. With a top of 80 and a resting y of
  // -200, the button waits at 80 for 3 s and reaches -200 after 5 s.
  rect.setAnchoredPosition({reminderInitialPosition_.x, static_cast<float>(top)});
  reminderTween_ = ui::tweenAnchoredPosition(rect, reminderInitialPosition_, kReminderDuration)
                       .setDelay(kReminderDelay)
                       .setEase(tween::Ease::OutQuad);
}
