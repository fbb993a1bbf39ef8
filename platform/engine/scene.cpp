/*
 * Owns a forest of objects and drives the callbacks of their behaviours, from awake through the
 * per-frame updates to onDestroy. Building or activating a tree awakens and enables its
 * behaviours; destroy only queues a request, which flushDestroyed carries out later. Callbacks may
 * change the tree, so the walks that run them go by index, by handle or over a copied list of
 * children. runUpdates works from ticking_, a flat list in tree order that it rebuilds at its
 * start when tickingStale_ is set. Callbacks run through guarded, which logs an exception and lets
 * the walk go on.
 */
#include "platform/engine/scene.h"

#include "platform/engine/log.h"

#include <algorithm>
#include <typeinfo>

namespace engine {

namespace {
constexpr int kMaxDestroyRounds = 64;  // onDestroy requesting more destruction, round after round
}  // namespace

Scene::Scene(Engine* engine) : engine_(engine) {}

Scene::~Scene() { clear(); }

template <class Fn>
void Scene::guarded(Behaviour& b, const char* callback, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    logError("Exception in {}.{} on \"{}\": {}", typeName(typeid(b)), callback,
             b.object_ ? b.object_->name() : std::string("?"), describeException(std::current_exception()));
  }
}

std::vector<std::unique_ptr<SceneObject>>& Scene::siblingsOf(SceneObject& object) {
  return object.parent_ ? object.parent_->children_ : roots_;
}

SceneObject& Scene::create(std::string name, SceneObject* parent) {
  if (parent && parent->scene_ != this) {
    logError("Cannot create \"{}\" under \"{}\" of another scene; made it a root", name, parent->name_);
    parent = nullptr;
  }
  std::unique_ptr<SceneObject> owned(new SceneObject(*this, std::move(name)));
  ++objectCount_;
  ++treeRevision_;
  SceneObject& ref = *owned;
  // siblingsOf picks the list by parent_, so the parent must be set before the push.
  ref.parent_ = parent;
  siblingsOf(ref).push_back(std::move(owned));
  notifyChildrenChanged(parent);
  return ref;
}

SceneObject* Scene::build(std::string name, SceneObject* parent, const std::function<void(SceneObject&)>& builder) {
  SceneObject& root = create(std::move(name), parent);
  // While building_ is set, collectLive and collectTicking pass the tree by. The tree is activated
  // only after the builder has returned, so awake finds it finished.
  root.building_ = true;
  Handle<SceneObject> handle(&root);
  try {
    if (builder) builder(root);
  } catch (...) {
    logError("Building \"{}\" failed: {}", root.name(), describeException(std::current_exception()));
    if (handle) {
      // Nothing in the tree has awoken; drop it without callbacks.
      auto& list = siblingsOf(root);
      std::erase_if(list, [&](const auto& p) { return p.get() == &root; });
    }
    return nullptr;
  }
  if (!handle) return nullptr;
  root.building_ = false;
  ++treeRevision_;
  if (root.activeInHierarchy()) activateTree(root);
  return &root;
}

void Scene::awakeAndEnable(Behaviour& b) {
  Handle<Behaviour> h(&b);
  if (!b.awoken_) {
    // Set before the call, so awake runs once even if it throws or activates the tree again from
    // inside.
    b.awoken_ = true;
    guarded(b, "awake", [&] { b.awake(); });
  }
  if (h && b.enabled_ && b.object_->activeInHierarchy()) enable(b);
}

// live_ flips before the callback, which keeps onEnable and onDisable paired: a repeated call
// returns at once, and a disable from inside onEnable finds the behaviour live.
void Scene::enable(Behaviour& b) {
  if (b.live_) return;
  b.live_ = true;
  tickingStale_ = true;
  ++treeRevision_;
  guarded(b, "onEnable", [&] { b.onEnable(); });
}

void Scene::disable(Behaviour& b) {
  if (!b.live_) return;
  b.live_ = false;
  tickingStale_ = true;
  ++treeRevision_;
  guarded(b, "onDisable", [&] { b.onDisable(); });
}

// Copies handles to the children onto one shared stack, as a range above those of the walks around
// it. A walk over 3 children holds 0 to 2; a nested one over 2 holds 3 and 4 and removes them when
// it ends. Callers index the stack afresh each time because a nested walk may reallocate it.
Scene::ChildWalk::ChildWalk(std::vector<Handle<SceneObject>>& walkStack,
                            const std::vector<std::unique_ptr<SceneObject>>& children)
    : stack(walkStack), begin(walkStack.size()) {
  for (const auto& c : children) stack.emplace_back(c.get());
  end = stack.size();
}

Scene::ChildWalk::~ChildWalk() { stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(begin), stack.end()); }

void Scene::activateTree(SceneObject& node) {
  Handle<SceneObject> self(&node);
  for (std::size_t i = 0; i < node.behaviours_.size(); ++i) {
    if (!self || !node.activeInHierarchy()) return;
    Behaviour& b = *node.behaviours_[i];
    // awake is due even for a disabled behaviour; enabled_ matters only for onEnable.
    if (!b.awoken_)
      awakeAndEnable(b);
    else if (b.enabled_)
      enable(b);
  }
  // Children added by a callback during the walk are not in the copied range; one destroyed, moved
  // away or deactivated is passed over.
  const ChildWalk walk(childWalk_, node.children_);
  for (std::size_t i = walk.begin; i < walk.end; ++i)
    if (SceneObject* c = childWalk_[i].get(); c && c->parent_ == &node && c->activeInHierarchy()) activateTree(*c);
}

void Scene::deactivateTree(SceneObject& node, bool destroying) {
  Handle<SceneObject> self(&node);
  for (std::size_t i = 0; i < node.behaviours_.size(); ++i) {
    if (!self) return;
    Behaviour& b = *node.behaviours_[i];
    if (b.live_ && (destroying || !node.activeInHierarchy())) disable(b);
  }
  const ChildWalk walk(childWalk_, node.children_);
  for (std::size_t i = walk.begin; i < walk.end; ++i)
    if (SceneObject* c = childWalk_[i].get(); c && c->parent_ == &node) deactivateTree(*c, destroying);
}

void Scene::destroy(SceneObject* object) {
  if (!object || object->pendingDestroy_) return;
  if (object->scene_ != this) {
    object->scene_->destroy(object);
    return;
  }
  // The flag makes a second request a no-op. Until the flush the object stays in the tree and its
  // live behaviours still get their updates.
  object->pendingDestroy_ = true;
  pending_.emplace_back(object);
}

void Scene::destroy(Behaviour* behaviour) {
  if (!behaviour || behaviour->pendingDestroy_) return;
  if (&behaviour->scene() != this) {
    behaviour->scene().destroy(behaviour);
    return;
  }
  behaviour->pendingDestroy_ = true;
  pending_.emplace_back(behaviour);
}

void Scene::destroyImmediate(SceneObject* object) {
  if (!object) return;
  object->pendingDestroy_ = true;
  destroyObjectNow(*object);
}

void Scene::forEachAwoken(SceneObject& node, const std::function<void(Behaviour&)>& fn) {
  Handle<SceneObject> self(&node);
  for (std::size_t i = 0; i < node.behaviours_.size(); ++i) {
    if (!self) return;
    Behaviour& b = *node.behaviours_[i];
    if (b.awoken_) fn(b);
  }
  const ChildWalk walk(childWalk_, node.children_);
  for (std::size_t i = walk.begin; i < walk.end; ++i)
    if (SceneObject* c = childWalk_[i].get()) forEachAwoken(*c, fn);
}

// Goes through the whole subtree, inactive objects included, since the ancestors changed for each
// of them; notifyChildrenChanged tells only the parent's own behaviours.
void Scene::notifyParentChanged(SceneObject& object) {
  forEachAwoken(object, [this](Behaviour& b) { guarded(b, "onParentChanged", [&] { b.onParentChanged(); }); });
}

void Scene::notifyChildrenChanged(SceneObject* parent) {
  if (!parent || parent->pendingDestroy_) return;
  Handle<SceneObject> self(parent);
  for (std::size_t i = 0; i < parent->behaviours_.size(); ++i) {
    if (!self) return;
    Behaviour& b = *parent->behaviours_[i];
    if (b.awoken_) guarded(b, "onChildrenChanged", [&] { b.onChildrenChanged(); });
  }
}

// Runs onDisable over the whole tree, then onDestroy, and frees the objects last, so they are
// still in place while the callbacks run. Either callback may destroy the object itself, hence the
// handle test after each pass.
void Scene::destroyObjectNow(SceneObject& object) {
  ++treeRevision_;
  Handle<SceneObject> h(&object);
  deactivateTree(object, true);
  if (!h) return;
  forEachAwoken(object, [this](Behaviour& b) {
    if (b.awoken_) {
      b.awoken_ = false;  // onDestroy once
      guarded(b, "onDestroy", [&] { b.onDestroy(); });
    }
  });
  if (!h) return;
  // Looked up only now, since the callbacks may have moved the object to another parent or shifted
  // its siblings.
  auto& list = siblingsOf(object);
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == list.end()) return;
  SceneObject* parent = object.parent_;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  list.erase(it);
  owned.reset();
  notifyChildrenChanged(parent);
}

void Scene::destroyBehaviourNow(Behaviour& behaviour) {
  ++treeRevision_;
  Handle<Behaviour> h(&behaviour);
  disable(behaviour);
  if (!h) return;
  if (behaviour.awoken_) {
    behaviour.awoken_ = false;
    guarded(behaviour, "onDestroy", [&] { behaviour.onDestroy(); });
  }
  if (!h) return;
  auto& list = behaviour.object_->behaviours_;
  std::erase_if(list, [&](const auto& p) { return p.get() == &behaviour; });
}

void Scene::flushDestroyed() {
  // The outermost flush works from the kept batch (its capacity and pending_'s are swapped
  // back and forth, so a flush allocates nothing once they have grown); a flush from inside a
  // destruction callback takes a batch of its own.
  std::vector<Handle<Object>> nested;
  std::vector<Handle<Object>>& batch = flushing_ ? nested : destroyBatch_;
  const bool outermost = !flushing_;
  flushing_ = true;
  // Requests made by the callbacks of one round land in pending_ and form the next. Rounds 0 to 63
  // run; what is left at round 64 stays queued.
  for (int round = 0; !pending_.empty(); ++round) {
    if (round == kMaxDestroyRounds) {
      logError("Destruction keeps requesting more destruction; {} requests left for next frame", pending_.size());
      break;
    }
    batch.clear();
    batch.swap(pending_);
    for (auto& h : batch) {
      Object* o = h.get();
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o))
        destroyObjectNow(*so);
      else if (auto* b = dynamic_cast<Behaviour*>(o))
        destroyBehaviourNow(*b);
    }
    batch.clear();
  }
  if (outermost) flushing_ = false;
}

void Scene::collectLive(SceneObject& node, std::vector<Handle<Behaviour>>& out) const {
  if (!node.active_ || node.building_) return;
  // Only what has a callback to run: a start still due, an update or a lateUpdate.
  for (const auto& b : node.behaviours_)
    if (b->live_ && (!b->started_ || b->updates_ || b->lateUpdates_)) out.emplace_back(b.get());
  for (const auto& c : node.children_) collectLive(*c, out);
}

void Scene::collectTicking(SceneObject& node) {
  if (!node.active_ || node.building_) return;
  for (const auto& b : node.behaviours_)
    if (b->live_ && (!b->started_ || b->updates_ || b->lateUpdates_)) {
      // The slot is the index in ticking_, which lets forgetTicking clear the entry without a
      // search.
      b->tickSlot_ = static_cast<int>(ticking_.size());
      ticking_.push_back(b.get());
    }
  for (const auto& c : node.children_) collectTicking(*c);
}

void Scene::rebuildTicking() {
  for (Behaviour* b : ticking_)
    if (b) b->tickSlot_ = -1;
  ticking_.clear();
  for (const auto& r : roots_) collectTicking(*r);
  tickingStale_ = false;
}

void Scene::forgetTicking(Behaviour& b) noexcept {
  // A slot of -1 turns into the largest std::size_t and fails the size test, so a behaviour not in
  // the list changes no entry. The entry is nulled, not erased, to keep the positions steady for a
  // running runUpdates.
  const auto slot = static_cast<std::size_t>(b.tickSlot_);
  if (slot < ticking_.size() && ticking_[slot] == &b) ticking_[slot] = nullptr;
  b.tickSlot_ = -1;
  tickingStale_ = true;
}

void Scene::runUpdates() {
  // A nested call must not rebuild ticking_, which the outer one is walking by position.
  if (updating_) {
    runNestedUpdates();
    return;
  }
  struct Done {
    Scene& scene;
    ~Done() { scene.updating_ = false; }
  } done{*this};
  updating_ = true;
  if (tickingStale_) rebuildTicking();
  // By position: entries of behaviours destroyed meanwhile turn null, and the list only
  // grows in a rebuild, which waits for the next frame (a behaviour enabled during this
  // frame starts in the next one).
  for (std::size_t i = 0; i < ticking_.size(); ++i)
    if (Behaviour* b = ticking_[i]; b && b->live_ && !b->started_) {
      b->started_ = true;
      guarded(*b, "start", [&] { b->start(); });
    }
  // A pass of its own: the starts of this call come before its first update, and the updates
  // before its first lateUpdate. live_ is tested again since an earlier callback may have disabled
  // the behaviour, which stays listed until the rebuild.
  for (std::size_t i = 0; i < ticking_.size(); ++i)
    if (Behaviour* b = ticking_[i]; b && b->live_ && b->started_ && b->updates_)
      guarded(*b, "update", [&] { b->update(); });
  for (std::size_t i = 0; i < ticking_.size(); ++i) {
    Behaviour* b = ticking_[i];
    if (!b) continue;
    if (b->live_ && b->started_ && b->lateUpdates_) guarded(*b, "lateUpdate", [&] { b->lateUpdate(); });
    // One that turned out to have neither callback leaves the list at the next rebuild.
    if (b->started_ && !b->updates_ && !b->lateUpdates_) tickingStale_ = true;
  }
}

// An update that runs the scene's updates: a list of its own, by handles.
void Scene::runNestedUpdates() {
  // Collected from the tree at this moment, so behaviours enabled since the outer call began are
  // started here already rather than next frame.
  std::vector<Handle<Behaviour>> live;
  for (const auto& r : roots_) collectLive(*r, live);
  for (auto& h : live)
    if (Behaviour* b = h.get(); b && b->live_ && !b->started_) {
      b->started_ = true;
      guarded(*b, "start", [&] { b->start(); });
    }
  for (auto& h : live)
    if (Behaviour* b = h.get(); b && b->live_ && b->started_ && b->updates_)
      guarded(*b, "update", [&] { b->update(); });
  for (auto& h : live)
    if (Behaviour* b = h.get(); b && b->live_ && b->started_ && b->lateUpdates_)
      guarded(*b, "lateUpdate", [&] { b->lateUpdate(); });
}

void Scene::sendApplicationPause(bool paused) {
  // Gathered first and called afterwards: a callback that creates or destroys a root would upset
  // the loop over roots_. Awoken behaviours on inactive objects are told as well.
  std::vector<Handle<Behaviour>> all;
  for (const auto& r : roots_) forEachAwoken(*r, [&](Behaviour& b) { all.emplace_back(&b); });
  for (auto& h : all)
    if (Behaviour* b = h.get()) guarded(*b, "onApplicationPause", [&] { b->onApplicationPause(paused); });
}

void Scene::sendApplicationQuit() {
  std::vector<Handle<Behaviour>> all;
  for (const auto& r : roots_) forEachAwoken(*r, [&](Behaviour& b) { all.emplace_back(&b); });
  for (auto& h : all)
    if (Behaviour* b = h.get()) guarded(*b, "onApplicationQuit", [&] { b->onApplicationQuit(); });
}

std::vector<SceneObject*> Scene::roots() const {
  std::vector<SceneObject*> out;
  for (const auto& r : roots_) out.push_back(r.get());
  return out;
}

SceneObject* Scene::root(std::size_t index) const { return index < roots_.size() ? roots_[index].get() : nullptr; }

SceneObject* Scene::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name_ != first) continue;
    if (slash == std::string_view::npos) return r.get();
    // Several roots may share a name: for "A/B/C" each root "A" is asked for "B/C" until one has
    // it.
    if (SceneObject* found = r->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// Only queues the roots, so roots_ does not change during the loop and the old objects are still
// there until the flush.
void Scene::loadScene() {
  for (const auto& r : roots_)
    if (!r->survivesLoads_) destroy(r.get());
}

void Scene::clear() {
  // Each round takes the roots present at its start; those that onDestroy creates fall to the
  // next, up to 64 rounds.
  for (int round = 0; !roots_.empty() && round < kMaxDestroyRounds; ++round) {
    std::vector<Handle<SceneObject>> all;
    for (const auto& r : roots_) all.emplace_back(r.get());
    for (auto& h : all)
      if (SceneObject* o = h.get()) {
        o->pendingDestroy_ = true;
        destroyObjectNow(*o);
      }
  }
  ++treeRevision_;
  roots_.clear();  // whatever onDestroy kept creating goes without callbacks
  pending_.clear();
  for (Behaviour* b : ticking_)
    if (b) b->tickSlot_ = -1;
  ticking_.clear();
  tickingStale_ = true;
}

}  // namespace engine
