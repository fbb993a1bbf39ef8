#pragma once
// SettingsScreenView: the settings screen ("SettingsScreen"), opened from the main menu.
//
// Its switches mirror the sound (Audio Muted, inverted) and vibration (App VibrationEnabled)
// settings both ways: pressing a row toggles the setting and reports the button with "on" or
// "off"; a change from anywhere flips the switch with its animation. Turning vibration on
// makes the phone vibrate once (a success haptic) as a sample. The privacy button shows only
// for users in the GDPR or CCPA regions. On show the rows slide in from the right one after
// another, inside the screen's own show sequence.
//
// Buttons answer only while the screen is fully shown (its modal delegate). Main thread only.
#include "entity/app/generated/App.h"
#include "entity/app/generated/Audio.h"
#include "frame/modal/modal_ui_views.h"

#include <vector>

class UiButton;
class UiSwitch;

class SettingsScreenView : public ModalUiScreen,
                           public IModalDelegate,
                           public IAnyMutedListener,
                           public IAnyMutedRemovedListener,
                           public IAnyVibrationEnabledListener,
                           public IAnyVibrationEnabledRemovedListener {
 public:
  static constexpr const char* kTemplate = "SettingsScreen";
  static constexpr const char* kGdprOptOutPopup = "GdprOptOutPopup";
  // Where a row waits before it slides in (an anchor x past the right edge), where it comes
  // to rest, how long each slide takes and how far apart the rows start.
  static constexpr float kSlideFromX = 1.5f;
  static constexpr float kSlideToX = 0.5f;
  static constexpr float kSlideDuration = 0.5f;
  static constexpr float kSlideStagger = 0.03f;

  UiButton* SoundButton = nullptr;
  UiButton* VibrationButton = nullptr;
  UiButton* RateButton = nullptr;
  UiButton* GdprButton = nullptr;
  UiSwitch* SoundSwitch = nullptr;
  UiSwitch* VibrationSwitch = nullptr;

  // Sound, vibration, rate and privacy, in that order (the ones the template set).
  const std::vector<UiButton*>& AnimatedButtons() const { return animatedButtons_; }

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnDestroyed(GameEntity* entity) override;
  void Show(Completion onComplete) override;

  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiScreen::RemoveListeners;

  void OnSoundButton();
  void OnVibrationButton();
  void OnRateButton();
  void OnGdprButton();

  void OnAnyMuted(AudioEntity* entity) override;
  void OnAnyMutedRemoved(AudioEntity* entity) override;
  void OnAnyVibrationEnabled(AppEntity* entity) override;
  void OnAnyVibrationEnabledRemoved(AppEntity* entity) override;

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  void ReleaseListeners();

  AudioEntity* audioListener_ = nullptr;
  AppEntity* appListener_ = nullptr;
  std::vector<UiButton*> animatedButtons_;
};
