#pragma once

// Principal values and directions of a symmetric matrix by the cyclic
// Jacobi method with a threshold.

#include "common/arrays.h"

namespace numerics {

// Sweeps after which a decomposition is given up. A normed tensor needs some
// 20 to 30 and no finite input more than about 60: the tolerance has a floor
// relative to the largest element, and round-off is not rotated. The limit
// only guards against an iteration that would not end.
inline constexpr int kJacobiSweepLimit = 2000;

// A: symmetric n x n input (n = upper row bound of A, indices 1..n, n >= 2),
// left unchanged. D: the principal values in descending order on the
// diagonal, 0 elsewhere. V: unit principal vectors as columns, column j
// belonging to D(j, j); equal values keep their diagonal order. D and V are
// dimensioned n x n by the call; A, D and V must be three different arrays.
//
// The iteration runs on A scaled by a power of two that brings its largest
// element into [1, 2), so that no square overflows or underflows; the
// principal values are scaled back. It ends by the method's rule, with the
// tolerance no lower than 2^-60 of the scaled input. An element that is
// round-off against both diagonal elements of its plane, in a plane whose
// diagonal elements it could turn by up to 45 degrees, is not rotated.
//
// Returns true when the iteration ended by its own rule, as it does for every
// finite input whose principal values lie in the single-precision range.
// Input with an element that is not finite is not iterated: D gets A's
// diagonal (unsorted), V the identity, and the result is false. A principal
// value beyond the single-precision range stands in D as an infinity, and
// the result is false. Should the sweep limit be reached, D and V hold the
// state of the last sweep, sorted, and the result is false.
bool JacobiEigen(const common::Matrix& A, common::Matrix& D, common::Matrix& V);
// The same, also giving the number of sweeps run.
bool JacobiEigen(const common::Matrix& A, common::Matrix& D, common::Matrix& V, int& sweeps);

// The principal axes of a tensor: D and V of JacobiEigen after
// OrientEigenvectors(V, V, -1), that is the principal values k1 >= k2 >= k3 on
// the diagonal of `values` and the unit principal directions as the columns
// of `directions`, each column with a third (downward) component that is not
// negative.
struct PrincipalAxes {
  common::Matrix3 values;
  common::Matrix3 directions;
};

}  // namespace numerics
