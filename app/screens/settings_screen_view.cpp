/*
 * Drives the settings screen: its switches mirror the mute and vibration flags, and its buttons
 * flip those flags, ask for a rating or open the opt-out popup. A press changes the context flag,
 * and the switch moves when the flag's listener calls back, so the flag stays the single source of
 * what is shown. Link creates one listener entity in the audio context and one in the app context,
 * and both teardown paths release them. Show slides in the buttons that awake collected, so awake
 * has to come first.
 */
#include "app/screens/settings_screen_view.h"

#include "app/screens/screen_support.h"
#include "entity/app/listener_context_extension.h"
#include "entity/game/contexts.h"
#include "frame/ui/ui_buttons.h"
#include "frame/ui/ui_widgets.h"
#include "frame/view/view_game_context_extension.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/tweens.h"
#include "services/misc/app_store.h"

void SettingsScreenView::awake() {
  // Clearing first keeps a repeated call from listing a button twice. The order of the list sets
  // the order in which Show slides the buttons in.
  animatedButtons_.clear();
  for (UiButton* button : {SoundButton, VibrationButton, RateButton, GdprButton})
    if (button != nullptr) animatedButtons_.push_back(button);
}

void SettingsScreenView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiScreen::Link(contexts, entity);
  // A view that is linked again drops its earlier listener entities first; otherwise the fields
  // would be overwritten and the old entities would keep calling this view.
  ReleaseListeners();
  audioListener_ = ListenerContextExtension::CreateListenerEntity(contexts.audio(), this);
  audioListener_->AddAnyMutedListener(static_cast<IAnyMutedListener*>(this));
  audioListener_->AddAnyMutedRemovedListener(static_cast<IAnyMutedRemovedListener*>(this));
  appListener_ = ListenerContextExtension::CreateListenerEntity(contexts.app(), this);
  appListener_->AddAnyVibrationEnabledListener(static_cast<IAnyVibrationEnabledListener*>(this));
  appListener_->AddAnyVibrationEnabledRemovedListener(static_cast<IAnyVibrationEnabledRemovedListener*>(this));
  AppContext& app = contexts.app();
  // The switches are set from the flags here so that they are right before any callback arrives.
  // Sound is inverted: the switch is on when Muted is absent.
  if (SoundSwitch != nullptr) SoundSwitch->SetIsToggled(!contexts.audio().isMuted(), false);
  if (VibrationSwitch != nullptr) VibrationSwitch->SetIsToggled(app.isVibrationEnabled(), false);
  // Set in both directions, so that a reused view can show the button again after having hidden
  // it.
  if (GdprButton != nullptr)
    GdprButton->sceneObject().setActive(app.isUserAffectedByGdpr() || app.isUserAffectedByCcpa());
}

void SettingsScreenView::OnDestroyed(GameEntity* entity) {
  ModalUiScreen::OnDestroyed(entity);
  ReleaseListeners();
}

// The object may be destroyed without OnDestroyed having run, so the listeners are released here
// too, before the base class tears down.
void SettingsScreenView::onDestroy() {
  ReleaseListeners();
  ModalUiScreen::onDestroy();
}

void SettingsScreenView::ReleaseListeners() {
  AudioEntity* audio = audioListener_;
  AppEntity* app = appListener_;
  // The fields are cleared before the entities are destroyed, so a call that comes back here
  // during the destruction finds null and not an entity already being removed.
  audioListener_ = nullptr;
  appListener_ = nullptr;
  ListenerContextExtension::DestroyListenerEntity(audio, this);
  ListenerContextExtension::DestroyListenerEntity(app, this);
}

void SettingsScreenView::Show(Completion onComplete) {
  ModalUiScreen::Show(std::move(onComplete));
  tween::Sequence show = Screen().ShowTween();
  for (std::size_t i = 0; i < animatedButtons_.size(); ++i) {
    ui::RectTransform& rect = ui::requireRect(animatedButtons_[i]->sceneObject());
    // Both horizontal anchors start at the same x and run together to the same target, so the
    // button moves sideways without changing its width; the vertical anchors keep their values.
    rect.setAnchorMin({kSlideFromX, rect.anchorMin().y});
    rect.setAnchorMax({kSlideFromX, rect.anchorMax().y});
    // Button i starts i staggers after the first, so the third waits two. A hidden GDPR button
    // still has its slot, but as the last one it delays no other.
    const float at = static_cast<float>(i) * kSlideStagger;
    show.insert(at, ui::tweenAnchorMinX(rect, kSlideToX, kSlideDuration).setEase(tween::Ease::OutBack));
    show.insert(at, ui::tweenAnchorMaxX(rect, kSlideToX, kSlideDuration).setEase(tween::Ease::OutBack));
  }
}

void SettingsScreenView::AddListeners() {
  // Removing first keeps a repeated call from registering a handler twice. Removal goes by target
  // and name, so the names must be the same in both methods.
  RemoveListeners();
  if (SoundButton != nullptr) SoundButton->AddClickListener(this, "OnSoundButton", [this](auto*) { OnSoundButton(); });
  if (VibrationButton != nullptr)
    VibrationButton->AddClickListener(this, "OnVibrationButton", [this](auto*) { OnVibrationButton(); });
  if (RateButton != nullptr) RateButton->AddClickListener(this, "OnRateButton", [this](auto*) { OnRateButton(); });
  if (GdprButton != nullptr) GdprButton->AddClickListener(this, "OnGdprButton", [this](auto*) { OnGdprButton(); });
}

void SettingsScreenView::RemoveListeners() {
  if (SoundButton != nullptr) SoundButton->RemoveClickListener(this, "OnSoundButton");
  if (VibrationButton != nullptr) VibrationButton->RemoveClickListener(this, "OnVibrationButton");
  if (RateButton != nullptr) RateButton->RemoveClickListener(this, "OnRateButton");
  if (GdprButton != nullptr) GdprButton->RemoveClickListener(this, "OnGdprButton");
}

void SettingsScreenView::OnSoundButton() {
  if (contexts_ == nullptr) return;
  AudioContext& audio = contexts_->audio();
  // Just the flag is flipped; OnAnyMuted or OnAnyMutedRemoved moves the switch. The tracked value
  // is read after the flip, so muting reports "off".
  audio.isMuted(!audio.isMuted());
  ScreenSupport::TrackButtonClicked("sound", audio.isMuted() ? "off" : "on");
}

void SettingsScreenView::OnVibrationButton() {
  if (contexts_ == nullptr) return;
  AppContext& app = contexts_->app();
  app.isVibrationEnabled(!app.isVibrationEnabled());
  const bool enabled = app.isVibrationEnabled();
  ScreenSupport::TrackButtonClicked("vibration", enabled ? "on" : "off");
  // Requested only when vibration has just been turned on, so the player feels the setting take
  // effect.
  if (enabled) app.CreateEntity()->AddTapticNotificationFeedback(NotificationFeedback::Success);
}

void SettingsScreenView::OnRateButton() { AppRating::Rate(); }

void SettingsScreenView::OnGdprButton() {
  if (contexts_ != nullptr) ViewGameContextExtension::CreateGamePopup(contexts_->game(), kGdprOptOutPopup, false);
}

// The Muted flag means no sound, so its arrival turns the switch off and its removal turns it on.
void SettingsScreenView::OnAnyMuted(AudioEntity*) {
  if (SoundSwitch != nullptr) SoundSwitch->SetIsToggled(false, true);
}

void SettingsScreenView::OnAnyMutedRemoved(AudioEntity*) {
  if (SoundSwitch != nullptr) SoundSwitch->SetIsToggled(true, true);
}

// Flag and switch agree here, unlike the muted pair above: set is on, removed is off.
void SettingsScreenView::OnAnyVibrationEnabled(AppEntity*) {
  if (VibrationSwitch != nullptr) VibrationSwitch->SetIsToggled(true, true);
}

void SettingsScreenView::OnAnyVibrationEnabledRemoved(AppEntity*) {
  if (VibrationSwitch != nullptr) VibrationSwitch->SetIsToggled(false, true);
}
