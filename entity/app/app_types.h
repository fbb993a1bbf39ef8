#pragma once
// Declarations that App components hold: enumerations of the frame and the service
// integrations, the delegate type of the back-key handlers, the game contract, and the
// classes owned by other layers (declared here, defined there).

#include "entity/app/config_types.h"
#include "entity/app/feature.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

// --- Enumerations --------------------------------------------------------------------------

// One modal stack each.
enum class ModalCategory : std::int32_t { Screen = 0, Popup = 1, ModalPopup = 2 };
// The state the modal stack gives a modal view.
enum class ModalState : std::int32_t { Show = 0, Hide = 1, Suspend = 2, Resume = 3 };
// A consent answer.
enum class GdprStatus : std::int32_t { NotAffected = 0, OptIn = 1, OptOut = 2 };
// The reachability probe's result.
enum class Reachability : std::int32_t { None = 0, Online = 1, Offline = 2 };
// The platform's answer to the tracking-authorisation request.
enum class TrackingAuthorizationStatus : std::int32_t {
  NotRequired = -1,
  NotDetermined = 0,
  Restricted = 1,
  Denied = 2,
  Authorized = 3,
};
// Impact haptic strengths; the strongest request of a frame plays.
enum class ImpactFeedback : std::int32_t { None = 0, Light = 1, Medium = 2, Heavy = 3 };
// Notification haptics; the strongest request of a frame plays.
enum class NotificationFeedback : std::int32_t { None = 0, Success = 1, Warning = 2, Error = 3 };
// The device's network reachability as the engine reports it.
enum class NetworkReachability : std::int32_t {
  NotReachable = 0,
  ReachableViaCarrierDataNetwork = 1,
  ReachableViaLocalAreaNetwork = 2,
};

// --- Delegates -------------------------------------------------------------------------------

// A callable with an identity: equal when target object and method key are equal, so a
// handler can be removed from a list by the same (target, method) it was added with.
class Action {
 public:
  Action() = default;
  Action(const void* target, std::string method, std::function<void()> call)
      : target_(target), method_(std::move(method)), call_(std::move(call)) {}

  void operator()() const {
    if (call_) call_();
  }
  const void* target() const noexcept { return target_; }
  const std::string& method() const noexcept { return method_; }

  friend bool operator==(const Action& a, const Action& b) { return a.target_ == b.target_ && a.method_ == b.method_; }

 private:
  const void* target_ = nullptr;
  std::string method_;
  std::function<void()> call_;
};

// --- The hosted game ---------------------------------------------------------------------------

// The contract between the frame and a hosted game.
class IGame {
 public:
  virtual ~IGame() = default;
  virtual std::string Name() const = 0;
  // Runs inside the app's "ViewBarrier" feature while the game is active.
  virtual std::shared_ptr<Feature> ViewBarrierSystems() = 0;
  // Runs inside "AfterEventsBarrier"; none when the game has no such systems.
  virtual std::shared_ptr<Feature> AfterEventsBarrierSystems() = 0;
  virtual void Reset() = 0;
};

// --- Defined by other layers -------------------------------------------------------------------

class AppSystems;           // the app's root system list (frame)
class DynamicLinkSystems;   // deep-link handlers (frame)
class NotificationSystems;  // push-message handlers (frame)
class Localization;         // text tables of one language (frame)
class PushMessage;          // a received push message with its data map (services)

namespace ecs {
class MainThreadDispatcher;
}
namespace engine {
class Camera;
class AsyncOperation;
class Scene;
}  // namespace engine
namespace ui {
class EventSystem;
}
