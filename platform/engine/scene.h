#pragma once
// The scene: owner of every scene object, keeper of the behaviour lifecycle and of deferred
// destruction. The frame driver (Engine) calls runUpdates and flushDestroyed each frame.
#include "platform/engine/scene_object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Scene {
 public:
  explicit Scene(Engine* engine = nullptr);
  ~Scene();  // destroys every object, with onDisable and onDestroy
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine* engine() const { return engine_; }

  // A new empty object, active, under `parent` (null: a root), as its last child.
  SceneObject& create(std::string name, SceneObject* parent = nullptr);
  // Creates the root `name` under `parent`, lets `builder` fill it (children, behaviours,
  // fields), and only then awakes and enables its behaviours, so that they find each other at
  // awake. A builder that throws is logged, the partial tree is dropped, and null returned.
  SceneObject* build(std::string name, SceneObject* parent, const std::function<void(SceneObject&)>& builder);

  // Deferred destruction: the object (with its subtree) or the behaviour goes at the end of
  // the frame. Destroying an object twice, or null, does nothing.
  void destroy(SceneObject* object);
  void destroy(Behaviour* behaviour);
  // Destroys at once, with onDisable and onDestroy. For tear-down and tools, not for frames.
  void destroyImmediate(SceneObject* object);

  std::size_t rootCount() const { return roots_.size(); }
  std::vector<SceneObject*> roots() const;
  SceneObject* root(std::size_t index) const;
  // Finds an object by a path from a root, "Canvas/Content".
  SceneObject* find(std::string_view path) const;
  // The first behaviour that is a T on any object active in the hierarchy, roots in order.
  template <class T>
  T* findComponent() const {
    for (const auto& r : roots_)
      if (T* t = r->getComponentInChildren<T>()) return t;
    return nullptr;
  }
  std::size_t objectCount() const { return objectCount_; }
  // Moves on with every change of the tree or of what is live in it: an object created,
  // destroyed, activated, deactivated, moved in the tree; a behaviour added, enabled,
  // disabled or destroyed. A cache of pointers into the tree (the UI's hit list) is valid
  // while it stays the same.
  std::uint64_t treeRevision() const { return treeRevision_; }
  std::size_t pendingDestroyCount() const { return pending_.size(); }

  // Drops every root not marked to survive scene loads (deferred, like destroy).
  void loadScene();

  // --- frame steps (the frame driver calls these) ----------------------------------------
  // start for behaviours that have not started, then update, then lateUpdate.
  void runUpdates();
  // Carries out the destruction requested so far, including what onDestroy requests.
  void flushDestroyed();
  void sendApplicationPause(bool paused);
  void sendApplicationQuit();
  // Destroys everything now.
  void clear();

 private:
  friend class SceneObject;
  friend class Behaviour;

  std::vector<std::unique_ptr<SceneObject>>& siblingsOf(SceneObject& object);
  void activateTree(SceneObject& node);
  void deactivateTree(SceneObject& node, bool destroying);
  void awakeAndEnable(Behaviour& b);
  void enable(Behaviour& b);
  void disable(Behaviour& b);
  void destroyObjectNow(SceneObject& object);
  void destroyBehaviourNow(Behaviour& behaviour);
  void collectLive(SceneObject& node, std::vector<Handle<Behaviour>>& out) const;
  void collectTicking(SceneObject& node);
  void rebuildTicking();
  void forgetTicking(Behaviour& b) noexcept;
  void runNestedUpdates();
  void forEachAwoken(SceneObject& node, const std::function<void(Behaviour&)>& fn);
  // A node's children pushed onto childWalk_ (handles, so a child destroyed by a callback
  // is passed over) at [begin, end), popped again when the walk of the node ends.
  struct ChildWalk {
    ChildWalk(std::vector<Handle<SceneObject>>& stack, const std::vector<std::unique_ptr<SceneObject>>& children);
    ~ChildWalk();
    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;
    std::vector<Handle<SceneObject>>& stack;
    std::size_t begin;
    std::size_t end;
  };
  void notifyParentChanged(SceneObject& object);
  void notifyChildrenChanged(SceneObject* parent);
  template <class Fn>
  void guarded(Behaviour& b, const char* callback, Fn&& fn);

  Engine* engine_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Handle<Object>> pending_;
  std::vector<Handle<Object>> destroyBatch_;  // flushDestroyed's, kept
  bool flushing_ = false;
  // The behaviours with a start, update or lateUpdate due, in tree order, kept between
  // frames and rebuilt only after a change of what is live or of the tree's order: a steady
  // frame neither walks the tree nor allocates. A behaviour destroyed while listed leaves a
  // null entry (it knows its slot).
  std::vector<Behaviour*> ticking_;
  bool tickingStale_ = true;
  std::uint64_t treeRevision_ = 0;
  // The children still to visit of every node in a walk that runs callbacks (activateTree,
  // deactivateTree, forEachAwoken), used as a stack: each node's run of handles sits above its parent's and
  // is popped when the node is done, so nested walks (a callback that destroys or moves
  // objects) share it and a walk allocates nothing once it has grown.
  std::vector<Handle<SceneObject>> childWalk_;
  bool updating_ = false;
  std::size_t objectCount_ = 0;
};

// Shorthands that reach the object's own scene.
inline void destroy(SceneObject* object) {
  if (object) object->scene().destroy(object);
}
inline void destroy(Behaviour* behaviour) {
  if (behaviour) behaviour->scene().destroy(behaviour);
}

}  // namespace engine
