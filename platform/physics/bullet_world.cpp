// The Bullet backend. Each rigid body is one btRigidBody: a body whose only solid collider is
// one box on its own object, centred, has that plain box as its shape; any other body has the
// compound of its solid colliders. Each static or trigger collider is a btCollisionObject of
// its own. A trigger that no listener on its object hears (a tap target) only serves queries:
// it lives in a collision world of its own that takes no part in the step, and its pose is
// taken up there only when a query comes after something moved. Changes
// from the behaviours only mark records dirty; sync() applies them before every step and
// before a query when anything changed since the last sync (a record, or any object's pose
// by engine::poseEpoch()), so Bullet is never changed while it steps and a run of rays in
// one frame walks the bodies once.
//
// Layers: a body's broadphase group is the union of its colliders' layer bits and its mask the
// union of their rows of the collision matrix (exact for a body of one collider); inside
// compounds the test per collider pair is made by Bullet's compound child-pair callbacks, which
// see the leaf shapes (each leaf's user pointer is its Part). Queries test each hit collider's
// own layer.
#include "platform/physics/bullet_world.h"

#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/bullet_rows.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <btBulletDynamicsCommon.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace physics {
namespace {

btVector3 bt(const math::Vec3& v) { return {v.x, v.y, v.z}; }
math::Vec3 vec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(const math::Quat& q) { return {q.x, q.y, q.z, q.w}; }
math::Quat quat(const btQuaternion& q) { return math::Quat(q.w(), q.x(), q.y(), q.z()); }
btTransform bt(const math::Vec3& p, const math::Quat& r) { return btTransform(bt(glm::normalize(r)), bt(p)); }

math::Vec3 lossyScale(const glm::mat4& m) {
  return {glm::length(math::Vec3(m[0])), glm::length(math::Vec3(m[1])), glm::length(math::Vec3(m[2]))};
}

bool sameScale(const math::Vec3& a, const math::Vec3& b) {
  const math::Vec3 d = glm::abs(a - b);
  return d.x <= 1e-6f * std::abs(a.x) && d.y <= 1e-6f * std::abs(a.y) && d.z <= 1e-6f * std::abs(a.z);
}

bool samePose(const math::Vec3& p, const math::Quat& r, const math::Vec3& q, const math::Quat& s) {
  return p == q && r == s;
}

// An object's world pose without its scale.
glm::mat4 bodyFrame(const engine::SceneObject& object) {
  return glm::translate(glm::mat4(1.f), object.position()) * glm::mat4_cast(glm::normalize(object.rotation()));
}

// Offsets recomputed after the body moved differ in the last bits only.
bool nearlyEqual(const glm::mat4& a, const glm::mat4& b) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      if (std::abs(a[c][r] - b[c][r]) > 1e-4f * (1.f + std::abs(b[c][r]))) return false;
  return true;
}

// The rotation taking unit vector a to unit vector b.
math::Quat fromTo(const math::Vec3& a, const math::Vec3& b) {
  const float d = glm::dot(a, b);
  if (d < -0.999999f) {
    math::Vec3 axis = glm::cross(math::Vec3(1.f, 0.f, 0.f), a);
    if (glm::length(axis) < 1e-6f) axis = glm::cross(math::Vec3(0.f, 0.f, 1.f), a);
    return glm::angleAxis(glm::pi<float>(), glm::normalize(axis));
  }
  const math::Vec3 c = glm::cross(a, b);
  return glm::normalize(math::Quat(1.f + d, c.x, c.y, c.z));
}

constexpr int kBodyObject = 1;
constexpr int kPartObject = 2;

}  // namespace

class BulletWorld final : public World {
 public:
  BulletWorld();
  ~BulletWorld() override;

  std::size_t bodyCount() const override;

 protected:
  void simulate(float dt) override;
  void gravityChanged() override;
  void layersChanged() override;
  std::optional<RaycastHit> castRay(const math::Vec3& origin, const math::Vec3& direction, float distance,
                                    LayerMask mask, QueryTriggers triggers) override;
  std::vector<RaycastHit> castCapsule(const math::Vec3& point1, const math::Vec3& point2, float radius,
                                      const math::Vec3& direction, float distance, LayerMask mask,
                                      QueryTriggers triggers) override;
  void add(Rigidbody& body) override;
  void remove(Rigidbody& body) override;
  void changed(Rigidbody& body) override;
  void add(Collider& collider) override;
  void remove(Collider& collider) override;
  void changed(Collider& collider) override;
  math::Vec3 velocity(const Rigidbody& body) const override;
  void setVelocity(Rigidbody& body, const math::Vec3& velocity) override;
  math::Vec3 angularVelocity(const Rigidbody& body) const override;
  void setAngularVelocity(Rigidbody& body, const math::Vec3& velocity) override;
  void push(Rigidbody& body, const math::Vec3& deltaV, const math::Vec3& force) override;
  void movePosition(Rigidbody& body, const math::Vec3& position) override;
  void moveRotation(Rigidbody& body, const math::Quat& rotation) override;
  bool isSleeping(const Rigidbody& body) const override;
  void wakeUp(Rigidbody& body) override;

 public:
  struct Body;

  // One collider.
  struct Part {
    Collider* collider = nullptr;
    const World* world = nullptr;
    Body* owner = nullptr;                      // solid colliders of a body
    std::unique_ptr<btCollisionShape> shape;    // the leaf; user pointer: this
    std::unique_ptr<btCollisionObject> object;  // static and trigger colliders
    bool inWorld = false;
    bool dirty = true;
    bool trigger = false;
    bool queryOnly = false;  // a trigger without listeners: in queryWorld_, not in the step
    bool inQueryWorld = false;
    int layer = 0;
    math::Vec3 syncedPos{0.f};
    math::Quat syncedRot{1.f, 0.f, 0.f, 0.f};
    math::Vec3 syncedScale{1.f};
    math::Vec3 shapeScale{1.f};  // the world scale the leaf was made for
    glm::mat4 offset{1.f};       // for a part of a body on another object: its pose in the body's space
  };

  struct Body {
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Part*> members;  // solid colliders that belong to it
    std::vector<Part*> parts;    // the compound's children, in child order
    bool inWorld = false;
    bool dirty = true;
    bool moved = false;
    std::optional<math::Vec3> movePos;
    std::optional<math::Quat> moveRot;
    math::Vec3 syncedPos{0.f};
    math::Quat syncedRot{1.f, 0.f, 0.f, 0.f};
    math::Vec3 syncedScale{1.f};
  };

  // The collider a query result refers to; null for one that is no collider of ours.
  const Part* partOf(const btCollisionObject* object, int childIndex) const {
    if (!object) return nullptr;
    if (object->getUserIndex() == kPartObject) return static_cast<const Part*>(object->getUserPointer());
    if (object->getUserIndex() != kBodyObject) return nullptr;
    const auto* body = static_cast<const Body*>(object->getUserPointer());
    if (childIndex < 0 || childIndex >= static_cast<int>(body->parts.size())) return nullptr;
    return body->parts[childIndex];
  }

  static bool objectMatches(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if ((static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    if (triggers == QueryTriggers::Ignore && (object->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE))
      return false;
    return true;
  }

  static bool partMatches(const Part* part, LayerMask mask, QueryTriggers triggers) {
    return part && (layerBit(part->layer) & mask) && !(part->trigger && triggers == QueryTriggers::Ignore);
  }

 private:
  void sync();
  // The query-only colliders' poses and shapes, brought up to date before a query.
  void syncQueryParts();
  void syncPose(Part& part, btCollisionWorld& home);
  // sync() and syncQueryParts() unless nothing changed since the last one.
  void syncForQuery() {
    if (queryStale_ || syncedEpoch_ != engine::poseEpoch()) sync();
    if (queryPartsStale_ || queryPartsEpoch_ != engine::poseEpoch()) syncQueryParts();
  }
  void markStale() {
    queryStale_ = true;
    queryPartsStale_ = true;
  }
  void resolveOwners();
  // Which triggers have listeners; again whenever the scene's tree changed.
  void resolveListeners();
  void rebuild(Body& body);
  void rebuild(Part& part);
  void takeOut(Body& body);
  void takeOut(Part& part);
  void setOwner(Part& part, Body* owner);
  std::unique_ptr<btCollisionShape> makeShape(Part& part, const math::Vec3& scale) const;
  void writeBack();
  void reportTriggers();
  float damping(float drag) const;

  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  // Query-only colliders: found by rays and casts, never stepped.
  std::unique_ptr<btDbvtBroadphase> queryBroadphase_;
  std::unique_ptr<btCollisionWorld> queryWorld_;
  btSphereShape placeholder_{0.01f};  // the shape of a body without colliders
  std::unordered_map<const Rigidbody*, std::unique_ptr<Body>> bodies_;
  std::unordered_map<const Collider*, std::unique_ptr<Part>> parts_;
  std::vector<Body*> bodyOrder_;  // bodies in the order they came, for a repeatable simulation
  std::vector<Part*> partOrder_;
  bool topologyDirty_ = false;
  // Set by every change of a record; with the pose epoch of the last sync it tells a query
  // whether the bodies need walking.
  bool queryStale_ = true;
  std::uint64_t syncedEpoch_ = 0;
  // The same for the query-only colliders.
  bool queryPartsStale_ = true;
  std::uint64_t queryPartsEpoch_ = 0;
  // The scene tree's revision when the triggers' listeners were last looked up.
  std::uint64_t listenersRevision_ = 0;
  bool listenersKnown_ = false;
  bool bodiesNested_ = false;  // some body's object is under another body's
  // Scratch of the trigger report, kept between steps so a steady step allocates nothing.
  struct TriggerReport {
    Collider* trigger = nullptr;
    std::vector<engine::Handle<engine::Behaviour>> others;
  };
  std::vector<const Part*> triggerFound_;
  std::vector<TriggerReport> triggerReports_;
};

namespace {

// Collider pairs inside compounds: the collision matrix, per collider.
bool childPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  const auto* pa = static_cast<const BulletWorld::Part*>(a->getUserPointer());
  const auto* pb = static_cast<const BulletWorld::Part*>(b->getUserPointer());
  if (!pa || !pb) return true;
  return pa->world->layersCollide(pa->layer, pb->layer);
}

}  // namespace

namespace {

// Bullet keeps contact manifolds and collision algorithms in pools made whole at start, and
// takes more from the heap once a pool is used up, so their size changes memory, not the
// simulation. Its default of 4096 each (4.4 MB) is three times what the largest level
// needs: the settled piles of the shipped levels hold at most about 1300 of each.
btDefaultCollisionConstructionInfo collisionPools() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 1536;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 1536;
  return info;
}

}  // namespace

BulletWorld::BulletWorld()
    : configuration_(std::make_unique<btDefaultCollisionConfiguration>(collisionPools())),
      dispatcher_(std::make_unique<btCollisionDispatcher>(configuration_.get())),
      broadphase_(std::make_unique<btDbvtBroadphase>()),
      solver_(std::make_unique<VectorRowSolver>()),
      world_(std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                       configuration_.get())),
      queryBroadphase_(std::make_unique<btDbvtBroadphase>()),
      queryWorld_(std::make_unique<btCollisionWorld>(dispatcher_.get(), queryBroadphase_.get(), configuration_.get())) {
  // Query-only objects make no pairs (their masks are empty): no pair search as they move.
  queryBroadphase_->m_deferedcollide = true;
  gCompoundChildShapePairCallback = childPairAllowed;
  gCompoundCompoundChildShapePairCallback = childPairAllowed;
  world_->setGravity(bt(gravity()));
  // Six solver iterations a step, as the engine this layer stands in for has by default
  // (Bullet's is ten): the levels' piles settle and play as well, and a moving pile's step
  // costs a third less.
  world_->getSolverInfo().m_numIterations = kBulletSolverIterations;
  world_->setForceUpdateAllAabbs(false);  // sleeping bodies keep their boxes
}

BulletWorld::~BulletWorld() {
  for (Body* body : bodyOrder_) {
    takeOut(*body);
    unbind(*body->rigidbody);
  }
  for (Part* part : partOrder_) {
    takeOut(*part);
    unbind(*part->collider);
  }
  bodies_.clear();
  parts_.clear();
}

std::unique_ptr<World> makeBulletWorld() { return std::make_unique<BulletWorld>(); }

std::size_t BulletWorld::bodyCount() const {
  const_cast<BulletWorld*>(this)->syncForQuery();
  return static_cast<std::size_t>(world_->getNumCollisionObjects() + queryWorld_->getNumCollisionObjects());
}

float BulletWorld::damping(float drag) const {
  // Bullet scales the speed by (1 - d)^dt each step; the engine's drag divides it by
  // (1 + drag dt).
  const float dt = fixedDeltaTime();
  if (drag <= 0.f) return 0.f;
  return std::clamp(1.f - std::pow(1.f + drag * dt, -1.f / dt), 0.f, 1.f);
}

// --- records ---------------------------------------------------------------------------------

void BulletWorld::add(Rigidbody& rigidbody) {
  auto record = std::make_unique<Body>();
  record->rigidbody = &rigidbody;
  btRigidBody::btRigidBodyConstructionInfo info(rigidbody.mass(), nullptr, &placeholder_);
  record->body = std::make_unique<btRigidBody>(info);
  record->body->setUserIndex(kBodyObject);
  record->body->setUserPointer(record.get());
  record->body->setLinearVelocity(bt(rigidbody.velocity_));
  record->body->setAngularVelocity(bt(rigidbody.angularVelocity_));
  bodyOrder_.push_back(record.get());
  bodies_[&rigidbody] = std::move(record);
  topologyDirty_ = true;
  markStale();
}

void BulletWorld::remove(Rigidbody& rigidbody) {
  auto it = bodies_.find(&rigidbody);
  if (it == bodies_.end()) return;
  Body& body = *it->second;
  takeOut(body);
  for (Part* part : body.members) {
    part->owner = nullptr;
    part->dirty = true;
  }
  std::erase(bodyOrder_, &body);
  bodies_.erase(it);
  topologyDirty_ = true;
  markStale();
}

void BulletWorld::changed(Rigidbody& rigidbody) {
  if (auto it = bodies_.find(&rigidbody); it != bodies_.end()) it->second->dirty = true;
  markStale();
}

void BulletWorld::add(Collider& collider) {
  auto record = std::make_unique<Part>();
  record->collider = &collider;
  record->world = this;
  record->layer = collider.layer();
  partOrder_.push_back(record.get());
  parts_[&collider] = std::move(record);
  topologyDirty_ = true;
  markStale();
}

void BulletWorld::remove(Collider& collider) {
  auto it = parts_.find(&collider);
  if (it == parts_.end()) return;
  Part& part = *it->second;
  setOwner(part, nullptr);  // takes the body out of Bullet until it is rebuilt without this leaf
  takeOut(part);
  std::erase(partOrder_, &part);
  parts_.erase(it);
  markStale();
}

void BulletWorld::changed(Collider& collider) {
  auto it = parts_.find(&collider);
  if (it == parts_.end()) return;
  it->second->dirty = true;
  if (it->second->owner) it->second->owner->dirty = true;
  topologyDirty_ = true;
  markStale();
}

void BulletWorld::takeOut(Body& body) {
  if (body.inWorld) world_->removeRigidBody(body.body.get());
  body.inWorld = false;
}

void BulletWorld::takeOut(Part& part) {
  if (part.inWorld) (part.inQueryWorld ? *queryWorld_ : *world_).removeCollisionObject(part.object.get());
  part.inWorld = false;
  part.inQueryWorld = false;
}

void BulletWorld::setOwner(Part& part, Body* owner) {
  if (part.owner == owner) return;
  if (part.owner) {
    std::erase(part.owner->members, &part);
    takeOut(*part.owner);  // its compound may hold this part's leaf
    part.owner->dirty = true;
  }
  part.owner = owner;
  if (owner) {
    owner->members.push_back(&part);
    owner->dirty = true;
    takeOut(part);
  }
  part.dirty = true;
}

// --- sync ------------------------------------------------------------------------------------

void BulletWorld::resolveOwners() {
  topologyDirty_ = false;
  listenersKnown_ = false;
  for (Part* part : partOrder_) {
    part->trigger = part->collider->isTrigger();
    Body* owner = nullptr;
    if (!part->trigger) {
      if (Rigidbody* rb = part->collider->attachedRigidbody()) {
        if (auto it = bodies_.find(rb); it != bodies_.end()) owner = it->second.get();
      }
    }
    setOwner(*part, owner);
  }
}

void BulletWorld::resolveListeners() {
  const engine::Scene* scene = nullptr;
  for (Part* part : partOrder_) {
    const engine::SceneObject& object = part->collider->sceneObject();
    scene = &object.scene();
    const bool queryOnly = part->trigger && object.getComponent<ITriggerListener>() == nullptr;
    if (queryOnly == part->queryOnly) continue;
    // Into the other world at the next rebuild.
    takeOut(*part);
    part->queryOnly = queryOnly;
    part->dirty = true;
    markStale();
  }
  // A body under another body moves when its carrier's pose is written back; the next sync
  // must then see it, so write-backs count as moves while any body rides on another.
  bodiesNested_ = false;
  for (Body* body : bodyOrder_) {
    for (const engine::SceneObject* up = body->rigidbody->sceneObject().parent(); up && !bodiesNested_;
         up = up->parent())
      if (const Rigidbody* carrier = up->getComponent<Rigidbody>(); carrier && bodies_.count(carrier))
        bodiesNested_ = true;
    if (bodiesNested_) break;
  }
  listenersRevision_ = scene ? scene->treeRevision() : 0;
  listenersKnown_ = true;
}

// A collider's shape and pose brought up to its object: rebuilt when its scale changed or it
// was marked dirty, moved (and its bounds updated in `home`) when its pose changed.
void BulletWorld::syncPose(Part& part, btCollisionWorld& home) {
  const engine::SceneObject& object = part.collider->sceneObject();
  const glm::mat4 world = object.localToWorld();
  if (!part.dirty && !sameScale(lossyScale(world), part.syncedScale)) part.dirty = true;
  if (part.dirty) {
    rebuild(part);
    return;
  }
  const math::Vec3 pos(world[3]);
  const math::Quat rot = object.rotation();
  if (!samePose(pos, rot, part.syncedPos, part.syncedRot)) {
    const math::Vec3 centre(world * glm::vec4(part.collider->center(), 1.f));
    part.object->setWorldTransform(bt(centre, rot));
    home.updateSingleAabb(part.object.get());
    part.syncedPos = pos;
    part.syncedRot = rot;
  }
}

void BulletWorld::sync() {
  if (topologyDirty_) resolveOwners();
  if (!listenersKnown_ ||
      (!partOrder_.empty() && partOrder_.front()->collider->sceneObject().scene().treeRevision() != listenersRevision_))
    resolveListeners();
  // No record changed and no object moved since the last sync or write-back: a resting pile
  // costs no walk.
  if (!queryStale_ && syncedEpoch_ == engine::poseEpoch()) return;
  queryStale_ = false;
  syncedEpoch_ = engine::poseEpoch();
  for (Part* part : partOrder_) {
    if (part->queryOnly) continue;  // syncQueryParts
    const int layer = part->collider->layer();
    if (layer != part->layer) {
      part->layer = layer;
      part->dirty = true;
      if (part->owner) part->owner->dirty = true;
    }
  }
  for (Body* body : bodyOrder_) {
    if (!body->dirty) {
      // A child collider moved against its body, or the body's scale changed: new shape.
      for (Part* part : body->parts) {
        const engine::SceneObject& object = part->collider->sceneObject();
        if (&object == &body->rigidbody->sceneObject()) continue;
        const glm::mat4 offset = glm::inverse(bodyFrame(body->rigidbody->sceneObject())) * object.localToWorld();
        if (!nearlyEqual(offset, part->offset)) {
          body->dirty = true;
          break;
        }
      }
    }
    engine::SceneObject& object = body->rigidbody->sceneObject();
    const glm::mat4 world = object.localToWorld();
    if (!body->dirty && !sameScale(lossyScale(world), body->syncedScale)) body->dirty = true;
    const math::Vec3 pos(world[3]);
    const math::Quat rot = object.rotation();
    btRigidBody& rb = *body->body;
    if (body->dirty) {
      // A new shape at the object's pose; a move asked for this step still applies (a body
      // that shrinks as it flies rebuilds every step).
      rebuild(*body);
    } else if (!samePose(pos, rot, body->syncedPos, body->syncedRot)) {
      // Game code moved the object: the body jumps there, keeping its velocity.
      const btTransform t = bt(pos, rot);
      rb.setWorldTransform(t);
      rb.setInterpolationWorldTransform(t);
      if (!body->body->isKinematicObject()) rb.activate(true);
      world_->updateSingleAabb(&rb);
      body->syncedPos = pos;
      body->syncedRot = rot;
    }
    if (body->movePos || body->moveRot) {
      if (body->body->isKinematicObject()) {
        // The target for this step; Bullet gives the body the velocity that gets it there.
        const math::Vec3 p = body->movePos.value_or(pos);
        const math::Quat r = body->moveRot.value_or(rot);
        rb.setWorldTransform(bt(p, r));
        body->moved = true;
      }
      body->movePos.reset();
      body->moveRot.reset();
    }
  }
  for (Part* part : partOrder_) {
    if (part->owner || part->queryOnly) continue;
    syncPose(*part, *world_);
  }
}

void BulletWorld::syncQueryParts() {
  queryPartsStale_ = false;
  queryPartsEpoch_ = engine::poseEpoch();
  for (Part* part : partOrder_) {
    if (!part->queryOnly) continue;
    const int layer = part->collider->sceneObject().layer();
    if (layer != part->layer) {
      part->layer = layer;
      part->dirty = true;
    }
    syncPose(*part, *queryWorld_);
  }
}

std::unique_ptr<btCollisionShape> BulletWorld::makeShape(Part& part, const math::Vec3& scale) const {
  const Shape& shape = part.collider->shape();
  const math::Vec3 s = glm::abs(scale);
  std::unique_ptr<btCollisionShape> leaf;
  if (shape.kind == Shape::Kind::Box) {
    const math::Vec3 half = glm::max(shape.size * s * 0.5f, math::Vec3(1e-4f));
    auto box = std::make_unique<btBoxShape>(bt(half));
    box->setMargin(std::min({0.04f, half.x, half.y, half.z}));
    leaf = std::move(box);
  } else {
    const int axis = shape.direction;
    const float along = s[axis];
    const float across = std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    const float radius = std::max(shape.radius * across, 1e-4f);
    const float cylinder = std::max(0.f, shape.height * along - 2.f * radius);
    if (axis == 0)
      leaf = std::make_unique<btCapsuleShapeX>(radius, cylinder);
    else if (axis == 2)
      leaf = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
    else
      leaf = std::make_unique<btCapsuleShape>(radius, cylinder);
  }
  leaf->setUserPointer(&part);
  return leaf;
}

void BulletWorld::rebuild(Body& body) {
  takeOut(body);
  Rigidbody& rigidbody = *body.rigidbody;
  engine::SceneObject& object = rigidbody.sceneObject();
  const glm::mat4 world = object.localToWorld();
  const math::Vec3 pos(world[3]);
  const math::Quat rot = glm::normalize(object.rotation());
  const glm::mat4 inverseBody = glm::inverse(bodyFrame(object));

  // One centred box on the body's own object is the body's shape as it is: Bullet's box
  // algorithms, no compound and no child-pair caches as pairs come and go.
  const bool plainBox = body.members.size() == 1 && &body.members.front()->collider->sceneObject() == &object &&
                        body.members.front()->collider->shape().kind == Shape::Kind::Box &&
                        body.members.front()->collider->center() == math::Vec3(0.f);
  std::unique_ptr<btCompoundShape> compound;
  if (!plainBox && !body.members.empty())
    compound = std::make_unique<btCompoundShape>(false, static_cast<int>(body.members.size()));
  body.parts.clear();
  LayerMask group = 0, mask = 0;
  for (Part* part : body.members) {
    const engine::SceneObject& partObject = part->collider->sceneObject();
    const glm::mat4 partWorld = partObject.localToWorld();
    part->offset = inverseBody * partWorld;
    // A body rebuilt for a setting (kinematic, gravity, mass) keeps its colliders' shapes.
    const math::Vec3 scale = lossyScale(partWorld);
    if (!part->shape || part->dirty || !sameScale(scale, part->shapeScale)) {
      part->shape = makeShape(*part, scale);
      part->shapeScale = scale;
    }
    if (compound) {
      const math::Vec3 centre(part->offset * glm::vec4(part->collider->center(), 1.f));
      const math::Quat turn = glm::normalize(glm::inverse(rot) * partObject.rotation());
      compound->addChildShape(bt(centre, turn), part->shape.get());
    }
    body.parts.push_back(part);
    group |= layerBit(part->layer);
    mask |= collisionMask(part->layer);
    part->dirty = false;
  }
  btRigidBody& rb = *body.body;
  btCollisionShape* shape = &placeholder_;
  if (plainBox)
    shape = body.parts.front()->shape.get();
  else if (compound)
    shape = compound.get();
  rb.setCollisionShape(shape);
  body.compound = std::move(compound);

  const bool kinematic = rigidbody.isKinematic();
  if (kinematic) {
    rb.setMassProps(0.f, btVector3(0.f, 0.f, 0.f));
    rb.setCollisionFlags(rb.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia(0.f, 0.f, 0.f);
    rb.getCollisionShape()->calculateLocalInertia(rigidbody.mass(), inertia);
    rb.setMassProps(rigidbody.mass(), inertia);
    rb.setCollisionFlags(rb.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb.forceActivationState(ACTIVE_TAG);
  }
  if (rigidbody.useGravity() && !kinematic) {
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(bt(gravity()));
  } else {
    rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0.f, 0.f, 0.f));
  }
  rb.setDamping(damping(rigidbody.drag()), damping(rigidbody.angularDrag()));
  const btTransform t = bt(pos, rot);
  rb.setWorldTransform(t);
  rb.setInterpolationWorldTransform(t);
  rb.updateInertiaTensor();
  world_->addRigidBody(&rb, static_cast<int>(group), static_cast<int>(mask));
  body.inWorld = true;
  if (!kinematic) rb.activate(true);
  body.syncedPos = pos;
  body.syncedRot = object.rotation();
  body.syncedScale = lossyScale(world);
  body.dirty = false;
}

void BulletWorld::rebuild(Part& part) {
  takeOut(part);
  const engine::SceneObject& object = part.collider->sceneObject();
  const glm::mat4 world = object.localToWorld();
  part.shape = makeShape(part, lossyScale(world));
  part.object = std::make_unique<btCollisionObject>();
  part.object->setCollisionShape(part.shape.get());
  part.object->setUserIndex(kPartObject);
  part.object->setUserPointer(&part);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (part.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  part.object->setCollisionFlags(flags);
  const math::Vec3 centre(world * glm::vec4(part.collider->center(), 1.f));
  part.object->setWorldTransform(bt(centre, object.rotation()));
  // A trigger makes no pairs of its own: its overlaps are asked for after each step.
  const LayerMask mask = part.trigger ? 0 : collisionMask(part.layer);
  btCollisionWorld& home = part.queryOnly ? *queryWorld_ : *world_;
  home.addCollisionObject(part.object.get(), static_cast<int>(layerBit(part.layer)), static_cast<int>(mask));
  // Static objects sleep, as Bullet's own static bodies do, so resting bodies on them cost
  // no collision work.
  part.object->forceActivationState(ISLAND_SLEEPING);
  part.inWorld = true;
  part.inQueryWorld = part.queryOnly;
  part.syncedPos = math::Vec3(world[3]);
  part.syncedRot = object.rotation();
  part.syncedScale = lossyScale(world);
  part.dirty = false;
}

// --- stepping --------------------------------------------------------------------------------

void BulletWorld::simulate(float dt) {
  sync();
  world_->stepSimulation(dt, 0, dt);
  writeBack();
  reportTriggers();
}

void BulletWorld::writeBack() {
  for (Body* body : bodyOrder_) {
    if (!body->inWorld) continue;
    btRigidBody& rb = *body->body;
    if (rb.isKinematicObject()) {
      if (!body->moved) continue;
      body->moved = false;
    } else if (!rb.isActive()) {
      continue;  // asleep: where it was
    }
    engine::SceneObject& object = body->rigidbody->sceneObject();
    const btTransform& t = rb.getWorldTransform();
    object.setPosition(vec(t.getOrigin()));
    object.setRotation(quat(t.getRotation()));
    // Read back what the object holds, so the next sync sees no teleport.
    body->syncedPos = object.position();
    body->syncedRot = object.rotation();
  }
  // The records hold the poses just written: a sync before anything else moves has nothing
  // to take up.
  if (!bodiesNested_ && !queryStale_) syncedEpoch_ = engine::poseEpoch();
}

void BulletWorld::reportTriggers() {
  struct Overlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    std::vector<const Part*>* found = nullptr;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      return proxy->m_clientObject != self && objectMatches(proxy, kAllLayers, QueryTriggers::Ignore);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      if (point.getDistance() > 0.f) return 0.f;
      const btCollisionObjectWrapper* other = a->getCollisionObject() == self ? b : a;
      const auto* part = static_cast<const Part*>(other->getCollisionShape()->getUserPointer());
      if (part && !part->trigger && std::find(found->begin(), found->end(), part) == found->end())
        found->push_back(part);
      return 0.f;
    }
  };
  std::size_t reportCount = 0;
  for (Part* part : partOrder_) {
    if (!part->trigger || !part->inWorld || part->queryOnly) continue;
    // A trigger on a moving body follows it.
    const engine::SceneObject& object = part->collider->sceneObject();
    const glm::mat4 world = object.localToWorld();
    part->object->setWorldTransform(
        bt(math::Vec3(world * glm::vec4(part->collider->center(), 1.f)), object.rotation()));
    part->syncedPos = math::Vec3(world[3]);
    part->syncedRot = object.rotation();
    world_->updateSingleAabb(part->object.get());
    // Reports go to the listeners on the trigger's own object: without one (a tap target
    // that only serves ray queries) there is nothing to find.
    if (object.getComponent<ITriggerListener>() == nullptr) continue;
    triggerFound_.clear();
    Overlaps overlaps;
    overlaps.self = part->object.get();
    overlaps.found = &triggerFound_;
    world_->contactTest(part->object.get(), overlaps);
    if (reportCount == triggerReports_.size()) triggerReports_.emplace_back();
    TriggerReport& report = triggerReports_[reportCount];
    report.trigger = part->collider;
    report.others.clear();
    for (const Part* other : triggerFound_)
      if (layersCollide(part->layer, other->layer)) report.others.emplace_back(other->collider);
    if (!report.others.empty()) ++reportCount;
  }
  // Listeners run after the world is done with its own lists; a collider they destroy or
  // switch off meanwhile is skipped.
  for (std::size_t i = 0; i < reportCount; ++i) {
    TriggerReport& report = triggerReports_[i];
    engine::Handle<engine::Behaviour> trigger(report.trigger);
    for (auto& other : report.others) {
      if (!trigger || !other) break;
      auto* collider = static_cast<Collider*>(other.get());
      for (ITriggerListener* listener : report.trigger->sceneObject().getComponents<ITriggerListener>()) {
        try {
          listener->onTriggerStay(*collider);
        } catch (...) {
          engine::logError("Physics: exception in a trigger listener: {}",
                           engine::describeException(std::current_exception()));
        }
      }
    }
  }
  // No handle outlives the step.
  for (std::size_t i = 0; i < reportCount; ++i) triggerReports_[i].others.clear();
}

void BulletWorld::gravityChanged() {
  world_->setGravity(bt(gravity()));
  // Sleeping bodies too, so they fall the new way when they wake.
  for (Body* body : bodyOrder_)
    if (!(body->body->getFlags() & BT_DISABLE_WORLD_GRAVITY)) body->body->setGravity(bt(gravity()));
}

void BulletWorld::layersChanged() {
  for (Body* body : bodyOrder_) body->dirty = true;
  for (Part* part : partOrder_) part->dirty = true;
  markStale();
}

// --- queries ---------------------------------------------------------------------------------

std::optional<RaycastHit> BulletWorld::castRay(const math::Vec3& origin, const math::Vec3& direction, float distance,
                                               LayerMask mask, QueryTriggers triggers) {
  syncForQuery();
  struct Nearest : btCollisionWorld::RayResultCallback {
    const BulletWorld* world = nullptr;
    LayerMask mask = 0;
    QueryTriggers triggers = QueryTriggers::Collide;
    const Part* part = nullptr;
    btVector3 normal{0.f, 0.f, 0.f};
    bool needsCollision(btBroadphaseProxy* proxy) const override { return objectMatches(proxy, mask, triggers); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
      const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
      const Part* hit = world->partOf(result.m_collisionObject, child);
      if (!partMatches(hit, mask, triggers)) return m_closestHitFraction;
      m_closestHitFraction = result.m_hitFraction;
      m_collisionObject = result.m_collisionObject;
      part = hit;
      normal = normalInWorldSpace ? result.m_hitNormalLocal
                                  : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
      return result.m_hitFraction;
    }
  };
  // The broadphase finds the objects whose boxes the ray crosses; a box collider (every block
  // and tap target) is met by the slab test, exactly as Bullet's convex cast meets the box
  // with its margin but without its iterations; any other shape goes through Bullet's test.
  struct Candidates : btBroadphaseRayCallback {
    Nearest* nearest = nullptr;
    btVector3 from, to;
    btTransform fromTransform, toTransform;

    // The segment's fraction where it enters the box (half extents with the margin), or none
    // when it misses or starts inside.
    static bool slab(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
                     btScalar& fraction, btVector3& normal) {
      const btTransform inverse = pose.inverse();
      const btVector3 o = inverse * from;
      const btVector3 d = inverse.getBasis() * (to - from);
      const btVector3 half = box.getHalfExtentsWithMargin();
      btScalar enter = 0.f, leave = 1.f;
      int axis = -1;
      btScalar side = 0.f;
      for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-12)) {
          if (o[i] < -half[i] || o[i] > half[i]) return false;
          continue;
        }
        const btScalar inv = btScalar(1) / d[i];
        btScalar t1 = (-half[i] - o[i]) * inv, t2 = (half[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) {
          enter = t1;
          axis = i;
          side = d[i] > 0.f ? -1.f : 1.f;
        }
        leave = std::min(leave, t2);
        if (enter > leave) return false;
      }
      if (axis < 0) return false;  // starts inside
      btVector3 local(0.f, 0.f, 0.f);
      local[axis] = side;
      fraction = enter;
      normal = pose.getBasis() * local;
      return true;
    }

    void hit(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose, int child) {
      btScalar fraction = 1.f;
      btVector3 normal;
      if (!slab(*static_cast<const btBoxShape*>(shape), pose, from, to, fraction, normal)) return;
      if (fraction >= nearest->m_closestHitFraction) return;
      const Part* part = nearest->world->partOf(object, child);
      if (!partMatches(part, nearest->mask, nearest->triggers)) return;
      nearest->m_closestHitFraction = fraction;
      nearest->m_collisionObject = object;
      nearest->part = part;
      nearest->normal = normal;
    }

    bool process(const btBroadphaseProxy* proxy) override {
      if (nearest->m_closestHitFraction == btScalar(0.f)) return false;
      if (!nearest->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
      const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const btCollisionShape* shape = object->getCollisionShape();
      const btTransform& pose = object->getWorldTransform();
      if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        hit(object, shape, pose, 0);
        return true;
      }
      if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        bool boxes = true;
        for (int i = 0; i < compound->getNumChildShapes() && boxes; ++i)
          boxes = compound->getChildShape(i)->getShapeType() == BOX_SHAPE_PROXYTYPE;
        if (boxes) {
          for (int i = 0; i < compound->getNumChildShapes(); ++i)
            hit(object, compound->getChildShape(i), pose * compound->getChildTransform(i), i);
          return true;
        }
      }
      btCollisionWorld::rayTestSingle(fromTransform, toTransform, const_cast<btCollisionObject*>(object), shape, pose,
                                      *nearest);
      return true;
    }
  };
  const btVector3 from = bt(origin);
  const btVector3 to = bt(origin + direction * distance);
  Nearest nearest;
  nearest.world = this;
  nearest.mask = mask;
  nearest.triggers = triggers;
  Candidates candidates;
  candidates.nearest = &nearest;
  candidates.from = from;
  candidates.to = to;
  candidates.fromTransform.setIdentity();
  candidates.fromTransform.setOrigin(from);
  candidates.toTransform.setIdentity();
  candidates.toTransform.setOrigin(to);
  // What Bullet's own ray test sets up for the broadphase's box tests.
  btVector3 unit = to - from;
  unit.normalize();
  for (int i = 0; i < 3; ++i) {
    candidates.m_rayDirectionInverse[i] = unit[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / unit[i];
    candidates.m_signs[i] = candidates.m_rayDirectionInverse[i] < 0.0;
  }
  candidates.m_lambda_max = unit.dot(to - from);
  broadphase_->rayTest(from, to, candidates);
  queryBroadphase_->rayTest(from, to, candidates);
  if (!nearest.part) return std::nullopt;
  RaycastHit hit;
  hit.collider = nearest.part->collider;
  hit.distance = nearest.m_closestHitFraction * distance;
  hit.point = origin + direction * hit.distance;
  hit.normal = glm::normalize(vec(nearest.normal));
  return hit;
}

std::vector<RaycastHit> BulletWorld::castCapsule(const math::Vec3& point1, const math::Vec3& point2, float radius,
                                                 const math::Vec3& direction, float distance, LayerMask mask,
                                                 QueryTriggers triggers) {
  syncForQuery();
  const math::Vec3 axis = point2 - point1;
  const float length = glm::length(axis);
  btCapsuleShape capsule(std::max(radius, 1e-4f), length);
  const math::Quat turn =
      length > 0.f ? fromTo(math::Vec3(0.f, 1.f, 0.f), axis / length) : math::Quat(1.f, 0.f, 0.f, 0.f);
  const math::Vec3 centre = (point1 + point2) * 0.5f;
  const btTransform from = bt(centre, turn);

  struct Found {
    const Part* part;
    RaycastHit hit;
  };
  std::vector<Found> found;
  auto known = [&](const Part* part) {
    return std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.part == part; });
  };

  // What the capsule overlaps where it starts.
  btCollisionObject probe;
  probe.setCollisionShape(&capsule);
  probe.setWorldTransform(from);
  struct Overlaps : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* self = nullptr;
    LayerMask mask = 0;
    QueryTriggers triggers = QueryTriggers::Collide;
    std::vector<std::pair<const Part*, btVector3>> found;
    bool needsCollision(btBroadphaseProxy* proxy) const override { return objectMatches(proxy, mask, triggers); }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
      if (point.getDistance() > 0.f) return 0.f;
      const bool otherIsB = a->getCollisionObject() == self;
      const btCollisionObjectWrapper* other = otherIsB ? b : a;
      const auto* part = static_cast<const Part*>(other->getCollisionShape()->getUserPointer());
      if (!partMatches(part, mask, triggers)) return 0.f;
      for (const auto& f : found)
        if (f.first == part) return 0.f;
      found.emplace_back(part, otherIsB ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
      return 0.f;
    }
  };
  Overlaps overlaps;
  overlaps.self = &probe;
  overlaps.mask = mask;
  overlaps.triggers = triggers;
  world_->contactTest(&probe, overlaps);
  queryWorld_->contactTest(&probe, overlaps);
  for (const auto& [part, point] : overlaps.found) {
    RaycastHit hit;
    hit.collider = part->collider;
    hit.point = vec(point);
    hit.normal = -direction;
    hit.distance = 0.f;
    found.push_back({part, hit});
  }

  // What it meets on the way.
  if (distance > 0.f) {
    struct Sweep : btCollisionWorld::ConvexResultCallback {
      const BulletWorld* world = nullptr;
      LayerMask mask = 0;
      QueryTriggers triggers = QueryTriggers::Collide;
      struct Hit {
        const Part* part;
        float fraction;
        btVector3 point, normal;
      };
      std::vector<Hit> hits;
      bool needsCollision(btBroadphaseProxy* proxy) const override { return objectMatches(proxy, mask, triggers); }
      btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const int child = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
        const Part* part = world->partOf(result.m_hitCollisionObject, child);
        if (!partMatches(part, mask, triggers)) return m_closestHitFraction;
        const btVector3 normal =
            normalInWorldSpace ? result.m_hitNormalLocal
                               : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        for (Hit& h : hits) {
          if (h.part != part) continue;
          if (result.m_hitFraction < h.fraction) h = {part, result.m_hitFraction, result.m_hitPointLocal, normal};
          return m_closestHitFraction;
        }
        hits.push_back({part, result.m_hitFraction, result.m_hitPointLocal, normal});
        return m_closestHitFraction;  // keep going: every hit counts, not only the nearest
      }
    };
    Sweep sweep;
    sweep.world = this;
    sweep.mask = mask;
    sweep.triggers = triggers;
    const btTransform to = bt(centre + direction * distance, turn);
    world_->convexSweepTest(&capsule, from, to, sweep, 0.f);
    queryWorld_->convexSweepTest(&capsule, from, to, sweep, 0.f);
    for (const auto& h : sweep.hits) {
      if (known(h.part)) continue;
      RaycastHit hit;
      hit.collider = h.part->collider;
      hit.point = vec(h.point);
      hit.normal = glm::normalize(vec(h.normal));
      hit.distance = h.fraction * distance;
      found.push_back({h.part, hit});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.hit.distance < b.hit.distance; });
  std::vector<RaycastHit> hits;
  hits.reserve(found.size());
  for (const Found& f : found) hits.push_back(f.hit);
  return hits;
}

// --- bodies ----------------------------------------------------------------------------------

namespace {
template <class Map, class Key>
auto* find(Map& map, Key* key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second.get();
}
}  // namespace

math::Vec3 BulletWorld::velocity(const Rigidbody& body) const {
  const Body* b = find(bodies_, &body);
  return b ? vec(b->body->getLinearVelocity()) : math::Vec3(0.f);
}

void BulletWorld::setVelocity(Rigidbody& body, const math::Vec3& velocity) {
  if (Body* b = find(bodies_, &body)) {
    b->body->setLinearVelocity(bt(velocity));
    if (glm::length(velocity) > 0.f) b->body->activate(true);
  }
}

math::Vec3 BulletWorld::angularVelocity(const Rigidbody& body) const {
  const Body* b = find(bodies_, &body);
  return b ? vec(b->body->getAngularVelocity()) : math::Vec3(0.f);
}

void BulletWorld::setAngularVelocity(Rigidbody& body, const math::Vec3& velocity) {
  if (Body* b = find(bodies_, &body)) {
    b->body->setAngularVelocity(bt(velocity));
    if (glm::length(velocity) > 0.f) b->body->activate(true);
  }
}

void BulletWorld::push(Rigidbody& body, const math::Vec3& deltaV, const math::Vec3& force) {
  Body* b = find(bodies_, &body);
  if (!b) return;
  b->body->setLinearVelocity(b->body->getLinearVelocity() + bt(deltaV));
  b->body->applyCentralForce(bt(force));
  b->body->activate(true);
}

void BulletWorld::movePosition(Rigidbody& body, const math::Vec3& position) {
  if (!body.isKinematic()) return body.sceneObject().setPosition(position);  // a teleport
  if (Body* b = find(bodies_, &body)) b->movePos = position;
  markStale();
}

void BulletWorld::moveRotation(Rigidbody& body, const math::Quat& rotation) {
  if (!body.isKinematic()) return body.sceneObject().setRotation(rotation);
  if (Body* b = find(bodies_, &body)) b->moveRot = rotation;
  markStale();
}

bool BulletWorld::isSleeping(const Rigidbody& body) const {
  const Body* b = find(bodies_, &body);
  return b && b->inWorld && b->body->getActivationState() == ISLAND_SLEEPING;
}

void BulletWorld::wakeUp(Rigidbody& body) {
  if (Body* b = find(bodies_, &body)) b->body->activate(true);
}

}  // namespace physics
