/*
 * Turns one evaluated record into the text lines of its result sheet and writes a sheet to a
 * scratch file. EvaluateRecord fills a RecordEvaluation step by step: the statistics, the
 * second-kind result, the coordinate systems and, from all of these, the sheet lines. The
 * coordinate systems come from one set of principal axes that is turned from frame to frame. The
 * sheet is built as one running text by column and cut into lines at the end, while ScratchPad
 * joins such lines again and holds a lock on its file before writing.
 */
#include "evaluation/result_sheet.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "common/column_line.h"
#include "common/number_text.h"
#include "common/picture_format.h"
#include "numerics/engineering_format.h"
#include "numerics/factor_report.h"
#include "numerics/matrix_algebra.h"
#include "numerics/orientation_matrices.h"
#include "platform/files.h"

namespace evaluation {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kEngDigits = 4;

// The sheet's text is built item by item, each item placed at its column;
// an item that finds its line already past the column goes to that column
// of the next line, as the sheet has always been laid out.
class SheetBuilder {
 public:
  // The column position lives in line_ and the output in text_, so what line_ returns (the item
  // with whatever is needed to reach its column) must always be appended. Adding to text_ directly
  // would leave line_ with a wrong position.
  SheetBuilder& At(int column, std::string_view text) {
    text_ += line_.At(column, text);
    return *this;
  }
  SheetBuilder& Text(std::string_view text) {
    text_ += line_.Text(text);
    return *this;
  }
  SheetBuilder& End() {
    text_ += line_.End();
    return *this;
  }
  // Call this with the current line ended, because the first of the lines is added at the current
  // position.
  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Text(line).End();
  }
  // The lines without their line ends.
  std::vector<std::string> Split() const {
    // Empty lines are kept, but a line end at the very end of the text starts no further line:
    // "a", two line ends and "b" give "a", "" and "b", while "a" and one line end give just "a".
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text_.size()) {
      const std::size_t end = text_.find(kLineEnd, start);
      if (end == std::string::npos) {
        lines.push_back(text_.substr(start));
        break;
      }
      lines.push_back(text_.substr(start, end - start));
      start = end + kLineEnd.size();
    }
    return lines;
  }

 private:
  // Split searches for the same kLineEnd that is handed over here; the two must stay equal or the
  // sheet would not be cut into lines.
  common::ColumnLine line_{std::string(kLineEnd)};
  std::string text_;
};

// A line of the sheet that holds only fixed text, placed once: every sheet
// then takes it as it is.
std::string FixedLine(std::initializer_list<std::pair<int, std::string_view>> items) {
  // The line end is empty here, so an item that went on to the next line would add no break. The
  // items must therefore come in rising columns without overlapping.
  common::ColumnLine line("");
  std::string text;
  for (const auto& [column, item] : items) text += line.At(column, item);
  return text;
}

std::string Picture(std::string_view picture, std::initializer_list<common::FormatItem> items) {
  return common::PictureFormat(picture, items);
}

// A statistic through its template (a value too wide for it printed whole
// with "%" in front), or blanks of the template's width when the statistics
// of the record have no value.
std::string StatisticField(std::string_view picture, float value, bool defined) {
  // The fields of a row are joined without separators, so a missing value must keep its width.
  // Under "#########.#" that is 11 blanks.
  if (!defined) return std::string(picture.size(), ' ');
  return common::PictureFormat(picture, value);
}

std::string Code(const std::string& code) {
  // The result has exactly two characters: "ABC" gives "AB", "S" gives "S" and a blank, and an
  // empty code gives two blanks.
  std::string two = code.substr(0, std::min<std::size_t>(code.size(), 2));
  two.resize(2, ' ');
  return two;
}

std::string TrimmedRight(const std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

std::string Label(std::string_view name, int t) { return std::string(name) + common::PlainNumber(float(t)); }

// One coordinate system from the directions in axis: declinations,
// inclinations and the normed tensor.
CoordinateSystem MakeSystem(std::string label, const common::Matrix3& axis, const AnisotropyStatistics& statistics,
                            const TensorFit& fit, bool oriented) {
  // An oriented specimen gets its tensor by turning the principal matrix with the axes, a
  // non-oriented one takes the fitted tensor as it is. TensorVector6 works both ways: -1 fills the
  // matrix from the six values, 1 the six values from the matrix.
  CoordinateSystem system;
  system.label = std::move(label);
  system.axisMatrix = axis;
  if (oriented) {
    numerics::RotateTensor(system.axisMatrix, statistics.principalMatrix, system.normedTensor);
  } else {
    common::Tensor6 tensor = fit.fittedTensor;
    numerics::TensorVector6(system.normedTensor, tensor, -1);
  }
  numerics::EigenDirections(system.axisMatrix, system.declinations, system.inclinations);
  return system;
}

// axis := frame x axis, with every direction pointing downwards.
void Rotate(const common::Matrix3& frame, common::Matrix3& axis) {
  // axis is both a factor and the result, so MatMul must go on allowing that. A rotation can leave
  // a direction pointing upwards, hence the second step; reversing a principal axis does not
  // change the tensor built from it.
  numerics::MatMul(frame, axis, axis);
  numerics::OrientEigenvectors(axis, axis, -1);
}

// Each system takes two lines and a blank one. The tensor is symmetric, so its diagonal on the
// first line and three off-diagonal values on the second give it completely.
void WriteSystem(SheetBuilder& sheet, const CoordinateSystem& system) {
  const common::Matrix3& T = system.normedTensor;
  const common::Vector3& D = system.declinations;
  const common::Vector3& I = system.inclinations;
  sheet.Text(system.label).At(11, "D");
  sheet.At(15, Picture("########", {D(1), D(2), D(3)}));
  sheet.At(44, Picture("####.####", {T(1, 1), T(2, 2), T(3, 3)})).End();
  sheet.Text("system").At(11, "I");
  sheet.At(15, Picture("########", {I(1), I(2), I(3)}));
  sheet.At(44, Picture("####.####", {T(1, 2), T(2, 3), T(3, 1)})).End();
  sheet.End();
}

}  // namespace

// The two codes still reach the sheet under T1 and T2, since ResultSheetLines prints both sets
// whether or not the specimen is oriented.
SpecimenOrientation SpecimenOrientation::NonOriented() {
  SpecimenOrientation orientation;
  orientation.specimenOriented = false;
  orientation.tectonicSets(1).tectonicCode = "SS";
  orientation.tectonicSets(2).tectonicCode = "00";
  return orientation;
}

// A non-oriented specimen yields one system; an oriented one yields two, plus a Paleo and Tecto
// pair for each tectonic set, up to two sets. With tectonicCount 1 the order is Specimen,
// Geograph, Paleo, Tecto.
CoordinateSystems ListCoordinateSystems(const AnisotropyStatistics& statistics, const TensorFit& fit,
                                        const SpecimenOrientation& orientation,
                                        const numerics::OrientationParamRecord& P) {
  CoordinateSystems result;
  const bool oriented = orientation.specimenOriented;
  common::Matrix3 axis = statistics.axisMatrix;
  result.systems.push_back(MakeSystem("Specimen", axis, statistics, fit, oriented));
  if (!oriented) {
    // Without an orientation there is nothing to turn by, so this field then holds the tensor in
    // specimen coordinates.
    result.geographicTensor = fit.fittedTensor;
    return result;
  }

  // The rotation corrects the sampling angles by the orientation parameters:
  // it works on copies, so the orientation keeps them as given.
  float azimuth = orientation.samplingAzimuth;
  float dip = orientation.samplingDip;
  common::Matrix3 frame;
  numerics::SpecimenMatrix(P, azimuth, dip, frame);
  Rotate(frame, axis);
  result.systems.push_back(MakeSystem("Geograph", axis, statistics, fit, true));
  // The loop below overwrites axis, so the second tectonic set would otherwise start from the
  // directions left by the first.
  const common::Matrix3 geographicAxes = axis;
  // back() is the geographic system only until the loop adds the next one, so its tensor is taken
  // now.
  common::Matrix3 geographicTensor = result.systems.back().normedTensor;
  numerics::TensorVector6(geographicTensor, result.geographicTensor, 1);

  for (int t = 1; t <= orientation.tectonicCount && t <= 2; ++t) {
    // Each tectonic system starts from the geographic directions.
    axis = geographicAxes;
    const common::TectonicSet& set = orientation.tectonicSets(t);
    numerics::TiltMatrix(set.planeAzimuth, set.planeDip, set.lineTrend, set.linePlunge, frame);
    Rotate(frame, axis);
    result.systems.push_back(MakeSystem(Label("Paleo", t), axis, statistics, fit, true));

    // The fold axis trend turned to 90 degrees.
    const float a = static_cast<float>(set.lineTrend / kDegreesPerRadianDouble);
    const float sinA = static_cast<float>(std::sin(static_cast<double>(a)));
    const float cosA = static_cast<float>(std::cos(static_cast<double>(a)));
    // Multiplied from the left, this takes the horizontal direction (cos a, sin a, 0) to (0, 1,
    // 0), which is trend 90. For a trend of 90 it is the identity. It acts on the Paleo axes, so
    // it must follow the tilt rotation.
    const common::Matrix3 tecto{{sinA, -cosA, 0}, {cosA, sinA, 0}, {0, 0, 1}};
    Rotate(tecto, axis);
    result.systems.push_back(MakeSystem(Label("Tecto", t), axis, statistics, fit, true));
  }
  return result;
}

// Centres a short pair in seven places with blanks in front only: three characters get two blanks,
// four get one, six get none. A longer pair is left as it is.
std::string AnglePair(float a, float b) {
  std::string pair = common::NumberText(a) + "/" + common::NumberText(b);
  if (pair.size() < 7) pair.insert(0, (7 - pair.size()) / 2, ' ');
  return pair;
}

std::vector<std::string> ResultSheetLines(const RecordEvaluation& evaluation, const SheetInputs& inputs) {
  const AnisotropyRecord& record = evaluation.record;
  const TensorFit& fit = evaluation.fit;
  const SpecimenOrientation& orientation = evaluation.orientation;
  const AnisotropyStatistics& stats = evaluation.statistics;
  const SecondKindResult& second = evaluation.secondKind;
  const numerics::OrientationParamRecord& P = inputs.orientationParams;
  // Each direction has three measured values, so a valueCount of 18 prints as 6 directions.
  const std::string directions = common::PlainNumber(static_cast<float>(record.valueCount) / 3);
  const auto fe = [](float x) { return numerics::FormatEng(x, kEngDigits); };

  static const std::string kSystemsHeading =
      FixedLine({{1, "T1"}, {13, "F1"}, {25, "L1"}, {43, "T2"}, {55, "F2"}, {67, "L2"}});
  static const std::string kMeanHeading1 = FixedLine({{3, "Mean remanent"}, {49, "Tests for anisotropy"}});
  static const std::string kMeanHeading2 = FixedLine({{3, "magnetization"}, {48, "F"}, {57, "F12"}, {68, "F23"}});
  static const std::string kAnglesHeading1 = FixedLine({{52, "Error angles"}});
  static const std::string kAnglesHeading2 = FixedLine({{11, "Normed principal"}, {45, "[ 95% confidence angles ]"}});
  static const std::string kAnglesHeading3 = FixedLine({{12, "   AMR values"}, {45, "E12"}, {56, "E23"}, {67, "E13"}});
  static const std::string kDirectionsHeading = FixedLine({{19, "Principal directions"}, {52, "Normed tensor"}});

  SheetBuilder sheet;
  // Identity, fields and orientation.
  sheet.At(1, SpecimenNameField(record.specimenName)).At(25, kSheetTitle).At(59, kProgramName).End();
  sheet.Text(std::string(TrimmedRight(record.specimenName).size(), '*')).End();
  sheet.At(1, "Bdc =" + fe(record.directField) + " T");
  sheet.At(22, "Bac =" + fe(record.alternatingField) + " T");
  sheet.At(43, "No. of dir. " + directions + "   " + inputs.date).End();
  sheet.End();
  // The sheet shows the angles as entered; ListCoordinateSystems calculates with samplingAzimuth
  // and samplingDip instead. The plane azimuths below are likewise the entered ones.
  sheet.At(1, "Azi" + common::PictureFormat("######", orientation.enteredSamplingAzimuth));
  sheet.At(16, "Orpar :" + Picture("####", {P(1), P(2), P(3), P(4)}));
  sheet.At(55, "Nom. vol.").At(66, common::PictureFormat("##.##", inputs.nominalVolume)).End();
  sheet.End();
  sheet.At(1, "Dip" + common::PictureFormat("######", orientation.enteredSamplingDip));
  sheet.At(16, "Design of " + directions + " measuring directions");
  sheet.At(55, "Act. vol.").At(66, common::PictureFormat("##.##", inputs.actualVolume)).End();
  sheet.End().End();
  sheet.Text(kSystemsHeading).End();
  sheet.End();
  const common::TectonicSet& set1 = orientation.tectonicSets(1);
  const common::TectonicSet& set2 = orientation.tectonicSets(2);
  sheet.At(1, Code(set1.tectonicCode));
  sheet.At(10, AnglePair(orientation.enteredPlaneAzimuth(1), set1.planeDip));
  sheet.At(22, AnglePair(set1.lineTrend, set1.linePlunge));
  sheet.At(43, Code(set2.tectonicCode));
  sheet.At(52, AnglePair(orientation.enteredPlaneAzimuth(2), set2.planeDip));
  sheet.At(64, AnglePair(set2.lineTrend, set2.linePlunge)).End();
  sheet.End().End();

  // Statistics.
  sheet.Text(kMeanHeading1).End();
  sheet.Text(kMeanHeading2).End();
  sheet.End();
  const bool defined = stats.statisticsDefined;
  // The fit holds the mean per unit of field; multiplying by the field strength gives the
  // magnetization in A/m.
  const float meanMagnetization = fit.meanPerField * fit.fieldStrength;
  sheet.At(2, fe(meanMagnetization) + " [A/m]");
  sheet.At(38, StatisticField("#########.#", stats.fTestAnisotropy, defined) +
                   StatisticField("#########.#", stats.fTest12, defined) +
                   StatisticField("#########.#", stats.fTest23, defined))
      .End();
  sheet.End();
  sheet.Text(kAnglesHeading1).End();
  sheet.Text(kAnglesHeading2).End();
  sheet.Text(kAnglesHeading3).End();
  sheet.End();
  const common::Tensor6& k = stats.principalValues;
  sheet.At(1, common::PictureFormat("####.####", k(1)) + Picture("#######.####", {k(2), k(3)}));
  sheet.At(37, StatisticField("#########.#", stats.errorAngles(1), defined) +
                   StatisticField("#########.#", stats.errorAngles(2), defined) +
                   StatisticField("#########.#", stats.errorAngles(3), defined))
      .End();
  sheet.At(1, "+-" + common::PictureFormat("##.####", stats.principalError(1)) +
                  Picture("#######.####", {stats.principalError(2), stats.principalError(3)}));
  // The first field is 4 wide instead of 11 because the bracket stands in column 43. The three
  // values then end in columns 47, 58 and 69, just below the error angles that start at column 37.
  sheet.At(43, "[" + StatisticField("##.#", stats.confidenceAngles(1), defined) +
                   StatisticField("#########.#", stats.confidenceAngles(2), defined) +
                   StatisticField("#########.#", stats.confidenceAngles(3), defined) + "]")
      .End();
  sheet.End();

  // Anisotropy factors of the first kind and, without an alternating field,
  // of the second kind.
  sheet.Lines(numerics::FactorReportLines(inputs.factors, k(1), k(2), k(3)));
  // There are three cases: not evaluated prints nothing, evaluated but undefined prints the title
  // with a note, and defined adds q, s and the factor lines. The misfit is a fraction, so 0.025
  // prints as 2.5 %.
  if (second.evaluated) {
    sheet.At(12, kSecondKindTitle);
    if (second.defined) {
      sheet.At(48, "q =" + common::PictureFormat("#.###", second.secondKindExponent));
      sheet.At(59, "s =" + common::PictureFormat("##.#", 100 * second.secondKindMisfit) + " %");
    } else {
      sheet.At(48, kSecondKindUndefined);
    }
    sheet.End();
    if (second.defined) {
      const common::Vector3& v = second.secondKindValues;
      sheet.Lines(numerics::FactorReportLines(inputs.factors, v(1), v(2), v(3)));
    }
  }

  // Directions block.
  sheet.End();
  sheet.Text(kDirectionsHeading).End();
  sheet.End();
  for (const CoordinateSystem& system : evaluation.systems.systems) WriteSystem(sheet, system);
  if (!orientation.specimenOriented) sheet.End().Text(kNonOrientedNote).End();
  return sheet.Split();
}

// The caller must have filled the record, design, fit and orientation. The order of the calls
// matters, as the later ones read the statistics and the sheet reads all the results.
void EvaluateRecord(RecordEvaluation& evaluation, const SheetInputs& inputs) {
  ComputeAnisotropyStatistics(evaluation.fit, evaluation.design, evaluation.statistics);
  EvaluateSecondKind(evaluation.record, evaluation.design, evaluation.fit, evaluation.statistics,
                     evaluation.secondKind);
  evaluation.systems =
      ListCoordinateSystems(evaluation.statistics, evaluation.fit, evaluation.orientation, inputs.orientationParams);
  evaluation.sheetLines = ResultSheetLines(evaluation, inputs);
}

// The reverse of SheetBuilder::Split, except that the last line always gets a line end too. No
// lines give an empty text.
std::string SheetText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += kLineEnd;
  }
  return text;
}

// Takes the lock once; later calls return at once while it is held. An existing file is not opened
// here, only locked, and Write opens it when there is a sheet to store.
void ScratchPad::Claim() {
  if (lock_.IsHeld()) return;
  // A lock is taken on a file: a missing one is made as the first sheet
  // would make it, and kept open for it.
  if (!file_.IsOpen() && !platform::FileExists(path_)) {
    file_ = platform::TextFile(path_, platform::TextFile::Mode::Write);
  }
  try {
    lock_ = platform::FileLock(path_);
  } catch (const platform::FileError&) {
    // Lets go of a file opened above before the error goes on to the caller, so a failed claim
    // leaves no open file behind and can be tried again.
    file_ = platform::TextFile();
    throw;
  }
}

void ScratchPad::Write(const std::vector<std::string>& lines) {
  // The lock comes before the opening and the writing, so a file that cannot be locked is left
  // untouched and the error reaches the caller.
  Claim();
  if (!file_.IsOpen()) file_ = platform::TextFile(path_, platform::TextFile::Mode::Write);
  file_.Rewrite(SheetText(lines));
}

// Does nothing before the file is first opened or after Close.
void ScratchPad::Sync() {
  if (file_.IsOpen()) file_.Sync();
}

// Closes the file but leaves lock_ alone, so a later Write passes Claim and opens the file again.
void ScratchPad::Close() { file_.Close(); }

// For a single sheet: the pad is local to this call, and a failure to lock the file is thrown to
// the caller as in Claim.
void WriteScratchPad(const std::string& path, const std::vector<std::string>& lines) {
  ScratchPad pad(path);
  pad.Write(lines);
  pad.Close();
}

}  // namespace evaluation
