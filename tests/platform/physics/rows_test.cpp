// The vector row solvers against Bullet's scalar ones: single rows of every kind, and whole
// piles stepped by each.
#include "platform/physics/bullet_rows.h"

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// The three-argument constructor leaves the fourth float at zero, so it is written separately. The
// cases use this to put NaN in the lane that no result may depend on.
btVector3 withW(float x, float y, float z, float w) {
  btVector3 v(x, y, z);
  v.m_floats[3] = w;
  return v;
}

// A solver body as the solver sets one up; a fixed body has no rigid body and no inverse mass.
struct BodySpec {
  // Decides only whether m_originalBody is set. Bullet's scalar rows test that pointer before they
  // change a body's velocities.
  bool moving;
  btVector3 linear;   // velocity change so far
  btVector3 angular;  // angular velocity change so far
  btVector3 invMass;
  btVector3 linearFactor;
  btVector3 angularFactor;
};

// One constraint row. Bullet's scalar solver takes rhs - applied x cfm, subtracts jacDiagABInv
// times the velocity of A and B along the row, and adds the result to applied, held within lower
// and upper. The angular vectors say how much spin one unit of impulse gives each body.
struct RowSpec {
  btVector3 normal1, relpos1CrossNormal, normal2, relpos2CrossNormal, angularA, angularB;
  float applied, jacDiagABInv, rhs, cfm, lower, upper;
};

struct RowCase {
  std::string name;
  BodySpec a, b;
  RowSpec row;
};

// Builds solver bodies and rows straight from the specs, so that one row can be solved without a
// world, a collision or a step.
class RowSolverTest : public ::testing::Test {
 protected:
  btBoxShape shape{btVector3(0.5f, 0.5f, 0.5f)};
  // All moving bodies point at this one. The inverse masses the rows work with come from BodySpec,
  // not from here.
  btRigidBody owner{btRigidBody::btRigidBodyConstructionInfo(1.f, nullptr, &shape)};
  // Runs no solve itself; it is only asked for Bullet's scalar row functions.
  btSequentialImpulseConstraintSolver reference;

  btSolverBody make(const BodySpec& spec) {
    btSolverBody body;
    // Bullet's vectors are not initialised by default. Clearing the whole struct keeps stray
    // values out of the fields that no spec sets.
    std::memset(static_cast<void*>(&body), 0, sizeof body);
    body.m_worldTransform.setIdentity();
    body.m_originalBody = spec.moving ? &owner : nullptr;
    body.m_deltaLinearVelocity = spec.linear;
    body.m_deltaAngularVelocity = spec.angular;
    body.m_invMass = spec.invMass;
    body.m_linearFactor = spec.linearFactor;
    body.m_angularFactor = spec.angularFactor;
    return body;
  }

  static btSolverConstraint make(const RowSpec& spec) {
    btSolverConstraint row;
    std::memset(static_cast<void*>(&row), 0, sizeof row);
    row.m_contactNormal1 = spec.normal1;
    row.m_relpos1CrossNormal = spec.relpos1CrossNormal;
    row.m_contactNormal2 = spec.normal2;
    row.m_relpos2CrossNormal = spec.relpos2CrossNormal;
    row.m_angularComponentA = spec.angularA;
    row.m_angularComponentB = spec.angularB;
    // This field is mutable in Bullet: a row solver reads the impulse so far from it and writes
    // the new total back, even through a const row.
    row.m_appliedImpulse = spec.applied;
    row.m_jacDiagABInv = spec.jacDiagABInv;
    row.m_rhs = spec.rhs;
    row.m_cfm = spec.cfm;
    row.m_lowerLimit = spec.lower;
    row.m_upperLimit = spec.upper;
    return row;
  }
};

// Compares x, y and z and leaves out the fourth lane, which may hold NaN. The tolerance is
// absolute near zero and grows with the value: about 1e-6 at 0, 4e-6 at 3.
void expectSame(const btVector3& ours, const btVector3& theirs, const char* what) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(ours.m_floats[i], theirs.m_floats[i], 1e-6f * (1.f + std::abs(theirs.m_floats[i])))
        << what << " [" << i << "]";
  }
}

const btVector3 kOne(1.f, 1.f, 1.f);
const btVector3 kZero(0.f, 0.f, 0.f);
// NaN survives every sum and product and fails EXPECT_NEAR, so one unused lane leaking into a dot
// product shows up in the results.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A contact between a box and what it rests on: normal up from B to A, arms to the corner.
RowSpec contact(float applied, float rhs) {
  // The numbers fit a unit cube of mass 1, whose inverse inertia is 6: 6 x (0.5, 0, -0.5) = (3, 0,
  // -3). Against a fixed body, jacDiagABInv is 1 / (1 + 0.5 x 3 + 0.5 x 3) = 0.25. The lower limit
  // of 0 lets the contact push but not pull, and the upper one is too large to be reached.
  return {btVector3(0.f, 1.f, 0.f),
          btVector3(0.5f, 0.f, -0.5f),
          btVector3(0.f, -1.f, 0.f),
          btVector3(-0.5f, 0.f, 0.5f),
          btVector3(3.f, 0.f, -3.f),
          btVector3(-3.f, 0.f, 3.f),
          applied,
          0.25f,
          rhs,
          0.f,
          0.f,
          1e10f};
}

// A friction row across the same contact, limited by friction times the normal impulse.
RowSpec friction(float applied, float rhs, float limit) {
  // The direction has unit length (0.64 + 0.36 = 1) and lies at right angles to the contact's
  // normal. The limits are symmetric, since friction can act either way along it.
  return {btVector3(0.8f, 0.f, 0.6f),
          btVector3(0.3f, -0.7f, 0.1f),
          btVector3(-0.8f, 0.f, -0.6f),
          btVector3(-0.3f, 0.7f, -0.1f),
          btVector3(1.8f, -4.2f, 0.6f),
          btVector3(-1.8f, 4.2f, -0.6f),
          applied,
          0.3f,
          rhs,
          0.f,
          -limit,
          limit};
}

// In ContactPushedApart the bodies' velocities give -0.15 each, so the change is -2 + 0.3 x 0.25 =
// -1.925. The total would be 0.3 - 1.925 = -1.625 and stops at 0, so the impulse really applied is
// -0.3.
std::vector<RowCase> rowCases() {
  const BodySpec movingA{true, btVector3(0.1f, -0.4f, 0.05f), btVector3(0.2f, 0.f, -0.3f), kOne, kOne, kOne};
  const BodySpec movingB{
      true, btVector3(-0.2f, 0.3f, 0.1f), btVector3(-0.1f, 0.4f, 0.2f), btVector3(0.5f, 0.5f, 0.5f), kOne, kOne};
  const BodySpec fixed{false, kZero, kZero, kZero, kZero, kZero};
  // A body locked in y and turning only about y, and one whose unused lanes hold NaN.
  const BodySpec locked{true, btVector3(0.3f, 0.f, -0.2f), btVector3(0.f, 0.7f, 0.f),
                        kOne, btVector3(1.f, 0.f, 1.f),    btVector3(0.f, 1.f, 0.f)};
  const BodySpec dirtyW{true,
                        withW(0.1f, -0.4f, 0.05f, kNaN),
                        withW(0.2f, 0.f, -0.3f, kNaN),
                        withW(1.f, 1.f, 1.f, kNaN),
                        withW(1.f, 1.f, 1.f, kNaN),
                        withW(1.f, 1.f, 1.f, kNaN)};
  RowSpec softened = friction(0.05f, 0.2f, 0.6f);
  // With a cfm the impulse so far counts against the row: 0.05 x 0.1 = 0.005 comes off the rhs of
  // 0.2. In the other cases cfm is 0 and this term vanishes.
  softened.cfm = 0.1f;
  RowSpec dirtyRow = contact(0.2f, 0.6f);
  // The row gets NaN in one vector that is read for the velocity and in one that is applied to it,
  // so both halves of the solve are covered.
  dirtyRow.normal1.m_floats[3] = kNaN;
  dirtyRow.angularA.m_floats[3] = kNaN;
  return {
      {"BothMovingWithinLimits", movingA, movingB, friction(0.1f, 0.05f, 0.8f)},
      {"ContactOnAFixedBody", movingA, fixed, contact(0.4f, 1.2f)},
      {"ContactPushedApartHitsTheLowerLimit", movingA, movingB, contact(0.3f, -2.f)},
      {"FrictionHitsTheUpperLimit", movingA, fixed, friction(0.2f, 5.f, 0.5f)},
      {"FrictionHitsTheLowerLimit", movingA, movingB, friction(-0.2f, -5.f, 0.5f)},
      {"FrictionWithoutNormalImpulse", movingA, movingB, friction(0.f, 1.f, 0.f)},
      {"SoftenedRowWithAnImpulseSoFar", movingB, movingA, softened},
      {"LockedAxes", locked, movingB, contact(0.1f, 0.9f)},
      {"UnusedLanesHoldNaN", dirtyW, fixed, dirtyRow},
  };
}

// Every case goes through both solvers, friction rows included. Results may differ between the
// two, as the lower limit solver ignores the upper limit, so each is compared with its own scalar
// counterpart.
TEST_F(RowSolverTest, EachRowGivesTheScalarResults) {
  const struct {
    const char* name;
    btSingleConstraintRowSolver ours;
    btSingleConstraintRowSolver theirs;
  } solvers[] = {
      {"generic", &physics::solveRowGeneric, reference.getScalarConstraintRowSolverGeneric()},
      {"lower limit", &physics::solveRowLowerLimit, reference.getScalarConstraintRowSolverLowerLimit()},
  };
  for (const RowCase& c : rowCases()) {
    for (const auto& solver : solvers) {
      SCOPED_TRACE(c.name + ", " + solver.name);
      // Solving changes the bodies and the row in place, so each side needs its own copies of the
      // same start.
      btSolverBody oursA = make(c.a), oursB = make(c.b), theirsA = make(c.a), theirsB = make(c.b);
      const btSolverConstraint oursRow = make(c.row), theirsRow = make(c.row);
      const btScalar oursResidual = solver.ours(oursA, oursB, oursRow);
      const btScalar theirsResidual = solver.theirs(theirsA, theirsB, theirsRow);
      EXPECT_NEAR(oursResidual, theirsResidual, 1e-5f * (1.f + std::abs(theirsResidual)));
      EXPECT_NEAR(oursRow.m_appliedImpulse, theirsRow.m_appliedImpulse, 1e-6f);
      expectSame(oursA.m_deltaLinearVelocity, theirsA.m_deltaLinearVelocity, "A linear");
      expectSame(oursA.m_deltaAngularVelocity, theirsA.m_deltaAngularVelocity, "A angular");
      expectSame(oursB.m_deltaLinearVelocity, theirsB.m_deltaLinearVelocity, "B linear");
      expectSame(oursB.m_deltaAngularVelocity, theirsB.m_deltaAngularVelocity, "B angular");
      // A fixed body's velocity never changes.
      if (!c.b.moving) {
        // Exact equality, not a tolerance: a fixed body must be left alone, not merely moved very
        // little.
        EXPECT_EQ(oursB.m_deltaLinearVelocity, kZero);
        EXPECT_EQ(oursB.m_deltaAngularVelocity, kZero);
      }
    }
  }
}

TEST_F(RowSolverTest, TheLimitsClampTheAccumulatedImpulse) {
  // The generic row stops at its upper limit, the contact row has none: the same push goes on.
  BodySpec moving{true, kZero, kZero, kOne, kOne, kOne};
  BodySpec fixed{false, kZero, kZero, kZero, kZero, kZero};
  btSolverBody a = make(moving), b = make(fixed);
  // From rest the whole rhs becomes impulse: 0 + 5 is above 0.5, so the total stops at 0.5.
  const btSolverConstraint limited = make(friction(0.f, 5.f, 0.5f));
  physics::solveRowGeneric(a, b, limited);
  EXPECT_FLOAT_EQ(limited.m_appliedImpulse, 0.5f);
  // The first solve gave A a velocity that would reduce the next impulse. B is fixed and
  // unchanged, so it can be used again.
  a = make(moving);
  const btSolverConstraint open = make(friction(0.f, 5.f, 0.5f));
  physics::solveRowLowerLimit(a, b, open);
  EXPECT_FLOAT_EQ(open.m_appliedImpulse, 5.f);
  // A contact never pulls: an impulse that would go below zero stops at zero.
  a = make(moving);
  // 0.3 - 2 = -1.7 is below the lower limit, so the total becomes 0 and the 0.3 applied earlier is
  // taken back.
  const btSolverConstraint apart = make(contact(0.3f, -2.f));
  physics::solveRowLowerLimit(a, b, apart);
  EXPECT_FLOAT_EQ(apart.m_appliedImpulse, 0.f);
}

// A bare Bullet world of a floor and a tumbling stack of boxes, on Bullet's solver or ours.
struct Pile {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  // Declared before the world, which keeps a plain pointer to it and must be destroyed first.
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  btDiscreteDynamicsWorld world;
  btBoxShape floorShape{btVector3(10.f, 0.5f, 10.f)};
  btBoxShape wallShape{btVector3(0.5f, 10.f, 3.f)};
  btBoxShape boxShape{btVector3(0.48f, 0.48f, 0.48f)};
  std::vector<std::unique_ptr<btDefaultMotionState>> states;
  // Declared after the motion states and shapes, so the bodies, which point to both, are destroyed
  // before them.
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  explicit Pile(bool vector)
      : solver(vector ? std::make_unique<physics::VectorRowSolver>()
                      : std::make_unique<btSequentialImpulseConstraintSolver>()),
        world(&dispatcher, &broadphase, solver.get(), &configuration) {
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    add(floorShape, 0.f, btTransform(btQuaternion::getIdentity(), btVector3(0.f, -0.5f, 0.f)));
    // Four walls around [-2.5, 2.5] in x and z: the boxes pile up inside.
    const btQuaternion quarter(btVector3(0.f, 1.f, 0.f), SIMD_HALF_PI);
    add(wallShape, 0.f, btTransform(btQuaternion::getIdentity(), btVector3(-3.f, 10.f, 0.f)));
    add(wallShape, 0.f, btTransform(btQuaternion::getIdentity(), btVector3(3.f, 10.f, 0.f)));
    add(wallShape, 0.f, btTransform(quarter, btVector3(0.f, 10.f, -3.f)));
    add(wallShape, 0.f, btTransform(quarter, btVector3(0.f, 10.f, 3.f)));
    for (int i = 0; i < 40; ++i) {
      const btQuaternion turn(btVector3(0.3f, 1.f, 0.2f).normalized(), 0.37f * static_cast<float>(i));
      // Small offsets and growing turns make the column topple instead of stacking neatly. Box 7
      // starts at x = 0.3 x 2 - 0.6 = 0, y = 0.6 + 7.7 = 8.3 and z = 0.
      const btVector3 at(0.3f * static_cast<float>(i % 5) - 0.6f, 0.6f + 1.1f * static_cast<float>(i),
                         0.2f * static_cast<float>(i % 3) - 0.2f);
      add(boxShape, 1.f, btTransform(turn, at));
    }
  }

  void add(btBoxShape& shape, float mass, const btTransform& at) {
    btVector3 inertia(0.f, 0.f, 0.f);
    // Mass 0 makes a static body in Bullet, and its inertia stays zero.
    if (mass > 0.f) shape.calculateLocalInertia(mass, inertia);
    states.push_back(std::make_unique<btDefaultMotionState>(at));
    bodies.push_back(std::make_unique<btRigidBody>(
        btRigidBody::btRigidBodyConstructionInfo(mass, states.back().get(), &shape, inertia)));
    world.addRigidBody(bodies.back().get());
  }

  // Runs before the members are destroyed, while bodies and world both exist. Otherwise the world
  // would outlive bodies it still points to.
  ~Pile() {
    for (auto& body : bodies) world.removeRigidBody(body.get());
  }

  int awake() const {
    int n = 0;
    // The floor and walls have no inverse mass and are not counted, so 0 means that every box
    // sleeps.
    for (const auto& body : bodies) n += body->getInvMass() > 0.f && body->isActive() ? 1 : 0;
    return n;
  }
};

TEST(RowSolverPileTest, APileSteppedWithTheVectorRowsMovesAsWithTheScalarOnesAndSettles) {
  Pile scalar(false), vector(true);
  int steps = 0;
  // Runs at least 100 steps (2 seconds), then until the vector pile sleeps, with 1500 as the
  // bound. Both piles get the same number of steps, so their final places can be compared.
  for (; steps < 1500 && (steps < 100 || vector.awake() > 0); ++steps) {
    // With 0 substeps Bullet takes exactly one step of the given length per call, with no time
    // carried over or interpolated.
    scalar.world.stepSimulation(1.f / 50.f, 0, 1.f / 50.f);
    vector.world.stepSimulation(1.f / 50.f, 0, 1.f / 50.f);
  }
  // Still ours after the solves (the solver resets its rows when its mode changes).
  EXPECT_EQ(vector.solver->getActiveConstraintRowSolverGeneric(), &physics::solveRowGeneric);
  EXPECT_EQ(vector.solver->getActiveConstraintRowSolverLowerLimit(), &physics::solveRowLowerLimit);
  EXPECT_EQ(vector.awake(), 0) << "the pile should sleep";
  EXPECT_LT(steps, 1500);
  // Bodies 0 to 4 are the floor and the four walls; the boxes follow.
  for (std::size_t i = 5; i < vector.bodies.size(); ++i) {
    SCOPED_TRACE("box " + std::to_string(i));
    const btTransform& ours = vector.bodies[i]->getWorldTransform();
    const btTransform& theirs = scalar.bodies[i]->getWorldTransform();
    // The same float operations in the same order: the piles stay together over the whole fall.
    EXPECT_LT((ours.getOrigin() - theirs.getOrigin()).length(), 1e-3f);
    // A box lying flat has its centre at 0.48, which leaves 0.08 for contact penetration.
    EXPECT_GT(ours.getOrigin().y(), 0.4f);  // nothing sinks into the floor
    EXPECT_LT(std::abs(ours.getOrigin().x()), 2.5f);
    EXPECT_LT(std::abs(ours.getOrigin().z()), 2.5f);
  }
}

}  // namespace
