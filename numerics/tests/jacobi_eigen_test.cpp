#include "numerics/jacobi_eigen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <Eigen/Eigenvalues>
#include <gtest/gtest.h>

#include "numerics/matrix_algebra.h"

namespace numerics {
namespace {

using common::Matrix;
using common::Matrix3;

void ExpectColumn(const Matrix& V, int j, float x, float y, float z, float tolerance = 0) {
  EXPECT_NEAR(V(1, j), x, tolerance) << "column " << j;
  EXPECT_NEAR(V(2, j), y, tolerance) << "column " << j;
  EXPECT_NEAR(V(3, j), z, tolerance) << "column " << j;
}

void ExpectOffDiagonalZero(const Matrix& D) {
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      if (i != j) {
        EXPECT_EQ(D(i, j), 0);
      }
    }
  }
}

TEST(JacobiEigen, DiagonalInputIsSortedWithoutRotation) {
  Matrix D, V;
  EXPECT_TRUE(JacobiEigen(Matrix3{{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, D, V));
  EXPECT_EQ(D, (Matrix3{{3, 0, 0}, {0, 2, 0}, {0, 0, 1}}));
  EXPECT_EQ(V, (Matrix3{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));  // e2, e3, e1
}

TEST(JacobiEigen, EqualValuesKeepTheirDiagonalOrder) {
  Matrix D, V;
  EXPECT_TRUE(JacobiEigen(Matrix3{{2, 0, 0}, {0, 5, 0}, {0, 0, 2}}, D, V));
  EXPECT_EQ(D, (Matrix3{{5, 0, 0}, {0, 2, 0}, {0, 0, 2}}));
  EXPECT_EQ(V, (Matrix3{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}));  // e2, e1, e3
}

TEST(JacobiEigen, EqualDiagonalInTheRotatedPlaneTurnsByFortyFiveDegrees) {
  Matrix D, V;
  EXPECT_TRUE(JacobiEigen(Matrix3{{1, 1, 0}, {1, 1, 0}, {0, 0, 0}}, D, V));
  EXPECT_EQ(D(1, 1), 1.9999999f);
  EXPECT_EQ(D(2, 2), 0);
  EXPECT_EQ(D(3, 3), 0);
  ExpectOffDiagonalZero(D);
  // 0.7071068 to seven digits: the single nearest to the square root of 1/2.
  const float r = static_cast<float>(std::sqrt(0.5));
  ExpectColumn(V, 1, r, r, 0);
  ExpectColumn(V, 2, -r, r, 0);
  ExpectColumn(V, 3, 0, 0, 1);
}

TEST(JacobiEigen, GeneralTensorGivesItsPrincipalValuesAndLeavesTheInput) {
  const Matrix3 A{{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
  const Matrix3 before = A;
  Matrix D, V;
  EXPECT_TRUE(JacobiEigen(A, D, V));
  EXPECT_EQ(A, before);
  EXPECT_NEAR(D(1, 1), 6.66908f, 5e-5);
  EXPECT_NEAR(D(2, 2), 3.47602f, 5e-5);
  EXPECT_NEAR(D(3, 3), 1.85490f, 5e-5);
  ExpectOffDiagonalZero(D);
  EXPECT_LT(V(3, 3), 0);  // the third direction points up before orientation
  OrientEigenvectors(V, V, -1);
  EXPECT_GT(V(3, 3), 0);
}

TEST(JacobiEigen, DiagonalWithEqualElementsNeedsNoRotation) {
  // Rounding leaves the diagonal variance of 0.1 I just below zero.
  for (float value : {0.1f, 1.0f / 3, 7.7f, 0.0f}) {
    const Matrix3 A{{value, 0, 0}, {0, value, 0}, {0, 0, value}};
    Matrix D, V;
    EXPECT_TRUE(JacobiEigen(A, D, V)) << value;
    EXPECT_EQ(D, A) << value;
    EXPECT_EQ(V, Matrix3::Identity()) << value;
  }
}

TEST(JacobiEigen, InputThatIsNotFiniteStopsAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float bad : {nan, inf, -inf}) {
    Matrix D, V;
    EXPECT_FALSE(JacobiEigen(Matrix3{{1, bad, 0}, {bad, 2, 0}, {0, 0, 3}}, D, V));
    EXPECT_EQ(V, Matrix3::Identity());
    EXPECT_EQ(D(3, 3), 3);
  }
}

TEST(JacobiEigen, ElementsWhoseSquaresLeaveSinglePrecisionAreDecomposed) {
  Matrix D, V;
  ASSERT_TRUE(JacobiEigen(Matrix3{{1E20f, 1E19f, 0}, {1E19f, 2E20f, 0}, {0, 0, 1}}, D, V));
  EXPECT_NEAR(D(1, 1) / 1E20, 2.0099020, 1E-6);
  EXPECT_NEAR(D(2, 2) / 1E20, 0.9900980, 1E-6);
  EXPECT_EQ(D(3, 3), 1);
  ExpectOffDiagonalZero(D);
  ExpectColumn(V, 3, 0, 0, 1);

  ASSERT_TRUE(JacobiEigen(Matrix3{{1, 3E30f, 0}, {3E30f, 2, 0}, {0, 0, 3}}, D, V));
  EXPECT_FLOAT_EQ(D(1, 1), 3E30f);
  EXPECT_FLOAT_EQ(D(3, 3), -3E30f);
  EXPECT_EQ(D(2, 2), 3);

  // Elements whose squares vanish beside the largest one are round-off.
  ASSERT_TRUE(JacobiEigen(Matrix3{{1E30f, 1E-10f, 0}, {1E-10f, 1, 0.3f}, {0, 0.3f, 2}}, D, V));
  EXPECT_EQ(D(1, 1), 1E30f);
  EXPECT_NEAR(D(2, 2), 2.0830952, 1E-6);
  EXPECT_NEAR(D(3, 3), 0.9169048, 1E-6);
  ExpectColumn(V, 1, 1, 0, 0);

  // A principal value beyond the single-precision range is no result.
  EXPECT_FALSE(JacobiEigen(Matrix3{{3E38f, 3E38f, 0}, {3E38f, 3E38f, 0}, {0, 0, 0}}, D, V));
  EXPECT_EQ(D(1, 1), std::numeric_limits<float>::infinity());
}

TEST(JacobiEigen, ScalingTheInputByAPowerOfTwoScalesTheValuesAndKeepsEveryBit) {
  const Matrix3 A{{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
  Matrix D, V;
  ASSERT_TRUE(JacobiEigen(A, D, V));
  for (int exponent : {-100, -60, -1, 1, 40, 100}) {
    Matrix3 scaled;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) scaled(i, j) = std::ldexp(A(i, j), exponent);
    }
    Matrix scaledD, scaledV;
    ASSERT_TRUE(JacobiEigen(scaled, scaledD, scaledV)) << exponent;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(scaledD(i, i), std::ldexp(D(i, i), exponent)) << exponent;
    EXPECT_EQ(scaledV, V) << exponent;
  }
}

TEST(JacobiEigen, LargerMatricesTakeTheirSizeFromTheInput) {
  Matrix A(1, 4, 1, 4);
  const float values[4][4] = {{4, 1, 0, 0}, {1, 3, 1, 0}, {0, 1, 2, 1}, {0, 0, 1, 1}};
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) A(i, j) = values[i - 1][j - 1];
  }
  Matrix D, V;
  EXPECT_TRUE(JacobiEigen(A, D, V));
  EXPECT_EQ(D.Rows(), (common::IndexRange{1, 4}));
  Eigen::Matrix4d E;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) E(i, j) = values[i][j];
  }
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix4d> solver(E);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(D(i, i), solver.eigenvalues()(4 - i), 1e-5);
}

// --- precision of the procedure ---

// The procedure step by step as the laboratory's evaluation defines it: the
// elements of W and R, the tolerance, the threshold and the sine and cosine
// of each rotation are singles; everything between two of those stores is
// carried in double precision.
void ProcedureAsDefined(const Matrix3& A, Matrix3& D, Matrix3& V) {
  const int n = 3;
  float W[4][4] = {}, R[4][4] = {};
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) W[i][j] = A(i, j);
    R[i][i] = 1;
  }
  float offSum = 0, t = 0, q = 0;
  for (int i = 2; i <= n; ++i) {
    for (int j = 1; j <= i - 1; ++j) offSum = static_cast<float>(offSum + double{W[i][j]} * W[i][j] * 2);
  }
  for (int i = 1; i <= n; ++i) {
    t = static_cast<float>(double{t} + W[i][i]);
    q = static_cast<float>(double{q} + double{W[i][i]} * W[i][i]);
  }
  const double m = double{offSum} / (n * n - n);
  const double v = (q - double{t} * (double{t} / n)) / n;
  const float tau = static_cast<float>(double{1E-10f} * std::sqrt(std::max((v + m) / 2, 0.0)));
  float theta = static_cast<float>(std::sqrt(m));
  for (;;) {
    bool rotated = false;
    for (int M = 2; M <= n; ++M) {
      for (int L = 1; L <= M - 1; ++L) {
        if (!(std::fabs(W[L][M]) > theta)) continue;
        rotated = true;
        const double a = W[L][L], b = W[M][M], o = W[L][M];
        const double h = (a - b) / 2;
        const double g = h == 0 ? -1 : (-(h > 0 ? 1.0 : -1.0) / std::sqrt(o * o + h * h)) * o;
        const float s = static_cast<float>(g / std::sqrt(std::sqrt(1 - g * g) * 2 + 2));
        const float c = static_cast<float>(std::sqrt(1 - double{s} * s));
        for (int i = 1; i <= n; ++i) {
          if (i != L && i != M) {
            const double x = W[i][L], y = W[i][M];
            W[M][i] = W[i][M] = static_cast<float>(x * s + y * c);
            W[L][i] = W[i][L] = static_cast<float>(x * c - y * s);
          }
          const double x = R[i][L], y = R[i][M];
          R[i][M] = static_cast<float>(x * s + y * c);
          R[i][L] = static_cast<float>(x * c - y * s);
        }
        W[L][L] = static_cast<float>(a * c * c + (b * s * s - o * s * c * 2));
        W[M][M] = static_cast<float>((a * s * s + b * c * c) + o * s * c * 2);
        W[L][M] = W[M][L] = static_cast<float>((a - b) * s * c + (double{c} * c - double{s} * s) * o);
      }
    }
    if (rotated) continue;
    if (theta > tau) {
      theta = static_cast<float>(double{theta} / n);
    } else {
      break;
    }
  }
  float e[4];
  int p[4];
  for (int i = 1; i <= n; ++i) e[i] = W[i][i], p[i] = i;
  for (int k = 2; k <= n; ++k) {
    bool exchanged = false;
    for (int i = 1; i <= n - k + 1; ++i) {
      if (e[i] < e[i + 1]) {
        std::swap(e[i], e[i + 1]);
        std::swap(p[i], p[i + 1]);
        exchanged = true;
      }
    }
    if (!exchanged) break;
  }
  D = Matrix3{{e[1], 0, 0}, {0, e[2], 0}, {0, 0, e[3]}};
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i <= n; ++i) V(i, j) = R[i][p[j]];
  }
}

TEST(JacobiEigen, KeepsInSinglePrecisionOnlyWhatTheProcedureStores) {
  // Rounding h, g or the statistics to singles as well moves most results
  // by a unit in the last place.
  std::mt19937 rng(4711);
  std::uniform_real_distribution<float> offset(-0.1f, 0.1f);
  for (int trial = 0; trial < 300; ++trial) {
    Matrix3 A;
    for (int i = 1; i <= 3; ++i) {
      for (int j = i; j <= 3; ++j) A(i, j) = A(j, i) = (i == j ? 1.0f : 0.0f) + offset(rng) * (trial % 3 + 1);
    }
    Matrix D, V;
    Matrix3 expectedD, expectedV;
    ASSERT_TRUE(JacobiEigen(A, D, V));
    ProcedureAsDefined(A, expectedD, expectedV);
    EXPECT_EQ(D, expectedD) << "trial " << trial;
    EXPECT_EQ(V, expectedV) << "trial " << trial;
  }
}

// --- against an independent solver ---

struct Reference {
  Eigen::Vector3d values;   // descending
  Eigen::Matrix3d vectors;  // columns
};

Reference Solve(const Matrix3& A) {
  Eigen::Matrix3d M;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) M(i, j) = A(i + 1, j + 1);
  }
  Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(M);
  Reference r;
  for (int i = 0; i < 3; ++i) {
    r.values(i) = solver.eigenvalues()(2 - i);
    r.vectors.col(i) = solver.eigenvectors().col(2 - i);
  }
  return r;
}

Matrix3 RandomRotation(std::mt19937& rng) {
  std::normal_distribution<double> normal;
  Eigen::Vector4d q(normal(rng), normal(rng), normal(rng), normal(rng));
  q.normalize();
  const Eigen::Matrix3d R = Eigen::Quaterniond(q(0), q(1), q(2), q(3)).toRotationMatrix();
  Matrix3 out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) out(i + 1, j + 1) = static_cast<float>(R(i, j));
  }
  return out;
}

// A symmetric single-precision tensor R diag(k) R^T.
Matrix3 Tensor(const Matrix3& R, float k1, float k2, float k3) {
  Matrix3 P;
  RotateTensor(R, Matrix3{{k1, 0, 0}, {0, k2, 0}, {0, 0, k3}}, P);
  for (int i = 1; i <= 3; ++i) {
    for (int j = i + 1; j <= 3; ++j) P(j, i) = P(i, j);
  }
  return P;
}

// Checks one decomposition: values within 1E-5 of the largest magnitude,
// directions within 0.01 degree where the value is separated from the
// others, and for clustered values the subspace by the residual A v - k v.
// At most maxSweeps sweeps.
void CheckAgainstReference(const Matrix3& A, const std::string& what, int maxSweeps = kJacobiSweepLimit) {
  Matrix D, V;
  int sweeps = 0;
  ASSERT_TRUE(JacobiEigen(A, D, V, sweeps)) << what;
  EXPECT_LE(sweeps, maxSweeps) << what;
  const Reference ref = Solve(A);
  const double scale = std::max({std::fabs(ref.values(0)), std::fabs(ref.values(2)), 1e-30});
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(D(i + 1, i + 1), ref.values(i), 1e-5 * scale) << what << " value " << i + 1;
    if (i > 0) {
      EXPECT_GE(D(i, i), D(i + 1, i + 1)) << what;
    }
  }
  Eigen::Matrix3d Vd, Ad;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      Vd(i, j) = V(i + 1, j + 1);
      Ad(i, j) = A(i + 1, j + 1);
    }
  }
  EXPECT_LT((Vd.transpose() * Vd - Eigen::Matrix3d::Identity()).norm(), 1e-6) << what;
  for (int i = 0; i < 3; ++i) {
    double gap = std::numeric_limits<double>::infinity();
    for (int j = 0; j < 3; ++j) {
      if (j != i) gap = std::min(gap, std::fabs(ref.values(i) - ref.values(j)));
    }
    const Eigen::Vector3d v = Vd.col(i);
    if (gap > 1e-2 * scale) {
      // The angle from sine and cosine together: acos alone is too coarse
      // near 1 for single-precision unit vectors.
      const Eigen::Vector3d r = ref.vectors.col(i);
      const double degrees = std::atan2(v.cross(r).norm(), std::fabs(v.dot(r))) * 180 / M_PI;
      EXPECT_LT(degrees, 0.01) << what << " direction " << i + 1 << " gap " << gap;
    }
    EXPECT_LT((Ad * v - D(i + 1, i + 1) * v).norm(), 2e-6 * scale) << what << " residual " << i + 1;
  }
}

TEST(JacobiEigenProperty, AgreesWithAnIndependentSolverNearTheIdentity) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> spread(-0.08f, 0.08f);
  for (int trial = 0; trial < 400; ++trial) {
    const Matrix3 R = RandomRotation(rng);
    const Matrix3 A = Tensor(R, 1 + spread(rng), 1 + spread(rng), 1 + spread(rng));
    CheckAgainstReference(A, "near identity " + std::to_string(trial));
  }
}

TEST(JacobiEigenProperty, AgreesWithAnIndependentSolverForStrongAnisotropy) {
  std::mt19937 rng(77);
  std::uniform_real_distribution<float> logScale(-4.0f, 1.5f);
  std::uniform_int_distribution<int> signs(0, 3);
  for (int trial = 0; trial < 400; ++trial) {
    const Matrix3 R = RandomRotation(rng);
    float k[3];
    for (float& value : k) value = std::pow(10.0f, logScale(rng)) * (signs(rng) == 0 ? -1 : 1);
    CheckAgainstReference(Tensor(R, k[0], k[1], k[2]), "anisotropic " + std::to_string(trial));
  }
}

TEST(JacobiEigenProperty, AgreesForTiesAndDegenerateTensors) {
  std::mt19937 rng(5);
  struct Values {
    float k1, k2, k3;
  };
  const Values cases[] = {
      {1.2f, 1.2f, 0.6f}, {1.5f, 0.75f, 0.75f}, {1, 1, 1},     {2, 0, 0},   {0, 0, 0},
      {1, 0, -1},         {1, 1, 1.0000001f},   {3, -3, -3},   {1E-6f, 0, 0}, {1E5f, 1E5f, 1},
  };
  for (const Values& v : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      const Matrix3 A = Tensor(RandomRotation(rng), v.k1, v.k2, v.k3);
      CheckAgainstReference(A, "tie " + std::to_string(v.k1) + "," + std::to_string(v.k2) + "," +
                                   std::to_string(v.k3));
    }
  }
  // Axis-aligned ties need no rotation at all.
  CheckAgainstReference(Matrix3{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}, "scalar");
  CheckAgainstReference(Matrix3{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, "zero");
}

// Near-isotropic tensors at every scale: off-diagonal elements far below the
// diagonal, which leave the spread of the input at round-off, and tensors
// with two equal principal values.
TEST(JacobiEigenProperty, AgreesForNearIsotropicTensorsAtAnyScaleInFewSweeps) {
  constexpr int kFewSweeps = 64;
  std::mt19937 rng(909);
  std::uniform_real_distribution<float> unit(-1, 1);
  std::uniform_real_distribution<float> mantissa(0.5f, 2);
  for (int scaleExponent = -20; scaleExponent <= 20; scaleExponent += 5) {
    const float scale = std::pow(10.0f, static_cast<float>(scaleExponent));
    for (int offExponent = 3; offExponent <= 12; ++offExponent) {
      for (int trial = 0; trial < 12; ++trial) {
        const float d = (trial % 2 ? -1 : 1) * mantissa(rng) * scale;
        const float e = std::pow(10.0f, static_cast<float>(-offExponent)) * scale;
        const float a = unit(rng) * e, b = unit(rng) * e, c = unit(rng) * e;
        CheckAgainstReference(Matrix3{{d, a, b}, {a, d, c}, {b, c, d}},
                              "equal diagonal 1E" + std::to_string(scaleExponent) + " off 1E-" +
                                  std::to_string(offExponent) + " trial " + std::to_string(trial),
                              kFewSweeps);
      }
    }
    for (float gap : {0.0f, 1E-12f, 1E-9f, 1E-6f, 1E-3f, 0.5f}) {
      for (int trial = 0; trial < 12; ++trial) {
        const float k = mantissa(rng) * scale;
        const float other = k * (1 + (trial % 3 ? gap : -gap));
        const Matrix3 R = RandomRotation(rng);
        const Matrix3 A = trial % 2 ? Tensor(R, k, k, other) : Tensor(R, other, k, k);
        CheckAgainstReference(A, "two equal 1E" + std::to_string(scaleExponent) + " gap " + std::to_string(gap) +
                                     " trial " + std::to_string(trial),
                              kFewSweeps);
      }
    }
  }
}

TEST(JacobiEigenProperty, PrincipalAxesAfterOrientationPointDownward) {
  std::mt19937 rng(11);
  for (int trial = 0; trial < 50; ++trial) {
    Matrix D, V;
    ASSERT_TRUE(JacobiEigen(Tensor(RandomRotation(rng), 1.1f, 1.0f, 0.9f), D, V));
    OrientEigenvectors(V, V, -1);
    for (int j = 1; j <= 3; ++j) EXPECT_GE(V(3, j), 0);
  }
}

}  // namespace
}  // namespace numerics
