#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "anisotropy_measurement/anisotropy_data_file.h"
#include "anisotropy_measurement/magnetization_design.h"
#include "common/records.h"
#include "link/console_state.h"
#include "link/instrument_console.h"
#include "link/line_handler.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "reduction/mean_precision.h"
#include "reduction/measurement_screen.h"

// The anisotropy-of-remanence measuring programs: the start-up dialogue
// (specimen shape, magnetization design, data file), the instrument console
// with its main menu, and per specimen the cycle through the magnetization
// positions of the design, each measured on the instrument and stored with
// Cont, until the specimen's line goes to the anisotropy data file.
namespace anisotropy {

// What makes the automatic-holder and the standard-holder editions differ.
struct AnisotropyProfile {
  std::string programName;  // "VIRD9X"
  // The banner lines between the program line and the port line.
  std::vector<std::string> description;
  // Standard holder: the operator starts holder positions P 1 to P 4 by
  // hand, the four-position fit gives the mean, no cubic specimen, no
  // holder correction. Automatic holder: EXEC measures positions 1 to 3.
  bool standardHolder = false;
  std::string measurementTitle;
  std::string helpMeasLine;   // the help page's MEAS line
  std::string helpStartLine;  // the help page's line of the start keys
  // First row of the mean block; the direction lines follow 3 rows lower.
  int meanBlockRow = 14;
};

AnisotropyProfile AutomaticHolderProfile();  // VIRD9X
AnisotropyProfile StandardHolderProfile();   // VIRD9

// The whole program on the real machine: TOSK9.FAC read and checked before
// the screen is set up, then the program. Returns the exit status.
int RunAnisotropyProgram(const AnisotropyProfile& profile);

inline constexpr const char* kSpecimenSaved = "Specimen saved";
inline constexpr const char* kDeleteQuestion = "DELETE ALL MAGNETIZATION POSITIONS [Y/N] ?";
inline constexpr int kDeleteQuestionColumn = 35;

class AnisotropyProgram {
 public:
  AnisotropyProgram(platform::Runtime& runtime, const AnisotropyProfile& profile,
                    const common::ConfigRecord& config);

  // Runs the program until it ends (platform::ProgramEnd).
  [[noreturn]] void Run();

  // The pieces, for tests.
  void StartUpDialogue();
  instrument_link::SoftKeyMenu MainMenu();
  instrument_link::SoftKeyMenu MeasurementKeys();
  void StartAnisotropyMeasurement();
  void NextMagnetizationPosition();
  void ContinueNextPosition();
  void DeleteMagnetizationPositions();
  std::vector<std::string> HelpPage() const;

  instrument_link::ConsoleState& State() { return state_; }
  instrument_link::InstrumentConsole& Console() { return *console_; }
  const MagnetizationDesign& Design() const { return design_; }
  int MagnetizationPosition() const { return magnetizationPosition_; }
  int PositionDone(int position) const { return positionDoneMarks_[static_cast<std::size_t>(position)]; }
  const PositionVectors& Vectors() const { return positionVectors_; }
  const reduction::MeanResults& Results() const { return results_; }
  const std::string& DataFileName() const { return dataFileName_; }
  bool RecordPending() const { return recordPending_; }

 private:
  void AskDataFile();
  bool OpenDataFile();
  // The start-up closes the data file and lets go of its lock: another
  // file is chosen.
  void LetGoOfDataFile();
  bool EnterSpecimen();
  void ShowHeader();
  void StartAutoHolder();
  void SelectStandardHolderPosition(int position);
  void StorePositionVector(const common::Vector3& vector);
  bool WriteAnisotropyRecord();
  void FinishSpecimen();
  void ShowMessage(const std::string& text);
  void ShowPositionLine(int position);
  void ComputeMean();
  void ComputeSpecimenDirections();

  platform::Runtime& runtime_;
  AnisotropyProfile profile_;
  common::ConfigRecord config_;
  std::string portDigit_;
  instrument_link::ConsoleState state_;

  // Run-wide choices of the start-up.
  bool cubicSpecimen_ = false;
  MagnetizationDesign design_ = DesignD();
  std::string localityName_;
  std::string outputPath_;
  std::string dataFileName_;
  // Held from the choice of the data file to the end of the run: one
  // program writes it.
  platform::FileLock dataFileLock_;
  platform::TextFile dataFile_;

  // The specimen and its magnetization positions.
  int magnetizationPosition_ = 1;
  std::array<int, 13> positionDoneMarks_{};  // 1-12
  PositionVectors positionVectors_;
  std::string specimenName_;
  float alternatingField_ = 0;  // tesla
  float directField_ = 0;       // tesla
  int allPositionsDone_ = 0;
  int deleteRequested_ = 0;
  // Every position is stored but the data line could not be written: Cont
  // tries again.
  bool recordPending_ = false;

  // The measurement of the current magnetization position.
  int completePositions_ = 0;
  reduction::MeanResults results_;
  reduction::CubicTurnedValues turned_;
  reduction::SpecimenDirections shownDirections_;

  std::unique_ptr<instrument_link::InstrumentConsole> console_;
};

}  // namespace anisotropy
