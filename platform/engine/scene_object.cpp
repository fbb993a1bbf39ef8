/*
 * Maintains a tree of named nodes and derives world poses from the local ones. A parent owns its
 * children and the scene owns the roots, so moving a node hands its unique_ptr from one sibling
 * list to another. Only local values are stored: world getters climb the parent chain at each
 * call, and world setters convert into the parent's space. Structural changes advance the scene's
 * revision and pose changes advance the process-wide counter, which tells caches they are stale.
 * Links and flags are updated before the scene runs callbacks, so those see the new tree.
 */
#include "platform/engine/scene_object.h"

#include "platform/engine/log.h"
#include "platform/engine/scene.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace engine {

// Neither links the object into a sibling list nor counts it; the destructor takes one off
// objectCount_, so the creator must have added one.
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

// Follows the first child matching each part and never backtracks: with two children named "A",
// "A/B" fails if only the second has a "B". An empty path gives null, and a trailing slash is
// ignored.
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
  // The target is the final index, so it needs no correction after the erase: moving A to 2 in [A,
  // B, C, D] leaves [B, C, D], then [B, C, A, D].
  auto owned = std::move(list[current]);
  list.erase(list.begin() + current);
  list.insert(list.begin() + target, std::move(owned));
  scene_->tickingStale_ = true;  // the update order follows the tree
  ++scene_->treeRevision_;
  scene_->notifyChildrenChanged(parent_);
}

void SceneObject::setAsLastSibling() { setSiblingIndex(static_cast<int>(scene_->siblingsOf(*this).size()) - 1); }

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
  ++detail::poseChanges;
}

void SceneObject::setActive(bool active) {
  if (active_ == active) return;
  const bool was = activeInHierarchy();
  active_ = active;
  ++scene_->treeRevision_;
  const bool now = activeInHierarchy();
  // Under an inactive parent the switch flips but nothing becomes live or stops, so no callbacks
  // are due.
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
  // Read before the relinking below, because these getters climb through parent_.
  const math::Vec3 worldPos = keepWorldPose ? position() : math::Vec3{};
  const math::Quat worldRot = keepWorldPose ? rotation() : math::Quat{};
  const glm::mat4 oldWorld = keepWorldPose ? localToWorld() : glm::mat4(1.f);

  const bool was = activeInHierarchy();
  auto& from = scene_->siblingsOf(*this);
  auto it = std::find_if(from.begin(), from.end(), [this](const auto& p) { return p.get() == this; });
  // Taking ownership first leaves an empty slot for the erase, which would otherwise free this
  // object.
  std::unique_ptr<SceneObject> owned = std::move(*it);
  from.erase(it);
  SceneObject* previousParent = parent_;
  parent_ = parent;
  scene_->siblingsOf(*this).push_back(std::move(owned));
  scene_->tickingStale_ = true;  // the update order follows the tree
  ++scene_->treeRevision_;
  ++detail::poseChanges;  // the world pose follows the parent

  if (keepWorldPose) {
    setPosition(worldPos);
    setRotation(worldRot);
    // Scale along the object's own axes: old world scale over the new parent's.
    const glm::mat4 parentWorld = parent_ ? parent_->localToWorld() : glm::mat4(1.f);
    auto axisLength = [](const glm::mat4& m, int axis) { return glm::length(glm::vec3(m[axis])); };
    for (int axis = 0; axis < 3; ++axis) {
      const float p = axisLength(parentWorld, axis);
      // A world scale of 2 under a parent scaled by 4 becomes 0.5 locally. An axis the parent
      // flattens to zero keeps its local scale, avoiding a division by zero.
      if (p > 0.f) scale_[axis] = axisLength(oldWorld, axis) / p;
    }
  }

  Handle<SceneObject> self(this);
  scene_->notifyChildrenChanged(previousParent);
  scene_->notifyChildrenChanged(parent_);
  if (self) scene_->notifyParentChanged(*this);
  // The move is complete even if a callback destroyed the object, hence true; reading a member
  // after that would touch freed memory.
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
  // Rounding can push the sine just past 1, where asin gives NaN.
  const float sx = std::clamp(-m[2][1], -1.f, 1.f);
  const float x = std::asin(sx);
  float y, z;
  // Beyond about 89.2 degrees of x, the y and z turns share an axis and cannot be told apart. z is
  // then reported as 0 and y takes the whole turn: (90, 30, 10) reads back as (90, 20, 0).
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
    // A tiny negative angle such as -0.0001 would otherwise read as almost 360.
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
  // Must stay the product that localEulerAngles takes apart; another order would break the round
  // trip.
  rotation_ = qy * qx * qz;
  ++detail::poseChanges;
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
  ++detail::poseChanges;
  if (!parent_) {
    position_ = world;
    return;
  }
  // w = 1 lets the parent's translation count: under an unrotated parent at x = 10 with scale 2,
  // world x = 14 becomes local 2. The parent's matrix must be invertible.
  position_ = math::Vec3(glm::inverse(parent_->localToWorld()) * glm::vec4(world, 1.f));
}

math::Quat SceneObject::rotation() const { return parent_ ? parent_->rotation() * rotation_ : rotation_; }

void SceneObject::setRotation(const math::Quat& world) {
  rotation_ = parent_ ? glm::inverse(parent_->rotation()) * world : world;
  ++detail::poseChanges;
}

void SceneObject::markSurvivesSceneLoads() { survivesLoads_ = true; }

Behaviour* SceneObject::behaviour(std::size_t index) const {
  return index < behaviours_.size() ? behaviours_[index].get() : nullptr;
}

void SceneObject::attach(std::unique_ptr<Behaviour> behaviour) {
  Behaviour& b = *behaviour;
  b.object_ = this;
  behaviours_.push_back(std::move(behaviour));
  ++scene_->treeRevision_;
  // While a tree is being built this is false, so awake waits. The behaviour is already listed and
  // knows its object, so its awake can use both.
  if (activeInHierarchy()) scene_->awakeAndEnable(b);
}

}  // namespace engine
