// TOSK9, the remanence program of the MK-9 standard holder, in process: the
// start-up dialogue typed ahead, then the instrument session on the
// virtual clock, first against a small scripted instrument on the fake line
// (to send exactly the lines a case needs), then against the simulated MK-9
// with its holder offsets: the start-up without holder questions, the entry
// screen, the main menu, the help page, the six position keys, holder
// status lines that are only logged, the log column of a repetition series,
// STOP inside a series, the position fit as the screen shows it, the
// screen rows of four and six positions, the record and the printed
// report, QUIT and the short handshake.

#include "remanence/remanence_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "link/console.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/session.h"
#include "platform/testing/temp_dir.h"
#include "simulator/simulated_serial_port.h"

#include "remanence/tests/independent_directions.h"

namespace remanence {
namespace {

using platform::KeyCode;
using platform::Millis;
using platform::testing::ReadFileBytes;
using platform::testing::SessionEnd;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::string Padded(const std::string& visible) {
  std::string line = visible;
  line.resize(25, ' ');
  return line;
}

// A data line of position p as the instrument sends it (25 characters).
std::string DataLine(int p, double first, double second, const char* range = "E+00 A/m") {
  char text[40];
  std::snprintf(text, sizeof text, "P%d %6.2f %6.2f %s", p, first, second, range);
  return text;
}

std::string Format(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

common::ConfigRecord Config() {
  common::ConfigRecord config;
  config.orientationParams = {3, 90, 12, 0};
  config.comPort = 1;
  return config;
}

const std::string kDashes(43, '-');
const std::vector<std::string> kMainLabels = {"REMOTE", "  C/C ", "REPEAT", " MEAS ", " AUTO ",
                                              " RANGE", " LOCAL", " HELP ", " STOP ", " QUIT "};
const std::vector<std::string> kPositionLabels = {"  P 1 ", "  P 2 ", "  P 3 ", "  P 4 ", "  P 5 ",
                                                  "  P 6 ", " QUIT ", "QPRINT", " STOP ", " KILL "};
constexpr const char* kEntryTitle = "***  Measurement routine in 4 / 6 positions";

// The session is up by then: start-up dialogue, handshake and the second
// "R" with its answer.
constexpr Millis kReady = 2000;

// What both fixtures share: the program in a fresh current folder with the
// conventions 3, 90, 12, 0, the start-up typed ahead, checks the test does
// at given times, and readers of the screen.
class Tosk9Fixture {
 public:
  explicit Tosk9Fixture(const std::string& startUp)
      : cwd(dir.Path()), program(m.runtime, StandardHolderProfile(), Config()) {
    m.keyboard.Type(startUp, 0);
  }

  void Key(KeyCode key, Millis at) { m.keyboard.Press(key, at); }
  void Type(const std::string& text, Millis at) { m.keyboard.Type(text, at); }
  // MEAS (F4) or REPEAT (F3) and the specimen's answers.
  void Enter(KeyCode startKey, Millis at, const std::string& entryKeys) {
    Key(startKey, at);
    Type(entryKeys, at);
  }
  // Something the test looks at or does at a time (on the next 0.1 s tick).
  void At(Millis at, std::function<void()> action) { actions.emplace(at, std::move(action)); }

  SessionEnd Run(Millis stopAt) {
    return platform::testing::RunSession(m.runtime, m.clock, stopAt, [this] { program.Run(); }, 0.1,
                                         [this] {
                                           while (!actions.empty() &&
                                                  actions.begin()->first <= m.clock.Now()) {
                                             auto action = actions.begin()->second;
                                             actions.erase(actions.begin());
                                             action();
                                           }
                                         });
  }

  // Columns 1-51 of a row: the measurement screen without the log column.
  std::string Left(int row) const { return Trimmed(m.screen.Row(row).substr(0, 51)); }
  std::string Text(int row) const { return Trimmed(m.screen.Row(row)); }
  // The log column of a row (column 52 on).
  std::string Log(int row) const { return Trimmed(m.screen.Row(row).substr(51)); }
  bool ScreenHas(const std::string& text) const {
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      if (m.screen.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int key = 1; key <= 10; ++key) labels.push_back(m.screen.SoftKeyLabel(key));
    return labels;
  }
  std::string Stored() const { return ReadFileBytes(dir.File("TEST.MKA")); }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine m;
  RemanenceProgram program;
  std::multimap<Millis, std::function<void()>> actions;
};

// ---------------------------------------------------------------------------
// Against a scripted instrument: data file TEST.MKA, non-oriented specimens
// unless the start-up says otherwise. The instrument answers the simple
// commands 20 ms after each, and a position digit with that position's
// lines, the first one measureMs later and each further one measureMs
// after the one before.

// Readings of P1 to P6 that follow the holder's model exactly for X = 1,
// Y = 2, Z = 3 and offsets D1 = 0.1, D2 = 0.2.
const std::map<int, std::pair<double, double>> kModel = {
    {1, {0.9, 3.2}}, {2, {1.9, 3.2}}, {3, {1.1, 2.8}},
    {4, {2.1, 2.8}}, {5, {1.1, 1.8}}, {6, {0.9, 2.2}},
};

class ScriptedTosk9 : public Tosk9Fixture {
 public:
  explicit ScriptedTosk9(const std::string& startUp = "TEST\r\r3 ") : Tosk9Fixture(startUp) {
    m.serial.OnWrite([this](std::string_view bytes) {
      for (char c : bytes) Answer(c);
    });
    for (const auto& [p, readings] : kModel) {
      positions[p] = {DataLine(p, readings.first, readings.second)};
    }
  }

  // The instrument sends a line starting at at; returns when its line feed
  // has arrived.
  Millis Line(const std::string& visible, Millis at) {
    return m.serial.SendLine(Padded(visible), at);
  }
  std::string WrittenFrom(Millis from) const { return m.serial.WrittenFrom(from); }
  std::vector<Millis> TimesOf(char command) const { return m.serial.TimesOf(command); }

  std::map<char, std::string> replies = {
      {'R', "** REMOTE"},  {'Q', "** LOCAL"},          {'S', "** STOP"},
      {'A', "** AUTO RANGE"}, {'C', "** CALIBRATION O.K."}, {'@', "** REPEAT"},
  };
  std::map<int, std::vector<std::string>> positions;
  Millis measureMs = 500;
  // Called when the program writes a command, before the answer.
  std::function<void(char)> onCommand;
  std::vector<Millis> dataLineEnds;

 private:
  void Answer(char command) {
    if (onCommand) onCommand(command);
    if (command >= '1' && command <= '6') {
      Millis at = m.clock.Now();
      for (const std::string& line : positions[command - '0']) {
        dataLineEnds.push_back(Line(line, at += measureMs));
      }
      return;
    }
    auto reply = replies.find(command);
    if (reply != replies.end()) Line(reply->second, m.clock.Now() + 20);
  }
};

TEST(Tosk9StartUp, BannerGoesStraightToTheOutputNameQuestion) {
  ScriptedTosk9 s("");
  SessionEnd end = s.Run(1000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut) << "waiting for the name";
  const std::vector<std::string> rows = {
      "",
      "***  TOSK9  ver. 3.8  ***",
      "",
      "The program  TOSK9  processes MK-9 spinner magnetometer measurement",
      "of remanent magnetization  of rock specimen using  standard  holder.",
      "The geological data file can be optionally used to input field data.",
      "",
      "Current communication port  : COM1",
      "For change edit the file TOSK9.FAC",
      "",
      "Enter name of TOSK data output file - max. 8 chars ?",
      "",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(s.Text(static_cast<int>(i) + 1), rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(s.m.screen.CursorRow(), 11);
  EXPECT_EQ(s.m.speaker.Beeps(), 0) << "no holder-mode beep";
  EXPECT_FALSE(s.m.screen.SoftKeysShown());
}

TEST(Tosk9StartUp, PowerOnLineNamesTheMk9AndTheRunRepeatsUpToTenTimes) {
  ScriptedTosk9 s("TEST\r\r3");
  SessionEnd end = s.Run(1000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut) << "waiting for the key";
  EXPECT_TRUE(s.ScreenHas("=> POWER ON the MK-9 if necessary"));
  EXPECT_TRUE(s.ScreenHas("   Press any key to continue"));
  EXPECT_FALSE(s.ScreenHas("MK-9X"));
  EXPECT_FALSE(s.ScreenHas("[A/M]"));
  EXPECT_FALSE(s.ScreenHas("cubic"));
  EXPECT_EQ(s.m.speaker.Beeps(), 1);
  EXPECT_EQ(s.program.State().maxRepetitions, 10);
  EXPECT_EQ(s.m.serial.WrittenText(), "") << "the line is opened only after the key";
}

TEST(Tosk9Session, EntryScreenHasTheTitleTwoEmptyLinesAndTheRepetitionHintOfTen) {
  struct Case {
    KeyCode key;
    std::vector<std::string> rows;
  } cases[] = {
      {KeyCode::F4, {kEntryTitle, "", "", "", "Enter data :", "SPECIMEN  - max.10 chars:", "?"}},
      {KeyCode::F3,
       {kEntryTitle, "", "", "-->  To finish repetition in current position press ESC key",
        "     otherwise the measurement is repeated 10 times.", "", "Enter data :"}},
  };
  for (const Case& c : cases) {
    ScriptedTosk9 s;
    s.Key(c.key, 3000);
    SessionEnd end = s.Run(4000);
    ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut) << "waiting for the name";
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(s.Text(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
    }
    EXPECT_FALSE(s.m.screen.SoftKeysShown());
  }
}

TEST(Tosk9Session, AnOffKeyPressedBeforeTheDiscardQuestionDoesNotAnswerIt) {
  ScriptedTosk9 s;
  s.Enter(KeyCode::F4, 3000, "S1\rNRM\r");
  s.Key(KeyCode::F1, 3300);  // "P 1" once the submenu is up
  s.Type("y", 3600);
  SessionEnd end = s.Run(5000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut) << "the name is asked again";
  EXPECT_EQ(s.Text(6), "SPECIMEN  - max.10 chars: S1");
  EXPECT_EQ(s.WrittenFrom(kReady), "") << "nothing started";
}

TEST(Tosk9Session, MainMenuKeysSendTheirCommandsAndCalibrationSendsOnlyC) {
  ScriptedTosk9 s;
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::F2, 3500);
  s.Key(KeyCode::F5, 4000);
  s.Key(KeyCode::F7, 4500);
  s.Key(KeyCode::F9, 5000);
  s.Key(KeyCode::F2, 5500);  // after LOCAL and STOP: still only "C"
  SessionEnd end = s.Run(6000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.m.screen.VisibleRow(25),
            "1REMOTE 2  C/C  3REPEAT 4 MEAS  5 AUTO  6 RANGE 7 LOCAL 8 HELP  9 STOP  0 QUIT  ");
  EXPECT_EQ(s.WrittenFrom(kReady), "RCAQSC");
  EXPECT_EQ(s.Log(1), "** CALIBRATION O.K.");
}

TEST(Tosk9Session, HelpPageShowsItsTwentyThreeLinesAndTheKeysStayLive) {
  const std::string separator(66, '-');
  const std::vector<std::string> page = {
      Blanks(24) + "M A I N   M E N U",
      separator,
      "REMOTE      set instrument to remote mode",
      "C/C         calibration or correction",
      "REPEAT      4 / 6  position measurement routine with repetition",
      "MEAS        4 / 6  position measurement routine",
      "AUTO        set instrument to auto range mode",
      "RANGE       set manual range",
      "LOCAL       set instrument to local mode",
      "HELP        print this screen",
      "STOP        stop measurement",
      "QUIT        quit program",
      separator,
      "               R E P E A T  and  M E A S  submenu",
      separator,
      "P1 ... P6   start measurement in current position",
      "QUIT        quit 4 / 6 measurement routine, return to main menu",
      "QPRINT      quit measurement, print results on printer",
      "KILL        cancel measurement routine, return to main manu",
      separator,
      Blanks(24) + "R A N G E  submenu",
      separator,
      "E-4 .. E 2  set manual range from E-4 to E+2 A/m",
  };
  ScriptedTosk9 s;
  s.Key(KeyCode::F8, 3000);
  s.Key(KeyCode::F5, 3001);
  SessionEnd end = s.Run(4000);
  ASSERT_TRUE(end.Watchdog());
  ASSERT_EQ(page.size(), 23u);
  // Row 1 also holds the logged answer to AUTO from column 52.
  EXPECT_EQ(s.Left(1), page[0]);
  EXPECT_EQ(s.Log(1), "** AUTO RANGE");
  for (std::size_t i = 1; i < page.size(); ++i) {
    EXPECT_EQ(s.Text(static_cast<int>(i) + 1), page[i]) << "row " << i + 1;
  }
  EXPECT_EQ(s.Text(24), "");
  EXPECT_EQ(s.TimesOf('A'), (std::vector<Millis>{3001}));
  EXPECT_EQ(s.Labels(), kMainLabels) << "the main menu stays";
}

// The standard holder has no correction state: a correction-running line
// does not keep MEAS from starting a specimen, and neither holder status
// line moves the log or blanks the start of row 1 (here the help page's
// title).
TEST(Tosk9Session, HolderStatusLinesAreOnlyLoggedAndMeasStartsASpecimenAllTheSame) {
  ScriptedTosk9 s;
  s.Line("H1 CORRECTION RUNNING", 2500);
  s.At(2700, [&s] {
    EXPECT_EQ(s.Log(1), "H1 CORRECTION RUNNING");
    EXPECT_EQ(s.Log(2), "");
  });
  s.Key(KeyCode::F8, 2800);
  s.Line("H3 CORRECTION COMPLETE", 2900);
  s.At(3100, [&s] {
    EXPECT_EQ(s.Left(1), Blanks(24) + "M A I N   M E N U") << "row 1 is not blanked";
    EXPECT_EQ(s.Log(1), "H3 CORRECTION COMPLETE");
    EXPECT_EQ(s.Log(4), "");
  });
  s.Enter(KeyCode::F4, 3500, "S1\rNRM\rn");
  SessionEnd end = s.Run(5000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_FALSE(s.ScreenHas("WARNING : CORRECTION ISN'T COMPLETE !"));
  EXPECT_EQ(s.Labels(), kPositionLabels);
  EXPECT_EQ(s.Left(4), "TEST / S1 / NRM                  01-02-2026");
  EXPECT_EQ(s.m.speaker.Beeps(), 1) << "only POWER ON";
}

TEST(Tosk9Session, PositionsTwoToSixWaitForPositionOneWhichIsAlwaysAccepted) {
  for (int refused = 2; refused <= 6; ++refused) {
    SCOPED_TRACE(refused);
    ScriptedTosk9 s;
    s.Enter(KeyCode::F4, 3000, "S1\rNRM\rn");
    s.Key(platform::FunctionKey(refused), 4000);
    s.At(4100, [&s] {
      EXPECT_EQ(s.m.screen.Row(1).substr(51, 25), "###  START POSITION Nr.1 ");
    });
    s.Key(KeyCode::F1, 5000);
    s.At(5100, [&s] { EXPECT_EQ(s.m.screen.Row(1).substr(51, 25), "--> P1 IS RUNNING <--    "); });
    s.Key(KeyCode::F1, 6000);  // position 1 again
    s.Key(platform::FunctionKey(refused), 7000);
    const std::string running = "--> P" + std::to_string(refused) + " IS RUNNING <--    ";
    s.At(7100, [&s, running] { EXPECT_EQ(s.m.screen.Row(1).substr(51, 25), running); });
    SessionEnd end = s.Run(7200);
    ASSERT_TRUE(end.Watchdog());
    EXPECT_EQ(s.WrittenFrom(3500), "11" + std::to_string(refused));
    EXPECT_EQ(s.m.speaker.Beeps(), 2) << "POWER ON and the refusal";
  }
}

// A line whose readings are refused leaves its message on row 1. It stays
// while the specimen cannot be stored and goes when QUIT stores it; one
// that a line after the store brought goes when the next specimen starts.
TEST(Tosk9Session, ARefusedReadingStaysUntilTheSpecimenIsStoredOrTheNextOneStarts) {
  const std::string refused = "## Reading out of range - not stored !";
  ScriptedTosk9 s;
  s.positions[2] = {DataLine(2, 1.9, 3.2, "E+99 A/m")};
  s.Enter(KeyCode::F4, 3000, "S1\rNRM\rn");
  s.Key(KeyCode::F1, 4000);
  s.Key(KeyCode::F2, 5000);
  s.Key(KeyCode::F7, 5800);  // QUIT: position 2 is missing
  s.At(5900, [&s, &refused] {
    EXPECT_EQ(s.Left(1), refused);
    EXPECT_EQ(s.Log(1), "###  MISSING POSITION !");
    s.positions[2] = {DataLine(2, 1.9, 3.2)};
  });
  for (int p = 2; p <= 4; ++p) s.Key(platform::FunctionKey(p), 4000 + 1000 * p);
  s.Key(KeyCode::F7, 9000);  // QUIT stores the specimen
  s.At(9100, [&s] {
    EXPECT_EQ(s.Labels(), kMainLabels);
    EXPECT_EQ(s.Left(1), "") << "the stored specimen's refusal is gone";
    EXPECT_EQ(s.Left(18), "MEAN       1.000      2.000      3.000") << "its screen stays";
  });
  s.Line(DataLine(1, 0.9, 3.2, "E+99 A/m"), 9500);
  s.At(9800, [&s, &refused] { EXPECT_EQ(s.Left(1), refused); });
  s.Enter(KeyCode::F4, 10000, "S2\r\rn");
  SessionEnd end = s.Run(10500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Labels(), kPositionLabels);
  EXPECT_EQ(s.Left(1), "") << "the next specimen starts without it";
  EXPECT_EQ(s.Left(4), "TEST / S2 / NRM                  01-02-2026");
  EXPECT_EQ(s.Stored(), "S1        NRM       1.00  2.00  3.00   0   0   0   0   0   0   0\r\n");
}

// The fit through the program: readings on the holder's model and one
// reading off it, with four and with six positions, the screen's mean
// block and the record QUIT stores.
// A series the instrument announced by itself averages the readings of
// one position only: the next position's line is stored as measured, and
// the record is the fit of what was measured.
TEST(Tosk9Session, SeriesOfTheInstrumentDoesNotMixThePositionsIntoTheRecord) {
  ScriptedTosk9 s;
  s.positions[1] = {DataLine(1, 0.9, 3.2), DataLine(1, 0.9, 3.2)};
  s.Enter(KeyCode::F4, 3000, "S1\rNRM\rn");
  s.Line("** REPEAT", 3800);
  Millis at = 4000;
  for (int p = 1; p <= 4; ++p) {
    s.Key(platform::FunctionKey(p), at);
    at += 1500;
  }
  s.At(at, [&s] {
    EXPECT_FLOAT_EQ(s.program.State().positionValues(3), 1.9f) << "P2 as measured";
    EXPECT_FLOAT_EQ(s.program.State().positionValues(7), 2.1f) << "P4 as measured";
  });
  s.Key(KeyCode::F7, at + 500);  // QUIT
  SessionEnd end = s.Run(at + 1000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), "S1        NRM       1.00  2.00  3.00   0   0   0   0   0   0   0\r\n");
}

TEST(Tosk9Session, PositionFitShowsTheMeanBlockAndStoresTheRecord) {
  auto mean = [](double x, double y, double z) {
    char text[64];
    std::snprintf(text, sizeof text, "MEAN   %9.3f  %9.3f  %9.3f", x, y, z);
    return std::string(text);
  };
  auto record = [](const char* means) {
    return std::string("S1        NRM     ") + means + "   0   0   0   0   0   0   0\r\n";
  };
  struct Case {
    const char* what;
    std::vector<int> measured;
    std::map<int, std::pair<double, double>> changed;
    std::string meanLine, modulusLine, stored;
  } cases[] = {
      {"four on the model", {1, 2, 3, 4}, {}, mean(1, 2, 3),
       "MODULUS    3.742E+00 [A/m]  PRECISION 0.0 %", record("  1.00  2.00  3.00")},
      {"six on the model", {1, 2, 3, 4, 5, 6}, {}, mean(1, 2, 3),
       "MODULUS    3.742E+00 [A/m]  PRECISION 0.0 %", record("  1.00  2.00  3.00")},
      // S = 0.01: precision sqrt(0.01 / 6) / 3.7696 x 100 = 1.083
      {"four, r1 = 1.1", {1, 2, 3, 4}, {{1, {1.1, 3.2}}}, mean(1.1, 2, 3),
       "MODULUS    3.770E+00 [A/m]  PRECISION 1.1 %", record("  1.10  2.00  3.00")},
      // S = 0.02333: precision 0.769
      {"six, r1 = 1.1", {1, 2, 3, 4, 5, 6}, {{1, {1.1, 3.2}}}, mean(1.05, 2, 3),
       "MODULUS    3.755E+00 [A/m]  PRECISION 0.8 %", record("  1.05  2.00  3.00")},
      // A z reading off the model: S = 0.1125, precision sqrt(S / 28) / 3.863 x 100.
      {"six, r8 = 3.4", {1, 2, 3, 4, 5, 6}, {{4, {2.1, 3.4}}}, mean(1, 2, 3.15),
       "MODULUS    3.863E+00 [A/m]  PRECISION 2.2 %", record("  1.00  2.00  3.15")},
      // P5 alone does not enter: its readings are far off the model.
      {"five", {1, 2, 3, 4, 5}, {{5, {50, 50}}}, mean(1, 2, 3),
       "MODULUS    3.742E+00 [A/m]  PRECISION 0.0 %", record("  1.00  2.00  3.00")},
      {"all readings 0", {1, 2, 3, 4}, {{1, {0, 0}}, {2, {0, 0}}, {3, {0, 0}}, {4, {0, 0}}},
       mean(0, 0, 0), "MODULUS    1.000E-12 [A/m]  PRECISION 0.0 %", record("  0.00  0.00  0.00")},
      {"P4 missing", {1, 2, 3, 5}, {}, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedTosk9 s;
    for (const auto& [p, readings] : c.changed) {
      s.positions[p] = {DataLine(p, readings.first, readings.second)};
    }
    s.Enter(KeyCode::F4, 3000, "S1\rNRM\rn");
    Millis at = 4000;
    for (int p : c.measured) {
      s.Key(platform::FunctionKey(p), at);
      at += 1000;
    }
    s.At(at, [&s, &c] {
      EXPECT_EQ(s.Left(17), c.meanLine.empty() ? "" : kDashes);
      EXPECT_EQ(s.Left(18), c.meanLine);
      EXPECT_EQ(s.Left(19), c.modulusLine);
      EXPECT_EQ(s.Left(20), c.meanLine.empty() ? "" : kDashes);
      EXPECT_EQ(s.Left(21).rfind("SPEC.S. (Dec,Inc)", 0) == 0, !c.meanLine.empty());
    });
    s.Key(KeyCode::F7, at + 500);  // QUIT
    SessionEnd end = s.Run(at + 1000);
    ASSERT_TRUE(end.Watchdog());
    const bool complete = !c.stored.empty();
    EXPECT_EQ(s.Stored(), c.stored);
    EXPECT_EQ(s.Labels(), complete ? kMainLabels : kPositionLabels);
    EXPECT_EQ(s.m.speaker.Beeps(), complete ? 1 : 2) << "POWER ON, and the refused QUIT";
    if (!complete) {
      EXPECT_EQ(s.m.screen.Row(1).substr(51, 26), "###  MISSING POSITION !   ");
    }
  }
}

TEST(Tosk9Session, FifthPositionShowsItsXAndYReadingsOnRowFifteen) {
  ScriptedTosk9 s;
  s.positions[5] = {DataLine(5, 0.5, -1.25)};
  s.Enter(KeyCode::F4, 3000, "S1\rNRM\rn");
  s.Key(KeyCode::F1, 4000);
  s.Key(KeyCode::F5, 5000);
  SessionEnd end = s.Run(6000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.m.screen.Row(15).substr(0, 37),
            "5" + Blanks(5) + "     0.50" + Blanks(2) + "    -1.25" + Blanks(11));
  EXPECT_EQ(s.m.screen.Row(11).substr(0, 37),
            "1" + Blanks(5) + "     0.90" + Blanks(13) + "     3.20");
  for (int row : {12, 13, 14, 16, 17, 18, 19}) EXPECT_EQ(s.Left(row), "") << row;
}

// A repetition series logs its "REPEAT" line on row 2 and its data lines
// from row 3 down to row 23, then from row 1 again; the start keys of the
// next series blank rows 1 to 20 only.
TEST(Tosk9Session, SeriesLogRunsFromRowThreeToTwentyThreeAndTheNextStartKeepsRowsTwentyOneOn) {
  ScriptedTosk9 s;
  std::vector<std::string> lines;
  for (int k = 1; k <= 22; ++k) lines.push_back(DataLine(1, k, 2 * k));
  s.positions[1] = lines;
  s.measureMs = 250;
  s.Enter(KeyCode::F3, 3000, "S1\rNRM\rn");
  s.Key(KeyCode::F1, 4000);  // "@" and "1"
  // The log as the 22nd line has come.
  s.At(4000 + 22 * 250 + 200, [&s, &lines] {
    EXPECT_EQ(s.Log(2), "** REPEAT");
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(s.Log(k + 2), lines[k - 1]) << "line " << k;
    EXPECT_EQ(s.Log(1), lines[21]);
    // The next start sends no series of its own.
    s.replies.erase('@');
    s.positions[2].clear();
  });
  s.Key(KeyCode::F2, 11000);
  SessionEnd end = s.Run(12000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.WrittenFrom(4000).substr(0, 2), "@1");
  EXPECT_EQ(s.WrittenFrom(11000), "@2");
  EXPECT_EQ(s.Log(1), "--> P2 IS RUNNING <--");
  for (int row = 2; row <= 20; ++row) EXPECT_EQ(s.Log(row), "") << row;
  for (int row = 21; row <= 23; ++row) EXPECT_EQ(s.Log(row), lines[row - 3]) << row;
}

// STOP inside a series sends "S" and leaves the count running: later lines
// are still averaged, and "X" still goes out when the count reaches ten
// (after the ninth data line of the series).
TEST(Tosk9Session, StopInASeriesKeepsTheCountAndExitRepeatComesAtTheTenthCount) {
  ScriptedTosk9 s;
  std::vector<std::string> lines;
  for (int k = 1; k <= 12; ++k) lines.push_back(DataLine(1, k, 2 * k));
  s.positions[1] = lines;
  s.Enter(KeyCode::F3, 3000, "S1\rNRM\rn");
  s.Key(KeyCode::F1, 4000);  // the lines end at about 4000 + 500 k + 61
  s.Key(KeyCode::F9, 5700);  // after the third line
  s.At(6200, [&s, &lines] {
    // The fourth line shows the mean of lines 2 to 4.
    EXPECT_EQ(s.Left(11), "1" + Blanks(10) + "3.00" + Blanks(18) + "6.00");
    EXPECT_EQ(s.program.State().repetitionCount, 5);
    EXPECT_EQ(s.Log(6), "** STOP");
    EXPECT_EQ(s.Log(7), lines[3]) << "the log goes on below the answer to STOP";
  });
  SessionEnd end = s.Run(11000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.WrittenFrom(4000).substr(0, 3), "@1S");
  ASSERT_EQ(s.dataLineEnds.size(), 12u);
  const std::vector<Millis> exits = s.TimesOf('X');
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_GE(exits[0], s.dataLineEnds[8]);
  EXPECT_LT(exits[0], s.dataLineEnds[9] - 60) << "before the tenth line";
}

// QUIT of the main menu: the soft-key line goes, "S" and "Q" go out and
// their replies are read while the measurement screen stays; then the
// screen is cleared and the reply to "Q" is shown.
TEST(Tosk9Session, QuitKeepsTheMeasurementScreenUntilBothRepliesHaveCome) {
  ScriptedTosk9 s;
  std::map<char, std::string> screenAt;
  std::map<char, bool> softKeysAt;
  s.onCommand = [&](char command) {
    screenAt[command] = s.Left(4);
    softKeysAt[command] = s.m.screen.SoftKeysShown();
  };
  s.Enter(KeyCode::F4, 3000, "S1\rNRM\rn");
  for (int p = 1; p <= 4; ++p) s.Key(platform::FunctionKey(p), 3000 + 1000 * p);
  s.Key(KeyCode::F7, 8500);  // stores the specimen; the screen stays
  s.Key(KeyCode::F10, 9000);
  SessionEnd end = s.Run(30000);
  ASSERT_TRUE(end.Program(0));
  const std::string header = "TEST / S1 / NRM                  01-02-2026";
  EXPECT_EQ(screenAt['S'], header);
  EXPECT_EQ(screenAt['Q'], header) << "the reply to S has been read";
  EXPECT_FALSE(softKeysAt['S']);
  EXPECT_EQ(s.WrittenFrom(9000), "SQ");
  EXPECT_EQ(s.Text(3), "** LOCAL");
  EXPECT_EQ(s.Text(4), "Program terminated");
  EXPECT_EQ(s.m.printer.Bytes(), "") << "no report printed, no page fed";
}

// The handshake waits three seconds for the answer to "R".
TEST(Tosk9Session, HandshakeWaitsThreeSecondsAndThenShowsTheMk9Advice) {
  {
    ScriptedTosk9 s;
    s.replies.erase('R');
    bool first = true;
    s.onCommand = [&s, &first](char command) {
      if (command != 'R') return;
      // The line feed of the first answer arrives 2.9 s after "R".
      s.m.serial.SendLine(Padded("** REMOTE"), s.m.clock.Now() + (first ? 2900 - 61 : 20));
      first = false;
    };
    SessionEnd end = s.Run(6000);
    ASSERT_TRUE(end.Watchdog());
    EXPECT_EQ(s.Labels(), kMainLabels) << "answered in time";
    EXPECT_EQ(s.m.serial.WrittenText(), "RR");
  }
  {
    ScriptedTosk9 s;
    s.replies.erase('R');
    s.onCommand = [&s](char command) {
      if (command == 'R') s.m.serial.Send("** REM", s.m.clock.Now() + 100);
    };
    s.Key(KeyCode::Enter, 30000);
    SessionEnd end = s.Run(60000);
    ASSERT_TRUE(end.Program(instrument_link::kFatalExitCode));
    const Millis sent = s.TimesOf('R').at(0);
    const std::vector<Millis> beeps = s.m.speaker.BeepTimes();
    ASSERT_GE(beeps.size(), 3u);
    EXPECT_GT(beeps[beeps.size() - 3], sent + 3000);
    EXPECT_LE(beeps[beeps.size() - 3], sent + 3005);
    EXPECT_EQ(s.Text(1), "####  RS-232  COMMUNICATION  ERROR");
    EXPECT_EQ(s.Text(2), "** REM") << "the text that came";
    EXPECT_EQ(s.Text(3), "Current communication  port : COM1");
    EXPECT_EQ(s.Text(4), "For change edit the file TOSK9.FAC");
    EXPECT_EQ(s.Text(6), "Switch off and on MK-9 and run TOSK9 program again");
    EXPECT_EQ(s.Text(8), "Press any key to abort program");
    EXPECT_EQ(s.m.serial.WrittenText(), "R");
  }
}

// ---------------------------------------------------------------------------
// Against the simulated MK-9, without noise: the record, the screen and the
// report worked out here from the specimen's magnetization and the
// holder's offsets. The holder gives x - D1, z + D2 in position 1,
// y - D1, z + D2 in 2, x + D1, z - D2 in 3, y + D1, z - D2 in 4,
// x + D1, y - D2 in 5 and x - D1, y + D2 in 6; each line in the smallest
// range from E-4 to E+2 where both readings fit two digits before the
// point, rounded to two decimals.

struct Readings {
  double r[13] = {};  // r1 ... r12 in units of 10^refExponent
  int refExponent = -99;
};

Readings Measure(simulator::SpecimenVector v, double d1, double d2) {
  const double pairs[6][2] = {{v.x - d1, v.z + d2}, {v.y - d1, v.z + d2}, {v.x + d1, v.z - d2},
                              {v.y + d1, v.z - d2}, {v.x + d1, v.y - d2}, {v.x - d1, v.y + d2}};
  double sent[6][2];
  int exponent[6];
  Readings out;
  for (int p = 0; p < 6; ++p) {
    exponent[p] = 2;
    for (int e = -4; e <= 2; ++e) {
      const double scale = std::pow(10.0, e);
      if (std::abs(std::round(pairs[p][0] / scale * 100)) <= 9999 &&
          std::abs(std::round(pairs[p][1] / scale * 100)) <= 9999) {
        exponent[p] = e;
        break;
      }
    }
    for (int i = 0; i < 2; ++i) {
      sent[p][i] = std::round(pairs[p][i] / std::pow(10.0, exponent[p]) * 100) / 100;
    }
    out.refExponent = std::max(out.refExponent, exponent[p]);
  }
  for (int p = 0; p < 6; ++p) {
    for (int i = 0; i < 2; ++i) {
      out.r[2 * p + 1 + i] = sent[p][i] * std::pow(10.0, exponent[p] - out.refExponent);
    }
  }
  return out;
}

struct Fit {
  double x = 0, y = 0, z = 0, modulus = 0, precision = 0;
};

// The fit over four or six positions, written out from the holder's model:
// each component the mean of the readings that carry it (the offsets
// cancel), the offsets from the differences, the precision from the
// readings' deviations from the model.
Fit FitPositions(const Readings& m, int positions) {
  const double* r = m.r;
  Fit f;
  f.z = (r[2] + r[4] + r[6] + r[8]) / 4;
  double d1, d2;
  if (positions == 6) {
    f.x = (r[1] + r[5] + r[9] + r[11]) / 4;
    f.y = (r[3] + r[7] + r[10] + r[12]) / 4;
    d1 = (-r[1] - r[3] + r[5] + r[7] + r[9] - r[11]) / 6;
    d2 = (r[2] + r[4] - r[6] - r[8] - r[10] + r[12]) / 6;
  } else {
    f.x = (r[1] + r[5]) / 2;
    f.y = (r[3] + r[7]) / 2;
    d1 = (-r[1] - r[3] + r[5] + r[7]) / 4;
    d2 = (r[2] + r[4] - r[6] - r[8]) / 4;
  }
  const double model[13] = {0,          f.x - d1, f.z + d2, f.y - d1, f.z + d2, f.x + d1, f.z - d2,
                            f.y + d1,   f.z - d2, f.x + d1, f.y - d2, f.x - d1, f.y + d2};
  double s = 0;
  for (int i = 1; i <= 2 * positions; ++i) s += (r[i] - model[i]) * (r[i] - model[i]);
  f.modulus = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
  f.precision = std::sqrt(s / (positions == 6 ? 28 : 6)) / f.modulus * 100;
  return f;
}

// A value printed to `decimals` places; the values of these tests stay clear
// of the halves where single and double precision could round apart.
double Rounded(double value, int decimals) {
  const double scaled = value * std::pow(10.0, decimals);
  EXPECT_GT(std::abs(scaled - std::floor(scaled) - 0.5), 0.01) << value;
  return std::round(scaled) / std::pow(10.0, decimals);
}

std::string StoredMean(double mean) {
  const double scaled = mean * 100 + 0.5;
  EXPECT_GT(std::abs(scaled - std::round(scaled)), 0.01) << mean;
  return Format("%6.2f", std::floor(scaled) / 100);
}

std::string Whole(int width, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, std::lround(Rounded(value, 0)));
  return text;
}

// "##.###^^^^": a sign place, one digit, three decimals, the exponent.
std::string Engineering(double value) {
  const int exponent = static_cast<int>(std::floor(std::log10(value)));
  const double mantissa = Rounded(value / std::pow(10.0, exponent), 3);
  char text[32];
  std::snprintf(text, sizeof text, " %.3fE%+03d", mantissa, exponent);
  return text;
}

struct Angles {
  int samplingAzimuth = 0, samplingDip = 0;
  int planeAzimuth = 0, planeDip = 0, lineTrend = 0, linePlunge = 0;
};

std::string ExpectedRecord(const Fit& f, int refExponent, Angles a) {
  char text[128];
  std::snprintf(text, sizeof text, "%-10s%-8s%s%s%s%4d%4d%4d%4d%4d%4d%4d\r\n", "S1", "NRM",
                StoredMean(f.x).c_str(), StoredMean(f.y).c_str(), StoredMean(f.z).c_str(),
                refExponent, a.samplingAzimuth, a.samplingDip, a.planeAzimuth, a.planeDip,
                a.lineTrend, a.linePlunge);
  return text;
}

using namespace independent;

struct Directions {
  std::pair<double, double> specimen, geographic, paleo;
};
Directions DirectionsOf(const Fit& f, Angles a) {
  const Vec mean{f.x, f.y, f.z};
  const Vec g = Geographic(mean, a.samplingAzimuth, a.samplingDip);
  return {DecInc(mean), DecInc(g), DecInc(TiltCorrected(g, a.planeAzimuth, a.planeDip))};
}

// The position line of p as the screen and the report show it.
std::string PositionLine(int p, double first, double second) {
  const std::string a = Format("%9.2f", Rounded(first, 2)), b = Format("%9.2f", Rounded(second, 2));
  const std::string n = std::to_string(p);
  if (p == 2 || p == 4) return n + Blanks(16) + a + "  " + b;
  if (p == 5 || p == 6) return n + Blanks(5) + a + "  " + b + Blanks(11);
  return n + Blanks(5) + a + Blanks(13) + b;
}

// The report of specimen S1 / NRM of file TEST measured on 01-02-2026 with
// tectonic angles whose fold line is the default one (its trend printed).
std::string ExpectedReport(const Readings& m, int positions, Angles a, int shownTrend) {
  const Fit f = FitPositions(m, positions);
  std::vector<std::string> lines(4);
  lines.push_back("TEST / S1 / NRM" + Blanks(18) + "01-02-2026");
  lines.push_back(kDashes);
  lines.push_back("SPEC.ANGLES" + Blanks(22) + Whole(4, a.samplingAzimuth) + "  " +
                  Whole(4, a.samplingDip));
  lines.push_back("TECT.ANGLES" + Blanks(10) + Whole(4, a.planeAzimuth) + "  " +
                  Whole(4, a.planeDip) + "  " + Whole(4, shownTrend) + "  " + Whole(4, a.linePlunge));
  lines.push_back(kDashes);
  lines.push_back("E" + Whole(3, m.refExponent) + "       M(x)       M(y)       M(z)");
  lines.push_back(kDashes);
  lines.push_back("");
  for (int p = 1; p <= positions; ++p) lines.push_back(PositionLine(p, m.r[2 * p - 1], m.r[2 * p]));
  lines.push_back(kDashes);
  lines.push_back("MEAN   " + Format("%9.3f", Rounded(f.x, 3)) + "  " + Format("%9.3f", Rounded(f.y, 3)) +
                  "  " + Format("%9.3f", Rounded(f.z, 3)));
  lines.push_back("");
  lines.push_back("MODULUS   " + Engineering(f.modulus * std::pow(10.0, m.refExponent)) +
                  " A/m    PRECISION" + Format("%4.1f", Rounded(f.precision, 1)) + " %");
  lines.push_back(kDashes);
  lines.push_back("O.P:  3 90 12  0     DECL        INCL");
  lines.push_back(kDashes);
  const Directions d = DirectionsOf(f, a);
  auto direction = [](const char* label, std::pair<double, double> di) {
    return std::string(label) + Whole(4, di.first) + Blanks(8) + Whole(4, di.second);
  };
  lines.push_back(direction("SPEC. S.             ", d.specimen));
  lines.push_back(direction("GEOGR.S.             ", d.geographic));
  lines.push_back(direction("PALEO.S.             ", d.paleo));
  lines.push_back(kDashes);
  for (int i = 0; i < 5; ++i) lines.push_back("");
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// Positions 1, 3, 5 and 6 in range E-02, positions 2 and 4 in E-03: their
// readings are brought to E-02 on arrival.
constexpr simulator::SpecimenVector kSpecimen{0.234, 0.0051, -0.08764};
constexpr double kD1 = 0.0004, kD2 = 0.0006;
// Sampling angles, and a bedding without a fold line: the working fold
// trend is the bedding's dip direction + 270, here 280.
const Angles kAngles{130, 40, 10, 20, 0, 0};
constexpr const char* kAngleKeys = "S1\rNRM\r130,40\ry10,20,0,0\rn";

class SimulatedTosk9 : public Tosk9Fixture {
 public:
  SimulatedTosk9() : Tosk9Fixture("TEST\r\r2 "), port(m.clock, Instrument()) {
    m.serialOpener.SetPort(&port);
  }
  static simulator::InstrumentConfig Instrument() {
    simulator::InstrumentConfig config;
    config.holder = simulator::HolderKind::Standard;
    config.specimens = {kSpecimen};
    config.offset1 = kD1;
    config.offset2 = kD2;
    config.noise = 0;
    config.measureTime = 500'000;
    return config;
  }
  // P 1 to P n, a second apart from at on.
  Millis MeasurePositions(int n, Millis at) {
    for (int p = 1; p <= n; ++p) Key(platform::FunctionKey(p), at += 1000);
    return at + 1000;
  }

  simulator::SimulatedSerialPort port;
};

TEST(Tosk9Workflow, FourPositionsShowTheMeanBlockFromRowSeventeenAndQuitStoresTheRecord) {
  SimulatedTosk9 s;
  const Readings m = Measure(kSpecimen, kD1, kD2);
  ASSERT_EQ(m.refExponent, -2);
  const Fit f = FitPositions(m, 4);
  const Directions d = DirectionsOf(f, kAngles);
  s.Enter(KeyCode::F4, kReady, kAngleKeys);
  const Millis done = s.MeasurePositions(4, 3000);
  s.At(done, [&] {
    EXPECT_EQ(s.Left(6), "SPEC.ANGLES                       130    40");
    EXPECT_EQ(s.Left(7), "TECT.ANGLES            10    20   280     0") << "the working fold trend";
    EXPECT_EQ(s.Left(9), "E-02 A/m   M(x)       M(y)       M(z)") << "row 9 with tectonic angles";
    for (int p = 1; p <= 4; ++p) {
      EXPECT_EQ(s.Left(10 + p), Trimmed(PositionLine(p, m.r[2 * p - 1], m.r[2 * p]))) << p;
    }
    EXPECT_EQ(s.Left(15), "");
    EXPECT_EQ(s.Left(16), "");
    EXPECT_EQ(s.Left(17), kDashes);
    EXPECT_EQ(s.Left(18), "MEAN   " + Format("%9.3f", Rounded(f.x, 3)) + "  " +
                              Format("%9.3f", Rounded(f.y, 3)) + "  " + Format("%9.3f", Rounded(f.z, 3)));
    EXPECT_EQ(s.Left(19), "MODULUS   " + Engineering(f.modulus * std::pow(10.0, m.refExponent)) +
                              " [A/m]  PRECISION" + Format("%4.1f", Rounded(f.precision, 1)) + " %");
    EXPECT_EQ(s.Left(20), kDashes);
    EXPECT_EQ(s.Left(21), "SPEC.S. (Dec,Inc)   " + Whole(7, d.specimen.first) + "    " +
                              Whole(7, d.specimen.second));
    EXPECT_EQ(s.Left(22), "GEOGR.S.            " + Whole(7, d.geographic.first) + "    " +
                              Whole(7, d.geographic.second));
    EXPECT_EQ(s.Left(23), "PALEO.S.            " + Whole(7, d.paleo.first) + "    " +
                              Whole(7, d.paleo.second));
  });
  s.Key(KeyCode::F7, done + 500);
  SessionEnd end = s.Run(done + 1000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), ExpectedRecord(f, m.refExponent, kAngles)) << "the trend as typed: 0";
  EXPECT_EQ(s.Labels(), kMainLabels);
  EXPECT_EQ(s.port.ReceivedCommands(), "RR1234");
}

TEST(Tosk9Workflow, SixPositionsArePrintedWithSixLinesAndFiveClosingEmptyLinesAndStored) {
  SimulatedTosk9 s;
  const Readings m = Measure(kSpecimen, kD1, kD2);
  const Fit f = FitPositions(m, 6);
  s.Enter(KeyCode::F4, kReady, kAngleKeys);
  const Millis done = s.MeasurePositions(6, 3000);
  s.At(done, [&] {
    for (int p = 5; p <= 6; ++p) {
      EXPECT_EQ(s.m.screen.Row(10 + p).substr(0, 37), PositionLine(p, m.r[2 * p - 1], m.r[2 * p]))
          << p;
    }
    EXPECT_EQ(s.Left(18), "MEAN   " + Format("%9.3f", Rounded(f.x, 3)) + "  " +
                              Format("%9.3f", Rounded(f.y, 3)) + "  " + Format("%9.3f", Rounded(f.z, 3)));
  });
  s.Key(KeyCode::F8, done + 500);  // QPRINT
  s.Key(KeyCode::F10, done + 1500);
  SessionEnd end = s.Run(done + 20000);
  ASSERT_TRUE(end.Program(0));
  EXPECT_EQ(s.m.printer.Bytes(), ExpectedReport(m, 6, kAngles, 280) + "\f")
      << "the program end feeds out the half-filled page";
  EXPECT_EQ(s.Stored(), ExpectedRecord(f, m.refExponent, kAngles));
  EXPECT_EQ(s.port.ReceivedCommands(), "RR123456SQ");
}

}  // namespace
}  // namespace remanence
