/*
 * Plays tweens and sequences. A Manager owns a Core, which keeps each tween as a Node in a slot
 * table; the handles hold a weak pointer to the Core and an Id, and do nothing once the node has
 * died. update() advances the top-level nodes, and seek() turns an elapsed time into a loop and a
 * position, then applies eased progress through the node's Driver or walks a sequence's items and
 * seeks each child. Callbacks, getters and setters run along the way and may kill tweens, so busy_
 * holds back the reuse of slots until the outermost operation has finished.
 */
#include "platform/tween/tween.h"

#include <fmt/core.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

namespace tween {
namespace detail {

// Applies the progress of one tween to its target; the time bookkeeping lives in Node.
struct Driver {
  virtual ~Driver() = default;
  // Reads the start value (the tween is starting).
  virtual void capture(bool relative) = 0;
  // Turns the tween around now (see from()); false when the kind has no meaning for it.
  virtual bool reverse(bool relative) = 0;
  // Sets the value for eased progress p; loop counts finished loops (Incremental loops).
  virtual void apply(float p, int loop, bool incremental) = 0;
};

// The total of an endless tween, so that clamping a time to [0, total()] leaves it without an
// upper limit.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Loop ends walked one by one in a single step, callbacks and all; past this a huge step
// over a short endless loop jumps straight to its place.
constexpr int kMaxLoopCrossings = 1000;

enum class Kind { Tween, Sequence };

// One entry on a sequence's timeline, with its start in seconds within one loop. Generation 0
// marks a callback, which works because no live node has that generation.
struct Item {
  double start = 0;
  Id child;     // the tween, or none for a callback
  Callback fn;  // the callback
  bool isCallback() const { return child.generation == 0; }
};

// One slot's worth of state for a tween or a sequence. A slot is recycled by assigning Node{} and
// putting the generation back, so each field needs a default that suits a new tween.
struct Node {
  // Goes up when the node dies, so Ids handed out earlier stop matching in get().
  std::uint32_t generation = 1;
  bool used = false;
  bool killed = false;
  Kind kind = Kind::Tween;

  // Settings.
  double duration = 0;  // one loop
  double delay = 0;
  int loops = 1;  // -1 endless
  LoopType loopType = LoopType::Restart;
  // Consulted on top-level nodes only; a nested tween moves with its sequence's timeline.
  Clock clock = Clock::Scaled;
  Ease ease = kDefaultEase;
  EaseFunction customEase;
  // A tag compared by address to find tweens; it is not dereferenced here.
  const void* target = nullptr;
  bool relative = false;
  std::unique_ptr<Driver> driver;
  Callback onStart, onUpdate, onStepComplete, onComplete, onKill;

  // Sequences.
  std::vector<Item> items;
  // Kept apart from duration because refresh() measures the children anew and would otherwise lose
  // a trailing interval.
  double explicitEnd = 0;  // intervals and callbacks
  double lastStart = 0;    // where join() places the next item

  // State.
  double delayElapsed = 0;
  double elapsed = 0;  // over all loops, after the delay
  double pos = 0;      // within the current loop
  // With a duration of 2, a pos of 0.5 on a backwards loop is q = 1.5.
  double q = 0;        // timeline time: pos, or duration - pos on a backwards yoyo loop
  int loop = 0;
  bool fresh = true;      // at the very start of a forward loop: items at q == 0 still due
  // Also serves as the mark of a started node: it fixes a sequence's duration and closes it to
  // additions.
  bool captured = false;  // start values read
  bool startFired = false;
  bool complete = false;
  bool playing = true;
  bool inProcess = false;  // its own update, complete or goto is running
  bool nested = false;
  Id parent;

  bool endless() const { return loops < 0; }
  double total() const { return endless() ? kInfinity : duration * loops; }
  // Under Yoyo, loops 0, 2, 4 run forwards and 1, 3, 5 backwards; the other types run each loop
  // forwards.
  bool forwardLoop(int l) const { return loopType != LoopType::Yoyo || l % 2 == 0; }
};

namespace {

// NaN, infinities and negative times become 0, so they don't get into the timeline arithmetic.
double sanitizeSeconds(float s) { return std::isfinite(s) && s > 0.f ? double(s) : 0.0; }

// Runs user code and turns an exception into a log line and a false result, so that one failing
// callback doesn't stop the rest of an update. `what` names the function in the log.
template <class F>
bool guarded(const char* what, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    log(LogLevel::Error, fmt::format("tween {} threw: {}", what, e.what()));
  } catch (...) {
    log(LogLevel::Error, fmt::format("tween {} threw an unknown exception", what));
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Core: the slot table, the top-level list and the timeline walk.

class Core {
 public:
  ~Core() = default;

  // Resolves an Id to its node, or null when the Id is empty, its node has been killed or its slot
  // has been reused. Call it again after running user code, which may have killed the node.
  Node* get(Id id) {
    if (id.generation == 0 || id.index >= slots_.size()) return nullptr;
    Node* n = slots_[id.index].get();
    return (n->used && !n->killed && n->generation == id.generation) ? n : nullptr;
  }
  const Node* get(Id id) const { return const_cast<Core*>(this)->get(id); }

  Id create(Kind kind, std::unique_ptr<Driver> driver, double duration) {
    std::uint32_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      index = std::uint32_t(slots_.size());
      // Each node has its own allocation, so a Node reference held across a callback survives that
      // callback creating tweens and growing slots_.
      slots_.push_back(std::make_unique<Node>());
    }
    Node& n = *slots_[index];
    // Resetting the node would put its generation back to 1 and could bring old handles to life
    // again, so it is carried over.
    const std::uint32_t gen = n.generation;
    n = Node{};
    n.generation = gen;
    n.used = true;
    n.kind = kind;
    n.driver = std::move(driver);
    n.duration = duration;
    n.ease = kind == Kind::Sequence ? Ease::Linear : defaultEase_;
    const Id id{index, gen};
    // Each node starts at the top level; add() may nest it later, and the sweep in update() then
    // drops it from this list.
    top_.push_back(id);
    ++active_;
    return id;
  }

  // --- update ------------------------------------------------------------------------

  void update(double scaled, double real) {
    // A nested pass would advance tweens twice in a frame and sweep top_ while the outer pass is
    // still indexing it.
    if (updating_) {
      log(LogLevel::Warning, "update() called from inside a tween callback; ignored");
      return;
    }
    updating_ = true;
    ++busy_;
    const std::size_t count = top_.size();  // tweens created from here on wait a frame
    // Goes by index and copies the Id, because a callback that creates a tween may reallocate
    // top_.
    for (std::size_t i = 0; i < count; ++i) {
      const Id id = top_[i];
      Node* n = get(id);
      // inProcess can be set here when update() is called from user code run by goTo(), restart()
      // or complete().
      if (!n || n->nested || !n->playing || n->inProcess) continue;
      double dt = n->clock == Clock::Real ? real : scaled;
      if (n->delayElapsed < n->delay) {
        n->delayElapsed += dt;
        if (n->delayElapsed < n->delay) continue;
        // Time beyond the delay goes to the tween. With a delay of 1, 0.9 already waited and a
        // step of 0.25, the tween starts 0.15 in.
        dt = n->delayElapsed - n->delay;
        n->delayElapsed = n->delay;
      }
      runRoot(id, n->elapsed + dt);
    }
    // Dead and nested Ids stay in top_ until this sweep, so code that reads the list must check
    // each one with get().
    top_.erase(std::remove_if(top_.begin(), top_.end(),
                              [this](Id id) {
                                const Node* n = get(id);
                                return !n || n->nested;
                              }),
               top_.end());
    updating_ = false;
    --busy_;
    releaseIfIdle();
  }

  // Plays a top-level tween forwards to `target` with callbacks; removes it at its end.
  void runRoot(Id id, double target) {
    Node* n = get(id);
    // Callers hold busy_, so n stays valid memory even when a callback kills the tween; the flag
    // written after seek() then lands in a dead node that is reset later.
    n->inProcess = true;
    const bool alive = seek(id, *n, target, /*forward=*/true, /*fire=*/true);
    n->inProcess = false;
    // A finished tween is removed at once, so onKill follows onComplete and its handles go
    // inactive.
    if (alive && n->complete) destroy(id, /*callbacks=*/true);
  }

  // --- control -------------------------------------------------------------------------

  Node* topLevel(Id id, const char* op) {
    // The common gate for control operations: gives the node only if it is alive, not inside a
    // sequence and not in the middle of its own step.
    Node* n = get(id);
    if (!n) return nullptr;
    if (n->nested) {
      log(LogLevel::Warning, fmt::format("{}() on a tween inside a sequence; control the sequence", op));
      return nullptr;
    }
    // seek() is still working towards a loop and position it has already computed; a second seek
    // on the same node would change the state underneath it.
    if (n->inProcess) {
      log(LogLevel::Warning, fmt::format("{}() on a tween from its own callback; ignored", op));
      return nullptr;
    }
    return n;
  }

  // Skips what is left of the delay and plays to the end with callbacks, loop ends included. An
  // endless tween has no end and is left as it is.
  void completeNode(Id id) {
    Node* n = topLevel(id, "complete");
    if (!n || n->endless()) return;
    ++busy_;
    n->delayElapsed = n->delay;
    runRoot(id, n->total());
    --busy_;
    releaseIfIdle();
  }

  void kill(Id id, bool complete) {
    Node* n = get(id);
    if (!n) return;
    if (n->nested) {
      log(LogLevel::Warning, "kill() on a tween inside a sequence; kill the sequence");
      return;
    }
    // A tween killed from its own callback can't be completed as well, so it just dies.
    if (complete && !n->inProcess) completeNode(id);
    // Completion normally destroys the node already; an endless one, for example, is still there.
    if (get(id)) destroy(id, /*callbacks=*/true);
  }

  // Places the tween without callbacks, at a time that counts all loops but not the delay. Time
  // 2.5 in a tween of four 1 s loops is loop 2 at 0.5. Placing at the end doesn't complete the
  // tween; the next update does, if it is playing.
  void goTo(Id id, double seconds, bool andPlay) {
    Node* n = topLevel(id, "goTo");
    if (!n) return;
    ++busy_;
    n->inProcess = true;
    n->delayElapsed = n->delay;
    const double target = std::clamp(seconds, 0.0, n->total());
    seek(id, *n, target, target >= n->elapsed, /*fire=*/false);
    // A setter may have killed the tween during the seek. In that case the play state is left
    // alone.
    if (Node* again = get(id)) {
      again->inProcess = false;
      again->playing = andPlay;
    } else {
      n->inProcess = false;
    }
    --busy_;
    releaseIfIdle();
  }

  // Rewinds the target, then lets the delay and all loops run again. The captured start values are
  // kept, not read afresh, and startFired stays set, so onStart doesn't run a second time.
  void restart(Id id) {
    Node* n = topLevel(id, "restart");
    if (!n) return;
    ++busy_;
    n->inProcess = true;
    // Without captured values the tween hasn't moved its target, so there is nothing to put back.
    if (n->captured) seek(id, *n, 0.0, /*forward=*/false, /*fire=*/false);
    n->inProcess = false;
    if (Node* again = get(id)) {
      again->delayElapsed = 0;
      again->elapsed = again->pos = again->q = 0;
      again->loop = 0;
      again->fresh = true;
      again->complete = false;
      again->playing = true;
    }
    --busy_;
    releaseIfIdle();
  }

  // Removes a node and its children. Handles die at once; memory is reused only once no
  // callback is running, so a callback may kill the tween that is calling it.
  void destroy(Id id, bool callbacks) {
    Node* n = get(id);
    if (!n) return;
    // Marked dead before any callback runs, so onKill already sees an inactive handle and a second
    // destroy() on the same Id finds nothing.
    n->killed = true;
    ++n->generation;
    // Skips 0 when the counter wraps, because 0 means no tween.
    if (n->generation == 0) n->generation = 1;
    // Nested nodes left the count when add() took them in.
    if (!n->nested) --active_;
    pending_.push_back(id.index);
    // Held over the loop and onKill, since a release inside the recursive calls would reset this
    // node while its items are being read.
    ++busy_;
    // Children go first, so their onKill callbacks run before the sequence's own.
    for (const Item& it : n->items)
      if (!it.isCallback()) destroy(it.child, callbacks);
    if (callbacks && n->onKill) {
      Callback fn = n->onKill;
      guarded("onKill", fn);
    }
    --busy_;
    releaseIfIdle();
  }

  void releaseIfIdle() {
    // releasing_ stops a kill made by a destructor below from starting a second release over the
    // same lists.
    if (busy_ != 0 || pending_.empty() || releasing_) return;
    // Destroying a node's functions can run destructors of captured objects, which may kill
    // more tweens: collect first, then destroy, and go round while more are pending (a kill
    // from a destructor is left to this loop). The lists are kept, so a release allocates
    // nothing once they have grown.
    releasing_ = true;
    while (!pending_.empty()) {
      releasingIndices_.swap(pending_);
      for (std::uint32_t index : releasingIndices_) {
        // The contents move to dead_ and the slot is reset and freed first, so destructors that
        // run later find the table in order and may even create tweens.
        Node& n = *slots_[index];
        const std::uint32_t gen = n.generation;
        dead_.push_back(std::move(n));
        n = Node{};
        n.generation = gen;
        free_.push_back(index);
      }
      releasingIndices_.clear();
      // Captured objects are destroyed here; kills they cause land in pending_ and are picked up
      // by the next round.
      dead_.clear();
    }
    releasing_ = false;
  }

  // Drops all tweens without running onKill or any other callback. Their generations go up, so
  // existing handles become inactive.
  void clear() {
    if (busy_ != 0) {
      log(LogLevel::Warning, "clear() called from inside a tween callback; ignored");
      return;
    }
    // Holds the old nodes until the function returns, so that destructors of captured objects run
    // after the lists and the count have been reset.
    std::vector<Node> dead;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
      Node& n = *slots_[i];
      if (!n.used) continue;
      std::uint32_t gen = n.generation + 1;
      if (gen == 0) gen = 1;
      free_.push_back(i);
      dead.push_back(std::move(n));
      n = Node{};
      n.generation = gen;
    }
    pending_.clear();
    top_.clear();
    active_ = 0;
  }

  // Returns a copy of the Ids, so the caller can kill or complete tweens while going through them.
  std::vector<Id> withTarget(const void* target) {
    std::vector<Id> out;
    for (Id id : top_)
      if (const Node* n = get(id); n && !n->nested && n->target == target) out.push_back(id);
    return out;
  }
  std::vector<Id> allTop() {
    std::vector<Id> out;
    for (Id id : top_)
      if (const Node* n = get(id); n && !n->nested) out.push_back(id);
    return out;
  }

  // --- sequences -----------------------------------------------------------------------

  // Ends of a sequence's items may change until it starts; measure them afresh.
  void refresh(Node& s) {
    if (s.kind != Kind::Sequence || s.captured) return;
    // Intervals and callbacks set a lower limit for the length. A child that starts at 1 with a
    // delay of 0.5 and 2 s of loops raises it to 3.5.
    double end = s.explicitEnd;
    for (const Item& it : s.items) {
      if (it.isCallback()) continue;
      if (Node* c = get(it.child)) {
        refresh(*c);
        end = std::max(end, it.start + span(*c));
      }
    }
    s.duration = end;
  }

  // The time a child takes up in its sequence. It is finite because add() and setLoops() turn
  // endless loops of nested tweens into one.
  double span(const Node& c) const { return c.delay + c.total(); }

  // True, with the node in `out`, when the sequence can still be added to. That takes an unstarted
  // chain up to the outermost sequence, whose own delay must not have begun to run either.
  bool lockedSequence(Id seqId, Node*& out) {
    Node* s = get(seqId);
    if (!s) return false;
    if (s->kind != Kind::Sequence) {
      log(LogLevel::Warning, "sequence operation on a tween that is not a sequence");
      return false;
    }
    for (Node* a = s; a; a = a->nested ? get(a->parent) : nullptr) {
      if (a->captured || a->delayElapsed > 0) {
        log(LogLevel::Warning, "cannot add to a sequence that has already started");
        return false;
      }
    }
    out = s;
    return true;
  }

  enum class Place { Append, Join, At };

  // Moves a tween or sequence from the top level into a sequence. Anything already nested, started
  // or dead is refused with a warning and nothing changes.
  void add(Id seqId, Place place, double at, Id childId) {
    Node* s = nullptr;
    if (!lockedSequence(seqId, s)) return;
    Node* c = get(childId);
    if (!c) {
      log(LogLevel::Warning, "cannot add an inactive tween to a sequence");
      return;
    }
    if (c->nested) {
      log(LogLevel::Warning, "tween already belongs to a sequence");
      return;
    }
    if (c->captured || c->delayElapsed > 0) {
      log(LogLevel::Warning, "cannot add a tween that has already started to a sequence");
      return;
    }
    // Looks for c among s and the sequences around it; nesting a sequence inside itself would make
    // the recursion in refresh() and walk() endless.
    for (Node* a = s; a; a = a->nested ? get(a->parent) : nullptr) {
      if (a == c) {
        log(LogLevel::Warning, "cannot add a sequence to itself");
        return;
      }
    }
    if (c->endless()) {
      log(LogLevel::Warning, "endless loops inside a sequence play once");
      c->loops = 1;
    }
    refresh(*s);
    // Append starts at the present end, Join at the start of the item added last. After a 2 s
    // tween appended to an empty sequence, Append gives 2 and Join gives 0.
    const double start = place == Place::Append ? s->duration : place == Place::Join ? s->lastStart : std::max(at, 0.0);
    c->nested = true;
    c->parent = seqId;
    // From here on the child is counted as part of its outermost sequence.
    --active_;
    insertItem(*s, Item{start, childId, {}});
    refresh(*s);
  }

  // Without a time the callback goes at the present end. One placed past the last tween lengthens
  // the sequence: at 5 in a 3 s sequence, the duration becomes 5.
  void addCallback(Id seqId, std::optional<double> at, Callback fn) {
    Node* s = nullptr;
    if (!lockedSequence(seqId, s)) return;
    refresh(*s);
    const double start = at ? std::max(*at, 0.0) : s->duration;
    s->explicitEnd = std::max(s->explicitEnd, start);
    insertItem(*s, Item{start, Id{}, std::move(fn)});
    refresh(*s);
  }

  void addInterval(Id seqId, double seconds) {
    Node* s = nullptr;
    if (!lockedSequence(seqId, s)) return;
    refresh(*s);
    // A join() after an interval starts together with the interval, not after it.
    s->lastStart = s->duration;
    s->explicitEnd = s->duration + seconds;
    refresh(*s);
  }

  // Keeps items sorted by start, with equal starts in the order they were added. walk() relies on
  // the sorting to stop early.
  static void insertItem(Node& s, Item item) {
    const double start = item.start;
    auto pos =
        std::upper_bound(s.items.begin(), s.items.end(), start, [](double t, const Item& it) { return t < it.start; });
    s.items.insert(pos, std::move(item));
    s.lastStart = start;
  }

  // --- the walk ------------------------------------------------------------------------

  // A user function ran; false when it (or something it called) killed the root.
  bool rootAlive(Id root) const { return get(root) != nullptr; }

  // Callers return at once on false, up to runRoot(), because the whole tree is dead by then.
  bool call(Id root, const Callback& cb, const char* what) {
    if (cb) {
      Callback fn = cb;  // the callback may replace itself
      guarded(what, fn);
    }
    return rootAlive(root);
  }

  bool startNode(Id root, Node& n, bool fire) {
    // Start values are read once, on the first seek. from() sets the flag itself, so the values it
    // has turned around are not read over.
    if (!n.captured) {
      if (n.kind == Kind::Sequence) refresh(n);  // the timeline is fixed from here on
      n.captured = true;
      if (n.driver && !guarded("getter", [&] { n.driver->capture(n.relative); })) {
        // A child that can't read its start value takes the whole sequence down, not just itself.
        destroyRoot(root);
        return false;
      }
    }
    // Placing captures values without calling onStart; the first step that plays makes up for it.
    if (fire && !n.startFired) {
      n.startFired = true;
      return call(root, n.onStart, "onStart");
    }
    return true;
  }

  void destroyRoot(Id root) {
    // The user code that failed may have killed the tween before it threw.
    if (get(root)) {
      log(LogLevel::Error, "tween killed after its getter or setter failed");
      destroy(root, /*callbacks=*/true);
    }
  }

  // Turns a position in the loop into eased progress and hands it to the driver. A tween without a
  // driver only lets time pass.
  bool applyLeaf(Id root, Node& n, double q) {
    if (!n.driver) return true;
    float p;
    if (n.duration <= 0) {
      // Without a length there is nothing to divide by, so the end value is shown.
      p = 1.f;
    } else {
      const float t = float(std::clamp(q / n.duration, 0.0, 1.0));
      if (n.customEase) {
        // The caller's function gets seconds, not normalised time. If it throws, this step falls
        // back to linear progress and the tween goes on.
        if (!guarded("ease", [&] { p = n.customEase(t * float(n.duration), float(n.duration)); })) p = t;
      } else {
        p = evaluate(n.ease, t);
      }
    }
    if (!guarded("setter", [&] { n.driver->apply(p, n.loop, n.loopType == LoopType::Incremental); })) {
      destroyRoot(root);
      return false;
    }
    return rootAlive(root);
  }

  // Moves the timeline position of n to q within its current loop.
  bool moveTimeline(Id root, Node& n, double qNew, bool fire) {
    // walk() needs the old position as its starting point, so q is updated afterwards.
    bool ok = n.kind == Kind::Sequence ? walk(root, n, n.q, qNew, n.fresh, fire) : applyLeaf(root, n, qNew);
    n.q = qNew;
    n.fresh = false;
    return ok;
  }

  // Loop and position for an elapsed time; the exact end of a loop that is not the last
  // is the start of the next one.
  static void locate(const Node& n, double e, int& loop, double& pos) {
    // With a duration of 2 and 3 loops, time 4 is loop 2 at 0 and time 5 is loop 2 at 1, but the
    // very end, 6, stays in loop 2 at position 2. The duration must be above 0; seek() handles the
    // rest separately.
    if (!n.endless() && e >= n.total()) {
      loop = n.loops - 1;
      pos = n.duration;
      return;
    }
    const double k = std::floor(e / n.duration);
    // Capped so that the conversion to int can't overflow; the cap is one below the maximum to
    // leave room for ++loop.
    loop = k > double(std::numeric_limits<int>::max() - 1) ? std::numeric_limits<int>::max() - 1 : int(k);
    pos = e - double(loop) * n.duration;
    // Rounding in the division can leave pos at the full duration or, below, slightly under 0.
    if (pos >= n.duration) {
      ++loop;
      pos = 0;
    }
    if (pos < 0) pos = 0;
  }

  // Brings n to elapsed time e. forward: the direction of travel (it decides what a
  // zero-length tween does). fire: run callbacks (playing) or not (placing).
  bool seek(Id root, Node& n, double e, bool forward, bool fire) {
    if (!startNode(root, n, fire)) return false;

    if (n.duration <= 0) return seekZeroLength(root, n, forward, fire);

    e = std::clamp(e, 0.0, n.total());
    int tl;
    double tp;
    locate(n, e, tl, tp);

    if (!fire || e < n.elapsed) {
      // Placing: jump straight there. Timeline state depends only on the timeline time.
      const double qNew = n.forwardLoop(tl) ? tp : n.duration - tp;
      n.loop = tl;
      if (!moveTimeline(root, n, qNew, false)) return false;
      n.pos = tp;
      n.elapsed = e;
      // The end can be reached again from here, so its callbacks become due once more.
      n.complete = false;
      // Placed at the very start of a forward loop, items at time 0 haven't had their turn yet and
      // run when play goes on.
      n.fresh = qNew == 0 && n.forwardLoop(tl);
      return fire ? call(root, n.onUpdate, "onUpdate") : true;
    }

    int crossings = 0;
    // Plays each loop end on the way. For a 1 s loop going from 0.8 to 2.3, loop 0 is finished,
    // loop 1 is played whole and the lines after the loop place loop 2 at 0.3.
    while (n.loop < tl) {
      const double qEnd = n.forwardLoop(n.loop) ? n.duration : 0.0;
      if (!moveTimeline(root, n, qEnd, true)) return false;
      if (!call(root, n.onStepComplete, "onStepComplete")) return false;
      // Raised before the rewind, so that an Incremental tween is set to the start of its new loop
      // and doesn't drop back to the old one.
      ++n.loop;
      n.pos = 0;
      // A Yoyo loop turns where it stands; the other types go back to the start, which does call
      // the setters.
      if (n.loopType != LoopType::Yoyo) {
        if (!moveTimeline(root, n, 0.0, false)) return false;  // rewind, silently
      }
      n.fresh = n.forwardLoop(n.loop);
      // With a loop of 0.001 s and a step of 5 s, about 1000 loop ends get their callbacks and the
      // remaining ones are skipped.
      if (++crossings >= kMaxLoopCrossings && n.loop < tl) {
        n.loop = tl;
        const double qStart = n.forwardLoop(tl) ? 0.0 : n.duration;
        if (!moveTimeline(root, n, qStart, false)) return false;
        n.fresh = n.forwardLoop(tl);
      }
    }
    const double qNew = n.forwardLoop(tl) ? tp : n.duration - tp;
    if (!moveTimeline(root, n, qNew, true)) return false;
    n.pos = tp;
    n.elapsed = e;
    // Runs once per step, however many loops were crossed.
    if (!call(root, n.onUpdate, "onUpdate")) return false;
    // The last loop end isn't crossed in the loop above, so its onStepComplete runs here, just
    // before onComplete.
    if (!n.endless() && e >= n.total() && !n.complete) {
      n.complete = true;
      if (!call(root, n.onStepComplete, "onStepComplete")) return false;
      if (!call(root, n.onComplete, "onComplete")) return false;
    }
    return true;
  }

  // At zero length a position can't tell before from after, so the direction of travel decides.
  // Loop counts play no part: one forward step that plays completes the tween, even an endless
  // one.
  bool seekZeroLength(Id root, Node& n, bool forward, bool fire) {
    if (!forward) {
      // Rewound: back to the start values, due again.
      if (n.kind == Kind::Sequence) {
        if (!walk(root, n, 0.0, 0.0, false, false, /*rewind=*/true)) return false;
      } else if (n.driver && n.captured) {
        if (!applyLeafStart(root, n)) return false;
      }
      n.complete = false;
      n.fresh = true;
      return true;
    }
    if (n.complete) return true;
    if (n.kind == Kind::Sequence) {
      if (!walk(root, n, 0.0, 0.0, true, fire)) return false;
    } else if (!applyLeaf(root, n, 0.0)) {
      return false;
    }
    n.fresh = false;
    // Merely placed, the tween is left incomplete, so that a later step that plays still runs its
    // callbacks.
    if (!fire) return true;
    n.complete = true;
    if (!call(root, n.onUpdate, "onUpdate")) return false;
    if (!call(root, n.onStepComplete, "onStepComplete")) return false;
    return call(root, n.onComplete, "onComplete");
  }

  // applyLeaf() gives the end value for a zero-length tween, so going back needs this separate
  // call with progress 0.
  bool applyLeafStart(Id root, Node& n) {
    if (!guarded("setter", [&] { n.driver->apply(0.f, 0, false); })) {
      destroyRoot(root);
      return false;
    }
    return rootAlive(root);
  }

  // Moves a sequence's timeline from qa to qb. Forwards, items are brought up to date in
  // time order and callbacks in (qa, qb] run ([qa, qb] at the fresh start of a loop).
  // Backwards, items are rewound in reverse order; nothing is called. rewind forces the
  // backwards walk to qb == qa == 0 (a zero-length sequence going back to its start).
  bool walk(Id root, Node& s, double qa, double qb, bool fresh, bool fire, bool rewind = false) {
    if (!rewind && (qb > qa || (fresh && qb == qa))) {
      for (std::size_t i = 0; i < s.items.size(); ++i) {
        // The reference holds while callbacks run: the sequence has started and takes no more
        // items.
        const Item& it = s.items[i];
        if (it.start > qb) break;
        if (it.isCallback()) {
          // The open lower end keeps a callback on a step boundary from running twice. With steps
          // 0 to 1 and 1 to 2, a callback at 1 runs in the first.
          const bool due = fresh ? it.start >= qa : it.start > qa;
          if (fire && due && !call(root, it.fn, "sequence callback")) return false;
          continue;
        }
        Node* c = get(it.child);
        if (!c) continue;
        const double end = it.start + span(*c);
        if (end < qa || (end == qa && !fresh)) continue;  // finished earlier
        // A child that starts at 1 with a delay of 0.5 is at 0.5 when the sequence reaches 2.
        const double local = qb - it.start - c->delay;
        if (local < 0) continue;  // still in its own delay
        // A step past the child's end still brings it exactly to that end, so its final value is
        // set and its completion runs.
        if (!seek(root, *c, std::min(local, c->total()), true, fire)) return false;
      }
      return true;
    }
    if (qb < qa || rewind) {
      // In reverse, so that when several children drive the same value, the earliest one's start
      // value is written last.
      for (std::size_t i = s.items.size(); i-- > 0;) {
        const Item& it = s.items[i];
        if (it.isCallback() || it.start > qa) continue;
        Node* c = get(it.child);
        // A child that hasn't read its start values hasn't changed anything.
        if (!c || !c->captured) continue;
        const double end = it.start + span(*c);
        // A child that ends exactly at qb keeps its end value, except at qb == 0, where even a
        // zero-length child must go back to its start.
        if (end < qb || (end == qb && qb > 0)) continue;  // stays finished
        const double local = std::clamp(qb - it.start - c->delay, 0.0, c->total());
        if (!seek(root, *c, local, false, false)) return false;
      }
    }
    return true;
  }

  // --- data ----------------------------------------------------------------------------

  std::vector<std::unique_ptr<Node>> slots_;
  std::vector<std::uint32_t> free_;
  // Slots of killed nodes, waiting for busy_ to reach 0.
  std::vector<std::uint32_t> pending_;
  std::vector<std::uint32_t> releasingIndices_;  // releaseIfIdle's, kept
  std::vector<Node> dead_;                       // releaseIfIdle's, kept
  bool releasing_ = false;
  // In order of creation, which is also the order of updating.
  std::vector<Id> top_;
  // Live top-level nodes; a sequence counts as one, whatever it holds.
  std::size_t active_ = 0;
  // Depth of the operations that may be running user code. Raise it around any such call that goes
  // on using a Node afterwards.
  int busy_ = 0;
  bool updating_ = false;
  Ease defaultEase_ = kDefaultEase;
};

namespace {

// ---------------------------------------------------------------------------------------
// Value arithmetic per type.

template <class T>
T lerpValue(const T& a, const T& b, float t) {
  if constexpr (std::is_same_v<T, math::Quat>) {
    // Turns at an even rate along the shorter arc; blending the components alone would not keep
    // unit length.
    return glm::slerp(a, b, t);
  } else if constexpr (std::is_same_v<T, math::Color>) {
    return math::lerp(a, b, t);
  } else {
    // t isn't clamped, so overshooting eases work: from 10 to 20, a t of 1.1 gives 21.
    return a + (b - a) * t;
  }
}

template <class T>
T addValue(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, math::Quat>) {
    return a * b;  // b applied after a, in a's frame
  } else if constexpr (std::is_same_v<T, math::Color>) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
  } else {
    return a + b;
  }
}

// Offset after `loops` whole loops of an Incremental tween from a to b.
template <class T>
T addLoops(const T& v, const T& a, const T& b, int loops) {
  if constexpr (std::is_same_v<T, math::Quat>) {
    (void)a, (void)b, (void)loops;
    return v;  // rotations restart
  } else if constexpr (std::is_same_v<T, math::Color>) {
    const float k = float(loops);
    return {v.r + (b.r - a.r) * k, v.g + (b.g - a.g) * k, v.b + (b.b - a.b) * k, v.a + (b.a - a.a) * k};
  } else {
    // From 10 to 15 in loop 2 at progress 0.4, v is 12 and the result 12 + 5 * 2 = 22.
    return v + (b - a) * float(loops);
  }
}

// Goes from whatever the getter returns at the start to a given end value, or to an offset from
// the start when relative: a start of 3 and an endParam of 5 end at 8.
template <class T>
struct ToDriver final : Driver {
  Getter<T> get;
  Setter<T> set;
  T endParam, start{}, end{};
  ToDriver(Getter<T> g, Setter<T> s, T e) : get(std::move(g)), set(std::move(s)), endParam(e) {}
  void capture(bool relative) override {
    start = get();
    end = relative ? addValue(start, endParam) : endParam;
  }
  bool reverse(bool relative) override {
    // The current value becomes the end and the given one the start. The start is set right away,
    // so the target doesn't show its old value until the first update.
    end = get();
    start = relative ? addValue(end, endParam) : endParam;
    set(start);
    return true;
  }
  void apply(float p, int loop, bool incremental) override {
    T v = lerpValue(start, end, p);
    if (incremental && loop > 0) v = addLoops(v, start, end, loop);
    set(v);
  }
};

// Runs between two values known from the outset, so there is nothing to capture and turning it
// around is a swap. The setter may be empty; the tween then just runs its time and callbacks.
template <class T>
struct ValueDriver final : Driver {
  T a, b;
  Setter<T> set;
  ValueDriver(T from, T to, Setter<T> s) : a(from), b(to), set(std::move(s)) {}
  void capture(bool) override {}
  bool reverse(bool) override {
    std::swap(a, b);
    return true;
  }
  void apply(float p, int loop, bool incremental) override {
    T v = lerpValue(a, b, p);
    if (incremental && loop > 0) v = addLoops(v, a, b, loop);
    if (set) set(v);
  }
};

// Moves along a path at a speed that depends on the ease alone and not on how the waypoints are
// spaced. capture() flattens the path into samples with running lengths, and apply() looks up the
// point at a given distance.
struct PathDriver final : Driver {
  Getter<math::Vec3> get;
  Setter<math::Vec3> set;
  std::vector<math::Vec3> waypoints;
  PathType type;
  std::vector<math::Vec3> points;   // start, then the waypoints
  std::vector<math::Vec3> samples;  // the path as a polyline
  std::vector<float> lengths;       // cumulative length at each sample

  PathDriver(Getter<math::Vec3> g, Setter<math::Vec3> s, std::vector<math::Vec3> w, PathType t)
      : get(std::move(g)), set(std::move(s)), waypoints(std::move(w)), type(t) {}

  // Passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend between them.
  static math::Vec3 catmullRom(const math::Vec3& p0, const math::Vec3& p1, const math::Vec3& p2, const math::Vec3& p3,
                               float t) {
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.f * p1) + (p2 - p0) * t + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * t2 +
                   (3.f * p1 - p0 - 3.f * p2 + p3) * t3);
  }

  void capture(bool) override {
    points.clear();
    points.push_back(get());
    points.insert(points.end(), waypoints.begin(), waypoints.end());
    samples.clear();
    // Two points or fewer leave nothing to curve.
    if (type == PathType::Linear || points.size() < 3) {
      samples = points;
    } else {
      constexpr int kSteps = 16;  // per segment; enough for a smooth even speed
      const std::size_t n = points.size();
      samples.push_back(points[0]);
      for (std::size_t i = 0; i + 1 < n; ++i) {
        // The first and last segments lack an outer neighbour, so one is made by mirroring: points
        // at 0 and 10 get one at -10.
        const math::Vec3 p0 = i == 0 ? 2.f * points[0] - points[1] : points[i - 1];
        const math::Vec3 p3 = i + 2 < n ? points[i + 2] : 2.f * points[n - 1] - points[n - 2];
        // Starts at 1 because a segment's first point is already there as the last of the one
        // before. Three points give 1 + 2 * 16 = 33 samples.
        for (int k = 1; k <= kSteps; ++k)
          samples.push_back(catmullRom(p0, points[i], points[i + 1], p3, float(k) / kSteps));
      }
    }
    lengths.assign(samples.size(), 0.f);
    for (std::size_t i = 1; i < samples.size(); ++i)
      lengths[i] = lengths[i - 1] + glm::length(samples[i] - samples[i - 1]);
  }
  bool reverse(bool) override { return false; }
  void apply(float p, int, bool) override {
    if (samples.empty()) return;
    const float total = lengths.back();
    // Without waypoints, or with all points in one place, there is no length to travel.
    if (total <= 0.f) {
      set(samples.back());
      return;
    }
    // Progress is clamped, so an overshooting ease stops at the ends of the path.
    const float d = std::clamp(p, 0.f, 1.f) * total;
    auto it = std::lower_bound(lengths.begin(), lengths.end(), d);
    if (it == lengths.begin()) {
      set(samples.front());
      return;
    }
    const std::size_t i = std::size_t(it - lengths.begin());
    if (i >= samples.size()) {
      set(samples.back());
      return;
    }
    // For running lengths 0, 4, 10 and d = 7, i is 2 and f is (7 - 4) / 6 = 0.5, halfway along the
    // second stretch.
    const float seg = lengths[i] - lengths[i - 1];
    const float f = seg > 0.f ? (d - lengths[i - 1]) / seg : 1.f;
    set(samples[i - 1] + (samples[i] - samples[i - 1]) * f);
  }
};

// Swings a value away from its start and back in shrinking steps. The offsets are laid out on
// construction, and apply() adds them to the captured start.
template <class T>
struct PunchDriver final : Driver {
  Getter<T> get;
  Setter<T> set;
  std::vector<T> keys;  // offsets from the start, evenly spaced in time
  T start{};

  PunchDriver(Getter<T> g, Setter<T> s, T amount, float duration, int vibrato, float elasticity)
      : get(std::move(g)), set(std::move(s)) {
    // vibrato counts swings per second: 10 over 0.5 s makes 5. There is at least one.
    const int swings = std::max(1, int(std::lround(double(std::max(vibrato, 0)) * duration)));
    const float back = std::clamp(elasticity, 0.f, 1.f);
    keys.push_back(T{});
    for (int k = 1; k <= swings; ++k) {
      // Four swings have strengths 1, 0.75, 0.5 and 0.25.
      const float strength = float(swings - k + 1) / float(swings);  // shrinks each swing
      // Odd swings follow the amount; even ones go the other way, scaled by elasticity. At 0 they
      // just return to the start.
      const float sign = k % 2 == 1 ? 1.f : -back;
      keys.push_back(amount * (strength * sign));
    }
    keys.push_back(T{});
  }
  void capture(bool) override { start = get(); }
  bool reverse(bool) override { return false; }
  void apply(float p, int, bool) override {
    const float x = std::clamp(p, 0.f, 1.f) * float(keys.size() - 1);
    // Keeps the end inside the last segment: with 6 keys and p = 1, x is 5, i is 4 and f is 1.
    const std::size_t i = std::min(std::size_t(x), keys.size() - 2);
    const float f = x - float(i);
    set(start + keys[i] + (keys[i + 1] - keys[i]) * f);
  }
};

// Finds a handle's node. `hold` keeps the Core alive for as long as the caller uses the raw
// pointer; the result is null when the manager or the tween is gone.
Node* nodeFor(const std::weak_ptr<Core>& weak, std::shared_ptr<Core>& hold, Id id) {
  hold = weak.lock();
  return hold ? hold->get(id) : nullptr;
}

}  // namespace
}  // namespace detail

// ---------------------------------------------------------------------------------------
// Handles.

using detail::Core;
using detail::Node;

// Declares `core` and `n` for the rest of the method, or returns `ret` when the tween is no longer
// active.
#define TWEEN_NODE_OR(ret)                     \
  std::shared_ptr<Core> core;                  \
  Node* n = detail::nodeFor(core_, core, id_); \
  if (!n) return ret

// Like TWEEN_NODE_OR, but returns the handle itself so that chained calls go on, and refuses a
// nested tween once a sequence around it has started. Top-level tweens pass even while they run.
#define TWEEN_SETTING(name)                                                          \
  std::shared_ptr<Core> core;                                                        \
  Node* n = detail::nodeFor(core_, core, id_);                                       \
  if (!n) return self();                                                             \
  if (n->nested && !settable(*core, *n)) {                                           \
    log(LogLevel::Warning, name "() on a tween inside a running sequence; ignored"); \
    return self();                                                                   \
  }

namespace {
// Nested tweens can be set up until their outermost sequence starts.
bool settable(Core& core, Node& n) {
  for (Node* a = &n; a; a = a->nested ? core.get(a->parent) : nullptr)
    if (a->captured || a->delayElapsed > 0) return false;
  return true;
}
}  // namespace

template <class Self>
Self& BasicHandle<Self>::setEase(Ease ease) {
  TWEEN_SETTING("setEase");
  n->ease = ease;
  // applyLeaf() prefers a custom curve, so an earlier one has to go.
  n->customEase = nullptr;
  return self();
}

template <class Self>
Self& BasicHandle<Self>::setEase(EaseFunction ease) {
  TWEEN_SETTING("setEase");
  // An empty function means the manager's default ease.
  if (!ease) n->ease = core->defaultEase_;
  n->customEase = std::move(ease);
  return self();
}

template <class Self>
Self& BasicHandle<Self>::setDelay(float seconds) {
  TWEEN_SETTING("setDelay");
  n->delay = detail::sanitizeSeconds(seconds);
  return self();
}

template <class Self>
Self& BasicHandle<Self>::setLoops(int loops, LoopType type) {
  TWEEN_SETTING("setLoops");
  // Any negative count becomes -1 for endless, and 0 becomes 1.
  n->loops = loops < 0 ? -1 : std::max(loops, 1);
  if (n->nested && n->loops < 0) {
    log(LogLevel::Warning, "endless loops inside a sequence play once");
    n->loops = 1;
  }
  n->loopType = type;
  return self();
}

template <class Self>
Self& BasicHandle<Self>::setClock(Clock clock) {
  TWEEN_SETTING("setClock");
  n->clock = clock;
  return self();
}

template <class Self>
Self& BasicHandle<Self>::setTarget(const void* target) {
  TWEEN_SETTING("setTarget");
  n->target = target;
  return self();
}

template <class Self>
Self& BasicHandle<Self>::setRelative(bool relative) {
  TWEEN_SETTING("setRelative");
  n->relative = relative;
  return self();
}

template <class Self>
Self& BasicHandle<Self>::from() {
  TWEEN_SETTING("from");
  if (!n->driver || n->captured) {
    log(LogLevel::Warning, "from() only applies to a tween that has not started");
    return self();
  }
  bool ok = false;
  ++core->busy_;  // the setter runs user code
  // Reads `relative` at this moment, so setRelative() must come before from() to have an effect.
  const bool fine = detail::guarded("getter", [&] { ok = n->driver->reverse(n->relative); });
  --core->busy_;
  if (!fine) {
    core->destroy(id_, true);
    return self();
  }
  core->releaseIfIdle();
  // The setter may have killed the tween.
  if (!core->get(id_)) return self();
  if (ok)
    n->captured = true;
  else
    log(LogLevel::Warning, "from() does not apply to paths and punches");
  return self();
}

// Callbacks, unlike settings, can be replaced at any time, even by the callback that is running,
// since call() works on a copy.
#define TWEEN_CALLBACK(member)                   \
  template <class Self>                          \
  Self& BasicHandle<Self>::member(Callback fn) { \
    TWEEN_NODE_OR(self());                       \
    n->member = std::move(fn);                   \
    return self();                               \
  }
TWEEN_CALLBACK(onStart)
TWEEN_CALLBACK(onUpdate)
TWEEN_CALLBACK(onStepComplete)
TWEEN_CALLBACK(onComplete)
TWEEN_CALLBACK(onKill)
#undef TWEEN_CALLBACK

template <class Self>
void BasicHandle<Self>::play() {
  TWEEN_NODE_OR();
  if (core->topLevel(id_, "play")) n->playing = true;
}

template <class Self>
void BasicHandle<Self>::pause() {
  TWEEN_NODE_OR();
  // Checked here and not through topLevel(), so a tween can be paused from its own callback; the
  // step under way still finishes.
  if (n->nested) {
    log(LogLevel::Warning, "pause() on a tween inside a sequence; control the sequence");
    return;
  }
  n->playing = false;
}

template <class Self>
void BasicHandle<Self>::restart() {
  TWEEN_NODE_OR();
  core->restart(id_);
}

template <class Self>
void BasicHandle<Self>::goTo(float seconds, bool andPlay) {
  TWEEN_NODE_OR();
  core->goTo(id_, std::isfinite(seconds) ? double(seconds) : 0.0, andPlay);
}

template <class Self>
void BasicHandle<Self>::complete() {
  TWEEN_NODE_OR();
  core->completeNode(id_);
}

template <class Self>
void BasicHandle<Self>::kill(bool complete) {
  TWEEN_NODE_OR();
  core->kill(id_, complete);
}

template <class Self>
bool BasicHandle<Self>::isActive() const {
  TWEEN_NODE_OR(false);
  return true;
}

template <class Self>
bool BasicHandle<Self>::isPlaying() const {
  TWEEN_NODE_OR(false);
  // A nested tween plays when its outermost sequence does.
  Node* root = n;
  while (root->nested) root = core->get(root->parent);
  return root->playing && !root->complete;
}

template <class Self>
bool BasicHandle<Self>::isComplete() const {
  TWEEN_NODE_OR(false);
  return n->complete;
}

template <class Self>
bool BasicHandle<Self>::isNested() const {
  TWEEN_NODE_OR(false);
  return n->nested;
}

template <class Self>
float BasicHandle<Self>::elapsed(bool includeLoops) const {
  TWEEN_NODE_OR(0.f);
  // Five seconds into a tween of three 2 s loops this is 5 with loops and 1 without.
  return float(includeLoops ? n->elapsed : n->pos);
}

template <class Self>
float BasicHandle<Self>::duration(bool includeLoops) const {
  TWEEN_NODE_OR(0.f);
  // Until a sequence starts, its children's settings can still change its length, so it is
  // measured on request.
  core->refresh(*n);
  return float(includeLoops ? n->total() : n->duration);
}

template <class Self>
int BasicHandle<Self>::completedLoops() const {
  TWEEN_NODE_OR(0);
  // On completion `loop` still holds the index of the last loop, one less than the number
  // finished.
  return n->complete ? (n->endless() ? n->loop : n->loops) : n->loop;
}

template <class Self>
const void* BasicHandle<Self>::target() const {
  TWEEN_NODE_OR(nullptr);
  return n->target;
}

// The methods are defined in this source file, so both handle types have to be instantiated here.
template class BasicHandle<Tween>;
template class BasicHandle<Sequence>;

// Shares the sequence's Id, which is how a sequence can be passed to append(), join() and
// insert().
Tween::Tween(const Sequence& sequence) : BasicHandle<Tween>(sequence.core_, sequence.id_) {}

Sequence& Sequence::append(const Tween& tween) {
  // An Id means something only in its own Core, so a tween of another manager is ignored.
  if (auto core = core_.lock(); core && tween.core_.lock() == core) core->add(id_, Core::Place::Append, 0, tween.id_);
  return *this;
}

Sequence& Sequence::join(const Tween& tween) {
  if (auto core = core_.lock(); core && tween.core_.lock() == core) core->add(id_, Core::Place::Join, 0, tween.id_);
  return *this;
}

Sequence& Sequence::insert(float atSeconds, const Tween& tween) {
  if (auto core = core_.lock(); core && tween.core_.lock() == core)
    core->add(id_, Core::Place::At, detail::sanitizeSeconds(atSeconds), tween.id_);
  return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
  if (auto core = core_.lock()) core->addInterval(id_, detail::sanitizeSeconds(seconds));
  return *this;
}

Sequence& Sequence::appendCallback(Callback fn) {
  if (auto core = core_.lock()) core->addCallback(id_, std::nullopt, std::move(fn));
  return *this;
}

Sequence& Sequence::insertCallback(float atSeconds, Callback fn) {
  if (auto core = core_.lock()) core->addCallback(id_, detail::sanitizeSeconds(atSeconds), std::move(fn));
  return *this;
}

// ---------------------------------------------------------------------------------------
// Manager.

Manager::Manager() : core_(std::make_shared<Core>()) {}

// Dropping the core destroys every tween without callbacks: nothing may call into code
// that is being torn down.
Manager::~Manager() = default;

void Manager::update(float scaledDt, float realDt) {
  // A negative step counts as 0, so time doesn't run backwards.
  core_->update(detail::sanitizeSeconds(scaledDt), detail::sanitizeSeconds(realDt));
}

template <Tweenable T>
Tween Manager::to(std::type_identity_t<Getter<T>> get, std::type_identity_t<Setter<T>> set, T end, float duration) {
  // Without a driver the tween still takes its duration and runs its callbacks.
  if (!get || !set) {
    log(LogLevel::Warning, "tween created without a getter or setter; it only waits");
    return Tween(core_, core_->create(detail::Kind::Tween, nullptr, detail::sanitizeSeconds(duration)));
  }
  auto driver = std::make_unique<detail::ToDriver<T>>(std::move(get), std::move(set), end);
  return Tween(core_, core_->create(detail::Kind::Tween, std::move(driver), detail::sanitizeSeconds(duration)));
}

template <Tweenable T>
Tween Manager::value(T from, T to, float duration, std::type_identity_t<Setter<T>> onValue) {
  auto driver = std::make_unique<detail::ValueDriver<T>>(from, to, std::move(onValue));
  return Tween(core_, core_->create(detail::Kind::Tween, std::move(driver), detail::sanitizeSeconds(duration)));
}

Tween Manager::path(Getter<math::Vec3> get, Setter<math::Vec3> set, std::vector<math::Vec3> waypoints, float duration,
                    PathType type) {
  std::unique_ptr<detail::Driver> driver;
  if (get && set)
    driver = std::make_unique<detail::PathDriver>(std::move(get), std::move(set), std::move(waypoints), type);
  else
    log(LogLevel::Warning, "path tween created without a getter or setter; it only waits");
  return Tween(core_, core_->create(detail::Kind::Tween, std::move(driver), detail::sanitizeSeconds(duration)));
}

template <Punchable T>
Tween Manager::punch(std::type_identity_t<Getter<T>> get, std::type_identity_t<Setter<T>> set, T amount, float duration,
                     int vibrato, float elasticity) {
  const double d = detail::sanitizeSeconds(duration);
  std::unique_ptr<detail::Driver> driver;
  if (get && set)
    driver =
        std::make_unique<detail::PunchDriver<T>>(std::move(get), std::move(set), amount, float(d), vibrato, elasticity);
  else
    log(LogLevel::Warning, "punch created without a getter or setter; it only waits");
  return Tween(core_, core_->create(detail::Kind::Tween, std::move(driver), d));
}

Sequence Manager::sequence() { return Sequence(core_, core_->create(detail::Kind::Sequence, nullptr, 0.0)); }

Tween Manager::delayedCall(float delay, Callback fn, Clock clock) {
  // A zero-length tween whose delay is the wait. It completes in the update in which the delay
  // runs out; completing it early runs fn, and a plain kill doesn't.
  Tween t(core_, core_->create(detail::Kind::Tween, nullptr, 0.0));
  t.setDelay(delay).setClock(clock).onComplete(std::move(fn));
  return t;
}

int Manager::kill(const void* target, bool complete) {
  int count = 0;
  for (detail::Id id : core_->withTarget(target)) {
    // A callback from an earlier round may have killed this one.
    if (!core_->get(id)) continue;
    core_->kill(id, complete);
    if (!core_->get(id)) ++count;
  }
  return count;
}

int Manager::complete(const void* target) {
  int count = 0;
  for (detail::Id id : core_->withTarget(target)) {
    if (!core_->get(id)) continue;
    core_->completeNode(id);
    // Endless tweens don't complete, so they are left out of the count.
    if (!core_->get(id)) ++count;
  }
  return count;
}

bool Manager::isTweening(const void* target) const {
  for (detail::Id id : core_->top_)
    if (const Node* n = core_->get(id); n && !n->nested && n->target == target) return true;
  return false;
}

void Manager::killAll(bool complete) {
  for (detail::Id id : core_->allTop())
    if (core_->get(id)) core_->kill(id, complete);
}

void Manager::clear() { core_->clear(); }

std::size_t Manager::activeCount() const { return core_->active_; }

// Tweens that already exist keep the ease they were created with.
void Manager::setDefaultEase(Ease ease) { core_->defaultEase_ = ease; }
Ease Manager::defaultEase() const { return core_->defaultEase_; }
Ease Manager::easeByName(std::string_view name) const { return easeFromName(name, core_->defaultEase_); }

// The templates are defined in this source file, so a further value type needs a line below before
// other files can link against it.
#define TWEEN_INSTANTIATE(T)                                                                                 \
  template Tween Manager::to<T>(std::type_identity_t<Getter<T>>, std::type_identity_t<Setter<T>>, T, float); \
  template Tween Manager::value<T>(T, T, float, std::type_identity_t<Setter<T>>);
TWEEN_INSTANTIATE(float)
TWEEN_INSTANTIATE(math::Vec2)
TWEEN_INSTANTIATE(math::Vec3)
TWEEN_INSTANTIATE(math::Vec4)
TWEEN_INSTANTIATE(math::Quat)
TWEEN_INSTANTIATE(math::Color)
#undef TWEEN_INSTANTIATE

template Tween Manager::punch<float>(std::type_identity_t<Getter<float>>, std::type_identity_t<Setter<float>>, float,
                                     float, int, float);
template Tween Manager::punch<math::Vec2>(std::type_identity_t<Getter<math::Vec2>>,
                                          std::type_identity_t<Setter<math::Vec2>>, math::Vec2, float, int, float);
template Tween Manager::punch<math::Vec3>(std::type_identity_t<Getter<math::Vec3>>,
                                          std::type_identity_t<Setter<math::Vec3>>, math::Vec3, float, int, float);

// Created on first use, so there is no dependence on the order in which other static objects are
// set up.
Manager& defaultManager() {
  static Manager manager;
  return manager;
}

void resetDefaultManager() {
  // From inside a tween callback clear() is refused, and only the default ease is reset.
  defaultManager().clear();
  defaultManager().setDefaultEase(kDefaultEase);
}

}  // namespace tween
