#include "evaluation/anisotropy_statistics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "numerics/jacobi_eigen.h"
#include "numerics/matrix_algebra.h"
#include "numerics/minimiser.h"

namespace evaluation {

namespace {

constexpr float kStatisticFactor = 0.4f;  // design factor of the error and the anisotropy test
constexpr float kPairFactor = 0.5f;       // design factor of the pair tests

// Degrees of an angle in radians scaled by sqrt(w): sqrt(w) x angle is a
// single, only its product with the double-precision constant is formed in
// double precision before it is stored as a single.
float Degrees(float rootWeight, float radians) {
  const float scaled = rootWeight * radians;
  return static_cast<float>(static_cast<double>(scaled) * kDegreesPerRadianDouble);
}

// The residual sigma of the normed fit, or 0 for a perfect fit: a residual
// no larger than the round-off of the normed values counts as none.
float StatisticalSigma(const TensorFit& fit, const MeasurementDesign& design) {
  float squares = 0;
  for (int i = fit.measuredValues.Lower(); i <= fit.measuredValues.Upper(); ++i) {
    squares += fit.measuredValues(i) * fit.measuredValues(i);
  }
  const float roundOff = kRoundOffLevel * std::sqrt(squares / static_cast<float>(design.valueCount - 6));
  return fit.residualSigma > roundOff ? fit.residualSigma : 0.0f;
}

}  // namespace

void ComputeAnisotropyStatistics(const TensorFit& fit, const MeasurementDesign& design,
                                 AnisotropyStatistics& statistics) {
  if (!fit.normalised) throw std::logic_error("the fitted tensor is not normalised");
  AnisotropyStatistics s;
  common::Tensor6 tensor = fit.fittedTensor;
  common::Matrix3 K;
  numerics::TensorVector6(K, tensor, -1);
  if (!numerics::JacobiEigen(K, s.principalMatrix, s.axisMatrix)) {
    throw RecordNotEvaluated(std::string(kNoPrincipalAxes));
  }
  numerics::OrientEigenvectors(s.axisMatrix, s.axisMatrix, -1);
  numerics::TensorVector6(s.principalMatrix, s.principalValues, 1);

  const float k1 = s.principalValues(1);
  const float k2 = s.principalValues(2);
  const float k3 = s.principalValues(3);
  const float sigma = StatisticalSigma(fit, design);
  const float w = design.designWeight;
  const float rootWeight = std::sqrt(w);

  s.principalMean = (k1 + k2 + k3) / 3;
  const float error = rootWeight * std::sqrt(kStatisticFactor) * sigma;
  for (int i = 1; i <= 3; ++i) s.principalError(i) = error;

  s.fCritical = design.valueCount == kQuickValueCount ? kFCriticalQuick : kFCriticalStandard;
  s.confidenceFactor = std::sqrt(2 * s.fCritical);
  // A perfect fit: the tests and the angles have no value.
  s.statisticsDefined = sigma > 0;
  if (s.statisticsDefined) {
    // The spread of the principal values about their mean is not below 0;
    // with three nearly equal values rounding can leave the difference so.
    const float squares = k1 * k1 + k2 * k2 + k3 * k3;
    const float spread = std::max(0.0f, squares - 3 * (s.principalMean * s.principalMean));
    s.fTestAnisotropy = spread / (sigma * sigma) * w * kStatisticFactor;
    const float r12 = (k1 - k2) / sigma;
    const float r23 = (k2 - k3) / sigma;
    s.fTest12 = r12 * r12 * w * kPairFactor;
    s.fTest23 = r23 * r23 * w * kPairFactor;
    for (int i = 1; i <= 3; ++i) {
      const int j = i % 3 + 1;
      const float d = 2 * std::fabs(s.principalValues(i) - s.principalValues(j));
      s.errorAngles(i) = Degrees(rootWeight, numerics::Atan2(sigma, d));
      s.confidenceAngles(i) = Degrees(rootWeight, numerics::Atan2(s.confidenceFactor * sigma, d));
    }
    // A sigma above the round-off of normed values keeps every test within
    // the single-precision range; should one still overflow, the tests of
    // that record count as having no value rather than printing an
    // infinity.
    for (float value : {s.fTestAnisotropy, s.fTest12, s.fTest23}) {
      if (!std::isfinite(value)) s.statisticsDefined = false;
    }
  }
  if (!s.statisticsDefined) {
    s.fTestAnisotropy = s.fTest12 = s.fTest23 = 0;
    for (int i = 1; i <= 3; ++i) s.errorAngles(i) = s.confidenceAngles(i) = 0;
  }
  statistics = std::move(s);
}

float ExponentMisfit(float q, const AnisotropyStatistics& statistics, const MeasurementDesign& design,
                     const TensorFit& fit) {
  common::Matrix3 powers;
  for (int i = 1; i <= 3; ++i) powers(i, i) = std::pow(statistics.principalValues(i), q);
  common::Matrix3 V;
  numerics::RotateTensor(statistics.axisMatrix, powers, V);

  const int n = design.valueCount;
  const int directions = static_cast<int>(std::lround(n / 3.0));
  common::Vector modelValues(1, n);
  for (int d = 1; d <= directions; ++d) {
    const common::Vector3 h = FieldDirection(design, d);
    common::Vector3 b;
    numerics::MatVec(V, h, b);
    const float length2 = b(1) * b(1) + b(2) * b(2) + b(3) * b(3);
    for (int c = 1; c <= 3; ++c) modelValues(3 * d - 3 + c) = b(c) * length2;
  }

  float cross = 0;
  float squares = 0;
  for (int i = 1; i <= n; ++i) {
    cross += fit.measuredValues(i) * modelValues(i);
    squares += modelValues(i) * modelValues(i);
  }
  if (squares == 0) return kUndefinedMisfit;
  const float c = cross / squares;
  float misfit = 0;
  for (int i = 1; i <= n; ++i) {
    const float r = fit.measuredValues(i) - modelValues(i) * c;
    misfit += r * r;
  }
  return std::sqrt(misfit / static_cast<float>(n - 6));
}

void EvaluateSecondKind(const AnisotropyRecord& record, const MeasurementDesign& design, const TensorFit& fit,
                        const AnisotropyStatistics& statistics, SecondKindResult& result) {
  result = SecondKindResult();
  if (record.alternatingField != 0) return;
  result.evaluated = true;
  // A negative principal value has no real fractional power.
  for (int i = 1; i <= 3; ++i) {
    if (!(statistics.principalValues(i) >= 0)) return;
  }
  float q = 0;
  float s = 0;
  numerics::MinimizeOnInterval(kExponentLow, kExponentHigh, kExponentSteps, q, s,
                               [&](float x) { return ExponentMisfit(x, statistics, design, fit); });
  if (!std::isfinite(q) || !std::isfinite(s) || s >= kUndefinedMisfit) return;
  common::Vector3 values;
  for (int i = 1; i <= 3; ++i) values(i) = std::pow(statistics.principalValues(i), q);
  for (int i = 1; i <= 3; ++i) {
    if (!std::isfinite(values(i))) return;
  }
  result.defined = true;
  result.secondKindExponent = q;
  result.secondKindMisfit = s;
  result.secondKindValues = values;
}

}  // namespace evaluation
