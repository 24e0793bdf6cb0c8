#pragma once

#include <functional>

#include "link/instrument_console.h"

// The measurement submenu of the remanence programs, reached from the main
// menu with MEAS or REPEAT: the position start keys (EXEC, or P 1 to P n by
// hand), STOP, KILL, and QUIT or QPRINT once every position is measured.
namespace instrument_link {

// What the submenu asks of the program.
struct MeasurementHooks {
  // The specimen dialogue; clears the readings, draws the header and
  // switches keys 1 to 10 on.
  std::function<void()> enterSpecimenData;
  // Stores the complete specimen; false when it could not be stored (the
  // program has said why), so the specimen stays in the submenu.
  std::function<bool()> writeRecord;
  std::function<void()> printReport;
  // EXEC starts the measuring cycle afresh: the readings are cleared and
  // the program forgets what its reduction counted of them, so that the
  // specimen is complete again only with every position of the new cycle.
  std::function<void()> restartMeasurement;
};

// How the remanence programs' submenus differ.
struct MeasurementMenuProfile {
  // Positions the operator starts by hand: 3 for the automatic holder
  // turned by hand, 6 for the standard holder.
  int manualPositions = 3;
  // MEAS and REPEAT are refused while the instrument reports a correction.
  bool correctionCheck = true;
  // KILL and saving set the repetition count back to 0 at once.
  bool endRepetitionsOnExit = true;
  // The standard holder has only hand-started positions.
  bool standardHolder = false;
};

inline constexpr const char* kStartPositionOne = "###  START POSITION Nr.1 ";
inline constexpr const char* kMissingPosition = "###  MISSING POSITION !   ";
inline constexpr const char* kAutoHolderRunning = "-->  AUTO HOLDER  <--   ";
inline constexpr const char* kCorrectionIncomplete = "WARNING : CORRECTION ISN'T COMPLETE !";
// "--> P" + digit + " IS RUNNING <--    "
std::string PositionRunningMessage(int position);

class MeasurementMenu {
 public:
  MeasurementMenu(InstrumentConsole& console, MeasurementMenuProfile profile, MeasurementHooks hooks);

  void StartMeasurementRoutineRepeat();
  void StartMeasurementRoutine();
  void SelectPosition(int position);
  void StartCurrentPosition();
  void QuitMeasurement();
  void PrintAndSaveSpecimen();
  void KillMeasurement();

  // The submenu's keys for the program's holder mode.
  SoftKeyMenu Keys();

 private:
  void CheckStartPosition();
  void StartManualPosition();
  void StartAutoHolder();
  void SaveSpecimen();
  void ShowMessage(const std::string& text);

  InstrumentConsole& console_;
  MeasurementMenuProfile profile_;
  MeasurementHooks hooks_;
};

}  // namespace instrument_link
