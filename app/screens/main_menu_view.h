#pragma once
// MainMenuView: the hosted game's main menu, a game screen requested by the game at its start
// and by the pause button (template "<game> MainMenu", or "MainMenu" without an active game).
//
// The play button pulses; the first show of a run completes at once (no slide-in), every show
// sets GameReady, which lifts the splash. Play starts the round (StartRound) or, in a pause,
// clears Pause; either closes the menu. Settings opens the settings screen, Rate the rating
// flow, Instagram the link of the "Links.Instagram" text (https only), and the consent
// reminder the privacy popup. The reminder button shows while adverts are on and a consent
// value is opted out; on every show, resume and consent update it is placed at the top inset
// and slides to its place 3 s later.
//
// Buttons answer only while the menu is fully shown (its modal delegate). Main thread only.
#include "entity/app/generated/App.h"
#include "entity/app/generated/GameState.h"
#include "frame/modal/modal_ui_views.h"
#include "platform/math/math.h"
#include "platform/tween/tween.h"

#include <string>

class UiButton;
class UiImageButton;

class MainMenuView : public ModalUiScreen,
                     public IModalDelegate,
                     public IAnyGdprConsentUpdatedListener,
                     public IAnyAdsDisabledListener,
                     public IAnyStartRoundListener,
                     public IAnyPauseRemovedListener {
 public:
  static constexpr const char* kTemplateSuffix = " MainMenu";
  static constexpr const char* kDefaultTemplate = "MainMenu";
  static constexpr const char* kSettingsScreen = "SettingsScreen";
  static constexpr const char* kGdprOptOutPopup = "GdprOptOutPopup";
  static constexpr float kPulseScale = 0.95f;
  static constexpr float kPulseDuration = 0.6f;
  static constexpr float kReminderDelay = 3.f;
  static constexpr float kReminderDuration = 2.f;

  // The menu's template for the active game: "<GameName> MainMenu", else "MainMenu".
  static std::string TemplateName(AppContext& app);
  // True until the first menu of the run has shown; tests set it back.
  static inline bool FirstShow = true;

  UiButton* PlayButton = nullptr;
  UiImageButton* SettingsButton = nullptr;
  UiImageButton* RateButton = nullptr;
  UiImageButton* InstagramButton = nullptr;
  UiButton* GdprReminderButton = nullptr;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void Show(Completion onComplete) override;
  void Resume(Completion onComplete) override;

  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiScreen::RemoveListeners;

  void OnPlayButton();
  void OnSettingsButton();
  void OnRateButton();
  void OnReminderButton();
  void OnInstagramButton();

  void OnAnyGdprConsentUpdated(AppEntity*) override { UpdateReminderButton(); }
  void OnAnyAdsDisabled(AppEntity* entity) override;
  void OnAnyStartRound(GameStateEntity*) override { Close(); }
  // A menu opened over a pause (the pause button's) closes when the pause ends; a pause that
  // began and ended while the menu was up (an offline spell) leaves it open.
  void OnAnyPauseRemoved(GameStateEntity*) override {
    if (openedOverPause_) Close();
  }

  // Visibility, then the slide from the top inset to the initial place.
  void UpdateReminderButton();
  // Whether the reminder shows: adverts on and at least one consent value opted out.
  static bool ReminderVisible(AppContext& app);

  math::Vec2 ReminderInitialPosition() const { return reminderInitialPosition_; }
  tween::Tween PlayButtonTween() const { return playButtonTween_; }
  tween::Tween ReminderTween() const { return reminderTween_; }

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  void Close();
  void ReleaseListenersAndTweens();

  AppEntity* appListener_ = nullptr;
  bool openedOverPause_ = false;
  GameStateEntity* gameStateListener_ = nullptr;
  tween::Tween playButtonTween_;
  tween::Tween reminderTween_;
  math::Vec2 reminderInitialPosition_{0.f, 0.f};
};
