#include "platform/engine/scene.h"

#include "platform/engine/log.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <atomic>
#include <typeinfo>

namespace engine {

// ---------------------------------------------------------------------------------------
// Object, Behaviour

namespace {
std::atomic<std::uint64_t> gNextInstanceId{1};
constexpr int kMaxDestroyRounds = 64;  // onDestroy requesting more destruction, round after round
}  // namespace

Object::Object() : token_(std::make_shared<char>(0)), id_(gNextInstanceId++) {}

Scene& Behaviour::scene() const { return object_->scene(); }
Engine* Behaviour::engine() const { return object_->scene().engine(); }

void Behaviour::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!object_) return;
  Scene& s = object_->scene();
  if (enabled) {
    if (object_->activeInHierarchy()) {
      if (!awoken_)
        s.awakeAndEnable(*this);
      else
        s.enable(*this);
    }
  } else {
    s.disable(*this);
  }
}

// ---------------------------------------------------------------------------------------
// SceneObject

SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Behaviours go before children so that no behaviour outlives an object below it being
  // freed while it still points at it.
  behaviours_.clear();
  children_.clear();
  --scene_->objectCount_;
}

SceneObject* SceneObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

std::vector<SceneObject*> SceneObject::children() const {
  std::vector<SceneObject*> out;
  out.reserve(children_.size());
  for (const auto& c : children_) out.push_back(c.get());
  return out;
}

SceneObject* SceneObject::findChild(std::string_view path) const {
  const SceneObject* node = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const SceneObject* next = nullptr;
    for (const auto& c : node->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    node = next;
  }
  return node == this ? nullptr : const_cast<SceneObject*>(node);
}

SceneObject& SceneObject::root() {
  SceneObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

bool SceneObject::isDescendantOf(const SceneObject& ancestor) const {
  for (const SceneObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

int SceneObject::siblingIndex() const {
  const auto& list = scene_->siblingsOf(const_cast<SceneObject&>(*this));
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

void SceneObject::setSiblingIndex(int index) {
  auto& list = scene_->siblingsOf(*this);
  const int current = siblingIndex();
  if (current < 0 || list.empty()) return;
  const int target = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
  if (target == current) return;
  auto owned = std::move(list[current]);
  list.erase(list.begin() + current);
  list.insert(list.begin() + target, std::move(owned));
  scene_->notifyChildrenChanged(parent_);
}

void SceneObject::setAsLastSibling() {
  setSiblingIndex(static_cast<int>(scene_->siblingsOf(*this).size()) - 1);
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_ || o->building_) return false;
  return true;
}

void SceneObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    logError("Layer {} of \"{}\" is outside 0 to 31; it stays on layer {}", layer, name_, layer_);
    return;
  }
  layer_ = layer;
}

void SceneObject::setActive(bool active) {
  if (active_ == active) return;
  const bool was = activeInHierarchy();
  active_ = active;
  const bool now = activeInHierarchy();
  if (was == now) return;
  if (now)
    scene_->activateTree(*this);
  else
    scene_->deactivateTree(*this, false);
}

bool SceneObject::setParent(SceneObject* parent, bool keepWorldPose) {
  if (parent == parent_) return true;
  if (parent == this || (parent && parent->isDescendantOf(*this))) {
    logError("Cannot put \"{}\" under \"{}\": that would make a cycle", name_, parent->name_);
    return false;
  }
  if (parent && parent->scene_ != scene_) {
    logError("Cannot put \"{}\" under \"{}\" of another scene", name_, parent->name_);
    return false;
  }
  const math::Vec3 worldPos = keepWorldPose ? position() : math::Vec3{};
  const math::Quat worldRot = keepWorldPose ? rotation() : math::Quat{};
  const glm::mat4 oldWorld = keepWorldPose ? localToWorld() : glm::mat4(1.f);

  const bool was = activeInHierarchy();
  auto& from = scene_->siblingsOf(*this);
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  std::unique_ptr<SceneObject> owned = std::move(*it);
  from.erase(it);
  SceneObject* previousParent = parent_;
  parent_ = parent;
  scene_->siblingsOf(*this).push_back(std::move(owned));

  if (keepWorldPose) {
    setPosition(worldPos);
    setRotation(worldRot);
    // Scale along the object's own axes: old world scale over the new parent's.
    const glm::mat4 parentWorld = parent_ ? parent_->localToWorld() : glm::mat4(1.f);
    auto axisLength = [](const glm::mat4& m, int axis) { return glm::length(glm::vec3(m[axis])); };
    for (int axis = 0; axis < 3; ++axis) {
      const float p = axisLength(parentWorld, axis);
      if (p > 0.f) scale_[axis] = axisLength(oldWorld, axis) / p;
    }
  }

  Handle<SceneObject> self(this);
  scene_->notifyChildrenChanged(previousParent);
  scene_->notifyChildrenChanged(parent_);
  if (self) scene_->notifyParentChanged(*this);
  if (!self) return true;

  const bool now = activeInHierarchy();
  if (was != now) {
    if (now)
      scene_->activateTree(*this);
    else
      scene_->deactivateTree(*this, false);
  }
  return true;
}

math::Vec3 SceneObject::localEulerAngles() const {
  // Inverse of q = qy * qx * qz.
  const glm::mat3 m = glm::mat3_cast(rotation_);
  const float sx = std::clamp(-m[2][1], -1.f, 1.f);
  const float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.f;
  }
  auto wrap = [](float deg) {
    float d = std::fmod(deg, 360.f);
    if (d < 0.f) d += 360.f;
    if (d >= 359.9995f) d = 0.f;
    return d;
  };
  return {wrap(glm::degrees(x)), wrap(glm::degrees(y)), wrap(glm::degrees(z))};
}

void SceneObject::setLocalEulerAngles(const math::Vec3& degrees) {
  const math::Vec3 r = glm::radians(degrees);
  const math::Quat qx = glm::angleAxis(r.x, math::Vec3(1, 0, 0));
  const math::Quat qy = glm::angleAxis(r.y, math::Vec3(0, 1, 0));
  const math::Quat qz = glm::angleAxis(r.z, math::Vec3(0, 0, 1));
  rotation_ = qy * qx * qz;
}

glm::mat4 SceneObject::localMatrix() const {
  glm::mat4 m = glm::translate(glm::mat4(1.f), position_);
  m *= glm::mat4_cast(rotation_);
  return glm::scale(m, scale_);
}

glm::mat4 SceneObject::localToWorld() const {
  return parent_ ? parent_->localToWorld() * localMatrix() : localMatrix();
}

math::Vec3 SceneObject::position() const { return math::Vec3(localToWorld()[3]); }

void SceneObject::setPosition(const math::Vec3& world) {
  if (!parent_) {
    position_ = world;
    return;
  }
  position_ = math::Vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.f));
}

math::Quat SceneObject::rotation() const {
  return parent_ ? parent_->rotation() * rotation_ : rotation_;
}

void SceneObject::setRotation(const math::Quat& world) {
  rotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
}

void SceneObject::markSurvivesSceneLoads() {
  SceneObject& r = root();
  if (&r != this)
    logWarning("\"{}\" is not a root; its root \"{}\" is kept across scene loads instead", name_,
               r.name_);
  r.survivesLoads_ = true;
}

Behaviour* SceneObject::behaviour(std::size_t index) const {
  return index < behaviours_.size() ? behaviours_[index].get() : nullptr;
}

void SceneObject::attach(std::unique_ptr<Behaviour> behaviour) {
  Behaviour& b = *behaviour;
  b.object_ = this;
  behaviours_.push_back(std::move(behaviour));
  if (activeInHierarchy()) scene_->awakeAndEnable(b);
}

// ---------------------------------------------------------------------------------------
// Scene

Scene::Scene(Engine* engine) : engine_(engine) {}

Scene::~Scene() { clear(); }

template <class Fn>
void Scene::guarded(Behaviour& b, const char* callback, Fn&& fn) {
  try {
    fn();
  } catch (...) {
    logError("Exception in {}.{} on \"{}\": {}", typeName(typeid(b)), callback,
             b.object_ ? b.object_->name() : std::string("?"),
             describeException(std::current_exception()));
  }
}

std::vector<std::unique_ptr<SceneObject>>& Scene::siblingsOf(SceneObject& object) {
  return object.parent_ ? object.parent_->children_ : roots_;
}

SceneObject& Scene::create(std::string name, SceneObject* parent) {
  if (parent && parent->scene_ != this) {
    logError("Cannot create \"{}\" under \"{}\" of another scene; made it a root", name,
             parent->name_);
    parent = nullptr;
  }
  std::unique_ptr<SceneObject> owned(new SceneObject(*this, std::move(name)));
  ++objectCount_;
  SceneObject& ref = *owned;
  ref.parent_ = parent;
  siblingsOf(ref).push_back(std::move(owned));
  notifyChildrenChanged(parent);
  return ref;
}

SceneObject* Scene::build(std::string name, SceneObject* parent,
                          const std::function<void(SceneObject&)>& builder) {
  SceneObject& root = create(std::move(name), parent);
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
  if (root.activeInHierarchy()) activateTree(root);
  return &root;
}

void Scene::awakeAndEnable(Behaviour& b) {
  Handle<Behaviour> h(&b);
  if (!b.awoken_) {
    b.awoken_ = true;
    guarded(b, "awake", [&] { b.awake(); });
  }
  if (h && b.enabled_ && b.object_->activeInHierarchy()) enable(b);
}

void Scene::enable(Behaviour& b) {
  if (b.live_) return;
  b.live_ = true;
  guarded(b, "onEnable", [&] { b.onEnable(); });
}

void Scene::disable(Behaviour& b) {
  if (!b.live_) return;
  b.live_ = false;
  guarded(b, "onDisable", [&] { b.onDisable(); });
}

void Scene::activateTree(SceneObject& node) {
  Handle<SceneObject> self(&node);
  for (std::size_t i = 0; i < node.behaviours_.size(); ++i) {
    if (!self || !node.activeInHierarchy()) return;
    Behaviour& b = *node.behaviours_[i];
    if (!b.awoken_)
      awakeAndEnable(b);
    else if (b.enabled_)
      enable(b);
  }
  std::vector<Handle<SceneObject>> kids;
  for (const auto& c : node.children_) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (SceneObject* c = k.get(); c && c->parent_ == &node && c->activeInHierarchy())
      activateTree(*c);
}

void Scene::deactivateTree(SceneObject& node, bool destroying) {
  Handle<SceneObject> self(&node);
  for (std::size_t i = 0; i < node.behaviours_.size(); ++i) {
    if (!self) return;
    Behaviour& b = *node.behaviours_[i];
    if (b.live_ && (destroying || !node.activeInHierarchy())) disable(b);
  }
  std::vector<Handle<SceneObject>> kids;
  for (const auto& c : node.children_) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (SceneObject* c = k.get(); c && c->parent_ == &node) deactivateTree(*c, destroying);
}

void Scene::destroy(SceneObject* object) {
  if (!object || object->pendingDestroy_) return;
  if (object->scene_ != this) {
    object->scene_->destroy(object);
    return;
  }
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
  std::vector<Handle<SceneObject>> kids;
  for (const auto& c : node.children_) kids.emplace_back(c.get());
  for (auto& k : kids)
    if (SceneObject* c = k.get()) forEachAwoken(*c, fn);
}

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

void Scene::destroyObjectNow(SceneObject& object) {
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
  for (int round = 0; !pending_.empty(); ++round) {
    if (round == kMaxDestroyRounds) {
      logError("Destruction keeps requesting more destruction; {} requests left for next frame",
               pending_.size());
      return;
    }
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& h : batch) {
      Object* o = h.get();
      if (!o) continue;
      if (auto* so = dynamic_cast<SceneObject*>(o))
        destroyObjectNow(*so);
      else if (auto* b = dynamic_cast<Behaviour*>(o))
        destroyBehaviourNow(*b);
    }
  }
}

void Scene::collectLive(SceneObject& node, std::vector<Handle<Behaviour>>& out) const {
  if (!node.active_ || node.building_) return;
  for (const auto& b : node.behaviours_)
    if (b->live_) out.emplace_back(b.get());
  for (const auto& c : node.children_) collectLive(*c, out);
}

void Scene::runUpdates() {
  std::vector<Handle<Behaviour>> live;
  for (const auto& r : roots_) collectLive(*r, live);
  for (auto& h : live)
    if (Behaviour* b = h.get(); b && b->live_ && !b->started_) {
      b->started_ = true;
      guarded(*b, "start", [&] { b->start(); });
    }
  for (auto& h : live)
    if (Behaviour* b = h.get(); b && b->live_ && b->started_) guarded(*b, "update", [&] { b->update(); });
  for (auto& h : live)
    if (Behaviour* b = h.get(); b && b->live_ && b->started_)
      guarded(*b, "lateUpdate", [&] { b->lateUpdate(); });
}

void Scene::sendApplicationPause(bool paused) {
  std::vector<Handle<Behaviour>> all;
  for (const auto& r : roots_) forEachAwoken(*r, [&](Behaviour& b) { all.emplace_back(&b); });
  for (auto& h : all)
    if (Behaviour* b = h.get())
      guarded(*b, "onApplicationPause", [&] { b->onApplicationPause(paused); });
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

SceneObject* Scene::root(std::size_t index) const {
  return index < roots_.size() ? roots_[index].get() : nullptr;
}

SceneObject* Scene::find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name_ != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (SceneObject* found = r->findChild(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Scene::loadScene() {
  for (const auto& r : roots_)
    if (!r->survivesLoads_) destroy(r.get());
}

void Scene::clear() {
  for (int round = 0; !roots_.empty() && round < kMaxDestroyRounds; ++round) {
    std::vector<Handle<SceneObject>> all;
    for (const auto& r : roots_) all.emplace_back(r.get());
    for (auto& h : all)
      if (SceneObject* o = h.get()) {
        o->pendingDestroy_ = true;
        destroyObjectNow(*o);
      }
  }
  roots_.clear();  // whatever onDestroy kept creating goes without callbacks
  pending_.clear();
}

}  // namespace engine
