#pragma once

// The result sheet of one evaluated record and the coordinate systems it
// lists, computed from explicit record state.
//
// Call order for one record, as the record road runs it. All state of the
// record lives in one RecordEvaluation (below) owned by the program shell;
// abandoning the record (Kill) at any step leaves nothing open and nothing
// to undo, the next record overwrites every part it uses.
//
//   once per opened input file, while the format check is pending:
//     CheckInputFormat(runtime, reader, valueCount, quickMethod, saveSettings)
//       (anisotropy_data_input.h; with InputFormat::Bad end the input)
//   for every record (reader not AtEnd()):
//     rec.design = LoadDesignMatrices(valueCount)             tensor_fit.h
//       (then the shell arms the title blinking and F12)
//     ReadMeasurementRecord(reader, valueCount, rec.record)   anisotropy_data_input.h
//     ShowSpecimen(screen, rec.record)
//     FitTensor(rec.design, rec.record, rec.fit)              tensor_fit.h
//     NormaliseTensor(rec.record, actualVolume, nominalVolume, rec.fit)
//     two empty lines in the viewport
//     the shell's orientation input fills rec.orientation (SpecimenOrientation)
//     inputs (SheetInputs): the orientation parameters reloaded silently from
//       PAFA.SAV after the orientation input (a geological file may have
//       stored new ones), the factor selection, the two volumes and the date
//       (Clock::DateText)
//     EvaluateRecord(rec, inputs)  -- statistics, second kind, coordinate
//                                     systems and the sheet lines (pure)
//     ScratchPad::Write(rec.sheetLines)                        (this header)
//     StoreResults(runtime, storage, rec, toPrinter, toDisk)   result_storage.h
//   RecordNotEvaluated from any step: show what() (with a beep), skip the
//   record, go on with the next one.
//
// EvaluateRecord runs ComputeAnisotropyStatistics, EvaluateSecondKind,
// ListCoordinateSystems and ResultSheetLines in this order; each can also be
// called on its own.

#include <string>
#include <string_view>
#include <vector>

#include "common/arrays.h"
#include "common/records.h"
#include "evaluation/anisotropy_data_input.h"
#include "evaluation/anisotropy_statistics.h"
#include "evaluation/tensor_fit.h"
#include "numerics/factor_selection.h"
#include "numerics/orientation_params.h"
#include "platform/file_lock.h"
#include "platform/files.h"

namespace evaluation {

inline constexpr std::string_view kScratchPadName = "SCRATCH.PAD";

inline constexpr std::string_view kSheetTitle = "ANISOTROPY OF MAGNETIC REMANENCE";
inline constexpr std::string_view kProgramName = "Program ORVAN";
inline constexpr std::string_view kSecondKindTitle = "Remanebility tensor of 2nd kind";
// In place of q and s when a negative principal value has no real power.
inline constexpr std::string_view kSecondKindUndefined = "undefined: negative principal value";
inline constexpr std::string_view kNonOrientedNote = "Non-oriented specimen, symbolic tectonic code SS";

// The specimen's orientation as the orientation input leaves it (memo book,
// geological data file or none).
struct SpecimenOrientation {
  bool specimenOriented = false;
  // Working values: the geographic rotation corrects copies of them by the
  // orientation parameters; this struct keeps them as given.
  float samplingAzimuth = 0;
  float samplingDip = 0;
  // As entered or read: printed on the sheet.
  float enteredSamplingAzimuth = 0;
  float enteredSamplingDip = 0;
  // Sets 1 and 2: planeAzimuth after the correction by orientation
  // parameter 4 (and a plane-only system completed with its default line);
  // enteredPlaneAzimuth(t) is the plane azimuth from before that correction.
  common::BoundedVector<common::TectonicSet> tectonicSets{1, 2};
  common::BoundedVector<float> enteredPlaneAzimuth{1, 2};
  int tectonicCount = 0;  // 0-2: the sets listed as tectonic systems

  // A non-oriented specimen: angles 0, codes "SS" and "00".
  static SpecimenOrientation NonOriented();
};

// The principal directions and the normed tensor in one coordinate system.
struct CoordinateSystem {
  std::string label;  // "Specimen", "Geograph", "Paleo 1 ", "Tecto 1 ", ...
  common::Matrix3 axisMatrix;  // unit directions as columns, third component >= 0
  common::Vector3 declinations;
  common::Vector3 inclinations;
  common::Matrix3 normedTensor;
};

// The systems of one record, in sheet order: Specimen; for an oriented
// specimen Geograph, then Paleo t and Tecto t for t = 1..tectonicCount.
struct CoordinateSystems {
  std::vector<CoordinateSystem> systems;
  // The normed tensor in geographic coordinates (for a non-oriented
  // specimen the fitted tensor in specimen coordinates): stored in the
  // result record.
  common::Tensor6 geographicTensor;
};

// Rotates the first-kind directions of statistics into every system of the
// orientation. P: the orientation parameters (P1-P3 for the geographic
// rotation). Pure.
CoordinateSystems ListCoordinateSystems(const AnisotropyStatistics& statistics, const TensorFit& fit,
                                        const SpecimenOrientation& orientation,
                                        const numerics::OrientationParamRecord& P);

// The angle-pair text of the tectonic line of the sheet: plain forms of a
// and b without blanks around "/", centred in 7 by (7 - length) \ 2 blanks.
std::string AnglePair(float a, float b);

// Everything the sheet shows beyond the record's own state.
struct SheetInputs {
  numerics::OrientationParamRecord orientationParams;  // P1-P4 as loaded for the record
  numerics::FactorSelection factors;
  float actualVolume = 0;
  float nominalVolume = 0;
  std::string date;  // mm-dd-yyyy
};

// All state of one record on the record road.
struct RecordEvaluation {
  AnisotropyRecord record;
  MeasurementDesign design;
  TensorFit fit;
  SpecimenOrientation orientation;
  AnisotropyStatistics statistics;
  SecondKindResult secondKind;
  CoordinateSystems systems;
  std::vector<std::string> sheetLines;  // without line ends
};

// The sheet's lines (without line ends): the header block, the statistics,
// the factor reports of the first and (for an alternating field of 0) the
// second kind, and the directions block. Pure.
std::vector<std::string> ResultSheetLines(const RecordEvaluation& evaluation, const SheetInputs& inputs);

// Statistics, second kind, coordinate systems and sheet lines of a record
// whose fit is normalised and whose orientation is set; fills the last four
// members of evaluation. Throws RecordNotEvaluated for a tensor that cannot
// be decomposed.
void EvaluateRecord(RecordEvaluation& evaluation, const SheetInputs& inputs);

// The sheet as a text: every line ended by CR LF.
std::string SheetText(const std::vector<std::string>& lines);

// SCRATCH.PAD as a run holds it: every sheet replaces the one before, in
// one go, so no step can come between. The file stays open from sheet to
// sheet and reaches the disk at Sync() (the end of a run) or Close(); the
// sheet can be computed again, so no record waits for the disk. There is
// one per working folder: the program that writes it holds it locked until
// it ends, and another program there cannot write it meanwhile.
class ScratchPad {
 public:
  explicit ScratchPad(std::string path = std::string(kScratchPadName)) : path_(std::move(path)) {}
  // Takes the file for this program until it ends, unless it holds it
  // already; a missing file is made, empty. Throws platform::FileError (a
  // platform::FileLockError when another program holds it).
  void Claim();
  // Claims the file first. Throws platform::FileError.
  void Write(const std::vector<std::string>& lines);
  void Sync();
  // Synced and closed (before another program may look at the file); the
  // lock stays, and the next Write opens the file anew.
  void Close();

 private:
  std::string path_;
  platform::FileLock lock_;
  platform::TextFile file_;
};

// Writes the sheet afresh to path, synced and closed before it returns.
// Throws platform::FileError.
void WriteScratchPad(const std::string& path, const std::vector<std::string>& lines);

}  // namespace evaluation
