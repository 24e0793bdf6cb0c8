#include "numerics/jacobi_eigen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace numerics {

namespace {

using common::Matrix;

inline float Store(double value) { return static_cast<float>(value); }

// The lowest tolerance at which the iteration may end, for the input scaled
// so that its largest element lies in [1, 2). The tolerance of the rule,
// 1E-10 of the spread of the input, falls below it only when that spread is
// below the single-precision resolution of the largest element (or when
// rounding leaves no spread at all); the iteration then ends at the floor
// instead of dividing the threshold down through the subnormal range.
constexpr float kToleranceFloor = 0x1p-60f;

// An element of the plane (L, M) that is left alone although it exceeds the
// threshold: adding it to either diagonal element of the plane changes no
// bit of that element, and the two diagonal elements differ by no more than
// twice the element. Its rotation would turn the plane by up to 45 degrees
// for the sake of round-off; a rotation in single precision is orthonormal
// only to a few units of the last place, and such rotations repeated sweep
// after sweep take the principal vectors off orthonormal.
bool BelowResolution(float a, float b, float o) {
  const double size = std::fabs(static_cast<double>(o));
  if (Store(std::fabs(a) + size) != std::fabs(a) || Store(std::fabs(b) + size) != std::fabs(b)) return false;
  return std::fabs((static_cast<double>(a) - b) / 2) <= size;
}

// One plane rotation in (L, M) that annihilates W(L, M); R collects it.
void Rotate(Matrix& W, Matrix& R, int n, int L, int M) {
  const double a = W(L, L);
  const double b = W(M, M);
  const double o = W(L, M);
  // h and g stay in double precision: the first value of a rotation kept as
  // a single is its sine. h is 0 exactly when the two diagonal elements are
  // equal.
  const double h = (a - b) / 2;
  double g;
  if (h == 0) {
    g = -1;
  } else {
    const double sgn = h > 0 ? 1.0 : -1.0;
    g = (-sgn / std::sqrt(o * o + h * h)) * o;
  }
  // |g| <= 1 up to rounding; 1 - g g below 0 would be a rounding of 0.
  const double cos2 = std::max(1 - g * g, 0.0);
  const float s = Store(g / std::sqrt(std::sqrt(cos2) * 2 + 2));
  const float c = Store(std::sqrt(1 - static_cast<double>(s) * s));
  const double sd = s;
  const double cd = c;
  for (int i = 1; i <= n; ++i) {
    if (i != L && i != M) {
      const double x = W(i, L);
      const double y = W(i, M);
      const float newM = Store(x * sd + y * cd);
      const float newL = Store(x * cd - y * sd);
      W(M, i) = newM;
      W(i, M) = newM;
      W(L, i) = newL;
      W(i, L) = newL;
    }
    const double x = R(i, L);
    const double y = R(i, M);
    R(i, M) = Store(x * sd + y * cd);
    R(i, L) = Store(x * cd - y * sd);
  }
  W(L, L) = Store(a * cd * cd + (b * sd * sd - o * sd * cd * 2));
  W(M, M) = Store((a * sd * sd + b * cd * cd) + o * sd * cd * 2);
  const float off = Store((a - b) * sd * cd + (cd * cd - sd * sd) * o);
  W(L, M) = off;
  W(M, L) = off;
}

// Bubble sort of the diagonal into descending order, then the output.
void SortInto(const Matrix& W, const Matrix& R, int n, Matrix& D, Matrix& V) {
  common::Vector e(1, n);
  common::BoundedVector<std::int16_t> p(1, n);
  for (int i = 1; i <= n; ++i) {
    e(i) = W(i, i);
    p(i) = static_cast<std::int16_t>(i);
  }
  for (int k = 2; k <= n; ++k) {
    bool exchanged = false;
    for (int i = 1; i <= n - k + 1; ++i) {
      if (e(i) < e(i + 1)) {
        std::swap(e(i), e(i + 1));
        std::swap(p(i), p(i + 1));
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
  D.Redim(1, n, 1, n);
  V.Redim(1, n, 1, n);
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) V(i, j) = R(i, p(j));
    D(j, j) = e(j);
  }
}

// The input's diagonal as it stands and the identity: what a decomposition
// that cannot run leaves behind.
bool GiveUp(const Matrix& W, int n, Matrix& D, Matrix& V) {
  D.Redim(1, n, 1, n);
  V.Redim(1, n, 1, n);
  for (int i = 1; i <= n; ++i) {
    D(i, i) = W(i, i);
    V(i, i) = 1;
  }
  return false;
}

}  // namespace

bool JacobiEigen(const Matrix& A, Matrix& D, Matrix& V) {
  int sweeps = 0;
  return JacobiEigen(A, D, V, sweeps);
}

bool JacobiEigen(const Matrix& A, Matrix& D, Matrix& V, int& sweeps) {
  sweeps = 0;
  const int n = A.Rows().upper;
  Matrix W(1, n, 1, n);
  Matrix R(1, n, 1, n);
  bool finite = true;
  float largest = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      W(i, j) = A(i, j);
      if (!std::isfinite(W(i, j))) finite = false;
      largest = std::max(largest, std::fabs(W(i, j)));
    }
    R(i, i) = 1;
  }
  if (!finite) return GiveUp(W, n, D, V);
  // A 1 x 1 matrix is its own decomposition (the statistics need n >= 2).
  if (n < 2) return !GiveUp(W, n, D, V);

  // The iteration runs on W scaled by 2^-exponent, which brings the largest
  // element into [1, 2): no square of the statistics can overflow, and the
  // elements that matter stay clear of the subnormal range. A power of two
  // changes no bit of the sines, cosines and ratios; the principal values
  // are scaled back at the end.
  int exponent = 0;
  if (largest > 0) {
    std::frexp(largest, &exponent);
    exponent -= 1;
  }
  if (exponent != 0) {
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) W(i, j) = std::ldexp(W(i, j), -exponent);
    }
  }

  // Statistics of the input: off-diagonal mean square, diagonal variance.
  float offSum = 0;
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j <= i - 1; ++j) {
      offSum = Store(offSum + static_cast<double>(W(i, j)) * W(i, j) * 2);
    }
  }
  // m and v stay in double precision: of the statistics only the partial
  // sums, the tolerance and the threshold are stored.
  const double m = static_cast<double>(offSum) / (static_cast<double>(n) * n - n);
  float t = 0;
  float q = 0;
  for (int i = 1; i <= n; ++i) {
    t = Store(static_cast<double>(t) + W(i, i));
    q = Store(static_cast<double>(q) + static_cast<double>(W(i, i)) * W(i, i));
  }
  const double v = (q - static_cast<double>(t) * (static_cast<double>(t) / n)) / n;
  // For a diagonal input with equal elements rounding can leave v just below
  // zero; such an input needs no rotation, so the root is taken of 0.
  const double spread = (v + m) / 2;
  const float tolerance = Store(static_cast<double>(1E-10f) * std::sqrt(spread > 0 ? spread : 0.0));
  const float endTolerance = std::max(tolerance, kToleranceFloor);
  // Off-diagonal elements whose squares vanish beside the largest element
  // leave a threshold of 0, under which the rotations would chase subnormal
  // round-off for ever: the threshold starts no lower than the smallest
  // normal single.
  float threshold = std::max(Store(std::sqrt(m)), std::numeric_limits<float>::min());

  bool ended = false;
  while (sweeps < kJacobiSweepLimit && !ended) {
    ++sweeps;
    bool rotated = false;
    for (int M = 2; M <= n; ++M) {
      for (int L = 1; L <= M - 1; ++L) {
        if (std::fabs(W(L, M)) > threshold && !BelowResolution(W(L, L), W(M, M), W(L, M))) {
          Rotate(W, R, n, L, M);
          rotated = true;
        }
      }
    }
    if (!rotated) {
      if (threshold > endTolerance) {
        threshold = Store(static_cast<double>(threshold) / n);
      } else {
        ended = true;
      }
    }
  }
  if (exponent != 0) {
    for (int i = 1; i <= n; ++i) {
      W(i, i) = std::ldexp(W(i, i), exponent);
      if (!std::isfinite(W(i, i))) ended = false;  // a principal value beyond single precision
    }
  }
  SortInto(W, R, n, D, V);
  return ended;
}

}  // namespace numerics
