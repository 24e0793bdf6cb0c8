#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "common/records.h"
#include "platform/runtime.h"
#include "reduction/mean_precision.h"
#include "reduction/measurement_screen.h"

// The printed report of a complete specimen: header, position lines, mean
// block, orientation parameters and directions, one report after another on
// the paper, a page fed out after every second one.
namespace reduction {

inline constexpr const char* kPrinterOffLine = "Printer is off line";
inline constexpr int kPrinterMessageRow = 1;
inline constexpr int kPrinterMessageColumn = 52;
inline constexpr std::size_t kPrinterMessageWidth = 25;

// Everything one report prints. The report's lines are a function of it
// alone.
struct SpecimenReport {
  std::string outputName;
  std::string specimenName;
  std::string demagnetization;
  std::string date;           // mm-dd-yyyy
  float samplingAzimuth = 0;  // as entered or read
  float samplingDip = 0;
  // The angles of the TECT.ANGLES line: as entered or read (the standard
  // holder prints its working fold trend as lineTrend).
  common::TectonicSet tectonic;
  // "Y": the TECT.ANGLES line is printed; anything but "N": the PALEO.S.
  // line is printed.
  std::string tectonicFlag = "N";
  float refExponent = 0;
  // The holder's position lines in the order printed (positions 1 to 6,
  // each only when measured); see AutomaticHolderPositionLines.
  std::vector<std::string> positionLines;
  MeanResults means;
  std::string unitText;
  common::OrientationParams orientationParams;
  // The six angles printed; the report decides itself which of the
  // direction lines it prints, the show flags are not read.
  SpecimenDirections directions;
  int closingEmptyLines = 7;  // the standard holder ends with 5
};

// The automatic holder's position lines as printed: a line for every
// position 1 to 6 whose second reading is measured. A cylinder prints the
// stored readings. A cubic specimen prints the values turned by 45 degrees,
// computed from the readings as they are now: position 1 carries
// x' = (r1 + r3) 0.707 with its z reading r2, position 2 y' = (r3 - r1) 0.707
// with r4, position 3 x'' = (r5 + r6) 0.707 and y'' = (r6 - r5) 0.707. A
// position whose partner is not measured yet prints its stored readings.
std::vector<std::string> AutomaticHolderPositionLines(const common::PositionValues& values,
                                                      bool cubicSpecimen);

// The report line by line, without line ends: four empty lines, the header,
// the position lines, the mean block, the directions and the closing empty
// lines.
std::vector<std::string> SpecimenReportLines(const SpecimenReport& report);

// Prints the report, each line ended by CR LF, and counts it in
// printedReports; after every second report a form feed follows alone.
// The printer is guarded: at a printer error the rest of the report is
// dropped, "Printer is off line" shows at row 1, column 52 with a beep, and
// the report counts as not printed. A form feed that fails is reported the
// same way; the report before it stays counted. Returns true when the
// printer took everything.
bool PrintSpecimenReport(platform::Runtime& runtime, const SpecimenReport& report,
                         int& printedReports);

// At the end of the run: feeds out the last page when an odd number of
// reports was printed, guarded like a report. Returns false when the printer
// refused the form feed.
bool FeedLastReportPage(platform::Runtime& runtime, int printedReports);

}  // namespace reduction
