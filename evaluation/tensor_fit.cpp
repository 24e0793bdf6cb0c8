#include "evaluation/tensor_fit.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "numerics/matrix_algebra.h"

namespace evaluation {

namespace {

// Design of the standard system before scaling: value i (rows) as a
// combination of k11, k22, k33, k12, k23, k31. Directions x+y, x-y, y+z,
// y-z, x+z, -x+z, three components each.
constexpr int kStandardDesign[18][6] = {
    {1, 0, 0, 1, 0, 0},  {0, 1, 0, 1, 0, 0},  {0, 0, 0, 0, 1, 1},    // x+y
    {1, 0, 0, -1, 0, 0}, {0, -1, 0, 1, 0, 0}, {0, 0, 0, 0, -1, 1},   // x-y
    {0, 0, 0, 1, 0, 1},  {0, 1, 0, 0, 1, 0},  {0, 0, 1, 0, 1, 0},    // y+z
    {0, 0, 0, 1, 0, -1}, {0, 1, 0, 0, -1, 0}, {0, 0, -1, 0, 1, 0},   // y-z
    {1, 0, 0, 0, 0, 1},  {0, 0, 0, 1, 1, 0},  {0, 0, 1, 0, 0, 1},    // x+z
    {-1, 0, 0, 0, 0, 1}, {0, 0, 0, -1, 1, 0}, {0, 0, 1, 0, 0, -1},   // -x+z
};

// Its least-squares inverse before scaling: one row per tensor component,
// values 1 to 18.
constexpr int kStandardFit[6][18] = {
    {2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0, 0},    // k11
    {0, 2, 0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},    // k22
    {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, -2, 0, 0, 2, 0, 0, 2},    // k33
    {1, 1, 0, -1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, -1, 0},   // k12
    {0, 0, 1, 0, 0, -1, 0, 1, 1, 0, -1, 1, 0, 1, 0, 0, 1, 0},   // k23
    {0, 0, 1, 0, 0, 1, 1, 0, 0, -1, 0, 0, 1, 0, 1, 1, 0, -1},   // k31
};

// Design of the quick system: directions x, y, z.
constexpr float kQuickDesign[9][6] = {
    {1, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 1},  // x
    {0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 0},  // y
    {0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 1, 0}, {0, 0, 1, 0, 0, 0},  // z
};

constexpr float kQuickFit[6][9] = {
    {1, 0, 0, 0, 0, 0, 0, 0, 0},      // k11
    {0, 0, 0, 0, 1, 0, 0, 0, 0},      // k22
    {0, 0, 0, 0, 0, 0, 0, 0, 1},      // k33
    {0, 0.5, 0, 0.5, 0, 0, 0, 0, 0},  // k12
    {0, 0, 0, 0, 0, 0.5, 0, 0.5, 0},  // k23
    {0, 0, 0.5, 0, 0, 0, 0.5, 0, 0},  // k31
};

// The DC field in A/m: B x 1E7 / 12.56636 (the laboratory's value of 4 pi).
constexpr float kFieldDivisor = 12.56636f;
constexpr float kTeslaToField = 1E7f;
constexpr float kTinyField = 1E-12f;

bool AllFinite(const common::Vector& v) {
  for (int i = v.Lower(); i <= v.Upper(); ++i) {
    if (!std::isfinite(v(i))) return false;
  }
  return true;
}

float LargestMagnitude(const common::Vector& v) {
  float largest = 0;
  for (int i = v.Lower(); i <= v.Upper(); ++i) largest = std::max(largest, std::fabs(v(i)));
  return largest;
}

}  // namespace

MeasurementDesign LoadDesignMatrices(int valueCount) {
  if (valueCount != kStandardValueCount && valueCount != kQuickValueCount) {
    throw std::invalid_argument("value count of a record must be 9 or 18");
  }
  MeasurementDesign design;
  design.valueCount = valueCount;
  design.designMatrix.Redim(1, valueCount, 1, 6);
  design.fitMatrix.Redim(1, 6, 1, valueCount);
  const bool standard = valueCount == kStandardValueCount;
  if (standard) {
    // 1/sqrt(2) in double precision, stored as a single.
    design.designScale = static_cast<float>(1.0 / std::sqrt(2.0));
    design.fitScale = design.designScale / 4;
    design.designWeight = 1;
  } else {
    design.designScale = 1;
    design.fitScale = 1;
    design.designWeight = 2;
  }
  for (int i = 1; i <= valueCount; ++i) {
    for (int j = 1; j <= 6; ++j) {
      const float entry = standard ? static_cast<float>(kStandardDesign[i - 1][j - 1]) : kQuickDesign[i - 1][j - 1];
      design.designMatrix(i, j) = entry * design.designScale;
    }
  }
  for (int i = 1; i <= 6; ++i) {
    for (int j = 1; j <= valueCount; ++j) {
      const float entry = standard ? static_cast<float>(kStandardFit[i - 1][j - 1]) : kQuickFit[i - 1][j - 1];
      design.fitMatrix(i, j) = entry * design.fitScale;
    }
  }
  return design;
}

common::Vector3 FieldDirection(const MeasurementDesign& design, int d) {
  const common::Matrix& A = design.designMatrix;
  common::Vector3 h;
  for (int c = 1; c <= 3; ++c) h(c) = A(3 * d - 2, c) + A(3 * d - 1, c) + A(3 * d, c);
  return h;
}

void FitTensor(const MeasurementDesign& design, const AnisotropyRecord& record, TensorFit& fit) {
  const int n = design.valueCount;
  if (record.valueCount != n || record.measuredValues.Range() != common::IndexRange{1, n}) {
    throw common::TypeMismatch();
  }
  fit = TensorFit();
  fit.measuredValues = record.measuredValues;
  fit.fittedValues.Redim(1, n);
  numerics::MatVec(design.fitMatrix, fit.measuredValues, fit.fittedTensor);
  numerics::MatVec(design.designMatrix, fit.fittedTensor, fit.fittedValues);
  float sum = 0;
  for (int i = 1; i <= n; ++i) {
    const float misfit = fit.measuredValues(i) - fit.fittedValues(i);
    sum += misfit * misfit;
  }
  fit.residualSigma = std::sqrt(std::fabs(sum / static_cast<float>(n - 6)));
}

void NormaliseTensor(const AnisotropyRecord& record, float actualVolume, float nominalVolume, TensorFit& fit) {
  common::Tensor6& E = fit.fittedTensor;
  if (!AllFinite(E) || !AllFinite(fit.measuredValues) || !std::isfinite(fit.residualSigma)) {
    throw RecordNotEvaluated(std::string(kValuesNotFinite));
  }
  float mean = 0;
  float meanAbs = 0;
  for (int i = 1; i <= 3; ++i) {
    mean += E(i) / 3;
    meanAbs += std::fabs(E(i)) / 3;
  }
  // A diagonal that sums to round-off of the values it is fitted from is as
  // good as 0: divided by it, the normed values would be that round-off
  // blown up.
  const float scale = std::max(LargestMagnitude(E), LargestMagnitude(fit.measuredValues));
  if (!(meanAbs > kRoundOffLevel * scale)) throw RecordNotEvaluated(std::string(kZeroTensor));
  if (actualVolume == 0) throw RecordNotEvaluated(std::string(kZeroActualVolume));
  const float fieldStrength = record.directField * kTeslaToField / kFieldDivisor;
  const float q = nominalVolume / ((fieldStrength + kTinyField) * actualVolume);
  const float meanPerField = q * mean;
  if (!std::isfinite(fieldStrength) || !std::isfinite(meanPerField)) {
    throw RecordNotEvaluated(std::string(kValuesNotFinite));
  }
  fit.tensorMean = mean;
  fit.tensorMeanAbs = meanAbs;
  fit.fieldStrength = fieldStrength;
  fit.meanPerField = meanPerField;
  for (int i = 1; i <= fit.measuredValues.Upper(); ++i) fit.measuredValues(i) /= meanAbs;
  for (int i = 1; i <= 6; ++i) E(i) /= meanAbs;
  fit.residualSigma /= meanAbs;
  fit.normalised = true;
}

}  // namespace evaluation
