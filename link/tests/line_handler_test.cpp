#include "link/line_handler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "link/serial_link.h"
#include "platform/testing/fake_machine.h"

namespace instrument_link {
namespace {

using common::notMeasured;

// An instrument data line of position p with two readings and an exponent.
std::string Data(int p, float first, float second, int exponent) {
  char text[32];
  std::snprintf(text, sizeof text, "P%d %6.2f %6.2f E%+03d A/m\r\n", p, first, second, exponent);
  return text;
}

std::string Status(const std::string& visible) {
  std::string line = visible;
  line.resize(25, ' ');
  return line + "\r\n";
}

class LineHandlerTest : public ::testing::Test {
 protected:
  explicit LineHandlerTest(LineHandlerProfile profile = {})
      : handler(machine.runtime, state, profile, Hooks(), [] { return std::string(); }) {}

  ReductionHooks Hooks() {
    return {[this](int p) { shown.push_back(p); }, [this] { ++computed; }, [] {}};
  }
  std::string LogRow(int row) { return machine.screen.Row(row).substr(kLogColumn - 1, kLogWidth); }
  void Handle(const std::string& line) { handler.HandleLine(line); }

  platform::testing::FakeMachine machine;
  ConsoleState state;
  std::vector<int> shown;
  int computed = 0;
  LineHandler handler;
};

TEST_F(LineHandlerTest, OutsideASeriesEveryLineIsLoggedOnRowOne) {
  Handle(Status("** REMOTE"));
  Handle(Status("** LOCAL"));
  Handle(Data(1, 1.5f, 2.5f, -3));
  EXPECT_EQ(LogRow(1), Data(1, 1.5f, 2.5f, -3).substr(0, 25));
  EXPECT_EQ(LogRow(2), std::string(25, ' '));
  EXPECT_EQ(state.remoteMode, 0);
  Handle(Status("** REMOTE"));
  EXPECT_EQ(state.remoteMode, 1);
}

TEST_F(LineHandlerTest, AShorterLineOrMessageBlanksTheWholeLogFieldFirst) {
  Handle(Data(1, 12.29f, 34.56f, -3));
  handler.HandleLine("P1  12.29  3", false);  // a block cut short
  EXPECT_EQ(LogRow(1), "P1  12.29  3" + std::string(13, ' '));
  Handle(Data(1, 12.29f, 34.56f, -3));
  ShowInLogColumn(machine.screen, 1, "## Record not stored !");
  EXPECT_EQ(LogRow(1), "## Record not stored !   ");
  ShowInLogColumn(machine.screen, 1, "###  MISSING POSITION !   ");
  EXPECT_EQ(machine.screen.Row(1).substr(kLogColumn - 1, 26), "###  MISSING POSITION !   ")
      << "a longer text is written whole";
}

TEST_F(LineHandlerTest, HolderStatusLinesFollowTheCorrectionAndMoveTheLog) {
  machine.screen.PutText(1, 1, "WARNING : CORRECTION ISN'T COMPLETE !");
  Handle(Status("H1"));
  EXPECT_EQ(state.correctionRunning, 1);
  EXPECT_EQ(LogRow(2).substr(0, 2), "H1");
  Handle(Status("H3"));
  EXPECT_EQ(state.correctionRunning, 0);
  EXPECT_EQ(LogRow(4).substr(0, 2), "H3");
  EXPECT_EQ(machine.screen.Row(1).substr(0, 40), std::string(40, ' '));
}

TEST_F(LineHandlerTest, SeriesLogRunsDownFromTheRepeatLineAndWrapsAfterRow21) {
  Handle(Status("** REPEAT"));
  EXPECT_EQ(LogRow(1).substr(0, 9), "** REPEAT");
  Handle(Data(1, 1, 1, -3));
  EXPECT_EQ(LogRow(1).substr(0, 2), "P1");
  for (int i = 2; i <= 21; ++i) {
    state.exitRepeatSent = 0;
    Handle(Data(1, static_cast<float>(i), 1, -3));
    EXPECT_EQ(state.messageRow, i) << i;
  }
  Handle(Data(1, 22, 1, -3));
  EXPECT_EQ(state.messageRow, 1);
}

TEST_F(LineHandlerTest, SeriesShowsTheMeanOfTheLastThreeAndKeepsAtMostTen) {
  Handle(Data(1, 0, 0, -3));  // sets the reference exponent
  Handle(Status("** REPEAT"));
  std::vector<float> shownFirst;
  for (int i = 1; i <= 13; ++i) {
    Handle(Data(2, static_cast<float>(i), static_cast<float>(-i), -3));
    shownFirst.push_back(state.positionValues(3));
  }
  std::vector<float> expected = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 12};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_FLOAT_EQ(shownFirst[i], expected[i]) << "line " << i + 1;
  }
  EXPECT_FLOAT_EQ(state.positionValues(4), -12);
}

// A series announced by the instrument averages the readings of one holder
// position; a line of another position is shown as measured and starts the
// count again, as a new series would.
TEST_F(LineHandlerTest, SeriesAveragesOnlyTheLinesOfItsOwnPosition) {
  struct Line {
    int position;
    float first;
    float shown;  // the position's first reading after the line
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
  } cases[] = {
      {"one position", {{1, 3, 3}, {1, 6, 6}, {1, 9, 6}, {1, 12, 9}}},
      {"the next position", {{1, 3, 3}, {1, 6, 6}, {2, 30, 30}, {2, 40, 40}, {2, 50, 40}}},
      {"back and forth", {{1, 3, 3}, {1, 6, 6}, {2, 30, 30}, {1, 9, 9}, {1, 12, 12}, {1, 15, 12}}},
      {"after the third line", {{1, 3, 3}, {1, 6, 6}, {1, 9, 6}, {3, -8, -8}, {3, -4, -4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state = ConsoleState{};
    Handle(Status("** REPEAT"));
    for (const Line& line : c.lines) {
      Handle(Data(line.position, line.first, 1, -3));
      EXPECT_FLOAT_EQ(state.positionValues(2 * line.position - 1), line.shown)
          << "P" << line.position << " " << line.first;
    }
  }
  // The other positions keep what they showed.
  EXPECT_FLOAT_EQ(state.positionValues(1), 6);
}

TEST_F(LineHandlerTest, ExitRepeatClosesTheCountAfterTheNextStoredLine) {
  Handle(Data(1, 0, 0, -3));
  Handle(Status("** REPEAT"));
  Handle(Data(2, 1, 1, -3));
  Handle(Data(2, 2, 2, -3));
  state.exitRepeatSent = exitRepeatMark;
  Handle(Data(2, 3, 3, -3));
  EXPECT_FLOAT_EQ(state.positionValues(3), 2);
  EXPECT_EQ(state.repetitionCount, 1);
  EXPECT_EQ(state.exitRepeatSent, 0);
}

TEST_F(LineHandlerTest, LargerExponentRaisesTheReferenceAndRescalesStoredReadings) {
  Handle(Data(1, 1.5f, 2.5f, -3));
  EXPECT_EQ(machine.screen.Row(8).substr(0, 8), "E-03 A/m");
  shown.clear();
  Handle(Data(2, 3, 4, -2));
  EXPECT_EQ(state.refExponent, -2);
  EXPECT_FLOAT_EQ(state.positionValues(1), 0.15f);
  EXPECT_FLOAT_EQ(state.positionValues(2), 0.25f);
  EXPECT_FLOAT_EQ(state.positionValues(3), 3);
  EXPECT_FLOAT_EQ(state.positionValues(4), 4);
  EXPECT_EQ(shown, (std::vector<int>{1, 2}));
  EXPECT_EQ(machine.screen.Row(8).substr(0, 8), "E-02 A/m");
}

TEST_F(LineHandlerTest, SmallerExponentScalesTheNewReadingsDown) {
  Handle(Data(1, 1.5f, 2.5f, -2));
  machine.screen.PutText(8, 1, "        ");
  Handle(Data(2, 3, 4, -3));
  EXPECT_EQ(state.refExponent, -2);
  EXPECT_FLOAT_EQ(state.positionValues(1), 1.5f);
  EXPECT_FLOAT_EQ(state.positionValues(3), 0.3f);
  EXPECT_FLOAT_EQ(state.positionValues(4), 0.4f);
  EXPECT_EQ(machine.screen.Row(8).substr(0, 8), "        ");
}

TEST_F(LineHandlerTest, PositionOneAgainBringsStoredReadingsToItsExponent) {
  Handle(Data(1, 1, 1, -2));
  Handle(Data(2, 2, 2, -2));
  Handle(Data(3, 3, 3, -2));
  Handle(Data(1, 5, 5, -3));  // measured again, one range lower
  EXPECT_EQ(state.refExponent, -3);
  EXPECT_FLOAT_EQ(state.positionValues(1), 5);
  EXPECT_FLOAT_EQ(state.positionValues(3), 20);
  EXPECT_FLOAT_EQ(state.positionValues(5), 30);
  Handle(Data(1, 5, 5, -1));  // and one range higher
  EXPECT_EQ(state.refExponent, -1);
  EXPECT_FLOAT_EQ(state.positionValues(3), 0.2f);
  EXPECT_FLOAT_EQ(state.positionValues(6), 0.3f);
}

TEST_F(LineHandlerTest, LinesThatCannotBeStoredAreOnlyLogged) {
  Handle(Data(2, 3, 4, -3));  // before any position-1 line
  EXPECT_EQ(state.positionValues(3), notMeasured);
  Handle(Data(1, 1, 2, -3));
  Handle("P7  1.000  2.000 E-03 A/m\r\n");
  Handle("PX  1.000  2.000 E-03 A/m\r\n");
  Handle(Status("P2 OVERFLOW"));
  for (int i = 3; i <= 12; ++i) EXPECT_EQ(state.positionValues(i), notMeasured) << i;
  EXPECT_EQ(LogRow(1).substr(0, 11), "P2 OVERFLOW");
  EXPECT_EQ(computed, 1);
}

// Lines whose readings single precision cannot hold at their exponent, or
// that cannot be brought to the reference exponent without overflow or a
// reading becoming 0, are logged and change nothing; the good lines around
// them are stored as usual. Each case goes through the remanence programs'
// line reader and through the anisotropy programs' block reader.
TEST(ImpossibleReadings, AreLoggedNeverStoredAndTheGoodLinesAroundThemAreStored) {
  const float nm = notMeasured;
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    int refused;
    float refExponent;
    std::vector<float> values;  // positionValues 1-6
  } cases[] = {
      {"E+99 after position 1",
       {Data(1, 1.5f, 2.5f, -3), Data(2, 99.99f, -99.99f, 99), Data(2, 3, 4, -3), Data(3, 5, 6, -3)},
       1, -3, {1.5f, 2.5f, 3, 4, 5, 6}},
      {"E-99 after position 1",
       {Data(1, 1.5f, 2.5f, -3), Data(2, 99.99f, -99.99f, -99), Data(2, 3, 4, -3)},
       1, -3, {1.5f, 2.5f, 3, 4, nm, nm}},
      {"E+38 after position 1",
       {Data(1, 1.5f, 2.5f, -3), Data(2, 99.99f, -99.99f, 38), Data(3, 5, 6, -2)},
       1, -2, {0.15f, 0.25f, nm, nm, 5, 6}},
      {"E+99 as the position-1 line",
       {Data(1, 99.99f, -99.99f, 99), Data(2, 3, 4, -3), Data(1, 1.5f, 2.5f, -3), Data(2, 3, 4, -3)},
       1, -3, {1.5f, 2.5f, 3, 4, nm, nm}},
      {"a smaller exponent whose scaling underflows",
       {Data(1, 1.5f, 2.5f, 30), Data(2, 3, 4, -20), Data(2, 3, 4, 29)},
       1, 30, {1.5f, 2.5f, 0.3f, 0.4f, nm, nm}},
      {"a larger exponent that would make the stored readings 0",
       {Data(1, 1.5f, 2.5f, -20), Data(2, 3, 4, 30), Data(2, 3, 4, -19)},
       1, -19, {0.15f, 0.25f, 3, 4, nm, nm}},
      {"position 1 again, so low that the stored readings overflow",
       {Data(1, 1, 1, 20), Data(2, 2, 2, 20), Data(1, 5, 5, -30), Data(3, 3, 3, 20)},
       1, 20, {1, 1, 2, 2, 3, 3}},
      {"readings that fit at E+38",
       {Data(1, 1, 2, 38), Data(2, 3, 0, 38), Data(3, 0.5f, 1, 38)},
       0, 38, {1, 2, 3, 0, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    for (bool blocks : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (blocks ? ", blocks" : ", lines"));
      platform::testing::FakeMachine m;
      ConsoleState state;
      m.runtime.OpenSerial({1, false});
      std::string bytes;
      for (const std::string& line : c.lines) bytes += line;
      m.serial.Arrive(bytes, 0);
      std::function<ReceivedLine()> read = [&m] {
        return ReceivedLine(ReadInstrumentLine(m.runtime));
      };
      if (blocks) read = [&m] { return ReadInstrumentBlock(m.runtime, lineTimeout); };
      LineHandler handler(m.runtime, state, {}, {}, read);
      for (std::size_t i = 0; i < c.lines.size(); ++i) handler.HandleInstrumentLine();

      EXPECT_EQ(m.speaker.Beeps(), c.refused);
      const std::string message = m.screen.Row(1).substr(0, 40);
      EXPECT_EQ(message.find(kReadingsRefused) == 0, c.refused > 0) << message;
      EXPECT_EQ(state.refExponent, c.refExponent);
      for (int i = 1; i <= 6; ++i) {
        EXPECT_FLOAT_EQ(state.positionValues(i), c.values[static_cast<std::size_t>(i - 1)]) << i;
      }
      for (int i = 1; i <= 12; ++i) EXPECT_TRUE(std::isfinite(state.positionValues(i))) << i;
    }
  }
}

TEST_F(LineHandlerTest, HandlerSwitchesTheSerialTrapOffWhileItReads) {
  platform::TrapState during = platform::TrapState::On;
  LineHandler reading(machine.runtime, state, {}, {}, [&] {
    during = machine.runtime.State(platform::Trap::Serial);
    return Status("** REMOTE");
  });
  machine.runtime.SetTrap(platform::Trap::Serial, platform::TrapState::On);
  reading.HandleInstrumentLine();
  EXPECT_EQ(during, platform::TrapState::Off);
  EXPECT_EQ(machine.runtime.State(platform::Trap::Serial), platform::TrapState::On);
}

class StandardHolderLineHandlerTest : public LineHandlerTest {
 protected:
  StandardHolderLineHandlerTest()
      : LineHandlerTest(LineHandlerProfile{false, 1, false, 23, 20, true}) {}
};

TEST_F(StandardHolderLineHandlerTest, RepeatLineStaysOnRowTwoAndTheLogUsesRowsToTwentyThree) {
  Handle(Status("H1"));
  EXPECT_EQ(state.correctionRunning, 0);
  EXPECT_EQ(LogRow(1).substr(0, 2), "H1");
  Handle(Status("** REPEAT"));
  EXPECT_EQ(LogRow(2).substr(0, 9), "** REPEAT");
  Handle(Data(1, 1, 1, -3));
  EXPECT_EQ(LogRow(3).substr(0, 2), "P1");
  for (int i = 2; i <= 21; ++i) {
    state.exitRepeatSent = 0;
    Handle(Data(1, 1, 1, -3));
  }
  EXPECT_EQ(state.messageRow, 23);
  Handle(Data(1, 1, 1, -3));
  EXPECT_EQ(state.messageRow, 1);
}

}  // namespace
}  // namespace instrument_link
