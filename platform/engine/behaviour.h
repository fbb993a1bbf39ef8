#pragma once
// Behaviours: the components of a scene object that take part in the frame.
//
// Lifecycle, in the order the callbacks arrive (all on the main thread):
//  - awake: once, when the behaviour first exists on an object that is active in the
//    hierarchy (at addComponent, or when the object is first activated; for a template,
//    after the whole tree has been built). Disabled behaviours awake too.
//  - onEnable: right after awake, and whenever the behaviour becomes enabled while its
//    object is active in the hierarchy (or the object becomes active while it is enabled).
//  - start: once, in the first frame the behaviour is enabled and active, before its first
//    update. A behaviour added during a frame's updates starts in the next frame.
//  - update, then lateUpdate: every frame while enabled and active; all updates run before
//    any lateUpdate.
//  - onDisable: when it stops being enabled and active (disabled, object deactivated, or
//    about to be destroyed).
//  - onDestroy: once, when it is destroyed (end of frame), if it ever awoke.
//  - onApplicationPause(bool), onApplicationQuit: engine notices, to awake behaviours.
//  - onParentChanged: its object (or an ancestor) moved to another parent;
//    onChildrenChanged: its object got, lost or reordered a direct child. Both reach awake
//    behaviours, enabled or not, right when the change is made.
// An exception escaping any callback is logged with its type and message; the frame goes on.
//
// The base callbacks do nothing; an override never calls them. The base update and lateUpdate
// note that the class has none, so the scene stops visiting the behaviour for them: a frame
// costs nothing for the many behaviours (renderers, colliders) that only hold state.
#include "platform/engine/object.h"

namespace engine {

class Engine;
class SceneObject;

class Behaviour : public Object {
 public:
  ~Behaviour() override;

  SceneObject& sceneObject() const { return *object_; }
  bool attached() const { return object_ != nullptr; }  // false until its object takes it
  Scene& scene() const;
  Engine* engine() const;  // the engine whose scene holds this behaviour

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled and its object active in the hierarchy: it receives updates.
  bool isActiveAndEnabled() const { return live_; }
  bool hasAwoken() const { return awoken_; }
  bool hasStarted() const { return started_; }

  Handle<Behaviour> handle() { return Handle<Behaviour>(this); }

 protected:
  Behaviour() = default;

  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void update() { updates_ = false; }
  virtual void lateUpdate() { lateUpdates_ = false; }
  virtual void onDisable() {}
  virtual void onDestroy() {}
  virtual void onApplicationPause(bool paused) { (void)paused; }
  virtual void onApplicationQuit() {}
  virtual void onParentChanged() {}
  virtual void onChildrenChanged() {}

 private:
  friend class Scene;
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // onEnable delivered and no onDisable since
  bool started_ = false;
  bool updates_ = true;      // false once the base update ran: the class has no update
  bool lateUpdates_ = true;  // likewise for lateUpdate
  int tickSlot_ = -1;        // position in the scene's ticking list, -1 when not listed
};

}  // namespace engine
