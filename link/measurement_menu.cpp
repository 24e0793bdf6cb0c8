#include "link/measurement_menu.h"

#include "link/instrument_protocol.h"

namespace instrument_link {

namespace {

constexpr const char* kBlankLabel = "      ";

}  // namespace

std::string PositionRunningMessage(int position) {
  return "--> P" + std::to_string(position) + " IS RUNNING <--    ";
}

MeasurementMenu::MeasurementMenu(InstrumentConsole& console, MeasurementMenuProfile profile,
                                 MeasurementHooks hooks)
    : console_(console), profile_(profile), hooks_(std::move(hooks)) {}

void MeasurementMenu::ShowMessage(const std::string& text) {
  ShowInLogColumn(console_.Runtime().Screen(), 1, text);
}

void MeasurementMenu::StartMeasurementRoutineRepeat() {
  ConsoleState& state = console_.State();
  state.repeatRoutine = 1;
  state.exitRepeatSent = 0;
  StartMeasurementRoutine();
}

void MeasurementMenu::StartMeasurementRoutine() {
  ConsoleState& state = console_.State();
  if (profile_.correctionCheck && state.correctionRunning != 0) {
    // A refused REPEAT does not leave the repetition routine on for the
    // next MEAS.
    state.repeatRoutine = 0;
    platform::Runtime& runtime = console_.Runtime();
    runtime.Screen().Locate(1, 1);
    runtime.Beep();
    runtime.Screen().PutText(1, 1, kCorrectionIncomplete);
    return;
  }
  if (state.remoteMode == 0) console_.SendRemoteCommand();
  console_.Lines().ClearReadingsRefusal();
  if (hooks_.enterSpecimenData) hooks_.enterSpecimenData();
  console_.SetMenu(Keys());
}

SoftKeyMenu MeasurementMenu::Keys() {
  SoftKeyMenu menu;
  for (SoftKey& key : menu) key = {kBlankLabel, nullptr};
  const bool byHand = profile_.standardHolder || console_.State().holderMode == "M";
  if (byHand) {
    for (int p = 1; p <= profile_.manualPositions; ++p) {
      menu[p - 1] = {"  P " + std::to_string(p) + " ", [this, p] { SelectPosition(p); }};
    }
  } else {
    menu[0] = {" EXEC ", [this] { StartCurrentPosition(); }};
  }
  menu[6] = {" QUIT ", [this] { QuitMeasurement(); }};
  menu[7] = {"QPRINT", [this] { PrintAndSaveSpecimen(); }};
  menu[8] = {" STOP ", [this] { console_.SendStopCommand(); }};
  menu[9] = {" KILL ", [this] { KillMeasurement(); }};
  return menu;
}

void MeasurementMenu::SelectPosition(int position) {
  console_.State().currentPosition = position;
  if (position == 1) {
    StartCurrentPosition();
  } else {
    CheckStartPosition();
  }
}

void MeasurementMenu::CheckStartPosition() {
  if (console_.State().refExponent == common::notMeasured) {
    console_.Runtime().Beep();
    ShowMessage(kStartPositionOne);
    return;
  }
  StartManualPosition();
}

void MeasurementMenu::StartCurrentPosition() {
  if (profile_.standardHolder || console_.State().holderMode == "M") {
    StartManualPosition();
  } else {
    StartAutoHolder();
  }
}

void MeasurementMenu::StartManualPosition() {
  ConsoleState& state = console_.State();
  if (state.repeatRoutine == 1) {
    console_.Lines().ClearMessageColumn();
    console_.Send(cmdRepeatMode);
  }
  console_.Send(CmdStartPosition(state.currentPosition));
  ShowMessage(PositionRunningMessage(state.currentPosition));
}

void MeasurementMenu::StartAutoHolder() {
  ConsoleState& state = console_.State();
  // A vector is made of one cycle's positions only, never of two.
  state.ClearReadings();
  if (hooks_.restartMeasurement) hooks_.restartMeasurement();
  if (state.repeatRoutine == 1) {
    console_.Lines().ClearMessageColumn();
    console_.Send(cmdRepeatMode);
  }
  console_.Send(cmdExecute);
  if (state.repeatRoutine != 1) ShowMessage(kAutoHolderRunning);
}

void MeasurementMenu::QuitMeasurement() {
  if (console_.State().measurementState != stateComplete) {
    console_.Runtime().Beep();
    ShowMessage(kMissingPosition);
    return;
  }
  SaveSpecimen();
}

void MeasurementMenu::PrintAndSaveSpecimen() {
  if (console_.State().measurementState != stateComplete) {
    console_.Runtime().Beep();
    ShowMessage(kMissingPosition);
    return;
  }
  if (hooks_.printReport) hooks_.printReport();
  SaveSpecimen();
}

void MeasurementMenu::SaveSpecimen() {
  if (hooks_.writeRecord && !hooks_.writeRecord()) return;
  // The main menu comes back over the measurement screen: a refusal of
  // readings left on it would read as if the specimen were lost.
  console_.Lines().ClearReadingsRefusal();
  ConsoleState& state = console_.State();
  state.measurementState = stateRebuildMenu;
  state.repeatRoutine = 0;
  if (profile_.endRepetitionsOnExit) state.repetitionCount = 0;
}

void MeasurementMenu::KillMeasurement() {
  console_.Runtime().Screen().Cls();
  console_.SendStopCommand();
  ConsoleState& state = console_.State();
  state.measurementState = stateRebuildMenu;
  state.repeatRoutine = 0;
  if (profile_.endRepetitionsOnExit) state.repetitionCount = 0;
}

}  // namespace instrument_link
