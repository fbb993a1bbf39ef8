#pragma once
// Tweens, sequences and delayed calls, advanced by hand once per frame.
//
// A tween drives one value from where it is when the tween starts to an end value, through
// a getter and a setter, over a duration, along an ease. Sequences place tweens and
// callbacks on a timeline. Everything lives in a Manager; the app uses the shared one
// (defaultManager()), tests make their own.
//
// Threads: main thread only. No call is safe from another thread.
//
// Time: the frame driver calls Manager::update(scaledDt, realDt) once per frame. A tween
// advances by the scaled delta unless it is set to Clock::Real. A tween created during a
// frame gets that frame's full delta at the next update; one created inside a callback of
// an update waits for the following update.
//
// Callbacks (onStart, onUpdate, onStepComplete, onComplete, onKill, sequence callbacks and
// delayed calls) run inside update(), complete(), kill() and the target operations, on the
// caller's thread. They may create, kill and complete any tween, including their own.
// They must not call update(); controlling (goTo, restart, complete) the tween whose
// callback is running is refused with a warning. An exception thrown by a callback is
// logged and swallowed; one thrown by a getter or setter kills that tween (logged).
//
// Within one update, a tween's callbacks arrive in this order: onStart (first run only);
// for every loop end the step passes, the timeline callbacks up to it and onStepComplete;
// the timeline callbacks up to the new position; onUpdate; and when the last loop ends,
// onStepComplete, onComplete and finally onKill as it is removed. A sequence's nested
// tweens report their own callbacks as the timeline reaches them.
//
// Handles (Tween, Sequence) are small values. A handle to a tween that has ended, been
// killed, or whose manager is gone is inert: operations do nothing and queries answer
// "not active". A slot reused by a newer tween is never reached through an old handle.
#include "platform/math/math.h"
#include "platform/tween/ease.h"
#include "platform/tween/log.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace tween {

// How a looping tween starts its next loop.
enum class LoopType {
  Restart,      // from the start values again
  Yoyo,         // backwards, then forwards again
  Incremental,  // from where the last loop ended (values only; a sequence restarts)
};

// Which of the two frame deltas a tween follows.
enum class Clock {
  Scaled,  // game time: follows the time scale, stops when it is 0
  Real,    // unscaled time: runs on whatever the time scale is
};

enum class PathType { Linear, CatmullRom };

using Callback = std::function<void()>;
template <class T>
using Getter = std::function<T()>;
template <class T>
using Setter = std::function<void(const T&)>;

// Values that tweens interpolate (Quat by spherical interpolation).
template <class T>
concept Tweenable = std::is_same_v<T, float> || std::is_same_v<T, math::Vec2> || std::is_same_v<T, math::Vec3> ||
    std::is_same_v<T, math::Vec4> || std::is_same_v<T, math::Quat> || std::is_same_v<T, math::Color>;

// Values a punch can shake.
template <class T>
concept Punchable = std::is_same_v<T, float> || std::is_same_v<T, math::Vec2> || std::is_same_v<T, math::Vec3>;

namespace detail {
class Core;
struct Id {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live tween
};
}  // namespace detail

class Manager;
class Tween;
class Sequence;

// Operations shared by tweens and sequences. Setters return the handle for chaining and
// are meant for the moment of creation; on a tween nested in a running sequence they are
// refused with a warning.
template <class Self>
class BasicHandle {
 public:
  BasicHandle() = default;

  // --- settings ---
  Self& setEase(Ease ease);
  Self& setEase(EaseFunction ease);  // an empty function restores the manager's default
  Self& setDelay(float seconds);     // before the first start; counted once, not per loop
  // loops: 1 plays once, -1 (or less) loops forever; 0 counts as 1.
  Self& setLoops(int loops, LoopType type = LoopType::Restart);
  Self& setClock(Clock clock);
  Self& setTarget(const void* target);
  // The end value is added to the start value (rotations: applied after it) when it starts.
  Self& setRelative(bool relative = true);
  // Turns the tween around at once: the target jumps to the end value now and the tween
  // runs back to the value it had. Value tweens swap their two values.
  Self& from();

  Self& onStart(Callback fn);         // first time it runs (after its delay)
  Self& onUpdate(Callback fn);        // after every update that applied values
  Self& onStepComplete(Callback fn);  // end of every loop
  Self& onComplete(Callback fn);      // end of the last loop, or complete()
  Self& onKill(Callback fn);          // removed, whether completed or killed

  // --- control (top-level tweens; refused with a warning on nested ones) ---
  void play();
  void pause();
  // Back to the start values and the start of the delay, playing.
  void restart();
  // Places the tween at `seconds` (counted over all loops, after the delay; clamped to the
  // total) without running callbacks, then pauses it unless andPlay. A tween placed at its
  // end completes, with its callbacks, at the next update in which it plays.
  void goTo(float seconds, bool andPlay = false);
  // Runs to the end at once, with every callback on the way, and removes the tween.
  // Endless loops have no end: complete() leaves them running.
  void complete();
  // Removes the tween: onKill runs, onComplete does not, values stay where they are. With
  // complete true it first completes (see complete()).
  void kill(bool complete = false);

  // --- queries ---
  bool isActive() const;   // neither ended nor killed
  bool isPlaying() const;  // active, started or waiting its delay, and not paused
  // Reached its end. A top-level tween is removed right after, so it shows this only inside
  // its onComplete; a nested tween shows it while its sequence runs on.
  bool isComplete() const;
  bool isNested() const;  // owned by a sequence
  // Seconds since the start (after the delay), over all loops or within the current loop.
  float elapsed(bool includeLoops = true) const;
  // One loop, or all of them (infinity for endless loops).
  float duration(bool includeLoops = true) const;
  int completedLoops() const;
  const void* target() const;

  explicit operator bool() const { return isActive(); }
  friend bool operator==(const BasicHandle& a, const BasicHandle& b) {
    return a.id_.index == b.id_.index && a.id_.generation == b.id_.generation && !a.core_.owner_before(b.core_) &&
           !b.core_.owner_before(a.core_);
  }

 protected:
  friend class Manager;
  friend class Sequence;
  friend class detail::Core;
  BasicHandle(std::weak_ptr<detail::Core> core, detail::Id id) : core_(std::move(core)), id_(id) {}
  Self& self() { return static_cast<Self&>(*this); }

  std::weak_ptr<detail::Core> core_;
  detail::Id id_;
};

class Tween : public BasicHandle<Tween> {
 public:
  Tween() = default;
  Tween(const Sequence& sequence);  // a sequence is also a tween, e.g. to nest it

 private:
  friend class Manager;
  friend class Sequence;
  friend class BasicHandle<Tween>;
  using BasicHandle<Tween>::BasicHandle;
};

// A timeline of tweens and callbacks. Items may be added until the sequence first runs (a
// sequence built and filled within one frame, before the tween update, is fine). Adding a
// tween moves it from the manager into the sequence; it must not have started yet, nor
// belong to another sequence. A nested tween with endless loops plays one loop. The
// sequence itself runs its timeline linearly (eases belong to its tweens); callbacks on
// the timeline run only while it plays forwards. Nested tweens follow the clock, pause and
// loops of the outermost sequence; their own delays count on the timeline. On a Restart loop
// they start again from the start values they read when they first started.
class Sequence : public BasicHandle<Sequence> {
 public:
  Sequence() = default;

  Sequence& append(const Tween& tween);  // at the current end
  Sequence& join(const Tween& tween);    // with the item added last
  Sequence& insert(float atSeconds, const Tween& tween);
  Sequence& appendInterval(float seconds);  // a wait at the end
  Sequence& appendCallback(Callback fn);
  Sequence& insertCallback(float atSeconds, Callback fn);

 private:
  friend class Manager;
  friend class Tween;
  friend class BasicHandle<Sequence>;
  using BasicHandle<Sequence>::BasicHandle;
};

extern template class BasicHandle<Tween>;
extern template class BasicHandle<Sequence>;

// Owns and advances tweens. Not copyable; handles outlive it safely.
class Manager {
 public:
  Manager();
  ~Manager();  // drops every tween without running callbacks
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Advances every playing top-level tween: by scaledDt, or by realDt for Clock::Real.
  // Negative or non-finite deltas count as 0. Called once per frame by the frame driver.
  void update(float scaledDt, float realDt);

  // A tween of the value behind get/set to `end`.
  template <Tweenable T>
  Tween to(std::type_identity_t<Getter<T>> get, std::type_identity_t<Setter<T>> set, T end, float duration);

  // A tween of a free value from `from` to `to`; onValue receives each step's value.
  template <Tweenable T>
  Tween value(T from, T to, float duration, std::type_identity_t<Setter<T>> onValue);

  // Moves the value from where it is through the waypoints, at an even speed along the
  // path (the ease shapes the progress along its length).
  Tween path(Getter<math::Vec3> get, Setter<math::Vec3> set, std::vector<math::Vec3> waypoints, float duration,
             PathType type = PathType::Linear);

  // Shakes the value away from where it is and back: first by `amount`, then in
  // alternating directions with shrinking strength, ending exactly where it started.
  // vibrato: swings per second; elasticity (0..1): how far the back-swings go compared
  // with the forward ones (0: never past the start).
  template <Punchable T>
  Tween punch(std::type_identity_t<Getter<T>> get, std::type_identity_t<Setter<T>> set, T amount, float duration,
              int vibrato = 10, float elasticity = 1.f);

  Sequence sequence();

  // Runs fn once, `delay` seconds of the given clock from now (at the next update when
  // delay <= 0). Kill the handle to cancel it.
  Tween delayedCall(float delay, Callback fn, Clock clock);

  // Target operations act on top-level tweens whose target is `target`; they return how
  // many tweens they removed.
  int kill(const void* target, bool complete = false);
  int complete(const void* target);
  bool isTweening(const void* target) const;  // an active top-level tween has this target

  // Kills every top-level tween, with callbacks.
  void killAll(bool complete = false);
  // Drops every tween at once without callbacks (tests, shutdown). Refused inside a callback.
  void clear();

  // Top-level tweens that are active (nested ones count with their sequence).
  std::size_t activeCount() const;

  void setDefaultEase(Ease ease);
  Ease defaultEase() const;
  // The ease of that name, or the default ease with a warning.
  Ease easeByName(std::string_view name) const;

 private:
  std::shared_ptr<detail::Core> core_;
};

// The manager the app's frame driver advances.
Manager& defaultManager();
// Clears the shared manager and restores the default ease (between tests).
void resetDefaultManager();

// Shortcuts on the shared manager.
template <Tweenable T>
Tween to(std::type_identity_t<Getter<T>> get, std::type_identity_t<Setter<T>> set, T end, float duration) {
  return defaultManager().to<T>(std::move(get), std::move(set), end, duration);
}
template <Tweenable T>
Tween value(T from, T to, float duration, std::type_identity_t<Setter<T>> onValue) {
  return defaultManager().value<T>(from, to, duration, std::move(onValue));
}
template <Punchable T>
Tween punch(std::type_identity_t<Getter<T>> get, std::type_identity_t<Setter<T>> set, T amount, float duration,
            int vibrato = 10, float elasticity = 1.f) {
  return defaultManager().punch<T>(std::move(get), std::move(set), amount, duration, vibrato, elasticity);
}
inline Sequence sequence() { return defaultManager().sequence(); }
inline Tween delayedCall(float delay, Callback fn, Clock clock) {
  return defaultManager().delayedCall(delay, std::move(fn), clock);
}
inline int kill(const void* target, bool complete = false) { return defaultManager().kill(target, complete); }

}  // namespace tween
