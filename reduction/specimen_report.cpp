#include "reduction/specimen_report.h"

#include <cmath>

#include "common/column_line.h"
#include "common/constants.h"
#include "common/picture_format.h"

namespace reduction {

namespace {

constexpr const char* kSpecAngles = "SPEC.ANGLES                      ####  ####";
constexpr const char* kTectAngles = "TECT.ANGLES          ####  ####  ####  ####";
constexpr const char* kExponent = "E###";
constexpr const char* kReportColumnTitles = "       M(x)       M(y)       M(z)";
constexpr const char* kOrientationParams = "O.P: ## ## ## ##     DECL        INCL";
constexpr const char* kSpecimenSystem = "SPEC. S.             ####        ####";
constexpr const char* kGeographicSystem = "GEOGR.S.             ####        ####";
constexpr const char* kPaleoSystem = "PALEO.S.             ####        ####";
constexpr int kDateColumn = 34;

// Splits text at its CR LF line ends.
void AppendLines(const std::string& text, std::vector<std::string>& lines) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      return;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

void ShowPrinterOffLine(platform::Runtime& runtime) {
  platform::TextScreen& screen = runtime.Screen();
  const int row = screen.CursorRow(), column = screen.CursorColumn();
  // Over the whole field of the log column, so no tail of a logged line
  // stays beside it.
  std::string message = kPrinterOffLine;
  message.resize(kPrinterMessageWidth, ' ');
  screen.PutText(kPrinterMessageRow, kPrinterMessageColumn, message);
  screen.Locate(row, column);
  runtime.Beep();
}

}  // namespace

std::vector<std::string> AutomaticHolderPositionLines(const common::PositionValues& values,
                                                      bool cubicSpecimen) {
  const auto measured = [&values](int i) { return values(i) != common::notMeasured; };
  const bool turnedFirstPair = cubicSpecimen && measured(1) && measured(3);
  std::vector<std::string> lines;
  for (int position = 1; position <= 6; ++position) {
    if (!measured(2 * position)) continue;
    float first = values(2 * position - 1);
    float second = values(2 * position);
    if (position == 1 && turnedFirstPair) {
      first = TurnCubic(values(1), values(3)).sum;
    } else if (position == 2 && turnedFirstPair) {
      first = TurnCubic(values(1), values(3)).difference;
    } else if (position == 3 && cubicSpecimen) {
      const CubicTurn turn = TurnCubic(values(5), values(6));
      first = turn.sum;
      second = turn.difference;
    }
    lines.push_back(PositionLineText(position, first, second));
  }
  return lines;
}

std::vector<std::string> SpecimenReportLines(const SpecimenReport& report) {
  std::vector<std::string> lines(4);

  common::ColumnLine nameLine("\r\n");
  std::string names = nameLine.Text(report.outputName + " / " + report.specimenName + " / " +
                                    report.demagnetization);
  names += nameLine.At(kDateColumn, report.date);
  AppendLines(names, lines);
  lines.push_back(kDashes43);
  lines.push_back(common::PictureFormat(kSpecAngles, {report.samplingAzimuth, report.samplingDip}));
  if (report.tectonicFlag == "Y") {
    const common::TectonicSet& t = report.tectonic;
    lines.push_back(common::PictureFormat(kTectAngles,
                                          {t.planeAzimuth, t.planeDip, t.lineTrend, t.linePlunge}));
  }
  lines.push_back(kDashes43);
  lines.push_back(common::PictureFormat(kExponent, report.refExponent) + kReportColumnTitles);
  lines.push_back(kDashes43);
  lines.push_back("");

  for (const std::string& line : report.positionLines) lines.push_back(line);

  const MeanResults& m = report.means;
  lines.push_back(kDashes43);
  lines.push_back(common::PictureFormat(kMeanPicture, {m.meanX, m.meanY, m.meanZ}));
  lines.push_back("");
  const float modulus = std::pow(10.0f, report.refExponent) * m.modulus;
  lines.push_back("MODULUS   " + common::PictureFormat("##.###^^^^", modulus) + " " +
                  report.unitText + "    PRECISION" + common::PictureFormat("##.#", m.precision) +
                  " %");
  lines.push_back(kDashes43);

  const common::OrientationParams& op = report.orientationParams;
  lines.push_back(common::PictureFormat(kOrientationParams, {op(1), op(2), op(3), op(4)}));
  lines.push_back(kDashes43);
  const SpecimenDirections& d = report.directions;
  lines.push_back(
      common::PictureFormat(kSpecimenSystem, {d.specimenDeclination, d.specimenInclination}));
  if (report.samplingAzimuth != 0 || report.samplingDip != 0) {
    lines.push_back(common::PictureFormat(kGeographicSystem,
                                          {d.geographicDeclination, d.geographicInclination}));
  }
  if (report.tectonicFlag != "N") {
    lines.push_back(common::PictureFormat(kPaleoSystem, {d.paleoDeclination, d.paleoInclination}));
  }
  lines.push_back(kDashes43);
  for (int i = 0; i < report.closingEmptyLines; ++i) lines.push_back("");
  return lines;
}

bool PrintSpecimenReport(platform::Runtime& runtime, const SpecimenReport& report,
                         int& printedReports) {
  // The lines are made before the first one goes out, so only the printer
  // can fail while the report prints.
  const std::vector<std::string> lines = SpecimenReportLines(report);
  platform::Printer& printer = runtime.GetPrinter();
  try {
    for (const std::string& line : lines) printer.WriteLine(line);
    ++printedReports;
    if (printedReports % 2 == 0) printer.FormFeed();
  } catch (const platform::PrinterError&) {
    ShowPrinterOffLine(runtime);
    return false;
  }
  return true;
}

bool FeedLastReportPage(platform::Runtime& runtime, int printedReports) {
  if (printedReports % 2 == 0) return true;
  try {
    runtime.GetPrinter().FormFeed();
  } catch (const platform::PrinterError&) {
    ShowPrinterOffLine(runtime);
    return false;
  }
  return true;
}

}  // namespace reduction
