#pragma once
// Scene objects: a name, a place in the tree (parent and ordered children), an active
// switch, a local transform and an ordered list of behaviours. Objects are created and
// destroyed through their Scene; destruction is deferred to the end of the frame.
#include "platform/engine/behaviour.h"
#include "platform/math/math.h"

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Counts changes of scene objects' poses in the whole process (local position, rotation,
// scale, parent, layer), so a cache of world poses or layers can tell in one compare that
// nothing moved since it was filled. Main thread only, as the scene is.
namespace detail {
inline std::uint64_t poseChanges = 0;
}  // namespace detail
inline std::uint64_t poseEpoch() { return detail::poseChanges; }

class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  Scene& scene() const { return *scene_; }
  Handle<SceneObject> handle() { return Handle<SceneObject>(this); }

  // --- hierarchy -------------------------------------------------------------------------
  SceneObject* parent() const { return parent_; }
  // Moves the object under `parent` (null: to the roots), as its last child. With
  // keepWorldPose the world position, rotation and scale stay; otherwise the local values
  // stay. Refused (logged, false) when `parent` is the object itself or one of its
  // descendants, or belongs to another scene.
  bool setParent(SceneObject* parent, bool keepWorldPose = false);
  std::size_t childCount() const { return children_.size(); }
  SceneObject* child(std::size_t index) const;  // null when out of range
  std::vector<SceneObject*> children() const;
  // Finds a descendant by a path of child names, "Content/Title".
  SceneObject* findChild(std::string_view path) const;
  SceneObject& root();
  bool isDescendantOf(const SceneObject& ancestor) const;

  // Position among the siblings (or among the roots); setSiblingIndex clamps.
  int siblingIndex() const;
  void setSiblingIndex(int index);
  void setAsFirstSibling() { setSiblingIndex(0); }
  void setAsLastSibling();

  // --- activity --------------------------------------------------------------------------
  bool activeSelf() const { return active_; }
  // Active itself and all its ancestors.
  bool activeInHierarchy() const;
  void setActive(bool active);

  // --- layer ---------------------------------------------------------------------------
  // The object's layer, 0 to 31: what physics queries and the collision matrix filter by,
  // and what cameras cull by. A value outside that range is refused (logged) and the old one
  // kept. Not inherited: each object has its own.
  int layer() const { return layer_; }
  void setLayer(int layer);

  // --- transform (relative to the parent) ------------------------------------------------
  const math::Vec3& localPosition() const { return position_; }
  void setLocalPosition(const math::Vec3& p) {
    position_ = p;
    ++detail::poseChanges;
  }
  const math::Quat& localRotation() const { return rotation_; }
  void setLocalRotation(const math::Quat& r) {
    rotation_ = r;
    ++detail::poseChanges;
  }
  const math::Vec3& localScale() const { return scale_; }
  void setLocalScale(const math::Vec3& s) {
    scale_ = s;
    ++detail::poseChanges;
  }
  // Euler angles in degrees, applied z, then x, then y.
  math::Vec3 localEulerAngles() const;
  void setLocalEulerAngles(const math::Vec3& degrees);

  glm::mat4 localMatrix() const;
  glm::mat4 localToWorld() const;
  math::Vec3 position() const;  // world position
  void setPosition(const math::Vec3& world);
  math::Quat rotation() const;  // world rotation
  void setRotation(const math::Quat& world);

  // --- scene loads -----------------------------------------------------------------------
  // An object marked so is kept when the scene is reloaded (Scene::loadScene) while it is a
  // root. The mark stays with the object: under a parent it shares its root's fate (a child
  // cannot outlive its root, and marking it does not mark the root), and once detached to
  // the top (a pooled view returned to its pool) it is kept.
  void markSurvivesSceneLoads();
  bool survivesSceneLoads() const { return survivesLoads_; }

  // --- behaviours ------------------------------------------------------------------------
  // Constructs T on this object; awake and onEnable follow at once when the object is
  // active in the hierarchy.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Behaviour, T>, "components are behaviours");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }

  // The first behaviour that is a T (a behaviour class or an interface); null when none.
  template <class T>
  T* getComponent() const {
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    return out;
  }
  // Depth first, this object first; objects inactive in the hierarchy are skipped unless
  // includeInactive.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (const auto& c : children_)
      if (T* t = c->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collectInChildren(out, includeInactive);
    return out;
  }
  // This object first, then up through its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }

  std::size_t behaviourCount() const { return behaviours_.size(); }
  Behaviour* behaviour(std::size_t index) const;

 private:
  friend class Scene;
  friend class Behaviour;
  SceneObject(Scene& scene, std::string name);

  void attach(std::unique_ptr<Behaviour> behaviour);
  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& b : behaviours_)
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    for (const auto& c : children_) c->collectInChildren(out, includeInactive);
  }

  Scene* scene_;
  std::string name_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Behaviour>> behaviours_;
  math::Vec3 position_{0.f, 0.f, 0.f};
  math::Quat rotation_{1.f, 0.f, 0.f, 0.f};
  math::Vec3 scale_{1.f, 1.f, 1.f};
  int layer_ = 0;
  bool active_ = true;
  bool building_ = false;  // a template tree under construction counts as inactive
  bool survivesLoads_ = false;
};

}  // namespace engine
