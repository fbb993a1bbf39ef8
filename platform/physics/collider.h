#pragma once
// Colliders: the shapes of a scene object. A collider belongs to the nearest live rigid body on
// its object or above it, whose shape is then the compound of all its colliders; a collider
// with no body above it is static (it still follows its object when game code moves it).
//
// Switching a collider off (setEnabled(false), or deactivating its object) takes it out of
// collisions and queries; on again puts it back. Its layer is its object's layer, read at
// every step and query, so moving an object to another layer takes effect at once.
//
// A trigger collider takes part in no collision: it reports, after every step, each solid
// collider that overlaps it to the ITriggerListener behaviours on its own object.
//
// Sizes are in the object's local units; the object's world scale scales them. Main thread
// only.
#include "platform/engine/behaviour.h"
#include "platform/physics/types.h"

namespace physics {

class World;

// A collider shape in its object's space, before the object's scale.
struct Shape {
  enum class Kind { Box, Capsule };
  Kind kind = Kind::Box;
  math::Vec3 center{0.f};
  math::Vec3 size{1.f};  // box: full size
  float radius = 0.5f;   // capsule
  float height = 2.f;    // capsule: full height, caps included
  int direction = 1;     // capsule axis: 0 x, 1 y, 2 z
};

class Collider : public engine::Behaviour {
 public:
  ~Collider() override;

  bool isTrigger() const { return trigger_; }
  void setIsTrigger(bool trigger);
  const math::Vec3& center() const { return shape_.center; }
  void setCenter(const math::Vec3& center);
  const Shape& shape() const { return shape_; }
  int layer() const;

  // The nearest enabled rigid body of an active object, from this object up; null when none.
  Rigidbody* attachedRigidbody() const;

 protected:
  explicit Collider(Shape::Kind kind) { shape_.kind = kind; }
  void onEnable() override;
  void onDisable() override;
  void reshape();

  Shape shape_;

 private:
  friend class World;
  World* world_ = nullptr;
  bool trigger_ = false;
};

class BoxCollider final : public Collider {
 public:
  explicit BoxCollider(const math::Vec3& size = math::Vec3(1.f)) : Collider(Shape::Kind::Box) { shape_.size = size; }
  const math::Vec3& size() const { return shape_.size; }
  void setSize(const math::Vec3& size);  // negative axes are refused (logged)
};

class CapsuleCollider final : public Collider {
 public:
  explicit CapsuleCollider(float radius = 0.5f, float height = 2.f, int direction = 1);
  float radius() const { return shape_.radius; }
  void setRadius(float radius);
  float height() const { return shape_.height; }
  void setHeight(float height);
  int direction() const { return shape_.direction; }
  void setDirection(int direction);  // 0, 1 or 2
};

// Implemented by behaviours on a trigger collider's object. Called after each step, on the
// main thread, once per overlapping solid collider, in no fixed order. The listener may
// change bodies and colliders; the changes take effect at the next step.
class ITriggerListener {
 public:
  virtual ~ITriggerListener() = default;
  virtual void onTriggerStay(Collider& other) = 0;
};

}  // namespace physics
