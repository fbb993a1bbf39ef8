#pragma once
// The sequential impulse solver's row updates in SSE. The Bullet build the app links has only
// the scalar ones, and the row updates are a third of a step while a pile moves. Each gives the
// scalar update's results (the same float operations in the same order, so the pile plays the
// same); VectorRowSolver uses them.
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

namespace physics {

// One projected Gauss-Seidel update of a row between two bodies: the impulse that brings the
// row's relative velocity to its target, clamped to the row's limits (both, or only the lower
// one for a contact), applied to both bodies' velocity changes. Returns the residual, the
// impulse change over the row's inverse effective mass.
btScalar solveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row);
btScalar solveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row);

// Bullet's solver with these row updates. The solver puts its own back at the start of a solve
// whenever the solver mode differs from the last one (so at the first), hence they are set again
// after each solve's setup.
class VectorRowSolver : public btSequentialImpulseConstraintSolver {
 public:
  VectorRowSolver();

 protected:
  btScalar solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                        int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                        const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;

 private:
  void useVectorRows();
};

}  // namespace physics
