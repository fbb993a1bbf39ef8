#include "platform/physics/bullet_rows.h"

#include <emmintrin.h>

namespace physics {
namespace {

static_assert(sizeof(btScalar) == sizeof(float), "the rows are solved in single precision");

// Unaligned: this Bullet build does not align its vectors (a solver body is 248 bytes).
__m128 lanes(const btVector3& v) { return _mm_loadu_ps(v.m_floats); }

// The x, y and z lanes; w (unused, whatever the memory holds) stays out of every sum.
__m128 xyzLanes() { return _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1)); }

// body velocity change += ((direction * inverse mass) * impulse) * linear factor, and
// angular change += angular component * (impulse * angular factor): the scalar update's
// products in its order, lane by lane.
void applyRowImpulse(btSolverBody& body, const btVector3& direction, const btVector3& angular, __m128 impulse) {
  if (body.m_originalBody == nullptr) return;  // the fixed body: no velocity to change
  const __m128 mask = xyzLanes();
  const __m128 linear =
      _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(lanes(direction), lanes(body.m_invMass)), impulse), lanes(body.m_linearFactor));
  const __m128 turn = _mm_mul_ps(lanes(angular), _mm_mul_ps(impulse, lanes(body.m_angularFactor)));
  _mm_storeu_ps(body.m_deltaLinearVelocity.m_floats,
                _mm_add_ps(lanes(body.m_deltaLinearVelocity), _mm_and_ps(linear, mask)));
  _mm_storeu_ps(body.m_deltaAngularVelocity.m_floats,
                _mm_add_ps(lanes(body.m_deltaAngularVelocity), _mm_and_ps(turn, mask)));
}

template <bool kUpperLimit>
btScalar solveRow(btSolverBody& a, btSolverBody& b, const btSolverConstraint& c) {
  // The four dot products of the row's Jacobian with the bodies' velocity changes, lane by
  // lane after a transpose: ((x + y) + z) each, as the scalar dot sums them.
  __m128 linearA = _mm_mul_ps(lanes(c.m_contactNormal1), lanes(a.m_deltaLinearVelocity));
  __m128 angularA = _mm_mul_ps(lanes(c.m_relpos1CrossNormal), lanes(a.m_deltaAngularVelocity));
  __m128 linearB = _mm_mul_ps(lanes(c.m_contactNormal2), lanes(b.m_deltaLinearVelocity));
  __m128 angularB = _mm_mul_ps(lanes(c.m_relpos2CrossNormal), lanes(b.m_deltaAngularVelocity));
  _MM_TRANSPOSE4_PS(linearA, angularA, linearB, angularB);
  const __m128 dots = _mm_add_ps(_mm_add_ps(linearA, angularA), linearB);
  // Lane 0: A's linear + angular part; lane 2: B's.
  const __m128 sums = _mm_add_ps(dots, _mm_shuffle_ps(dots, dots, _MM_SHUFFLE(2, 3, 0, 1)));
  const float velocityA = _mm_cvtss_f32(sums);
  const float velocityB = _mm_cvtss_f32(_mm_movehl_ps(sums, sums));

  const float applied = c.m_appliedImpulse;
  float delta = c.m_rhs - applied * c.m_cfm;
  delta -= velocityA * c.m_jacDiagABInv;
  delta -= velocityB * c.m_jacDiagABInv;
  const float sum = applied + delta;
  if (sum < c.m_lowerLimit) {
    delta = c.m_lowerLimit - applied;
    c.m_appliedImpulse = c.m_lowerLimit;
  } else if (kUpperLimit && sum > c.m_upperLimit) {
    delta = c.m_upperLimit - applied;
    c.m_appliedImpulse = c.m_upperLimit;
  } else {
    c.m_appliedImpulse = sum;
  }

  const __m128 impulse = _mm_set1_ps(delta);
  applyRowImpulse(a, c.m_contactNormal1, c.m_angularComponentA, impulse);
  applyRowImpulse(b, c.m_contactNormal2, c.m_angularComponentB, impulse);
  return delta * (1.f / c.m_jacDiagABInv);
}

}  // namespace

btScalar solveRowGeneric(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row) {
  return solveRow<true>(a, b, row);
}

btScalar solveRowLowerLimit(btSolverBody& a, btSolverBody& b, const btSolverConstraint& row) {
  return solveRow<false>(a, b, row);
}

VectorRowSolver::VectorRowSolver() { useVectorRows(); }

btScalar VectorRowSolver::solveGroupCacheFriendlySetup(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info, btIDebugDraw* debugDrawer) {
  const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
      bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
  useVectorRows();
  return result;
}

void VectorRowSolver::useVectorRows() {
  setConstraintRowSolverGeneric(&solveRowGeneric);
  setConstraintRowSolverLowerLimit(&solveRowLowerLimit);
}

}  // namespace physics
