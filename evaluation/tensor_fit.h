#pragma once

// The least-squares fit of the anisotropy tensor: the measurement designs of
// the two evaluation systems (design matrix, its least-squares inverse, the
// scales and the design weight), the fit of one record and its
// normalisation by the mean absolute diagonal of the fitted tensor.
//
// Single precision throughout; the standard design scale 1/sqrt(2) alone is
// computed in double precision and stored as a single.

#include <limits>
#include <string_view>

#include "common/arrays.h"
#include "evaluation/anisotropy_data_input.h"

namespace evaluation {

// The design of one evaluation system, built anew for every record.
struct MeasurementDesign {
  int valueCount = kStandardValueCount;  // 18 standard, 9 quick
  // valueCount x 6: row i gives value i as a combination of the Tensor6
  // components k11, k22, k33, k12, k23, k31. Rows 3d-2..3d belong to
  // magnetizing direction d (x+y, x-y, y+z, y-z, x+z, -x+z; or x, y, z).
  common::Matrix designMatrix;
  // 6 x valueCount: (A^T A)^-1 A^T, so that fitMatrix x designMatrix = 1.
  common::Matrix fitMatrix;
  float designScale = 0;   // 1/sqrt(2) standard, 1 quick
  float fitScale = 0;      // designScale / 4 standard, 1 quick
  float designWeight = 0;  // w: 1 standard, 2 quick
};

// The design of the system with valueCount values (9 or 18), entries scaled
// as loaded. Any other count throws std::invalid_argument. After it, the
// program shell arms the title blinking and the shell key (F12) as its
// record road asks; nothing here touches the traps.
MeasurementDesign LoadDesignMatrices(int valueCount);

// The unit vector of the magnetizing field of direction d (1 to
// valueCount / 3): the sums of columns 1-3 over rows 3d-2..3d of the scaled
// design matrix.
common::Vector3 FieldDirection(const MeasurementDesign& design, int d);

// The fit of one record and its normalisation.
struct TensorFit {
  // The record's values, divided by tensorMeanAbs once normalised
  // (1..valueCount).
  common::Vector measuredValues;
  common::Vector fittedValues;  // designMatrix x fittedTensor (before normalising)
  common::Tensor6 fittedTensor; // divided by tensorMeanAbs once normalised
  float residualSigma = 0;      // divided by tensorMeanAbs once normalised
  float tensorMean = 0;         // mean diagonal of the tensor as fitted
  float tensorMeanAbs = 0;      // mean absolute diagonal of the tensor as fitted
  float fieldStrength = 0;      // the DC field in A/m
  float meanPerField = 0;       // volume-corrected mean per field
  bool normalised = false;
};

// A quantity of the fit no larger than this part of the values it comes from
// is single-precision round-off, and counts as 0.
inline constexpr float kRoundOffLevel = 4 * std::numeric_limits<float>::epsilon();

// Shown when a record cannot be normalised; the record is not evaluated.
inline constexpr std::string_view kZeroTensor = "Fitted tensor has a zero diagonal - record not evaluated";
inline constexpr std::string_view kZeroActualVolume = "Actual volume is 0 - record not evaluated";
inline constexpr std::string_view kValuesNotFinite = "Values out of range - record not evaluated";

// fittedTensor = fitMatrix x values, fittedValues = designMatrix x
// fittedTensor, residualSigma = sqrt(|sum of squared misfits / (valueCount -
// 6)|), the squares summed in order in single precision. fit.measuredValues
// becomes a copy of the record's values. The record's valueCount must be the
// design's (else common::RunTimeError "Type mismatch").
void FitTensor(const MeasurementDesign& design, const AnisotropyRecord& record, TensorFit& fit);

// tensorMean and tensorMeanAbs from the diagonal, fieldStrength = directField
// x 1E7 / 12.56636, meanPerField = nominalVolume / ((fieldStrength + 1E-12) x
// actualVolume) x tensorMean; then values, tensor and residualSigma divided
// by tensorMeanAbs. A tensor whose diagonal is all 0 or round-off
// (tensorMeanAbs no more than kRoundOffLevel of the largest element of the
// tensor and of the values), an actualVolume of 0 or values that are not
// finite throw RecordNotEvaluated (kZeroTensor, kZeroActualVolume,
// kValuesNotFinite) with fit left as fitted. The record
// road then writes two empty lines in the viewport.
void NormaliseTensor(const AnisotropyRecord& record, float actualVolume, float nominalVolume, TensorFit& fit);

}  // namespace evaluation
