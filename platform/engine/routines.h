#pragma once
// Timed routines: the stand-in for coroutines. A routine is stepped once per frame by the
// Routines runner (in the frame's routine phase) until it ends; the runner then calls the
// completion with the routine's last yielded value.
//
// What a step yields steers the runner:
//  - WaitSeconds{s}: the next step comes in the first frame at least s seconds later (scaled
//    frame time, or unscaled with realtime = true);
//  - WaitUntil{condition}: the next step comes in the first frame where condition() is true;
//  - a std::shared_ptr<Routine>: that routine runs (its first step at once) and the yielding
//    one continues in the frame its child ends;
//  - anything else (or nothing): the next step comes in the next frame.
// An exception escaping a step is logged; the routine ends and its completion is not called.
#include "platform/engine/frame_time.h"
#include "platform/engine/object.h"

#include <any>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace engine {

struct WaitSeconds {
  double seconds = 0.0;
  bool realtime = false;
};

struct WaitUntil {
  std::function<bool()> condition;
};

class Routine {
 public:
  virtual ~Routine() = default;
  // One step. True while the routine goes on (current() is what it yielded), false once it
  // has ended.
  virtual bool moveNext() = 0;
  const std::any& current() const { return current_; }

 protected:
  void setCurrent(std::any value) { current_ = std::move(value); }

 private:
  std::any current_;
};

// A routine from a step function: each call is one step; a value yields it, nullopt ends
// the routine (the last yielded value stays current).
std::shared_ptr<Routine> makeRoutine(std::function<std::optional<std::any>()> step);

class Routines {
 public:
  using Id = std::uint64_t;
  using Completion = std::function<void(const std::any& lastValue)>;

  explicit Routines(const FrameTime& time) : time_(&time) {}

  // Starts the routine: its first step runs now, later ones once per frame. With an owner,
  // the routine stops (without completion) once the owner is destroyed. A routine that ends
  // in its first step completes at once. Returns 0 when the routine ended at once or is null.
  Id start(std::shared_ptr<Routine> routine, Completion onComplete = {}, Handle<Object> owner = {});
  // Stops a routine without calling its completion. False when it was not running.
  bool stop(Id id);
  void stopAll();
  bool running(Id id) const;
  std::size_t count() const { return entries_.size(); }

  // One step of every running routine (the frame driver calls this once per frame). Routines
  // started during this call take their next step in the next frame.
  void step();

 private:
  struct Entry {
    Id id = 0;
    std::vector<std::shared_ptr<Routine>> stack;
    Completion onComplete;
    Handle<Object> owner;
    bool hasOwner = false;
    double resumeAt = 0.0;
    bool waitRealtime = false;
    bool waitingTime = false;
    std::function<bool()> waitCondition;
  };
  enum class Outcome { Running, Ended, Failed };
  Outcome advance(Entry& entry);
  void finish(Entry& entry);

  const FrameTime* time_;
  std::list<Entry> entries_;  // stable while steps start and stop routines
  Id nextId_ = 1;
  Id stepping_ = 0;            // the routine whose step is running
  bool stopStepping_ = false;  // it asked to be stopped during that step
  std::vector<Id> stepIds_;    // step's list of ids, kept so a steady frame allocates nothing
  bool inStep_ = false;
};

}  // namespace engine
