#pragma once
// The app's two small popups.
//
// ReachabilityPopupView ("ReachabilityPopup", opened by the connectivity service while the
// device is offline, closed by it when the network is back): Retry shows the loading overlay
// (App AsyncLoading) for one second of real time and changes nothing else. Every press keeps
// its own delayed call; all of them are killed, and the overlay cleared, when the popup goes.
//
// RecordingPopupView ("RecordingPopup", opened by the debug options before a screen
// recording): its button opens the store page of the screen-recorder app whose package id
// the view was given (the template reads it from the app configuration's
// "screenRecorderPackageId"). A missing or malformed id opens nothing and is logged.
//
// Main thread only.
#include "frame/modal/modal_ui_views.h"
#include "platform/engine/callbacks.h"
#include "platform/tween/tween.h"

#include <string>
#include <vector>

class UiButton;
class UiButtonBase;

class ReachabilityPopupView : public ModalUiPopup, public IModalDelegate {
 public:
  static constexpr const char* kTemplate = "ReachabilityPopup";
  static constexpr float kDefaultRetryDelay = 1.f;

  UiButton* RetryButton = nullptr;
  float RetryDelay = kDefaultRetryDelay;

  void AddListeners() override;
  void RemoveListeners() override;
  using ModalUiPopup::RemoveListeners;

  void OnRetryButton();
  // The delayed calls still waiting.
  std::size_t PendingRetries() const;

 protected:
  void onDestroy() override;

 private:
  std::vector<tween::Tween> retries_;
};

class RecordingPopupView : public ModalUiPopup {
 public:
  static constexpr const char* kTemplate = "RecordingPopup";
  // The app configuration's key of the recorder's package id.
  static constexpr const char* kPackageIdKey = "screenRecorderPackageId";

  UiButtonBase* Button = nullptr;
  std::string PackageId;

  void Link(Contexts& contexts, GameEntity* entity) override;
  void OnButton();
  // A store package id: dot-separated names of letters, digits and underscores.
  static bool IsPackageId(const std::string& id);
};
