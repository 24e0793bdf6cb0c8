/*
 * Checks the statistics drawn from a fitted and normed tensor, and the fit of an exponent to
 * records without an alternating field. Most tests skip the measuring road: they build a TensorFit
 * or a set of principal values by hand and compare the results with worked numbers, with Eigen or
 * with a separate double-precision model. FittedRecord is the exception and goes the whole way
 * through FitTensor and NormaliseTensor, since only real arithmetic leaves the round-off it is
 * there to show. Where single-precision order matters the comparison is exact; elsewhere it has a
 * tolerance.
 */
#include "evaluation/anisotropy_statistics.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <random>

#include "numerics/matrix_algebra.h"

namespace evaluation {
namespace {

constexpr double kDeg = 57.29577951308232;

// A normed fit with the given tensor and residual.
TensorFit NormedFit(const common::Tensor6& tensor, float sigma, int valueCount) {
  TensorFit fit;
  fit.fittedTensor = tensor;
  fit.residualSigma = sigma;
  fit.measuredValues.Redim(1, valueCount);
  fit.normalised = true;
  return fit;
}

// The critical values are the 95 per cent points of the F distribution with 2 and n - 6 degrees of
// freedom: 3.8853 for 2 and 12, 9.5521 for 2 and 3.
struct Expected {
  int valueCount;
  double weight;
  double fCritical;
};

TEST(AnisotropyStatistics, WorkedExampleInBothDesigns) {
  // Principal values 1.1, 1.0, 0.9 and sigma 0.01.
  for (const Expected& e : {Expected{18, 1, 3.8853}, Expected{9, 2, 9.5521}}) {
    SCOPED_TRACE(e.valueCount);
    const MeasurementDesign design = LoadDesignMatrices(e.valueCount);
    AnisotropyStatistics s;
    ComputeAnisotropyStatistics(NormedFit(common::Tensor6(1.1f, 1.0f, 0.9f, 0, 0, 0), 0.01f, e.valueCount), design,
                                s);
    EXPECT_FLOAT_EQ(s.principalValues(1), 1.1f);
    EXPECT_FLOAT_EQ(s.principalValues(2), 1.0f);
    EXPECT_FLOAT_EQ(s.principalValues(3), 0.9f);
    EXPECT_NEAR(s.principalMean, 1.0, 1E-6);
    const double w = e.weight;
    // The error is sqrt(0.4 w) x sigma; with w = 1 and sigma 0.01 that is 0.0063246.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(s.principalError(i), std::sqrt(w) * 0.0063246, 1E-6);
    // 0.4 w x (1.21 + 1 + 0.81 - 3) / 0.0001 gives 80 w. The pair tests are 0.5 w x (0.1 /
    // 0.01)^2, which is 50 w for both neighbouring pairs.
    EXPECT_NEAR(s.fTestAnisotropy, 80 * w, 1E-3 * w);
    EXPECT_NEAR(s.fTest12, 50 * w, 1E-3 * w);
    EXPECT_NEAR(s.fTest23, 50 * w, 1E-3 * w);
    EXPECT_FLOAT_EQ(s.fCritical, static_cast<float>(e.fCritical));
    EXPECT_NEAR(s.confidenceFactor, std::sqrt(2 * e.fCritical), 1E-6);
    const double factor = std::sqrt(2 * e.fCritical);
    // Twice the difference of the principal values for the pairs 1-2, 2-3 and 3-1. The last pair
    // lies furthest apart and so has the smallest angles.
    const double d[] = {0.2, 0.2, 0.4};
    for (int i = 1; i <= 3; ++i) {
      const double dd = d[i - 1];
      // For w = 1 the first angle is atan(0.01 / 0.2) = 2.862 degrees. The confidence angle widens
      // sigma by sqrt(2 x 3.8853) = 2.7876 first, which gives 7.935 degrees.
      EXPECT_NEAR(s.errorAngles(i), std::sqrt(w) * std::atan2(0.01, dd) * kDeg, 5E-4) << i;
      EXPECT_NEAR(s.confidenceAngles(i), std::sqrt(w) * std::atan2(factor * 0.01, dd) * kDeg, 5E-4) << i;
    }
    if (e.valueCount == 18) {
      // The figures as the laboratory's table gives them.
      EXPECT_NEAR(s.errorAngles(1), 2.862, 5E-4);
      EXPECT_NEAR(s.errorAngles(3), 1.432, 5E-4);
      EXPECT_NEAR(s.confidenceAngles(1), 7.935, 5E-4);
      EXPECT_NEAR(s.confidenceAngles(3), 3.986, 5E-4);
    }
  }
}

// With k1 = k2 the angle is atan2(sigma, 0), a right angle whatever sigma is. The weight is
// applied after the arctangent, so the quick design reports about 127.28 degrees; the result is
// not limited to 90.
TEST(AnisotropyStatistics, EqualPrincipalValuesGiveNinetyDegreeAnglesTimesRootWeight) {
  for (int n : {18, 9}) {
    const MeasurementDesign design = LoadDesignMatrices(n);
    AnisotropyStatistics s;
    ComputeAnisotropyStatistics(NormedFit(common::Tensor6(1.05f, 1.05f, 0.9f, 0, 0, 0), 0.02f, n), design, s);
    EXPECT_EQ(s.fTest12, 0.0f);
    EXPECT_NEAR(s.errorAngles(1), std::sqrt(design.designWeight) * 90, 1E-4);
    EXPECT_NEAR(s.confidenceAngles(1), std::sqrt(design.designWeight) * 90, 1E-4);
  }
}

TEST(AnisotropyStatistics, QuickDesignAnglesScaleTheRadiansInSinglePrecision) {
  // sqrt(w) x angle is a single; only the product with the degrees constant
  // is formed in double precision. Forming sqrt(2) x angle in double
  // differs in the last bit for many of these residuals.
  const MeasurementDesign design = LoadDesignMatrices(9);
  const float rootWeight = std::sqrt(2.0f);
  for (int i = 1; i <= 40; ++i) {
    const float sigma = static_cast<float>(i) * 1E-5f;
    AnisotropyStatistics s;
    ComputeAnisotropyStatistics(NormedFit(common::Tensor6(1.1f, 1.0f, 0.9f, 0, 0, 0), sigma, 9), design, s);
    for (int pair = 1; pair <= 3; ++pair) {
      // Takes the pairs round in a ring: 1-2, 2-3, then 3-1.
      const int next = pair % 3 + 1;
      const float d = 2 * std::fabs(s.principalValues(pair) - s.principalValues(next));
      const float error = rootWeight * numerics::Atan2(sigma, d);
      const float confidence = rootWeight * numerics::Atan2(s.confidenceFactor * sigma, d);
      // The comparison is exact, so the expected value has to repeat each rounding step: a
      // single-precision angle, a double-precision product, then back to single. The constant
      // needs the same digits too, which is why kDeg is not used.
      EXPECT_EQ(s.errorAngles(pair), static_cast<float>(static_cast<double>(error) * 57.29577951)) << i;
      EXPECT_EQ(s.confidenceAngles(pair), static_cast<float>(static_cast<double>(confidence) * 57.29577951)) << i;
    }
  }
}

// A perfect fit is reported through the flag together with errors of exactly 0. The tests and
// angles are not looked at, because they have no meaning then.
void ExpectPerfectFit(const AnisotropyStatistics& s) {
  EXPECT_FALSE(s.statisticsDefined);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s.principalError(i), 0.0f);
}

TEST(AnisotropyStatistics, TestsBeyondAThousandMillionAreResults) {
  // A strongly anisotropic specimen of the quick design with a very small
  // residual: the tests are large, and every one of them is a value.
  AnisotropyStatistics s;
  ComputeAnisotropyStatistics(NormedFit(common::Tensor6(2.90f, 0.073f, 0.025f, 0, 0, 0), 1.41E-5f, 9),
                              LoadDesignMatrices(9), s);
  EXPECT_TRUE(s.statisticsDefined);
  // With w = 2 this is 0.8 x 5.41995 / (1.41E-5)^2, about 2.18E10. A limit on the size of the
  // tests would wrongly mark such a specimen as undefined.
  EXPECT_NEAR(s.fTestAnisotropy, 2.18E10, 0.01E10);
  EXPECT_NEAR(s.fTest12, 4.02E10, 0.01E10);
  EXPECT_NEAR(s.fTest23, 1.159E7, 0.001E7);
}

TEST(AnisotropyStatistics, PerfectFitLeavesTheTestsAndTheAnglesUndefined) {
  AnisotropyStatistics s;
  ComputeAnisotropyStatistics(NormedFit(common::Tensor6(1.1f, 1.0f, 0.9f, 0, 0, 0), 0, 18), LoadDesignMatrices(18),
                              s);
  ExpectPerfectFit(s);
}

// The record that a tensor K (Tensor6 order) gives along the design's field
// directions, fitted and normed; value i off by misfit x K(1) x sin(1.7 i).
TensorFit FittedRecord(const MeasurementDesign& design, const common::Tensor6& K, float misfit) {
  AnisotropyRecord record;
  record.valueCount = design.valueCount;
  record.directField = 50E-6f;
  record.measuredValues.Redim(1, design.valueCount);
  // Unfolds the six components, ordered k11, k22, k33, k12, k23, k31, into the full symmetric
  // matrix, so that its product with the field gives all three measured components.
  const common::Matrix3 M{{K(1), K(4), K(6)}, {K(4), K(2), K(5)}, {K(6), K(5), K(3)}};
  for (int d = 1; d <= design.valueCount / 3; ++d) {
    const common::Vector3 h = FieldDirection(design, d);
    for (int c = 1; c <= 3; ++c) {
      const float value = M(c, 1) * h(1) + M(c, 2) * h(2) + M(c, 3) * h(3);
      // Same numbering as the rows of the design matrix: direction 2, component 1 is value 4.
      const int i = 3 * d - 3 + c;
      // The misfit is scaled by K(1), so it stays the same fraction of the values at every size of
      // tensor. The sine only spreads it unevenly, so that the six components cannot absorb it
      // all.
      record.measuredValues(i) = value + misfit * K(1) * std::sin(1.7f * static_cast<float>(i));
    }
  }
  TensorFit fit;
  FitTensor(design, record, fit);
  // Equal volumes cancel in the correction. They affect only meanPerField, not the normed values.
  NormaliseTensor(record, 10, 10, fit);
  return fit;
}

TEST(AnisotropyStatistics, ResidualAtTheRoundOffOfTheValuesIsAPerfectFit) {
  const common::Tensor6 isotropic(1, 1, 1, 0, 0, 0);
  const common::Tensor6 anisotropic(1.1f, 1.0f, 0.9f, 0.02f, -0.01f, 0.03f);
  for (int n : {18, 9}) {
    const MeasurementDesign design = LoadDesignMatrices(n);
    // The sizes span more than thirteen powers of ten, because the perfect-fit decision has to
    // depend on the residual relative to the values. A fixed threshold would fail at one end or
    // the other.
    for (float scale : {7.0710678E-3f, 1E-9f, 3E4f}) {
      for (const common::Tensor6& shape : {isotropic, anisotropic}) {
        common::Tensor6 K;
        for (int i = 1; i <= 6; ++i) K(i) = shape(i) * scale;
        SCOPED_TRACE(testing::Message() << n << " values, scale " << scale << ", k11 " << shape(1));
        AnisotropyStatistics s;
        ComputeAnisotropyStatistics(FittedRecord(design, K, 0), design, s);
        ExpectPerfectFit(s);
        // A misfit of some units in the sixth digit is a residual.
        ComputeAnisotropyStatistics(FittedRecord(design, K, 3E-6f), design, s);
        EXPECT_GT(s.principalError(1), 0);
        EXPECT_TRUE(s.statisticsDefined);
        EXPECT_GE(s.fTestAnisotropy, 0);
      }
    }
  }
}

TEST(AnisotropyStatistics, AnisotropyTestIsNeverNegative) {
  // Principal values equal but for rounding: k1^2 + k2^2 + k3^2 - 3 mean^2
  // can come out below 0 in single precision.
  // Each case is one unit in the last place apart.
  const MeasurementDesign design = LoadDesignMatrices(18);
  const common::Tensor6 cases[] = {
      {1.41861105f, 1.41861093f, 1.41861093f, 0, 0, 0},
      {0.854138076f, 0.854138076f, 0.854138017f, 0, 0, 0},
      {1.0f, 1.0f, 1.0f, 0, 0, 0},
  };
  for (const common::Tensor6& k : cases) {
    // The small sigma makes a wrong sign easy to see: a rounding difference of -1E-7, divided by
    // 1E-12 and multiplied by 0.4, would come out as -40000.
    for (float sigma : {1E-6f, 1E-3f}) {
      AnisotropyStatistics s;
      ComputeAnisotropyStatistics(NormedFit(k, sigma, 18), design, s);
      EXPECT_GE(s.fTestAnisotropy, 0) << k(1) << " " << sigma;
    }
  }
}

// Every component is finite by itself, with 3E38 below the single-precision limit of about 3.4E38.
// Only the sum k11 + k12 along the diagonal direction passes it, so looking at the input alone
// would not reveal the case.
TEST(AnisotropyStatistics, TensorWithoutPrincipalAxesInSinglePrecisionIsRefused) {
  // Its largest principal value, 6E38, lies beyond the single-precision range.
  AnisotropyStatistics s;
  try {
    ComputeAnisotropyStatistics(NormedFit(common::Tensor6(3E38f, 3E38f, 0, 3E38f, 0, 0), 0.01f, 18),
                                LoadDesignMatrices(18), s);
    FAIL() << "evaluated";
  } catch (const RecordNotEvaluated& error) {
    EXPECT_EQ(std::string(error.what()), kNoPrincipalAxes);
  }
}

// Only the flag is wrong in this fit. The exception is a logic_error and not RecordNotEvaluated:
// calling out of order is a mistake in the program, not a property of the record.
TEST(AnisotropyStatistics, RequiresANormedFit) {
  TensorFit fit = NormedFit(common::Tensor6(1, 1, 1, 0, 0, 0), 0.1f, 18);
  fit.normalised = false;
  AnisotropyStatistics s;
  EXPECT_THROW(ComputeAnisotropyStatistics(fit, LoadDesignMatrices(18), s), std::logic_error);
}

TEST(AnisotropyStatistics, PrincipalAxesAgreeWithAnIndependentSolverAndPointDown) {
  // The fixed seed repeats the same trials on every run.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> offDiagonal(-0.15, 0.15);
  std::uniform_real_distribution<double> diagonal(0.7, 1.3);
  for (int trial = 0; trial < 40; ++trial) {
    // The language leaves open in which order these arguments are drawn. That does no harm, since
    // the reference matrix below is built from t itself.
    const common::Tensor6 t(static_cast<float>(diagonal(random)), static_cast<float>(diagonal(random)),
                            static_cast<float>(diagonal(random)), static_cast<float>(offDiagonal(random)),
                            static_cast<float>(offDiagonal(random)), static_cast<float>(offDiagonal(random)));
    Eigen::Matrix3d K;
    K << t(1), t(4), t(6), t(4), t(2), t(5), t(6), t(5), t(3);
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(K);
    AnisotropyStatistics s;
    ComputeAnisotropyStatistics(NormedFit(t, 0.01f, 18), LoadDesignMatrices(18), s);
    for (int i = 1; i <= 3; ++i) {
      // Eigen sorts ascending.
      EXPECT_NEAR(s.principalValues(i), solver.eigenvalues()(3 - i), 1E-5);
      // An eigenvector is fixed only up to its sign, so the reference is turned to a third
      // component of at least 0 before it is compared. Column 3 - i matches axis i, the largest
      // value coming first.
      Eigen::Vector3d v = solver.eigenvectors().col(3 - i);
      if (v(2) < 0) v = -v;
      EXPECT_GE(s.axisMatrix(3, i), 0.0f);
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(s.axisMatrix(c, i), v(c - 1), 1E-4) << trial << " " << i;
    }
    // The principal values sit in a six-component tensor, whose last three entries are the
    // off-diagonal ones. They must be exactly 0 and not merely small.
    EXPECT_EQ(s.principalValues(4), 0.0f);
    EXPECT_EQ(s.principalMatrix(1, 2), 0.0f);
  }
}

TEST(AnisotropyStatistics, DirectionWithNegativeThirdComponentIsNegated) {
  // k1 along (1, 0, -1)/sqrt(2): the decomposition may give it either way;
  // the reported direction points down.
  const common::Tensor6 t(1.0f, 0.9f, 1.0f, 0, 0, -0.2f);
  // In the plane of axes 1 and 3 the principal values are 1 + 0.2 and 1 - 0.2. The larger belongs
  // to (1, 0, -1), which is turned round to (-1, 0, 1) / sqrt(2).
  AnisotropyStatistics s;
  ComputeAnisotropyStatistics(NormedFit(t, 0.01f, 18), LoadDesignMatrices(18), s);
  EXPECT_NEAR(s.principalValues(1), 1.2f, 1E-6);
  EXPECT_NEAR(s.axisMatrix(1, 1), -1 / std::sqrt(2.0), 1E-6);
  EXPECT_NEAR(s.axisMatrix(3, 1), 1 / std::sqrt(2.0), 1E-6);
}

// First-kind results of a tensor given by its principal values and axes.
AnisotropyStatistics PrincipalOf(float k1, float k2, float k3, const common::Matrix3& axes) {
  AnisotropyStatistics s;
  s.principalValues = common::Tensor6(k1, k2, k3, 0, 0, 0);
  s.principalMatrix = common::Matrix3{{k1, 0, 0}, {0, k2, 0}, {0, 0, k3}};
  s.axisMatrix = axes;
  return s;
}

// The model values of exponent q as an independent double-precision
// computation: V h |V h|^2 per field direction.
std::vector<double> ModelValues(const AnisotropyStatistics& s, const MeasurementDesign& design, double q) {
  Eigen::Matrix3d R;
  Eigen::Matrix3d D = Eigen::Matrix3d::Zero();
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) R(i, j) = s.axisMatrix(i + 1, j + 1);
    D(i, i) = std::pow(double(s.principalValues(i + 1)), q);
  }
  // Raises the tensor to the power q by way of its principal values. With the field along
  // principal axis i, V h |V h|^2 has length k_i^(3q), so q = 1/3 gives back k_i itself.
  const Eigen::Matrix3d V = R * D * R.transpose();
  std::vector<double> out;
  for (int d = 1; d <= design.valueCount / 3; ++d) {
    const common::Vector3 h = FieldDirection(design, d);
    const Eigen::Vector3d b = V * Eigen::Vector3d(h(1), h(2), h(3));
    for (int c = 0; c < 3; ++c) out.push_back(b(c) * b.squaredNorm());
  }
  return out;
}

// All principal values are 1 and so is any power of them, which makes V the unit matrix. The model
// is then the unit field direction itself, and data equal to it leave only round-off.
TEST(SecondKind, IsotropicTensorAtOneThirdModelsTheFieldDirections) {
  const MeasurementDesign design = LoadDesignMatrices(18);
  const AnisotropyStatistics s = PrincipalOf(1, 1, 1, common::Matrix3::Identity());
  TensorFit fit = NormedFit(common::Tensor6(1, 1, 1, 0, 0, 0), 0, 18);
  for (int d = 1; d <= 6; ++d) {
    const common::Vector3 h = FieldDirection(design, d);
    for (int c = 1; c <= 3; ++c) fit.measuredValues(3 * d - 3 + c) = h(c);
  }
  EXPECT_NEAR(ExponentMisfit(1.0f / 3, s, design, fit), 0, 1E-6);
}

TEST(SecondKind, MisfitAgreesWithAnIndependentComputation) {
  const MeasurementDesign design = LoadDesignMatrices(18);
  const float c = std::cos(0.3f), si = std::sin(0.3f);
  // Turning the axes by 0.3 radians about the third one gives V off-diagonal elements. With
  // unrotated axes, a mix-up of the axis matrix and its transpose would go unnoticed.
  const AnisotropyStatistics s = PrincipalOf(1.2f, 1.0f, 0.8f, common::Matrix3{{c, -si, 0}, {si, c, 0}, {0, 0, 1}});
  TensorFit fit = NormedFit(common::Tensor6(1, 1, 1, 0, 0, 0), 0, 18);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(-1, 1);
  for (int i = 1; i <= 18; ++i) fit.measuredValues(i) = static_cast<float>(value(random));
  for (double q : {0.2, 0.37, 0.6}) {
    const std::vector<double> model = ModelValues(s, design, q);
    double cross = 0, squares = 0;
    for (int i = 0; i < 18; ++i) {
      cross += fit.measuredValues(i + 1) * model[std::size_t(i)];
      squares += model[std::size_t(i)] * model[std::size_t(i)];
    }
    double sum = 0;
    // cross / squares is the least-squares factor that brings the model to the size of the data.
    // The divisor 12 is the 18 values less 6, as in the residual of the tensor fit.
    for (int i = 0; i < 18; ++i) sum += std::pow(fit.measuredValues(i + 1) - model[std::size_t(i)] * cross / squares, 2);
    EXPECT_NEAR(ExponentMisfit(static_cast<float>(q), s, design, fit), std::sqrt(sum / 12), 1E-5) << q;
  }
}

TEST(SecondKind, FitFindsTheExponentOfDataThatFollowItsModel) {
  for (int n : {18, 9}) {
    SCOPED_TRACE(n);
    const MeasurementDesign design = LoadDesignMatrices(n);
    const AnisotropyStatistics s = PrincipalOf(1.25f, 1.0f, 0.75f, common::Matrix3::Identity());
    TensorFit fit = NormedFit(common::Tensor6(1, 1, 1, 0, 0, 0), 0, n);
    const std::vector<double> model = ModelValues(s, design, 0.45);
    // The data are twice the model. Because the misfit fits its own scale factor, the 2 must not
    // shift the exponent from 0.45.
    for (int i = 1; i <= n; ++i) fit.measuredValues(i) = static_cast<float>(2 * model[std::size_t(i - 1)]);
    AnisotropyRecord record;
    record.alternatingField = 0;
    SecondKindResult result;
    EvaluateSecondKind(record, design, fit, s, result);
    EXPECT_TRUE(result.evaluated);
    ASSERT_TRUE(result.defined);
    EXPECT_NEAR(result.secondKindExponent, 0.45, 2E-3);
    EXPECT_NEAR(result.secondKindMisfit, 0, 1E-4);
    for (int i = 1; i <= 3; ++i) {
      // The reported values use the exponent as found, not the 0.45 put in.
      EXPECT_FLOAT_EQ(result.secondKindValues(i), std::pow(s.principalValues(i), result.secondKindExponent));
    }
  }
}

TEST(SecondKind, OnlyRecordsWithoutAlternatingFieldAndWithRealPowers) {
  const MeasurementDesign design = LoadDesignMatrices(18);
  TensorFit fit = NormedFit(common::Tensor6(1, 1, 1, 0, 0, 0), 0.01f, 18);
  for (int i = 1; i <= 18; ++i) fit.measuredValues(i) = 0.1f * static_cast<float>(i % 5);
  AnisotropyRecord record;
  SecondKindResult result;
  // The result object is reused from record to record, so a record with an alternating field has
  // to clear the flag and not simply return.
  result.evaluated = true;  // from an earlier record

  record.alternatingField = 0.005f;
  EvaluateSecondKind(record, design, fit, PrincipalOf(1.2f, 1, 0.8f, common::Matrix3::Identity()), result);
  EXPECT_FALSE(result.evaluated);

  record.alternatingField = 0;
  // A negative principal value has no real fractional power. The record does qualify, as its
  // alternating field is 0, so evaluated is true while defined stays false.
  EvaluateSecondKind(record, design, fit, PrincipalOf(1.5f, 0.6f, -0.1f, common::Matrix3::Identity()), result);
  EXPECT_TRUE(result.evaluated);
  EXPECT_FALSE(result.defined);
}

// With all principal values 0 the model is 0 in every place, and the scale factor would be 0 / 0.
// The agreed constant comes back in its place, and an exact comparison is possible.
TEST(SecondKind, AllZeroModelGivesTheUndefinedMisfit) {
  const MeasurementDesign design = LoadDesignMatrices(9);
  const TensorFit fit = NormedFit(common::Tensor6(1, 1, 1, 0, 0, 0), 0, 9);
  EXPECT_EQ(ExponentMisfit(0.4f, PrincipalOf(0, 0, 0, common::Matrix3::Identity()), design, fit), kUndefinedMisfit);
}

}  // namespace
}  // namespace evaluation
