/*
 * Checks the least-squares fit of a symmetric tensor to 18 or 9 measured values and the scaling
 * that follows it. Directions, Symmetric and Eigen give a second way to the same numbers, which
 * the tests compare with LoadDesignMatrices and FitTensor. Data runs from the design matrices and
 * a record made by RecordOf through FitTensor into a TensorFit, which NormaliseTensor then changes
 * in place. Eigen and the C++ arrays count from 0, the program's own vectors and matrices from 1,
 * so comparisons between them shift an index.
 */
#include "evaluation/tensor_fit.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace evaluation {
namespace {

// The magnetizing directions in record order, before normalising: x+y, x-y,
// y+z, y-z, x+z, -x+z (standard); x, y, z (quick).
const std::array<Eigen::Vector3d, 6> kStandardDirections = {
    Eigen::Vector3d(1, 1, 0), Eigen::Vector3d(1, -1, 0), Eigen::Vector3d(0, 1, 1),
    Eigen::Vector3d(0, 1, -1), Eigen::Vector3d(1, 0, 1), Eigen::Vector3d(-1, 0, 1)};
const std::array<Eigen::Vector3d, 3> kQuickDirections = {Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(0, 1, 0),
                                                         Eigen::Vector3d(0, 0, 1)};

// Gives unit vectors in record order, three measured values to a direction: 18 values mean six
// directions, any other count the three quick ones. The standard directions have length sqrt(2)
// and are scaled here; the quick ones have length 1 already.
std::vector<Eigen::Vector3d> Directions(int valueCount) {
  std::vector<Eigen::Vector3d> out;
  if (valueCount == 18) {
    for (const auto& d : kStandardDirections) out.push_back(d.normalized());
  } else {
    for (const auto& d : kQuickDirections) out.push_back(d);
  }
  return out;
}

// The elements come in the order xx, yy, zz, xy, yz, xz, and the stream fills the matrix row by
// row. Each of the last three is therefore written twice, k[3] at row 1, column 2 and at row 2,
// column 1.
Eigen::Matrix3d Symmetric(const std::array<double, 6>& k) {
  Eigen::Matrix3d K;
  K << k[0], k[3], k[5], k[3], k[1], k[4], k[5], k[4], k[2];
  return K;
}

// The values are narrowed to float here, so a reference solution has to use the same rounded
// numbers to agree closely.
AnisotropyRecord RecordOf(const std::vector<double>& values, float directField = 50E-6f) {
  AnisotropyRecord record;
  record.valueCount = static_cast<int>(values.size());
  record.measuredValues.Redim(1, record.valueCount);
  for (int i = 1; i <= record.valueCount; ++i) {
    record.measuredValues(i) = static_cast<float>(values[static_cast<std::size_t>(i - 1)]);
  }
  record.directField = directField;
  return record;
}

// Fit times design must be the 6 by 6 identity, but that holds for any left inverse. The
// comparison with (A^T A)^-1 A^T shows that it is the least-squares one.
TEST(MeasurementDesign, FitMatrixIsTheLeastSquaresInverseOfTheDesign) {
  for (int n : {18, 9}) {
    SCOPED_TRACE(n);
    const MeasurementDesign design = LoadDesignMatrices(n);
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= 6; ++j) {
        double sum = 0;
        for (int k = 1; k <= n; ++k) sum += double(design.fitMatrix(i, k)) * design.designMatrix(k, j);
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1E-6) << i << "," << j;
      }
    }
    // Independently: (A^T A)^-1 A^T of the design built from the field
    // directions.
    Eigen::MatrixXd A(n, 6);
    const std::vector<Eigen::Vector3d> dirs = Directions(n);
    for (int d = 0; d < n / 3; ++d) {
      for (int t = 0; t < 6; ++t) {
        std::array<double, 6> unit{};
        unit[static_cast<std::size_t>(t)] = 1;
        // Column t holds the response to a tensor with a 1 in element t alone. For t = 3 (xy) and
        // the direction x+y, the three rows are 0.7071, 0.7071, 0.
        A.block(3 * d, t, 3, 1) = Symmetric(unit) * dirs[static_cast<std::size_t>(d)];
      }
    }
    const Eigen::MatrixXd B = (A.transpose() * A).inverse() * A.transpose();
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= 6; ++j) EXPECT_NEAR(design.designMatrix(i, j), A(i - 1, j - 1), 1E-7);
    }
    for (int i = 1; i <= 6; ++i) {
      for (int j = 1; j <= n; ++j) EXPECT_NEAR(design.fitMatrix(i, j), B(i - 1, j - 1), 1E-7);
    }
  }
}

TEST(MeasurementDesign, ScalesWeightsAndFieldDirections) {
  const MeasurementDesign standard = LoadDesignMatrices(18);
  EXPECT_EQ(standard.designScale, static_cast<float>(1.0 / std::sqrt(2.0)));
  // A^T A of the standard design is diagonal with 2, 2, 2, 4, 4, 4, so whole numbers up to 2 times
  // a quarter of the design scale are enough to write its least-squares inverse.
  EXPECT_EQ(standard.fitScale, standard.designScale / 4);
  EXPECT_EQ(standard.designWeight, 1.0f);
  const MeasurementDesign quick = LoadDesignMatrices(9);
  EXPECT_EQ(quick.designScale, 1.0f);
  EXPECT_EQ(quick.fitScale, 1.0f);
  EXPECT_EQ(quick.designWeight, 2.0f);
  for (int n : {18, 9}) {
    const MeasurementDesign design = LoadDesignMatrices(n);
    const std::vector<Eigen::Vector3d> dirs = Directions(n);
    for (int d = 1; d <= n / 3; ++d) {
      const common::Vector3 h = FieldDirection(design, d);
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(h(c), dirs[static_cast<std::size_t>(d - 1)](c - 1), 1E-7);
    }
  }
  EXPECT_THROW(LoadDesignMatrices(12), std::invalid_argument);
}

// With the identity tensor, the response to a unit field is the field direction itself. The mean
// absolute diagonal is then 1, so normalising must leave the tensor and the values as they were.
TEST(TensorFit, UnitResponsesOfTheSixDirectionsGiveTheIsotropicTensor) {
  std::vector<double> values;
  const double r = 1 / std::sqrt(2.0);
  for (const auto& d : kStandardDirections) {
    for (int c = 0; c < 3; ++c) values.push_back(d(c) * r);
  }
  const MeasurementDesign design = LoadDesignMatrices(18);
  const AnisotropyRecord record = RecordOf(values);
  TensorFit fit;
  FitTensor(design, record, fit);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(fit.fittedTensor(i), i <= 3 ? 1.0 : 0.0, 1E-6) << i;
  EXPECT_NEAR(fit.residualSigma, 0, 1E-6);
  const TensorFit before = fit;
  NormaliseTensor(record, 10, 10, fit);
  EXPECT_NEAR(fit.tensorMeanAbs, 1, 1E-6);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(fit.fittedTensor(i), before.fittedTensor(i), 1E-6);
  for (int i = 1; i <= 18; ++i) EXPECT_NEAR(fit.measuredValues(i), before.measuredValues(i), 1E-6);
}

TEST(TensorFit, QuickSystemAveragesTheCrossComponents) {
  // Read in threes, one response each for the x, y and z field. Element 4 is the mean of m[1] and
  // m[3], 0.15; element 5 that of m[5] and m[7], 0.1; element 6 that of m[2] and m[6], -0.2.
  const std::vector<double> m = {1.2, 0.1, -0.3, 0.2, 0.9, 0.05, -0.1, 0.15, 1.0};
  const MeasurementDesign design = LoadDesignMatrices(9);
  TensorFit fit;
  FitTensor(design, RecordOf(m), fit);
  EXPECT_FLOAT_EQ(fit.fittedTensor(1), 1.2f);
  EXPECT_FLOAT_EQ(fit.fittedTensor(2), 0.9f);
  EXPECT_FLOAT_EQ(fit.fittedTensor(3), 1.0f);
  EXPECT_NEAR(fit.fittedTensor(4), (0.1 + 0.2) / 2, 1E-7);
  EXPECT_NEAR(fit.fittedTensor(5), (0.05 + 0.15) / 2, 1E-7);
  EXPECT_NEAR(fit.fittedTensor(6), (-0.3 - 0.1) / 2, 1E-7);
  // Both values of a cross pair miss their mean by half the difference, which adds difference^2 /
  // 2, and 9 values less 6 unknowns leave 3 degrees of freedom, hence the 6. Here (0.01 + 0.01 +
  // 0.04) / 6 = 0.01, so sigma is 0.1.
  const double sigma = std::sqrt((std::pow(0.1 - 0.2, 2) + std::pow(0.05 - 0.15, 2) + std::pow(-0.3 + 0.1, 2)) / 6);
  EXPECT_NEAR(fit.residualSigma, sigma, 1E-6);
}

// The four magnetization designs as the evaluation sees them: A and B give
// 18 values (A as half differences of opposite positions, which cancel a
// constant offset), C and D give 9.
struct DesignCase {
  const char* name;
  int valueCount;
  bool halfDifferences;
};

TEST(TensorFit, AgreesWithIndependentLeastSquaresForDesignsAToD) {
  const std::array<double, 6> k = {1.08, 0.97, 0.91, 0.031, -0.022, 0.014};
  const Eigen::Matrix3d K = Symmetric(k);
  const Eigen::Vector3d offset(0.02, -0.01, 0.03);
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 0.004);
  for (const DesignCase& c : {DesignCase{"A", 18, true}, DesignCase{"B", 18, false}, DesignCase{"C", 9, true},
                              DesignCase{"D", 9, false}}) {
    SCOPED_TRACE(c.name);
    const std::vector<Eigen::Vector3d> dirs = Directions(c.valueCount);
    std::vector<double> values;
    Eigen::MatrixXd A(c.valueCount, 6);
    for (std::size_t d = 0; d < dirs.size(); ++d) {
      Eigen::Vector3d v;
      if (c.halfDifferences) {
        Eigen::Vector3d plus = K * dirs[d] + offset;
        Eigen::Vector3d minus = -K * dirs[d] + offset;
        for (int i = 0; i < 3; ++i) {
          plus(i) += noise(random);
          minus(i) += noise(random);
        }
        // (K d + offset) - (-K d + offset) = 2 K d, so halving leaves K d and the offset drops
        // out. The noise of the two positions does not cancel.
        v = (plus - minus) / 2;
      } else {
        v = K * dirs[d];
        for (int i = 0; i < 3; ++i) v(i) += noise(random);
      }
      for (int i = 0; i < 3; ++i) values.push_back(v(i));
      for (int t = 0; t < 6; ++t) {
        std::array<double, 6> unit{};
        unit[static_cast<std::size_t>(t)] = 1;
        A.block(3 * static_cast<int>(d), t, 3, 1) = Symmetric(unit) * dirs[d];
      }
    }
    Eigen::VectorXd y(c.valueCount);
    // The cast gives the reference the same rounded values that RecordOf stores.
    for (int i = 0; i < c.valueCount; ++i) y(i) = static_cast<float>(values[static_cast<std::size_t>(i)]);
    const Eigen::VectorXd expected = A.colPivHouseholderQr().solve(y);
    // Six unknowns are taken off the count, which leaves 12 degrees of freedom for A and B and 3
    // for C and D.
    const double sigma = std::sqrt((y - A * expected).squaredNorm() / (c.valueCount - 6));

    const MeasurementDesign design = LoadDesignMatrices(c.valueCount);
    const AnisotropyRecord record = RecordOf(values);
    TensorFit fit;
    FitTensor(design, record, fit);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(fit.fittedTensor(i), expected(i - 1), 2E-6) << i;
    EXPECT_NEAR(fit.residualSigma, sigma, 1E-5 * sigma + 1E-6);

    // The normalisation keeps the proportions and gives a mean absolute
    // diagonal of 1.
    const double meanAbs = (std::fabs(expected(0)) + std::fabs(expected(1)) + std::fabs(expected(2))) / 3;
    NormaliseTensor(record, 10, 10, fit);
    EXPECT_NEAR(fit.tensorMeanAbs, meanAbs, 1E-6);
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(fit.fittedTensor(i), expected(i - 1) / meanAbs, 3E-6) << i;
    EXPECT_NEAR(fit.residualSigma, sigma / meanAbs, 1E-5 * sigma + 1E-6);
    for (int i = 1; i <= c.valueCount; ++i) EXPECT_NEAR(fit.measuredValues(i), y(i - 1) / meanAbs, 1E-6);
  }
}

TEST(TensorFit, ResidualOfPerfectDataIsZero) {
  const std::array<double, 6> k = {1.3, 0.8, 0.9, 0.1, 0.05, -0.02};
  std::vector<double> values;
  for (const auto& d : Directions(18)) {
    const Eigen::Vector3d v = Symmetric(k) * d;
    for (int i = 0; i < 3; ++i) values.push_back(v(i));
  }
  TensorFit fit;
  FitTensor(LoadDesignMatrices(18), RecordOf(values), fit);
  EXPECT_LT(fit.residualSigma, 1E-6);
}

// The diagonal -0.3, 1.2, 0.9 has the signed mean 0.6 and the absolute mean 0.8. Tensor, values
// and sigma are divided by 0.8, so sigma becomes 0.1, while meanPerField uses the signed 0.6.
TEST(Normalisation, MeanUsesSignedAndAbsoluteDiagonalAndTheFieldInAmperePerMetre) {
  TensorFit fit;
  fit.fittedTensor = common::Tensor6(-0.3f, 1.2f, 0.9f, 0.1f, 0, 0);
  fit.measuredValues = common::Vector(1, {0.6f, -1.2f, 2.4f});
  fit.residualSigma = 0.08f;
  AnisotropyRecord record;
  record.directField = 50E-6f;
  NormaliseTensor(record, 8.0f, 10.0f, fit);
  const float mean = -0.3f / 3 + 1.2f / 3 + 0.9f / 3;
  const float meanAbs = 0.3f / 3 + 1.2f / 3 + 0.9f / 3;
  EXPECT_FLOAT_EQ(fit.tensorMean, mean);
  EXPECT_FLOAT_EQ(fit.tensorMeanAbs, meanAbs);
  EXPECT_LT(fit.tensorMean, fit.tensorMeanAbs);
  EXPECT_FLOAT_EQ(fit.fieldStrength, 50E-6f * 1E7f / 12.56636f);  // 39.79 A/m, not 4 pi
  EXPECT_NEAR(fit.fieldStrength, 39.788797, 1E-4);
  EXPECT_FLOAT_EQ(fit.meanPerField, 10.0f / (fit.fieldStrength * 8.0f) * mean);
  EXPECT_FLOAT_EQ(fit.fittedTensor(1), -0.3f / meanAbs);
  EXPECT_FLOAT_EQ(fit.measuredValues(3), 2.4f / meanAbs);
  EXPECT_FLOAT_EQ(fit.residualSigma, 0.08f / meanAbs);
  EXPECT_TRUE(fit.normalised);
}

// The reported field strength stays 0, but the division uses 1E-12 in its place, so the result is
// 10 / 5E-12 = 2E12 and not infinity.
TEST(Normalisation, ZeroDirectFieldGivesTheTinyFieldAndDoesNotFail) {
  TensorFit fit;
  fit.fittedTensor = common::Tensor6(1, 1, 1, 0, 0, 0);
  fit.measuredValues = common::Vector(1, {1.0f});
  AnisotropyRecord record;
  record.directField = 0;
  NormaliseTensor(record, 5.0f, 10.0f, fit);
  EXPECT_EQ(fit.fieldStrength, 0.0f);
  EXPECT_FLOAT_EQ(fit.meanPerField, 10.0f / (1E-12f * 5.0f) * 1.0f);
}

TEST(Normalisation, RecordsThatCannotBeNormalisedAreRefusedUnchanged) {
  struct Case {
    common::Tensor6 tensor;
    float actualVolume;
    std::string_view message;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The round-off limit is relative: 3E-8 is lost beside 0.2, and 1E-7 is below the float
  // resolution of the measured value 1.0, which sets the scale when the rest of the tensor is 0.
  const Case cases[] = {
      {common::Tensor6(0, 0, 0, 0.2f, 0.1f, 0), 10, kZeroTensor},
      // Diagonals at the round-off of the tensor's elements or of the values.
      {common::Tensor6(3E-8f, -2E-8f, 1E-8f, 0.2f, 0.1f, 0), 10, kZeroTensor},
      {common::Tensor6(1E-7f, 0, 0, 0, 0, 0), 10, kZeroTensor},
      {common::Tensor6(1, 1, 1, 0, 0, 0), 0, kZeroActualVolume},
      {common::Tensor6(inf, 1, 1, 0, 0, 0), 10, kValuesNotFinite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message));
    TensorFit fit;
    fit.fittedTensor = c.tensor;
    fit.measuredValues = common::Vector(1, {1.0f});
    AnisotropyRecord record;
    // The message has to be compared as well, which EXPECT_THROW cannot do. FAIL() leaves the test
    // if nothing is thrown.
    try {
      NormaliseTensor(record, c.actualVolume, 10, fit);
      FAIL() << "normalised";
    } catch (const RecordNotEvaluated& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
    EXPECT_FALSE(fit.normalised);
    EXPECT_EQ(fit.fittedTensor, c.tensor);
  }
}

TEST(Normalisation, SmallDiagonalsAboveRoundOffAreNormalisedAtAnyScale) {
  struct Case {
    common::Tensor6 tensor;
    float value;
  };
  // The first case passes because its measured value is equally small, and 1E-5 beside a 1 is
  // still about 80 times the float resolution of 1.2E-7. In the last case a square of 3E20 would
  // overflow a float, while the sum of the diagonal does not.
  const Case cases[] = {
      {common::Tensor6(1E-20f, 2E-20f, 3E-20f, 0, 0, 0), 1E-20f},
      {common::Tensor6(1E-5f, 0, 0, 1, 0, 0), 1},
      {common::Tensor6(3E20f, 2E20f, 1E20f, 0, 0, 0), 2E20f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tensor(1));
    TensorFit fit;
    fit.fittedTensor = c.tensor;
    fit.measuredValues = common::Vector(1, {c.value});
    NormaliseTensor(RecordOf({c.value}), 10, 10, fit);
    EXPECT_TRUE(fit.normalised);
    const common::Tensor6& E = fit.fittedTensor;
    EXPECT_FLOAT_EQ(std::fabs(E(1)) + std::fabs(E(2)) + std::fabs(E(3)), 3);
  }
}

// An 18-value design needs 18 values, so a record of nine must be refused before the fit uses it.
TEST(TensorFit, RecordOfTheOtherSystemIsATypeMismatch) {
  TensorFit fit;
  EXPECT_THROW(FitTensor(LoadDesignMatrices(18), RecordOf(std::vector<double>(9, 1.0)), fit), common::RunTimeError);
}

}  // namespace
}  // namespace evaluation
