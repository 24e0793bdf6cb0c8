// The measurement submenu on the fake machine: the start keys of both holder
// modes, the repetition routine, the refusals (position 2 or 3 first, a
// specimen not complete, a running correction), QUIT, QPRINT, KILL and a
// record that cannot be stored.

#include "link/measurement_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/line_handler.h"
#include "platform/testing/fake_machine.h"

namespace instrument_link {
namespace {

using platform::Trap;
using platform::TrapState;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class MeasurementMenuTest : public ::testing::Test {
 protected:
// GCC 12 at -O3 takes the texts of the default profile, a temporary that is
// wholly initialised, for possibly uninitialised when it is destroyed: a
// false positive of that compiler.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
  MeasurementMenuTest()
      : console(m.runtime, state, ConsoleProfile{}, ReductionHooks{}),
        menu(console, MeasurementMenuProfile{},
             MeasurementHooks{[this] { Record("enter"); },
                              [this] {
                                Record("write");
                                return writeSucceeds;
                              },
                              [this] { Record("print"); },
                              [this] { Record("restart"); }}) {
    m.runtime.OpenSerial({1, false});
    state.remoteMode = 1;
  }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic pop
#endif

  // What the program did, in order: hook calls and the commands sent
  // before each of them.
  void Record(const std::string& what) {
    calls.push_back(m.serial.WrittenText() + ":" + what);
  }
  std::string Sent() const { return m.serial.WrittenText(); }
  // Row 1 from column 52 on, as wide as asked.
  std::string Message(std::size_t width = kLogWidth) const {
    return m.screen.Row(1).substr(kLogColumn - 1, width);
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int key = 1; key <= 10; ++key) labels.push_back(m.screen.SoftKeyLabel(key));
    return labels;
  }
  // The submenu is shown as MEAS shows it.
  void Show() { console.SetMenu(menu.Keys()); }
  // Presses soft key n as the operator does: its bound handler runs.
  void Press(int key) {
    m.keyboard.Press(platform::FunctionKey(key), m.clock.Now());
    m.runtime.Step();
  }
  // A complete specimen as the line handler leaves it.
  void Complete() {
    state.refExponent = -3;
    for (int i = 1; i <= 6; ++i) state.positionValues(i) = static_cast<float>(i);
    state.measurementState = stateComplete;
  }

  platform::testing::FakeMachine m;
  ConsoleState state;
  InstrumentConsole console;
  MeasurementMenu menu;
  std::vector<std::string> calls;
  bool writeSucceeds = true;
};

TEST_F(MeasurementMenuTest, KeysOfBothHolderModes) {
  state.holderMode = "M";
  Show();
  EXPECT_EQ(Labels(), (std::vector<std::string>{"  P 1 ", "  P 2 ", "  P 3 ", Blanks(6), Blanks(6),
                                                Blanks(6), " QUIT ", "QPRINT", " STOP ", " KILL "}));
  for (int key : {1, 2, 3, 7, 8, 9, 10}) {
    EXPECT_EQ(m.runtime.State(platform::FunctionKeyTrap(key)), TrapState::On) << key;
  }
  for (int key : {4, 5, 6}) {
    EXPECT_EQ(m.runtime.State(platform::FunctionKeyTrap(key)), TrapState::Off) << key;
  }

  state.holderMode = "A";
  Show();
  EXPECT_EQ(Labels(), (std::vector<std::string>{" EXEC ", Blanks(6), Blanks(6), Blanks(6),
                                                Blanks(6), Blanks(6), " QUIT ", "QPRINT", " STOP ",
                                                " KILL "}));
  EXPECT_EQ(m.runtime.State(Trap::F1), TrapState::On);
  for (int key : {2, 3, 4, 5, 6}) {
    EXPECT_EQ(m.runtime.State(platform::FunctionKeyTrap(key)), TrapState::Off) << key;
  }
}

TEST_F(MeasurementMenuTest, PositionTwoOrThreeBeforePositionOneIsRefused) {
  state.holderMode = "M";
  Show();
  for (int key : {2, 3}) {
    m.speaker.Clear();
    Press(key);
    EXPECT_EQ(Sent(), "") << key;
    EXPECT_EQ(m.speaker.Beeps(), 1) << key;
    EXPECT_EQ(Message(), "###  START POSITION Nr.1 ");
  }

  Press(1);
  EXPECT_EQ(Sent(), "1");
  EXPECT_EQ(Message(), "--> P1 IS RUNNING <--    ");
  // The position-1 line has set the reference exponent.
  state.refExponent = -3;
  m.speaker.Clear();
  Press(3);
  Press(2);
  EXPECT_EQ(Sent(), "132");
  EXPECT_EQ(m.speaker.Beeps(), 0);
  EXPECT_EQ(Message(), "--> P2 IS RUNNING <--    ");
  EXPECT_EQ(state.currentPosition, 2);
}

TEST_F(MeasurementMenuTest, ExecShowsTheAutoHolderTextOnlyOutsideTheRepetitionRoutine) {
  state.holderMode = "A";
  Show();
  Press(1);
  EXPECT_EQ(Sent(), "E");
  EXPECT_EQ(Message(), "-->  AUTO HOLDER  <--    ");
}

// EXEC starts the cycle afresh, so that the specimen becomes complete only
// with the new cycle's positions; starting a position by hand measures it
// again and keeps the others.
TEST_F(MeasurementMenuTest, ExecClearsTheReadingsFirstAndAHandStartedPositionKeepsThem) {
  struct Case {
    const char* holderMode;
    std::vector<std::string> calls;
    bool complete;
  } cases[] = {{"A", {":restart"}, false}, {"M", {}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holderMode);
    calls.clear();
    state.holderMode = c.holderMode;
    Show();
    Complete();
    Press(1);
    EXPECT_EQ(calls, c.calls) << "before the start command";
    EXPECT_EQ(state.measurementState == stateComplete, c.complete);
    EXPECT_EQ(state.positionValues(1) == common::notMeasured, !c.complete);
    EXPECT_EQ(state.refExponent == common::notMeasured, !c.complete);
    if (!c.complete) {
      Press(7);  // QUIT
      EXPECT_EQ(Message(26), "###  MISSING POSITION !   ");
      EXPECT_EQ(calls, c.calls) << "nothing stored";
    }
  }
}

TEST_F(MeasurementMenuTest, RepetitionRoutineClearsTheLogColumnAndSendsRepeatFirst) {
  struct Case {
    const char* holderMode;
    int key;
    const char* sent;
    std::string message;
  } cases[] = {{"A", 1, "@E", Blanks(kLogWidth)}, {"M", 1, "@1", "--> P1 IS RUNNING <--    "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holderMode);
    m.serial.ClearWritten();
    state.holderMode = c.holderMode;
    state.remoteMode = 1;
    state.correctionRunning = 0;
    menu.StartMeasurementRoutineRepeat();
    EXPECT_EQ(state.repeatRoutine, 1);
    // The log of earlier lines fills the column, left of it the screen.
    for (int row = 1; row <= 23; ++row) {
      m.screen.PutText(row, 1, "left");
      m.screen.PutText(row, kLogColumn, "P1  12.30  32.10 E-03 A/m");
    }
    Press(c.key);
    EXPECT_EQ(Sent(), c.sent);
    for (int row = 2; row <= 21; ++row) {
      EXPECT_EQ(m.screen.Row(row).substr(kLogColumn - 1), Blanks(29)) << row;
      EXPECT_EQ(m.screen.Row(row).substr(0, 4), "left") << row;
    }
    EXPECT_EQ(m.screen.Row(22).substr(kLogColumn - 1, kLogWidth), "P1  12.30  32.10 E-03 A/m");
    EXPECT_EQ(m.screen.Row(1).substr(0, 4), "left");
    // EXEC writes no "AUTO HOLDER" over the cleared row; a hand-started
    // position still says which one runs.
    EXPECT_EQ(Message(), c.message);
    menu.KillMeasurement();
  }
}

TEST_F(MeasurementMenuTest, MeasWithTheInstrumentInLocalModeSendsRemoteBeforeTheDialogue) {
  state.remoteMode = 0;
  menu.StartMeasurementRoutine();
  EXPECT_EQ(calls, (std::vector<std::string>{"R:enter"}));

  calls.clear();
  m.serial.ClearWritten();
  state.remoteMode = 1;
  menu.StartMeasurementRoutine();
  EXPECT_EQ(calls, (std::vector<std::string>{":enter"}));
  EXPECT_EQ(m.screen.SoftKeyLabel(7), " QUIT ") << "the submenu follows the dialogue";
}

TEST_F(MeasurementMenuTest, RunningCorrectionRefusesMeasAndRepeatAndLeavesNoRepetitionBehind) {
  state.correctionRunning = 1;
  menu.StartMeasurementRoutineRepeat();
  EXPECT_EQ(m.screen.Row(1).substr(0, 37), "WARNING : CORRECTION ISN'T COMPLETE !");
  EXPECT_EQ(m.speaker.Beeps(), 1);
  EXPECT_TRUE(calls.empty()) << "no specimen dialogue";
  EXPECT_EQ(Sent(), "");
  // A refused REPEAT does not make the next MEAS a repetition series.
  EXPECT_EQ(state.repeatRoutine, 0);

  menu.StartMeasurementRoutine();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m.speaker.Beeps(), 2);

  state.correctionRunning = 0;
  menu.StartMeasurementRoutine();
  EXPECT_EQ(calls, (std::vector<std::string>{":enter"}));
  EXPECT_EQ(state.repeatRoutine, 0);
}

TEST_F(MeasurementMenuTest, QuitAndQprintBeforeTheSpecimenIsCompleteAreRefused) {
  state.holderMode = "A";
  Show();
  state.measurementState = stateActive;
  state.refExponent = -3;
  for (int key : {7, 8}) {
    m.speaker.Clear();
    Press(key);
    EXPECT_EQ(m.speaker.Beeps(), 1) << key;
    EXPECT_EQ(Message(26), "###  MISSING POSITION !   ") << key;
    EXPECT_EQ(state.measurementState, stateActive) << "the submenu stays";
  }
  EXPECT_TRUE(calls.empty()) << "nothing printed or stored";
  EXPECT_EQ(m.screen.SoftKeyLabel(1), " EXEC ");
}

TEST_F(MeasurementMenuTest, QuitStoresACompleteSpecimenAndQprintPrintsItFirst) {
  struct Case {
    int key;
    std::vector<std::string> calls;
  } cases[] = {{7, {":write"}}, {8, {":print", ":write"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    calls.clear();
    state.holderMode = "A";
    Show();
    Complete();
    state.repeatRoutine = 1;
    state.repetitionCount = 4;
    m.screen.PutText(11, 1, "1     12.30             32.10");
    Press(c.key);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(state.measurementState, stateRebuildMenu);
    EXPECT_EQ(state.repeatRoutine, 0);
    EXPECT_EQ(state.repetitionCount, 0);
    EXPECT_EQ(m.screen.Row(11).substr(0, 29), "1     12.30             32.10")
        << "the measurement screen stays";
  }
}

TEST_F(MeasurementMenuTest, ARecordThatCannotBeStoredKeepsTheSpecimenInTheSubmenu) {
  state.holderMode = "A";
  Show();
  Complete();
  state.repeatRoutine = 1;
  writeSucceeds = false;
  Press(7);
  EXPECT_EQ(calls, (std::vector<std::string>{":write"}));
  EXPECT_EQ(state.measurementState, stateComplete);
  EXPECT_EQ(state.repeatRoutine, 1);
  EXPECT_EQ(m.screen.SoftKeyLabel(7), " QUIT ");

  // Once the disk is back the same specimen is stored.
  writeSucceeds = true;
  Press(7);
  EXPECT_EQ(calls, (std::vector<std::string>{":write", ":write"}));
  EXPECT_EQ(state.measurementState, stateRebuildMenu);
}

TEST_F(MeasurementMenuTest, KillClearsTheScreenStopsTheInstrumentAndStoresNothing) {
  state.holderMode = "M";
  Show();
  Complete();
  state.repeatRoutine = 1;
  state.repetitionCount = 3;
  m.screen.PutText(11, 1, "1     12.30             32.10");
  Press(10);
  EXPECT_EQ(Sent(), "S");
  EXPECT_TRUE(calls.empty());
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(m.screen.Row(row), Blanks(80)) << row;
  EXPECT_EQ(state.measurementState, stateRebuildMenu);
  EXPECT_EQ(state.repeatRoutine, 0);
  EXPECT_EQ(state.repetitionCount, 0);
}

TEST_F(MeasurementMenuTest, StopKeepsTheSubmenu) {
  state.holderMode = "A";
  Show();
  state.repetitionCount = 2;
  Press(9);
  EXPECT_EQ(Sent(), "S");
  EXPECT_EQ(state.measurementState, stateActive);
  EXPECT_EQ(state.repetitionCount, 0);
  EXPECT_EQ(m.screen.SoftKeyLabel(1), " EXEC ");
}

}  // namespace
}  // namespace instrument_link
