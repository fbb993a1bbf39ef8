/*
 * Ties the buttons of two popups to their actions. A retry press raises the app's AsyncLoading
 * flag and starts a delayed call that lowers it, with the handles kept in retries_ so that
 * destruction can kill them. The recording popup checks its package id before building a store URL
 * and opening it through the current engine's device.
 */
#include "app/screens/app_popup_views.h"

#include "entity/game/contexts.h"
#include "frame/ui/ui_buttons.h"
#include "platform/ecs/logging.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "services/misc/app_store.h"

#include <algorithm>
#include <cctype>

// --- ReachabilityPopupView ---------------------------------------------------------------------

void ReachabilityPopupView::AddListeners() {
  RemoveListeners();
  if (RetryButton != nullptr) RetryButton->AddClickListener(this, "OnRetryButton", [this](auto*) { OnRetryButton(); });
}

void ReachabilityPopupView::RemoveListeners() {
  if (RetryButton != nullptr) RetryButton->RemoveClickListener(this, "OnRetryButton");
}

void ReachabilityPopupView::OnRetryButton() {
  if (contexts_ == nullptr) return;
  // The delayed call captures the contexts and not the popup, so it touches no member of this
  // view.
  Contexts* contexts = contexts_;
  contexts->app().isAsyncLoading(true);
  // Drops handles of finished calls, so the list does not grow with every press.
  std::erase_if(retries_, [](const tween::Tween& t) { return !t.isActive(); });
  retries_.push_back(tween::delayedCall(
      RetryDelay, [contexts] { contexts->app().isAsyncLoading(false); }, tween::Clock::Real));
}

std::size_t ReachabilityPopupView::PendingRetries() const {
  return static_cast<std::size_t>(
      std::count_if(retries_.begin(), retries_.end(), [](const tween::Tween& t) { return t.isActive(); }));
}

void ReachabilityPopupView::onDestroy() {
  // No delayed call may outlive the popup: each press kept its own.
  for (tween::Tween& t : retries_) t.kill();
  retries_.clear();
  // A killed call no longer lowers the flag, so it is done here.
  if (contexts_ != nullptr) contexts_->app().isAsyncLoading(false);
  ModalUiPopup::onDestroy();
}

// --- RecordingPopupView -----------------------------------------------------------------------

bool RecordingPopupView::IsPackageId(const std::string& id) {
  if (id.empty() || id.front() == '.' || id.back() == '.') return false;
  char previous = 0;
  for (char c : id) {
    // The cast is needed because isalnum is undefined for negative char values.
    const bool name = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    if (!name && c != '.') return false;
    if (c == '.' && previous == '.') return false;
    previous = c;
  }
  return true;
}

void RecordingPopupView::Link(Contexts& contexts, GameEntity* entity) {
  ModalUiPopup::Link(contexts, entity);
  if (Button != nullptr) {
    Button->RemoveClickListener(this, "OnButton");
    Button->AddClickListener(this, "OnButton", [this](auto*) { OnButton(); });
  }
}

void RecordingPopupView::OnButton() {
  if (!IsPackageId(PackageId)) {
    ecs::GetLogger("RecordingPopupView").Warn("No valid screen-recorder package id is configured; nothing opened");
    return;
  }
  if (engine::Engine* engine = engine::Engine::current()) engine->device().openUrl(AppRating::StoreUrl(PackageId));
}
