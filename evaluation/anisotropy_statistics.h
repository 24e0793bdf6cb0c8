#pragma once

// Principal values and directions of the normed fitted tensor, the tests of
// anisotropy, the error and 95 % confidence angles of the principal
// directions, and the exponent of the tensor of the second kind.
//
// Single precision; only the degrees-per-radian constant 57.29577951 is held
// in double precision.

#include <string_view>

#include "common/arrays.h"
#include "evaluation/anisotropy_data_input.h"
#include "evaluation/tensor_fit.h"

namespace evaluation {

// 95 % points of F with 2 and 3, and with 2 and 12 degrees of freedom.
inline constexpr float kFCriticalQuick = 9.5521f;
inline constexpr float kFCriticalStandard = 3.8853f;
inline constexpr double kDegreesPerRadianDouble = 57.29577951;
// Search interval and steps of the second-kind exponent.
inline constexpr float kExponentLow = 0.2f;
inline constexpr float kExponentHigh = 0.6f;
inline constexpr int kExponentSteps = 8;
// Shown when the normed tensor cannot be split into principal values and
// directions; the record is not evaluated.
inline constexpr std::string_view kNoPrincipalAxes = "Principal axes cannot be computed - record not evaluated";

// The first-kind results of one record.
struct AnisotropyStatistics {
  // k1 >= k2 >= k3 in elements 1-3; elements 4-6 are 0.
  common::Tensor6 principalValues;
  common::Matrix3 principalMatrix;  // diag(k1, k2, k3)
  // Column i: unit principal direction of k_i in specimen coordinates, with
  // a third (downward) component >= 0.
  common::Matrix3 axisMatrix;
  float principalMean = 0;
  common::Vector3 principalError;  // three equal values, 0 for a perfect fit
  // False for a perfect fit: sigma 0, or no more than the round-off of the
  // normed values (kRoundOffLevel of their root mean square over
  // valueCount - 6). The F tests and the angles then have no value (they
  // are left 0, and the sheet shows blanks); every value they take
  // otherwise, however large, is a result.
  bool statisticsDefined = true;
  // Never negative.
  float fTestAnisotropy = 0;
  float fTest12 = 0;
  float fTest23 = 0;
  float fCritical = 0;
  float confidenceFactor = 0;  // sqrt(2 fCritical)
  // Pairs 1-2, 2-3, 3-1 (printed E12, E23, E13), degrees.
  common::Vector3 errorAngles;
  common::Vector3 confidenceAngles;
};

// Sets every field from the normed fit and the design's weight and value
// count. Needs fit.normalised (else std::logic_error). A tensor that
// JacobiEigen cannot decompose (elements that are not finite, principal
// values beyond the single-precision range) throws
// RecordNotEvaluated(kNoPrincipalAxes): no direction is reported from a
// matrix that is not a rotation.
void ComputeAnisotropyStatistics(const TensorFit& fit, const MeasurementDesign& design,
                                 AnisotropyStatistics& statistics);

// The tensor of the second kind, for records measured without an
// alternating field.
struct SecondKindResult {
  // The record's alternating field is exactly 0: the second kind belongs on
  // the sheet.
  bool evaluated = false;
  // The exponent could be fitted. False when a principal value is negative
  // (no real fractional power): the sheet then says so in place of q and s.
  bool defined = false;
  float secondKindExponent = 0;  // q
  float secondKindMisfit = 0;    // s
  common::Vector3 secondKindValues;  // k1^q, k2^q, k3^q
};

// Misfit value returned when the model of an exponent is all zero (its scale
// is undefined); it is larger than any misfit of normed data.
inline constexpr float kUndefinedMisfit = 1E9f;

// The residual standard deviation of the second-kind model for exponent q:
// V = axisMatrix diag(k^q) axisMatrix^T; per direction d the model remanence
// b |b|^2 with b = V h_d; the model scaled by c = sum(m x model) /
// sum(model^2); s = sqrt(sum (m - model)^2 / (valueCount - 6)). Reads only its
// arguments. Negative principal values give a value that is not a number.
float ExponentMisfit(float q, const AnisotropyStatistics& statistics, const MeasurementDesign& design,
                     const TensorFit& fit);

// The second kind of one record: nothing (evaluated false) unless
// record.alternatingField is exactly 0; else the minimiser over 0.2..0.6 in 8
// steps on ExponentMisfit, and k_i^q. Overwrites every field of result.
void EvaluateSecondKind(const AnisotropyRecord& record, const MeasurementDesign& design, const TensorFit& fit,
                        const AnisotropyStatistics& statistics, SecondKindResult& result);

}  // namespace evaluation
