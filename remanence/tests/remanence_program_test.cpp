// TOSK9X in process: the start-up dialogue typed ahead, then the instrument
// session against a small instrument on the fake line, keys and lines on
// the virtual clock: the main menu and its keys, the help page, the
// measurement screen as the data lines come, the automatic end of a series,
// and QUIT after printed reports.

#include "remanence/remanence_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/console.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/session.h"
#include "platform/testing/temp_dir.h"

namespace remanence {
namespace {

using platform::KeyCode;
using platform::Millis;
using platform::Trap;
using platform::TrapState;

std::string Padded(const std::string& visible) {
  std::string line = visible;
  line.resize(25, ' ');
  return line;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }


using platform::testing::SessionEnd;

common::ConfigRecord Config() {
  common::ConfigRecord config;
  config.orientationParams = {3, 90, 12, 0};
  config.comPort = 1;
  return config;
}

// The session is up by then: start-up dialogue, handshake and the second
// "R" with its answer.
constexpr Millis kReady = 2000;

// TOSK9X with its start-up dialogue answered ahead (holder mode, cylinder
// specimens, data file TEST.MKA in a fresh current folder, non-oriented
// specimens, any key) and an instrument that answers the simple commands
// 20 ms after each and "E" with the data lines of positions 1, 2 and 3.
class ProgramSession {
 public:
  explicit ProgramSession(const std::string& holderKey = "\r")
      : cwd(dir.Path()), program(m.runtime, AutomaticHolderProfile(), Config()) {
    m.serial.OnWrite([this](std::string_view bytes) {
      for (char c : bytes) Answer(c);
    });
    m.keyboard.Type(holderKey + "nTEST\r\r3 ", 0);
  }

  // The instrument sends a line starting at at; returns when its line feed
  // has arrived.
  Millis Line(const std::string& visible, Millis at) {
    return m.serial.SendLine(Padded(visible), at);
  }
  void Key(KeyCode key, Millis at) { m.keyboard.Press(key, at); }
  void Type(const std::string& text, Millis at) { m.keyboard.Type(text, at); }
  // MEAS (or REPEAT) and the specimen dialogue of a non-oriented specimen.
  void EnterSpecimen(KeyCode startKey, Millis at) {
    Key(startKey, at);
    Type("S1\rNRM\rn", at);
  }

  SessionEnd Run(Millis stopAt) {
    return platform::testing::RunSession(m.runtime, m.clock, stopAt, [this] { program.Run(); });
  }

  std::string WrittenFrom(Millis from) const { return m.serial.WrittenFrom(from); }
  std::vector<Millis> TimesOf(char command) const { return m.serial.TimesOf(command); }
  // Columns 1-51 of a row: the measurement screen without the log column.
  std::string Left(int row) const { return Trimmed(m.screen.Row(row).substr(0, 51)); }
  std::string Text(int row) const { return Trimmed(m.screen.Row(row)); }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine m;
  RemanenceProgram program;
  std::map<char, std::string> replies = {{'R', "** REMOTE"},     {'Q', "** LOCAL"},
                                         {'S', "** STOP"},       {'A', "** AUTO RANGE"},
                                         {'K', "** RANGE E-03"}, {'@', "** REPEAT"}};
  // The data lines sent after "E", one every 500 ms.
  std::vector<std::string> measured = {
      "P1   1.00   2.00 E-03 A/m",
      "P2   3.00   4.00 E-03 A/m",
      "P3   5.00   6.00 E-03 A/m",
  };
  // Called when the program writes a command, before the answer.
  std::function<void(char)> onCommand;
  std::vector<Millis> dataLineEnds;

 private:
  void Answer(char command) {
    if (onCommand) onCommand(command);
    if (command == 'E') {
      Millis at = m.clock.Now();
      for (const std::string& line : measured) dataLineEnds.push_back(Line(line, at += 500));
      return;
    }
    auto reply = replies.find(command);
    if (reply != replies.end()) Line(reply->second, m.clock.Now() + 20);
  }
};

TEST(Tosk9xSession, SoftKeyLineShowsTheMainMenuAndItsKeysSendTheirCommands) {
  ProgramSession s;
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::F2, 3500);
  s.Key(KeyCode::F5, 4000);
  s.Key(KeyCode::F7, 4500);
  s.Key(KeyCode::F9, 5000);
  s.Key(KeyCode::F6, 5500);
  s.Key(KeyCode::F3, 6000);  // E-3 in the RANGE submenu
  SessionEnd end = s.Run(7000);
  EXPECT_TRUE(end.Watchdog());
  EXPECT_EQ(s.m.screen.VisibleRow(25),
            "1REMOTE 2  C/C  3REPEAT 4 MEAS  5 AUTO  6 RANGE 7 LOCAL 8 HELP  9 STOP  0 QUIT  ");
  EXPECT_EQ(s.WrittenFrom(kReady), "RCAQSK");
  EXPECT_EQ(s.TimesOf('K'), (std::vector<Millis>{6000}));
}

TEST(Tosk9xSession, HelpPageShowsTheMainMenuAndTheSubmenusOfTheHolderMode) {
  const std::string separator(66, '-');
  std::vector<std::string> page = {
      Blanks(24) + "M A I N   M E N U",
      separator,
      "REMOTE      set instrument to remote mode",
      "C/C         calibration or correction",
      "REPEAT      automatic measurement routine with repetition",
      "MEAS        automatic measurement routine",
      "AUTO        set instrument to auto range mode",
      "RANGE       set manual range",
      "LOCAL       set instrument to local mode",
      "STOP        stop measurement",
      "QUIT        quit program",
      separator,
      "               R E P E A T  and  M E A S  submenu",
      separator,
      "",  // the start keys of the holder mode
      "QUIT        quit measurement routine, return to main menu",
      "QPRINT      quit measurement, print results on printer",
      "KILL        cancel measurement, return to main manu",
      separator,
      "                    R A N G E  submenu",
      separator,
      "E-4 .. E+2  set manual range from E-4 to E+2 A/m",
  };
  struct Case {
    const char* holderKey;
    const char* startKeys;
  } cases[] = {
      {"\r", "EXEC        execute automatic measurement routine"},
      {"m", "P1 P2 P3    start measurement in current position"},
  };
  for (const Case& c : cases) {
    ProgramSession s(c.holderKey);
    s.Key(KeyCode::F8, 3000);
    s.Key(KeyCode::F5, 3001);  // the keys are live at once
    SessionEnd end = s.Run(4000);
    EXPECT_TRUE(end.Watchdog());
    page[14] = c.startKeys;
    ASSERT_EQ(page.size(), 22u);
    // Row 1 also holds the logged answer to AUTO from column 52.
    EXPECT_EQ(s.Left(1), page[0]);
    for (std::size_t i = 1; i < page.size(); ++i) {
      EXPECT_EQ(s.Text(static_cast<int>(i) + 1), page[i]) << "row " << i + 1;
    }
    EXPECT_EQ(s.Text(23), "");
    EXPECT_EQ(s.TimesOf('A'), (std::vector<Millis>{3001}));
    EXPECT_EQ(s.m.screen.SoftKeyLabel(8), " HELP ") << "the main menu stays";
  }
}

TEST(Tosk9xSession, MeasurementScreenShowsEachPositionAsItsLineComesAndTheMeanWhenComplete) {
  const std::string dashes(43, '-');
  const std::string row11 = "1" + Blanks(10) + "1.00" + Blanks(18) + "2.00";
  const std::string row12 = "2" + Blanks(21) + "3.00" + Blanks(7) + "4.00";
  const std::string row13 = "3" + Blanks(10) + "5.00" + Blanks(7) + "6.00";
  const std::string row15 =
      "MEAN" + Blanks(7) + "3.000" + Blanks(6) + "4.500" + Blanks(6) + "3.000";
  const std::string row16 = "MODULUS    6.185E-03 [A/m]  PRECISION25.1 %";
  struct Case {
    int linesIn;  // data lines arrived when the screen is looked at
    std::vector<std::string> rows11to16;
  } cases[] = {
      {1, {row11, "", "", "", "", ""}},
      {2, {row11, row12, "", "", "", ""}},
      {3, {row11, row12, row13, dashes, row15, row16}},
  };
  for (const Case& c : cases) {
    ProgramSession s;
    s.EnterSpecimen(KeyCode::F4, 3000);
    s.Key(KeyCode::F1, 4000);  // EXEC: the lines come 500, 1000 and 1500 ms later
    SessionEnd end = s.Run(4000 + 500 * c.linesIn + 250);
    EXPECT_TRUE(end.Watchdog());
    EXPECT_EQ(s.TimesOf('E'), (std::vector<Millis>{4000}));
    EXPECT_EQ(s.Left(8), "E-03 A/m   M(x)       M(y)       M(z)") << "the range over the titles";
    for (int row = 11; row <= 16; ++row) {
      EXPECT_EQ(s.Left(row), c.rows11to16[row - 11]) << c.linesIn << " lines, row " << row;
    }
    EXPECT_EQ(s.m.screen.Row(1).substr(51, 25), s.measured[c.linesIn - 1]) << "logged at row 1";
  }
}

TEST(Tosk9xSession, LargerExponentOfALaterPositionRewritesTheEarlierRowsAndTheRange) {
  ProgramSession s;
  s.measured = {"P1   1.00   2.00 E-03 A/m", "P2   3.00   4.00 E-02 A/m"};
  s.EnterSpecimen(KeyCode::F4, 3000);
  s.Key(KeyCode::F1, 4000);
  SessionEnd end = s.Run(6000);
  EXPECT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Left(8).substr(0, 8), "E-02 A/m");
  EXPECT_EQ(s.Left(11), "1" + Blanks(10) + "0.10" + Blanks(18) + "0.20");
  EXPECT_EQ(s.Left(12), "2" + Blanks(21) + "3.00" + Blanks(7) + "4.00");
}

TEST(Tosk9xSession, SeriesGetsExitRepeatAfterItsSixthDataLine) {
  ProgramSession s;
  s.measured.assign(7, "P1   1.00   2.00 E-03 A/m");
  s.EnterSpecimen(KeyCode::F3, 3000);  // REPEAT
  s.Key(KeyCode::F1, 4000);            // EXEC: "@", then "E"
  SessionEnd end = s.Run(9000);
  EXPECT_TRUE(end.Watchdog());
  EXPECT_EQ(s.WrittenFrom(4000).substr(0, 2), "@E");
  ASSERT_EQ(s.dataLineEnds.size(), 7u);
  std::vector<Millis> exits = s.TimesOf('X');
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_GE(exits[0], s.dataLineEnds[5]);
  EXPECT_LT(exits[0], s.dataLineEnds[6] - 60) << "before the seventh line";
}

TEST(Tosk9xSession, QuitFeedsThePageOfAnOddLastReportOnly) {
  // Each specimen: MEAS, the dialogue, EXEC, three data lines, QPRINT.
  for (int reports : {1, 2}) {
    ProgramSession s;
    std::string printedBeforeQuit;
    s.onCommand = [&s, &printedBeforeQuit](char command) {
      if (command == 'S') printedBeforeQuit = s.m.printer.Bytes();
    };
    Millis at = 3000;
    for (int i = 0; i < reports; ++i) {
      s.EnterSpecimen(KeyCode::F4, at);
      s.Key(KeyCode::F1, at + 1000);
      s.Key(KeyCode::F8, at + 3000);  // QPRINT
      at += 4000;
    }
    s.Key(KeyCode::F10, at);
    SessionEnd end = s.Run(at + 20000);
    EXPECT_TRUE(end.Program(0)) << reports;
    EXPECT_EQ(s.program.State().printedReports, reports);
    ASSERT_FALSE(printedBeforeQuit.empty()) << reports;
    EXPECT_EQ(s.m.printer.Bytes().substr(printedBeforeQuit.size()), reports % 2 == 1 ? "\f" : "")
        << reports << " reports";
    EXPECT_EQ(s.Text(4), "Program terminated");
  }
}

// The soft keys are off during the specimen's questions: a press of one is
// lost and does not answer the discard question for the operator.
TEST(Tosk9xSession, AnOffKeyPressedBeforeTheDiscardQuestionDoesNotAnswerIt) {
  ProgramSession s;
  s.Key(KeyCode::F4, 3000);
  s.Type("S1\rNRM\r", 3000);
  s.Key(KeyCode::F7, 3300);
  s.Type("y", 3600);
  SessionEnd end = s.Run(5000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut) << "the name is asked again";
  EXPECT_EQ(s.Text(5), "SPECIMEN  - max.10 chars: S1");
  EXPECT_FALSE(s.m.screen.SoftKeysShown());
}

// EXEC starts the measuring cycle afresh: the record is the new cycle's
// measurement, and QUIT before its last position is refused.
TEST(Tosk9xSession, ExecAgainStoresTheSecondMeasurementAndQuitBeforeItEndsIsRefused) {
  ProgramSession s;
  s.onCommand = [&s](char command) {
    if (command == 'E' && s.m.clock.Now() > 5000) {
      s.measured = {"P1  10.00  20.00 E-03 A/m", "P2  30.00  40.00 E-03 A/m",
                    "P3  50.00  60.00 E-03 A/m"};
    }
  };
  s.EnterSpecimen(KeyCode::F4, 3000);
  s.Key(KeyCode::F1, 4000);   // lines by 5500
  s.Key(KeyCode::F1, 6000);   // lines at 6500, 7000, 7500
  s.Key(KeyCode::F7, 6700);   // QUIT after the first new line
  s.Key(KeyCode::F7, 8000);
  SessionEnd end = s.Run(9000);
  EXPECT_TRUE(end.Watchdog());
  EXPECT_EQ(s.TimesOf('E'), (std::vector<Millis>{4000, 6000}));
  const std::string stored = platform::testing::ReadFileBytes(s.dir.File("TEST.MKA"));
  ASSERT_EQ(stored.size(), 66u) << "one record";
  EXPECT_EQ(stored.substr(18, 22), " 30.00 45.00 30.00  -3");
  const std::vector<Millis> beeps = s.m.speaker.BeepTimes();
  EXPECT_EQ(std::count_if(beeps.begin(), beeps.end(), [](Millis at) { return at >= 4000; }), 1);
  EXPECT_EQ(beeps.back(), 6700) << "the refused QUIT";
}

TEST(Tosk9xSession, SilentInstrumentGivesTheErrorPageAfterTenSecondsAndEnds) {
  ProgramSession s;
  s.replies.clear();
  s.Key(KeyCode::Enter, 30000);
  SessionEnd end = s.Run(60000);
  EXPECT_TRUE(end.Program(instrument_link::kFatalExitCode));
  const Millis sent = s.TimesOf('R').at(0);
  std::vector<Millis> beeps = s.m.speaker.BeepTimes();
  ASSERT_GE(beeps.size(), 3u);
  EXPECT_GT(beeps[beeps.size() - 3], sent + 10000);
  EXPECT_LE(beeps[beeps.size() - 3], sent + 10005);
  EXPECT_EQ(s.Text(1), "####  RS-232  COMMUNICATION  ERROR");
  EXPECT_EQ(s.Text(3), "Current communication  port : COM1");
  EXPECT_EQ(s.Text(6), "Switch off and on MK-9X and run TOSK9X program again");
  EXPECT_EQ(s.Text(8), "Press any key to abort program");
  EXPECT_EQ(s.m.clock.Now(), 30000);
}

}  // namespace
}  // namespace remanence
