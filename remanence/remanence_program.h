#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/records.h"
#include "link/console_state.h"
#include "link/instrument_console.h"
#include "link/measurement_menu.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "reduction/directions.h"
#include "reduction/mean_precision.h"
#include "reduction/measurement_screen.h"
#include "remanence/input_way.h"

// The remanence measuring programs: the start-up dialogue, the instrument
// console with its submenus, the entry of each specimen, the reduction of
// its readings, its record and its printed report.
namespace remanence {

// What makes TOSK9X and TOSK9 differ.
struct RemanenceProfile {
  std::string programName;     // "TOSK9X"
  std::string instrumentName;  // "MK-9X"
  std::string version;         // "3.8"
  platform::Millis handshakeTimeout = 10000;
  int maxRepetitions = 7;
  // The standard holder (MK-9): positions P 1 to P 6 started by hand, the
  // 4- or 6-position fit, no holder mode, no cubic specimen, no holder
  // status lines.
  bool standardHolder = false;
  std::vector<std::string> banner;  // the lines between the title and the port line
  std::string measurementTitle;     // the first line of the specimen entry
};

RemanenceProfile AutomaticHolderProfile();
RemanenceProfile StandardHolderProfile();

class RemanenceProgram {
 public:
  RemanenceProgram(platform::Runtime& runtime, const RemanenceProfile& profile,
                   const common::ConfigRecord& config);

  // Runs the program until it ends (platform::ProgramEnd).
  [[noreturn]] void Run();

  // The pieces, for tests.
  void StartUpDialogue();
  void EnterSpecimenData();
  bool WriteRecord();
  void PrintReport();
  void ComputeSpecimenDirections();
  instrument_link::SoftKeyMenu MainMenu();

  instrument_link::ConsoleState& State() { return state_; }
  instrument_link::InstrumentConsole& Console() { return *console_; }
  const reduction::MeanResults& Results() const { return results_; }
  const std::string& OutputFileName() const { return outputFileName_; }
  int RecordCount() const { return recordCount_; }

 private:
  void AskHolderAndShape();
  void AskOutputFile();
  bool OpenOutputFile();
  // The start-up closes the data file and lets go of its lock: another
  // file is chosen.
  void LetGoOfOutputFile();
  void ShowReadyLine(const std::string& fileName, const std::string& what);
  void ShowPositionLine(int position);
  void ComputeMeanAndPrecision();
  void TakeGeoAngles(const GeoSpecimenAngles& angles);
  void TypeAngles();
  void ShowHeader();
  // The tectonic angles as the screen and the report show them: the
  // standard holder shows the working fold trend.
  common::TectonicSet ShownTectonics() const;

  platform::Runtime& runtime_;
  RemanenceProfile profile_;
  common::ConfigRecord config_;
  std::string portDigit_;
  instrument_link::ConsoleState state_;

  // Run-wide choices of the start-up.
  bool cubicSpecimen_ = false;
  std::string outputName_;
  std::string outputPath_;
  std::string outputFileName_;
  // Held from the choice of the data file to the end of the run: one
  // program writes it.
  platform::FileLock dataFileLock_;
  platform::RecordFile dataFile_;
  int recordCount_ = 0;
  InputWayChoice inputWay_;

  // The current specimen.
  std::string specimenName_;
  std::string demagnetization_;
  float samplingAzimuth_ = 0;
  float samplingDip_ = 0;
  common::TectonicSet tectonics_;
  reduction::WorkingAngles work_;
  int completePositions_ = 0;
  reduction::MeanResults results_;
  reduction::CubicTurnedValues turned_;
  reduction::SpecimenDirections shownDirections_;

  std::unique_ptr<instrument_link::InstrumentConsole> console_;
  std::unique_ptr<instrument_link::MeasurementMenu> measurementMenu_;
};

// The whole program: the configuration read and checked before the screen
// is set up, then the run on the real machine. Returns the exit status.
int RunRemanenceProgram(const RemanenceProfile& profile);

// The help pages of the automatic-holder and the standard-holder program.
std::vector<std::string> AutomaticHolderHelpPage(const std::string& holderMode);
std::vector<std::string> StandardHolderHelpPage();

}  // namespace remanence
