/*
 * Advances each running routine on every call of step and keeps it in a list until it ends, fails,
 * is stopped or loses its owner. An entry holds a stack of routines: advance works on the top one,
 * pushes a child it yields, pops it when it ends, and notes waits in the entry for later calls to
 * test. stepping_ and stopStepping_ let a routine be stopped from inside its own step, with the
 * removal put off until advance has returned.
 */
#include "platform/engine/routines.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

class StepRoutine final : public Routine {
 public:
  explicit StepRoutine(std::function<std::optional<std::any>()> step) : step_(std::move(step)) {}
  bool moveNext() override {
    if (done_ || !step_) return false;
    std::optional<std::any> value = step_();
    if (!value) {
      done_ = true;
      return false;
    }
    setCurrent(std::move(*value));
    return true;
  }

 private:
  std::function<std::optional<std::any>()> step_;
  bool done_ = false;
};

}  // namespace

std::shared_ptr<Routine> makeRoutine(std::function<std::optional<std::any>()> step) {
  return std::make_shared<StepRoutine>(std::move(step));
}

Routines::Outcome Routines::advance(Entry& e) {
  try {
    if (e.waitingTime) {
      // resumeAt was taken from the same clock. A wait of 2 seconds yielded at 10.0 sets it to
      // 12.0, and the first call with now at 12.0 or later falls through to the next step.
      const double now = e.waitRealtime ? time_->unscaledTime() : time_->time();
      if (now < e.resumeAt) return Outcome::Running;
      e.waitingTime = false;
    }
    if (e.waitCondition) {
      if (!e.waitCondition()) return Outcome::Running;
      e.waitCondition = nullptr;
    }
    while (true) {
      Routine& top = *e.stack.back();
      if (!top.moveNext()) {
        if (e.stack.size() == 1) return Outcome::Ended;
        e.stack.pop_back();
        continue;  // the parent goes on in the frame its child ended
      }
      const std::any& value = top.current();
      // any_cast matches the exact type only, so a pointer to a class derived from Routine counts
      // as a plain value; the yielder must convert it to std::shared_ptr<Routine>. A null child
      // just waits for the next frame.
      if (const auto* child = std::any_cast<std::shared_ptr<Routine>>(&value)) {
        if (*child) {
          e.stack.push_back(*child);
          continue;
        }
      } else if (const auto* wait = std::any_cast<WaitSeconds>(&value)) {
        e.waitRealtime = wait->realtime;
        e.resumeAt = (wait->realtime ? time_->unscaledTime() : time_->time()) + wait->seconds;
        e.waitingTime = true;
      } else if (const auto* until = std::any_cast<WaitUntil>(&value)) {
        e.waitCondition = until->condition;
      }
      return Outcome::Running;
    }
  } catch (...) {
    logError("Exception in timed routine: {}", describeException(std::current_exception()));
    return Outcome::Failed;
  }
}

void Routines::finish(Entry& e) {
  if (!e.onComplete) return;
  try {
    // The bottom of the stack is the routine passed to start, so a child's values do not reach the
    // completion.
    e.onComplete(e.stack.front()->current());
  } catch (...) {
    logError("Exception in timed routine completion: {}", describeException(std::current_exception()));
  }
}

Routines::Id Routines::start(std::shared_ptr<Routine> routine, Completion onComplete, Handle<Object> owner) {
  if (!routine) {
    logWarning("Tried to start a null timed routine");
    return 0;
  }
  Entry e;
  e.id = nextId_++;
  e.stack.push_back(std::move(routine));
  e.onComplete = std::move(onComplete);
  e.hasOwner = owner.alive();
  e.owner = owner;
  switch (advance(e)) {
    case Outcome::Running: {
      const Id id = e.id;
      entries_.push_back(std::move(e));
      return id;
    }
    case Outcome::Ended:
      finish(e);
      return 0;
    case Outcome::Failed:
      return 0;
  }
  return 0;
}

bool Routines::stop(Id id) {
  // Erasing the entry here would destroy the routine while its own step is still on the call
  // stack, so step does it later. A second stop in the same step returns false.
  if (id != 0 && id == stepping_) {
    const bool was = !stopStepping_;
    stopStepping_ = true;
    return was;
  }
  return std::erase_if(entries_, [id](const Entry& e) { return e.id == id; }) > 0;
}

void Routines::stopAll() {
  if (stepping_ != 0) stopStepping_ = true;
  std::erase_if(entries_, [this](const Entry& e) { return e.id != stepping_; });
}

bool Routines::running(Id id) const {
  if (id != 0 && id == stepping_) return !stopStepping_;
  return std::any_of(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
}

void Routines::step() {
  // Ids are stable while steps start and stop other routines; each is looked up afresh. A
  // step run from inside a step takes a list of its own.
  std::vector<Id> nested;
  std::vector<Id>& ids = inStep_ ? nested : stepIds_;
  struct Done {
    Routines& self;
    std::vector<Id>& ids;
    bool outer;
    ~Done() {
      ids.clear();
      if (outer) self.inStep_ = false;
    }
  } done{*this, ids, !inStep_};
  inStep_ = true;
  ids.clear();
  for (const auto& e : entries_) ids.push_back(e.id);
  for (Id id : ids) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end()) continue;
    if (it->hasOwner && !it->owner.alive()) {
      entries_.erase(it);
      continue;
    }
    stepping_ = id;
    stopStepping_ = false;
    const Outcome outcome = advance(*it);
    stepping_ = 0;
    // A stop during the step wins over its outcome, so a routine that also ended then gets no
    // completion.
    if (stopStepping_) {
      entries_.erase(it);
      continue;
    }
    if (outcome == Outcome::Running) continue;
    // Taken out of the list before the completion runs, so that the completion sees it as no
    // longer running and may start or stop others.
    Entry ended = std::move(*it);
    entries_.erase(it);
    if (outcome == Outcome::Ended) finish(ended);
  }
}

}  // namespace engine
