// VIRD9X and VIRD9 in process, keys and instrument lines on the virtual
// clock: the start-up dialogue and the data file it opens, specimens of the
// four designs measured against the simulated MK-9X and MK-9 and their data
// lines byte for byte, Cont, MPos and DEL, the specimen's questions, the
// log column of the block handler, damaged blocks, and the main menu.

#include "anisotropy_measurement/anisotropy_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/faulty_disk.h"
#include "platform/testing/session.h"
#include "platform/testing/temp_dir.h"
#include "simulator/simulated_serial_port.h"

namespace anisotropy {
namespace {

using platform::KeyCode;
using platform::Millis;
using platform::testing::ReadFileBytes;
using platform::testing::SessionEnd;
using simulator::SpecimenVector;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

KeyCode FunctionKey(int n) { return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + n - 1); }

common::ConfigRecord Config() {
  common::ConfigRecord config;
  config.orientationParams = {3, 90, 12, 0};
  config.comPort = 1;
  return config;
}

// Start-up answers: a cylinder (VIRD9X only), the design, locality LOC in
// the current folder, any key.
std::string StartKeys(const AnisotropyProfile& profile, char design) {
  return std::string(profile.standardHolder ? "" : "n") + design + "\rLOC\r\r ";
}

// The program is in its main menu by then.
constexpr Millis kReady = 1000;

// One of VIRD9X and VIRD9 in a fresh current folder against the simulated
// instrument of its holder (no noise, half a second per holder position),
// or, with no specimens, against the fake line on which the test sends the
// instrument's lines itself.
class VirdSession {
 public:
  VirdSession(const AnisotropyProfile& profile, std::vector<SpecimenVector> specimens,
              const std::string& startKeys)
      : cwd(dir.Path()),
        port(m.clock, Instrument(profile, std::move(specimens))),
        program(m.runtime, profile, Config()),
        standardHolder(profile.standardHolder) {
    if (!port.Instrument().Config().specimens.empty()) m.serialOpener.SetPort(&port);
    m.keyboard.Type(startKeys, 0);
  }

  static simulator::InstrumentConfig Instrument(const AnisotropyProfile& profile,
                                                std::vector<SpecimenVector> specimens) {
    simulator::InstrumentConfig config;
    config.holder = profile.standardHolder ? simulator::HolderKind::Standard : simulator::HolderKind::Automatic;
    config.specimens = std::move(specimens);
    config.noise = 0;
    config.measureTime = 500'000;
    return config;
  }

  void Key(KeyCode key, Millis at) { m.keyboard.Press(key, at); }
  void Type(const std::string& text, Millis at) { m.keyboard.Type(text, at); }
  void At(Millis at, std::function<void()> action) { actions.emplace(at, std::move(action)); }
  // MEAS and the specimen's answers.
  void Enter(Millis at, const std::string& answers) {
    Key(KeyCode::F4, at);
    Type(answers, at);
  }
  // One magnetization position measured (EXEC, or P 1 to P 4) and stored
  // with Cont; returns the time after it.
  Millis MeasureAndStore(Millis at) {
    if (standardHolder) {
      for (int p = 1; p <= 4; ++p) Key(FunctionKey(p), at + 700 * (p - 1));
      Key(KeyCode::F7, at + 2800);
      return at + 3500;
    }
    Key(KeyCode::F1, at);
    Key(KeyCode::F7, at + 2000);
    // After the tone of the next position.
    return at + 2700;
  }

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

  std::string Stored() const { return ReadFileBytes(dir.File("LOC.DAT")); }
  std::string Commands() { return port.ReceivedCommands(); }
  std::string Left(int row) const { return Trimmed(m.screen.Row(row).substr(0, 51)); }
  std::string Log(int row) const { return Trimmed(m.screen.Row(row).substr(51)); }
  std::string Text(int row) const { return Trimmed(m.screen.Row(row)); }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int key = 1; key <= 10; ++key) labels.push_back(m.screen.SoftKeyLabel(key));
    return labels;
  }
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= 25; ++row) {
      if (m.screen.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine m;
  simulator::SimulatedSerialPort port;
  AnisotropyProgram program;
  bool standardHolder;
  std::multimap<Millis, std::function<void()>> actions;
};

const std::vector<std::string> kMainLabels = {"REMOTE", "  C/C ", "      ", " MEAS ", " AUTO ",
                                              " RANGE", " LOCAL", " HELP ", " STOP ", " QUIT "};
const std::vector<std::string> kExecLabels = {" EXEC ", "      ", "      ", "      ", " MPos ",
                                              "      ", " Cont ", "      ", " STOP ", " DEL  "};

// Three magnetizations, each measured in range E-03 or E-02.
const std::vector<SpecimenVector> kThree = {
    {0.0123, -0.0045, 0.0321}, {0.002, 0.03, -0.004}, {-0.5, 0.1, 0.2}};
const std::string kThreeRecordValues =
    " 12.30E-03,-45.00E-04, 32.10E-03, 20.00E-04, 30.00E-03,-40.00E-04,-50.00E-02, 10.00E-02,"
    " 20.00E-02\r\n";

TEST(Vird9xProgram, DesignDStoresItsLineWithTheThirdContAndStartsTheNextSpecimenAtPositionOne) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Enter(kReady, "AB1\r20\r50\rn");
  s.At(1500, [&s] {
    EXPECT_EQ(s.Labels(), kExecLabels);
    EXPECT_EQ(s.Left(4), "LOC / AB1 /                      01-02-2026");
    EXPECT_EQ(s.Left(6), "Magnetization position                  D 1");
    EXPECT_EQ(s.Left(8), "           M(x)       M(y)       M(z)");
  });
  Millis t = s.MeasureAndStore(2000);
  s.At(3900, [&s] {
    EXPECT_EQ(s.Left(8), "E-03 A/m   M(x)       M(y)       M(z)") << "range text of position 1";
    EXPECT_EQ(s.Left(11), "1         12.30                 32.10");
    EXPECT_EQ(s.Left(15), "MEAN      12.300     -4.500     32.100");
    EXPECT_EQ(s.Left(18), "SPEC.S. (Dec,Inc)       340         68");
    EXPECT_EQ(s.Left(19), "") << "no geographic or palaeo line";
  });
  s.At(4900, [&s] {
    EXPECT_EQ(s.Left(6), "Magnetization position                  D 2");
    EXPECT_EQ(s.Left(11), "") << "the screen was cleared for the next position";
    EXPECT_EQ(s.program.PositionDone(1), 1);
  });
  t = s.MeasureAndStore(t);
  t = s.MeasureAndStore(t);
  s.At(t - 100, [&s] {
    EXPECT_EQ(s.Log(1), kSpecimenSaved);
    EXPECT_EQ(s.Labels(), kExecLabels) << "the main menu returns after the pause";
  });
  s.At(t + 3000, [&s] {
    EXPECT_EQ(s.Labels(), kMainLabels);
    EXPECT_EQ(s.Text(1), "") << "the main menu is a cleared screen";
  });
  s.Enter(t + 3200, "AB2\r0\r0\rn");
  SessionEnd end = s.Run(t + 4000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), "AB1, 500E-07, 200E-04," + kThreeRecordValues);
  EXPECT_EQ(s.Left(6), "Magnetization position                  D 1");
  EXPECT_EQ(s.Commands(), "REEE");
}

TEST(Vird9xProgram, ContBeforeTheMeanAndContTwiceInARowShowTheMissingPosition) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Enter(kReady, "AB1\r20\r50\rn");
  s.Key(KeyCode::F1, 2000);
  s.Key(KeyCode::F7, 2600);  // positions 2 and 3 still missing
  s.At(2700, [&s] { EXPECT_EQ(s.Log(1), "###  MISSING POSITION !"); });
  s.Key(KeyCode::F7, 4000);
  s.Key(KeyCode::F7, 4700);
  SessionEnd end = s.Run(5000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Log(1), "###  MISSING POSITION !");
  EXPECT_EQ(s.program.MagnetizationPosition(), 2);
  EXPECT_EQ(s.program.PositionDone(1), 1);
  EXPECT_EQ(s.program.PositionDone(2), 0);
  EXPECT_EQ(s.m.speaker.Beeps(), 2);
}

// EXEC measures the magnetization position afresh: Cont stores the vector
// of one cycle, never one made of the lines of two.
TEST(Vird9xProgram, ExecAgainStoresOnlyTheNewCycleOrNothingWhileItIsIncomplete) {
  struct Case {
    const char* what;
    Millis secondExec;  // the first EXEC at 2000, its lines by 3600
    std::vector<Millis> contTimes;
    std::string stored;  // after positions 2 and 3 were measured and stored
  } cases[] = {
      // The instrument measures the second vector; Cont after its first
      // line finds the position incomplete, Cont after its third stores it.
      {"after the first cycle", 4000, {4700, 6200},
       "AB1, 500E-07, 200E-04, 20.00E-04, 30.00E-03,-40.00E-04,-50.00E-02, 10.00E-02,"
       " 20.00E-02, 12.30E-03,-45.00E-04, 32.10E-03\r\n"},
      // Refused as busy: the first cycle's later lines come after EXEC
      // cleared the readings, so no vector is complete and nothing stored.
      {"during the first cycle", 2700, {4500}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
    s.Enter(kReady, "AB1\r20\r50\rn");
    s.Key(KeyCode::F1, 2000);
    s.Key(KeyCode::F1, c.secondExec);
    for (Millis at : c.contTimes) s.Key(KeyCode::F7, at);
    s.At(c.contTimes.front() + 100, [&s] {
      EXPECT_EQ(s.Log(1), "###  MISSING POSITION !");
      EXPECT_EQ(s.program.PositionDone(1), 0);
    });
    Millis t = 6900;
    if (!c.stored.empty()) t = s.MeasureAndStore(s.MeasureAndStore(t));
    SessionEnd end = s.Run(t + 3000);
    ASSERT_TRUE(end.Watchdog());
    EXPECT_EQ(s.Stored(), c.stored);
    EXPECT_EQ(s.Commands(), c.stored.empty() ? "REE" : "REEEE");
  }
}

TEST(Vird9xProgram, StoringPositionTwoOfDesignBTwiceKeepsTheSecondMeasurement) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'B'));
  s.Enter(kReady, "B1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);  // position 1: first vector, slot 1
  t = s.MeasureAndStore(t);            // position 2: second vector, slot 3
  for (int i = 0; i < 5; ++i) s.Key(KeyCode::F5, t + 700 * i);  // 3, 4, 5, 6, 1, 2
  t = s.MeasureAndStore(t + 3600);     // position 2 again: third vector
  SessionEnd end = s.Run(t + 500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.program.MagnetizationPosition(), 3);
  EXPECT_FLOAT_EQ(s.program.Vectors()[3](1), -0.5f);
  EXPECT_FLOAT_EQ(s.program.Vectors()[3](3), 0.2f);
  EXPECT_EQ(s.program.PositionDone(2), 1);
  EXPECT_EQ(s.Stored(), "") << "four positions are still missing";
}

TEST(Vird9xProgram, DesignCStoresItsLineOnlyWhenTheLastMarkIsSetInWhateverOrder) {
  // Positions 1 and 3 to 6 in turn (MPos over 2), then 2.
  VirdSession s(AutomaticHolderProfile(), {{0.02, 0.01, -0.03}, {-0.04, 0.03, 0.01}, {0.01, 0.02, 0.03},
                                            {0.03, -0.02, 0.01}, {0.05, 0.05, 0.05}, {0.02, 0.01, 0.01}},
                StartKeys(AutomaticHolderProfile(), 'C'));
  s.Enter(kReady, "C1\r100\r500\rn");
  Millis t = s.MeasureAndStore(2000);
  s.Key(KeyCode::F5, t);
  t += 700;
  for (int i = 0; i < 4; ++i) t = s.MeasureAndStore(t);
  s.At(t, [&s] {
    EXPECT_EQ(s.Stored(), "");
    EXPECT_EQ(s.program.MagnetizationPosition(), 1);
  });
  s.Key(KeyCode::F5, t + 100);
  t = s.MeasureAndStore(t + 800);
  SessionEnd end = s.Run(t + 500);
  ASSERT_TRUE(end.Watchdog());
  // The instrument measures the vectors of the list in turn, so slots 1 to
  // 6 hold its vectors 1, 6, 2, 3, 4, 5; each record vector is half of slot
  // 2k-1 minus slot 2k.
  EXPECT_EQ(s.Stored(),
            "C1, 500E-06, 100E-03,"
            "  0.00E+00,  0.00E+00,-20.00E-03,"   // (v1 - v6) / 2
            "-25.00E-03, 50.00E-04,-10.00E-03,"   // (v2 - v3) / 2
            "-10.00E-03,-35.00E-03,-20.00E-03\r\n");  // (v4 - v5) / 2
  EXPECT_EQ(s.Commands(), "REEEEEE");
}

TEST(Vird9xProgram, DelAnsweredNoStopsTheInstrumentAndKeepsTheStoredPositions) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Enter(kReady, "AB1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);
  s.Key(KeyCode::F10, t);
  s.Type("n", t + 1500);
  SessionEnd end = s.Run(t + 2200);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Commands(), "RES");
  // The instrument's answer came during the pause and was logged then, on
  // row 1 before the question was shown over it; blanking the question
  // took both away.
  EXPECT_EQ(s.Text(1), "") << "the question is blanked";
  EXPECT_EQ(s.Left(4), "LOC / AB1 /                      01-02-2026");
  EXPECT_EQ(s.Left(6), "Magnetization position                  D 2");
  EXPECT_EQ(s.program.PositionDone(1), 1);
  EXPECT_EQ(s.Labels(), kExecLabels);
  const std::vector<platform::testing::Sound>& sounds = s.m.speaker.Sounds();
  ASSERT_GE(sounds.size(), 3u);
  EXPECT_EQ(sounds[sounds.size() - 2].frequency, 1200);
  EXPECT_EQ(sounds[sounds.size() - 2].ticks, 7);
  EXPECT_EQ(sounds.back().frequency, 1700);
  EXPECT_EQ(sounds.back().ticks, 4);
}

// A switched-off key pressed before a single-key question is lost: the
// question waits for the operator's own answer.
TEST(Vird9xProgram, AnOffKeyPressedBeforeAQuestionDoesNotAnswerIt) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Enter(kReady, "AB1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);
  s.Key(KeyCode::F6, t);  // blank in the submenu
  s.Key(KeyCode::F10, t + 1000);
  s.Type("y", t + 2500);
  SessionEnd end = s.Run(t + 3500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Labels(), kMainLabels) << "the specimen was deleted";
  EXPECT_EQ(s.program.PositionDone(1), 0);
  EXPECT_EQ(s.Commands(), "RES");
}

TEST(Vird9Program, AnOffKeyPressedBeforeTheDiscardQuestionDoesNotAnswerIt) {
  VirdSession s(StandardHolderProfile(), {}, StartKeys(StandardHolderProfile(), 'D'));
  s.Enter(kReady, "D1\r20\r50\r");
  s.Key(KeyCode::F1, kReady + 300);
  s.Type("y", kReady + 600);
  SessionEnd end = s.Run(kReady + 1500);
  ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut);
  EXPECT_EQ(s.Text(5), "SPECIMEN NAME (max.10 chars) ?") << "asked anew after the discard";
  EXPECT_EQ(s.Commands(), "") << "P 1 sent nothing";
}

TEST(Vird9xProgram, DelConfirmedAtPositionFiveOfDesignAStoresNothingAndTheNextSpecimenStartsThere) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'A'));
  s.Enter(kReady, "A1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);
  for (int i = 0; i < 3; ++i) s.Key(KeyCode::F5, t + 700 * i);
  s.Key(KeyCode::F10, t + 2200);
  s.Type("y", t + 3300);
  s.At(t + 4500, [&s] { EXPECT_EQ(s.Labels(), kMainLabels); });
  s.Enter(t + 5000, "A2\r20\r50\rn");
  SessionEnd end = s.Run(t + 5500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), "");
  EXPECT_EQ(s.Left(6), "Magnetization position                  A 5");
  EXPECT_EQ(s.program.PositionDone(1), 0) << "the marks went with the deleted specimen";
}

TEST(Vird9xProgram, SpecimenQuestionsAskAgainUntilTheAnswerFits) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  // A quoted name with a comma, a name of 11 characters, fields out of
  // range; then the answers are discarded and given anew.
  s.Enter(kReady, "\"A,B\"\rABCDEFGHIJK\rX1\r100.5\r-1\r100\r500.1\r500\ry");
  s.Type("S2\r0\r0\rn", 2000);
  Millis t = s.MeasureAndStore(3000);
  t = s.MeasureAndStore(t);
  t = s.MeasureAndStore(t);
  SessionEnd end = s.Run(t + 3000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), "S2,   0E+00,   0E+00," + kThreeRecordValues);
}

// Enter alone is no field strength: each field question asks again, and
// the stored line carries the fields typed.
TEST(Vird9xProgram, EnterAloneAtAFieldQuestionIsAskedAgain) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Enter(kReady, "AB1\r\r20\r\r50\rn");
  Millis t = s.MeasureAndStore(3000);
  t = s.MeasureAndStore(t);
  t = s.MeasureAndStore(t);
  SessionEnd end = s.Run(t + 3000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), "AB1, 500E-07, 200E-04," + kThreeRecordValues);
}

TEST(Vird9xProgram, TheQuestionsComeBelowTheTitleWithTheKeysOff) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Enter(kReady, "\"A,B\"\rABCDEFGHIJK\rX1\r100.5\r");
  SessionEnd end = s.Run(5000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::ScriptOut) << "waits for the field";
  EXPECT_EQ(s.Text(1), "*****   Automatic holder measurement routine    *****");
  EXPECT_EQ(s.Text(2), "");
  EXPECT_EQ(s.Text(5), "SPECIMEN NAME (max.10 chars) ? \"A,B\"");
  EXPECT_EQ(s.Text(6), "SPECIMEN NAME (max.10 chars) ? ABCDEFGHIJK");
  EXPECT_EQ(s.Text(7), "SPECIMEN NAME (max.10 chars) ? X1");
  EXPECT_EQ(s.Text(8), "Alternating Field  (0...100 mT) ? 100.5");
  EXPECT_EQ(s.Text(9), "Alternating Field  (0...100 mT) ?");
  EXPECT_FALSE(s.m.screen.SoftKeysShown());
}

TEST(Vird9xProgram, CubicSpecimenStoresTheTurnedComponents) {
  // x' = (x + y) 0.707, y' = (y - x) 0.707 of the readings in E-03.
  VirdSession s(AutomaticHolderProfile(), {{0.01, 0.03, 0.02}, {0.01, 0.03, 0.02}, {0.01, 0.03, 0.02}},
                "yD\rLOC\r\r ");
  s.Enter(kReady, "Q1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);
  t = s.MeasureAndStore(t);
  t = s.MeasureAndStore(t);
  SessionEnd end = s.Run(t + 3000);
  ASSERT_TRUE(end.Watchdog());
  const std::string v = " 28.28E-03, 14.14E-03, 20.00E-03";
  EXPECT_EQ(s.Stored(), "Q1, 500E-07, 200E-04," + v + "," + v + "," + v + "\r\n");
}

TEST(Vird9xProgram, MeasIsRefusedWhileTheHolderCorrectionRuns) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.port.Instrument();
  s.Key(KeyCode::F2, kReady);  // C/C: "H1" comes back
  s.Key(KeyCode::F4, kReady + 500);
  SessionEnd end = s.Run(kReady + 1000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Text(1).substr(0, 37), "WARNING : CORRECTION ISN'T COMPLETE !");
  EXPECT_EQ(s.Log(2), "H1 CORRECTION RUNNING");
  EXPECT_EQ(s.Labels(), kMainLabels);
  EXPECT_EQ(s.Commands(), "RC") << "C/C sends no holder prefix";
}

TEST(Vird9xProgram, RangeKeySendsItsLetterAndReturnsToAClearedMainMenu) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Key(KeyCode::F8, kReady);  // HELP
  s.At(kReady + 100, [&s] {
    EXPECT_EQ(s.Text(5), "MEAS        automatic measurement routine");
    EXPECT_EQ(s.Text(15), "EXEC        execute automatic measurement routine");
    EXPECT_EQ(s.Text(19), std::string(24, ' ') + "R A N G E  submenu");
    EXPECT_EQ(s.Text(21), "E-4 .. E 2  set manual range from E-4 to E+2 A/m");
  });
  s.Key(KeyCode::F3, kReady + 200);  // nothing
  s.Key(KeyCode::F6, kReady + 300);
  s.At(kReady + 400, [&s] {
    EXPECT_EQ(s.Labels(), (std::vector<std::string>{" E-4 L", " E-4  ", " E-3  ", " E-2  ", " E-1  ",
                                                    " E 0  ", " E 1  ", " E 2  ", "      ", " QUIT "}));
  });
  s.Key(KeyCode::F6, kReady + 500);
  SessionEnd end = s.Run(kReady + 800);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Commands(), "RN");
  EXPECT_EQ(s.Labels(), kMainLabels);
  EXPECT_EQ(s.Log(1), "** RANGE E 00");
  EXPECT_EQ(s.Text(5), "") << "the help page went with the menu build";
}

TEST(Vird9xProgram, QuitShowsTheSecondReplyOnAClearedScreenAndEnds) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  s.Key(KeyCode::F10, kReady);
  SessionEnd end = s.Run(kReady + 2000);
  ASSERT_TRUE(end.Program(0));
  EXPECT_EQ(s.Commands(), "RSQ");
  EXPECT_EQ(Trimmed(s.m.screen.Row(3)), "** LOCAL");
  EXPECT_EQ(Trimmed(s.m.screen.Row(4)), "Program terminated");
}

TEST(Vird9xProgram, ALineThatCannotBeWrittenKeepsTheSpecimenAndContWritesItLater) {
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  std::filesystem::create_symlink("/dev/full", s.dir.File("LOC.DAT"));
  s.Enter(kReady, "AB1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);
  t = s.MeasureAndStore(t);
  t = s.MeasureAndStore(t);
  s.At(t, [&s] {
    EXPECT_EQ(s.Log(1), "## Record not stored !");
    EXPECT_TRUE(s.program.RecordPending());
    EXPECT_EQ(s.Labels(), kExecLabels);
    EXPECT_EQ(s.Left(6), "Magnetization position                  D 3");
    std::filesystem::remove(s.dir.File("LOC.DAT"));
  });
  s.Key(KeyCode::F7, t + 200);
  SessionEnd end = s.Run(t + 4000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), "AB1, 500E-07, 200E-04," + kThreeRecordValues);
  EXPECT_FALSE(s.program.RecordPending());
  EXPECT_EQ(s.Labels(), kMainLabels);
}

TEST(Vird9xProgram, AWriteThatFailsPartWayLeavesTheFileAsItWasAndContAppendsTheLineOnce) {
  const std::string earlier = "AB0, 500E-07, 200E-04," + kThreeRecordValues;
  const std::string record = "AB1, 500E-07, 200E-04," + kThreeRecordValues;
  // The disk fails after a few bytes, in the middle of the line, or after
  // the whole line when it is synced.
  for (std::size_t cut : {std::size_t{3}, std::size_t{40}, record.size()}) {
    SCOPED_TRACE(cut);
    VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
    s.dir.Write("LOC.DAT", earlier);
    platform::testing::FaultyDisk disk;
    if (cut < record.size()) {
      disk.FailNextWrite("LOC.DAT", cut);
    } else {
      disk.FailNextSync("LOC.DAT");
    }
    s.Enter(kReady, "AB1\r20\r50\rn");
    Millis t = s.MeasureAndStore(2000);
    t = s.MeasureAndStore(t);
    t = s.MeasureAndStore(t);
    s.At(t, [&s, &earlier] {
      EXPECT_TRUE(s.program.RecordPending());
      EXPECT_EQ(s.Log(1), "## Record not stored !");
      EXPECT_EQ(s.Stored(), earlier) << "nothing of the line stays";
    });
    s.Key(KeyCode::F7, t + 200);
    SessionEnd end = s.Run(t + 4000);
    ASSERT_TRUE(end.Watchdog());
    EXPECT_EQ(s.Stored(), earlier + record);
    EXPECT_FALSE(s.program.RecordPending());
  }
}

TEST(Vird9xProgram, ALineIsNeverJoinedToAPieceOfALineLeftOnTheDisk) {
  const std::string earlier = "AB0, 500E-07, 200E-04," + kThreeRecordValues;
  VirdSession s(AutomaticHolderProfile(), kThree, StartKeys(AutomaticHolderProfile(), 'D'));
  std::filesystem::create_symlink("/dev/full", s.dir.File("LOC.DAT"));
  s.Enter(kReady, "AB1\r20\r50\rn");
  Millis t = s.MeasureAndStore(2000);
  t = s.MeasureAndStore(t);
  t = s.MeasureAndStore(t);
  // What a disk that would not be cut back might leave.
  s.At(t, [&s, &earlier] {
    ASSERT_TRUE(s.program.RecordPending());
    std::filesystem::remove(s.dir.File("LOC.DAT"));
    s.dir.Write("LOC.DAT", earlier + "AB1, 500E-0");
    s.m.screen.PutText(1, 52, std::string(25, ' '));
  });
  s.Key(KeyCode::F7, t + 200);
  SessionEnd end = s.Run(t + 4000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Stored(), earlier + "AB1, 500E-0") << "left as it was";
  EXPECT_EQ(s.Log(1), "## Record not stored !");
  EXPECT_TRUE(s.program.RecordPending());
}

// --- the standard holder ---

TEST(Vird9Program, FourHandStartedPositionsGiveTheMeanAndDesignCHasTheSameLayout) {
  VirdSession s(StandardHolderProfile(), kThree, StartKeys(StandardHolderProfile(), 'C'));
  s.Enter(kReady, "C1\r20\r50\rn");
  s.Key(KeyCode::F2, 2000);  // P 2 before P 1
  s.At(2100, [&s] { EXPECT_EQ(s.Log(1), "###  START POSITION Nr.1"); });
  s.At(2200, [&s] {
    EXPECT_EQ(s.Labels(), (std::vector<std::string>{"  P 1 ", "  P 2 ", "  P 3 ", "  P 4 ", " MPos ",
                                                    "      ", " Cont ", "      ", " STOP ", " DEL  "}));
  });
  Millis t = s.MeasureAndStore(2500);
  s.At(2500 + 2750, [&s] {
    EXPECT_EQ(s.Left(11), "1         12.30                 32.10");
    EXPECT_EQ(s.Left(12), "2                    -4.50      32.10");
    EXPECT_EQ(s.Left(13), "3         12.30                 32.10");
    EXPECT_EQ(s.Left(14), "4                    -4.50      32.10");
    EXPECT_EQ(s.Left(15), "-------------------------------------------");
    EXPECT_EQ(s.Left(16), "MEAN      12.300     -4.500     32.100");
    EXPECT_EQ(s.Left(19), "SPEC.S. (Dec,Inc)       340         68");
  });
  for (int i = 0; i < 5; ++i) t = s.MeasureAndStore(t);
  SessionEnd end = s.Run(t + 3000);
  ASSERT_TRUE(end.Watchdog());
  // Slots 1-6 hold the three vectors twice over: each pair's half
  // difference is 0 except where the cycle wraps.
  const std::string stored = s.Stored();
  EXPECT_EQ(std::count(stored.begin(), stored.end(), ','), 11);
  EXPECT_EQ(stored.substr(0, 21), "C1, 500E-07, 200E-04,");
  EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
  EXPECT_EQ(s.Commands(), "R123412341234123412341234") << "P 2 before P 1 sent nothing";
}

TEST(Vird9Program, ContAfterThreePositionsAndP2AfterContAreRefused) {
  VirdSession s(StandardHolderProfile(), kThree, StartKeys(StandardHolderProfile(), 'D'));
  s.Enter(kReady, "D1\r20\r50\rn");
  for (int p = 1; p <= 3; ++p) s.Key(FunctionKey(p), 2000 + 700 * (p - 1));
  s.Key(KeyCode::F7, 4200);
  s.At(4300, [&s] { EXPECT_EQ(s.Log(1), "###  MISSING POSITION !"); });
  s.Key(KeyCode::F4, 4400);
  s.Key(KeyCode::F7, 5200);
  s.Key(KeyCode::F2, 5400);
  SessionEnd end = s.Run(6500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Log(1), "###  START POSITION Nr.1");
  EXPECT_EQ(s.program.PositionDone(1), 1);
  EXPECT_EQ(s.Commands(), "R1234");
}

TEST(Vird9Program, BannerTitleAndHelpPageNameTheFourPositionRoutine) {
  VirdSession s(StandardHolderProfile(), kThree, "D\rLOC\r\r");
  SessionEnd start = platform::testing::RunSession(s.m.runtime, s.m.clock, 5000,
                                                   [&s] { s.program.StartUpDialogue(); });
  ASSERT_EQ(start.kind, SessionEnd::Kind::ScriptOut) << "waits for the key after POWER ON";
  EXPECT_FALSE(s.ScreenShows("cubic"));
  EXPECT_TRUE(s.ScreenShows("=> POWER ON the MK-9"));
  const std::vector<std::string> help = s.program.HelpPage();
  ASSERT_EQ(help.size(), 21u);
  EXPECT_EQ(help[4], "MEAS        four position measurement routine");
  EXPECT_EQ(help[14], "P1 ... P4   start measurement in current position");

  VirdSession t(StandardHolderProfile(), {}, StartKeys(StandardHolderProfile(), 'D'));
  t.Enter(kReady, "X1\r");
  ASSERT_EQ(t.Run(5000).kind, SessionEnd::Kind::ScriptOut);
  EXPECT_EQ(t.Text(1), "*****   Measurement routine in four positions    *****");
  EXPECT_EQ(t.Text(6), "Alternating Field  (0...100 mT) ?");
}

TEST(Vird9Program, MeasIsAcceptedWhateverHolderStatusLinesCome) {
  VirdSession s(StandardHolderProfile(), {}, StartKeys(StandardHolderProfile(), 'D'));
  s.m.serial.SendLine("H1 CORRECTION RUNNING    ", 900);
  s.Enter(kReady, "D1\r20\r50\rn");
  SessionEnd end = s.Run(1500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Labels()[0], "  P 1 ");
  EXPECT_EQ(s.program.State().correctionRunning, 0);
}

// --- the log column of the block handler ---

std::string DataLine(int position) {
  return "P" + std::to_string(position) + "  12.30 - 4.50 E-03 A/m";
}

// A line whose readings are refused leaves its message on row 1 while the
// position is measured again; Cont stores the position and the refusal goes
// with the screen of the stored readings.
TEST(AnisotropyPrograms, ARefusedReadingStaysUntilThePositionIsStored) {
  for (const AnisotropyProfile& profile : {AutomaticHolderProfile(), StandardHolderProfile()}) {
    SCOPED_TRACE(profile.programName);
    VirdSession s(profile, {}, StartKeys(profile, 'D'));
    s.Enter(kReady, "AB1\r20\r50\rn");
    Millis t = s.m.serial.SendLine(DataLine(1), kReady + 1000);
    t = s.m.serial.SendLine("P2  12.30 - 4.50 E+99 A/m", t + 100);
    s.Key(KeyCode::F7, t + 100);  // Cont: position 2 is missing
    s.At(t + 300, [&s] {
      EXPECT_EQ(s.Left(1), "## Reading out of range - not stored !");
      EXPECT_EQ(s.Log(1), "###  MISSING POSITION !");
    });
    const int positions = profile.standardHolder ? 4 : 3;
    for (int p = 2; p <= positions; ++p) t = s.m.serial.SendLine(DataLine(p), t + 500);
    s.Key(KeyCode::F7, t + 100);
    SessionEnd end = s.Run(t + 1000);
    ASSERT_TRUE(end.Watchdog());
    EXPECT_EQ(s.program.PositionDone(1), 1);
    EXPECT_EQ(s.Left(1), "");
    EXPECT_EQ(s.Left(6), "Magnetization position                  D 2");
  }
}

TEST(Vird9xProgram, ARepetitionSeriesIsLoggedFromRowTwoAndWrapsAfterRowTwentyOne) {
  VirdSession s(AutomaticHolderProfile(), {}, StartKeys(AutomaticHolderProfile(), 'D'));
  Millis t = s.m.serial.SendLine("** REPEAT               ", kReady);
  s.At(t + 10, [&s] { EXPECT_EQ(s.Log(2), "** REPEAT"); });
  for (int i = 0; i < 21; ++i) t = s.m.serial.SendLine(DataLine(1), t + 100);
  SessionEnd end = s.Run(t + 100);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Log(2), DataLine(1)) << "the first data line over the REPEAT line";
  EXPECT_EQ(s.Log(21), DataLine(1));
  EXPECT_EQ(s.Log(1), DataLine(1)) << "the 21st data line";
  EXPECT_EQ(s.Left(8), "E-03 A/m") << "range text of position 1 over the blank columns";
}

TEST(Vird9Program, ARepetitionSeriesKeepsItsRepeatLineAndWrapsAfterRowTwentyThree) {
  VirdSession s(StandardHolderProfile(), {}, StartKeys(StandardHolderProfile(), 'D'));
  Millis t = s.m.serial.SendLine("** REPEAT               ", kReady);
  t = s.m.serial.SendLine(DataLine(1), t + 100);
  s.At(t + 10, [&s] {
    EXPECT_EQ(s.Log(2), "** REPEAT");
    EXPECT_EQ(s.Log(3), DataLine(1));
  });
  for (int i = 0; i < 21; ++i) t = s.m.serial.SendLine(DataLine(2), t + 100);
  SessionEnd end = s.Run(t + 100);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Log(23), DataLine(2));
  EXPECT_EQ(s.Log(1), DataLine(2)) << "the 22nd data line";
}

// A series the instrument announced by itself averages one holder
// position only; the other positions' lines are stored as measured, and
// the data line holds the vectors measured.
TEST(Vird9Program, SeriesOfTheInstrumentDoesNotMixThePositionsIntoTheDataLine) {
  VirdSession s(StandardHolderProfile(), {}, StartKeys(StandardHolderProfile(), 'D'));
  // x 14.56, y -5.67, z 8.21 in the four holder positions.
  const std::vector<std::string> lines = {
      "P1  14.56   8.21 E-03 A/m", "P2  -5.67   8.21 E-03 A/m",
      "P3  14.56   8.21 E-03 A/m", "P4  -5.67   8.21 E-03 A/m"};
  s.Enter(kReady, "D1\r20\r50\rn");
  Millis t = s.m.serial.SendLine("** REPEAT               ", kReady + 1000);
  t = s.m.serial.SendLine(lines[0], t + 100);  // position 1 twice
  for (int magnetization = 1; magnetization <= 3; ++magnetization) {
    for (const std::string& line : lines) t = s.m.serial.SendLine(line, t + 100);
    if (magnetization == 1) {
      s.At(t + 50, [&s] {
        EXPECT_EQ(s.Left(12), "2                    -5.67       8.21");
        EXPECT_EQ(s.Left(16), "MEAN      14.560     -5.670      8.210");
      });
    }
    s.Key(KeyCode::F7, t + 200);
    t += 1000;
  }
  SessionEnd end = s.Run(t + 3000);
  ASSERT_TRUE(end.Watchdog());
  const std::string v = " 14.56E-03,-56.70E-04, 82.10E-04";
  EXPECT_EQ(s.Stored(), "D1, 500E-07, 200E-04," + v + "," + v + "," + v + "\r\n");
}

TEST(Vird9xProgram, ABlockThatStopsShortIsOnlyLoggedAndTheNextLineIsReadWhole) {
  VirdSession s(AutomaticHolderProfile(), {}, StartKeys(AutomaticHolderProfile(), 'D'));
  // 26 characters of a line without its line feed, nothing for 6 s.
  Millis t = s.m.serial.Send(DataLine(1) + "\r", kReady);
  s.At(t + 5100, [&s] {
    EXPECT_EQ(s.Log(1), DataLine(1));
    EXPECT_EQ(s.program.State().refExponent, common::notMeasured) << "nothing stored";
  });
  // An extra character in front of a whole line.
  t = s.m.serial.Send("x" + DataLine(1) + "\r\n", t + 6000);
  s.At(t + 10, [&s] {
    EXPECT_EQ(s.program.State().refExponent, -3);
    EXPECT_FLOAT_EQ(s.program.State().positionValues(1), 12.3f);
    EXPECT_EQ(s.Log(1), DataLine(1));
  });
  t = s.m.serial.SendLine(DataLine(2), t + 100);
  SessionEnd end = s.Run(t + 100);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_FLOAT_EQ(s.program.State().positionValues(3), 12.3f) << "the line after is in step";
}

TEST(Vird9xProgram, AMeanTooLargeForSinglePrecisionIsRefusedByContAndMeasuredAgain) {
  // A cubic specimen at the top of single precision: every reading fits at
  // E+38, but the turned x component (x + y) / sqrt 2 does not.
  VirdSession s(AutomaticHolderProfile(), {}, "yD\rLOC\r\r ");
  s.Enter(kReady, "AB1\r20\r50\rn");
  Millis t = kReady + 1000;
  for (const char* line : {"P1   2.50   1.00 E+38 A/m", "P2   2.50   1.00 E+38 A/m",
                           "P3   2.50   2.50 E+38 A/m"}) {
    t = s.m.serial.SendLine(line, t + 100);
  }
  int beeps = 0;
  s.At(t + 100, [&s, &beeps] { beeps = s.m.speaker.Beeps(); });
  s.Key(KeyCode::F7, t + 1000);
  s.At(t + 1500, [&s, &beeps] {
    EXPECT_EQ(s.m.speaker.Beeps(), beeps + 1);
    EXPECT_EQ(s.Log(1), "## Too wide, not stored !");
    EXPECT_EQ(s.program.PositionDone(1), 0);
    EXPECT_EQ(s.program.State().measurementState, instrument_link::stateComplete)
        << "the readings stay for the operator to see";
  });
  // Measured again in a lower range: stored.
  t += 2000;
  for (int p = 1; p <= 3; ++p) t = s.m.serial.SendLine(DataLine(p), t + 100);
  s.Key(KeyCode::F7, t + 100);
  SessionEnd end = s.Run(t + 1000);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.program.PositionDone(1), 1);
  EXPECT_EQ(s.program.MagnetizationPosition(), 2);
  EXPECT_EQ(s.Stored(), "");
}

TEST(Vird9xProgram, AMeanOfLinesThatCameBeforeTheSpecimenIsNotStoredByCont) {
  VirdSession s(AutomaticHolderProfile(), {}, StartKeys(AutomaticHolderProfile(), 'D'));
  Millis t = kReady;
  for (int p = 1; p <= 3; ++p) t = s.m.serial.SendLine(DataLine(p), t + 100);
  s.At(t + 10, [&s] {
    EXPECT_EQ(s.program.State().measurementState, instrument_link::stateComplete);
  });
  s.Enter(t + 200, "AB1\r20\r50\rn");
  s.Key(KeyCode::F7, t + 1000);
  SessionEnd end = s.Run(t + 1500);
  ASSERT_TRUE(end.Watchdog());
  EXPECT_EQ(s.Labels(), kExecLabels);
  EXPECT_EQ(s.Log(1), "###  MISSING POSITION !");
  EXPECT_EQ(s.program.PositionDone(1), 0);
  EXPECT_EQ(s.program.MagnetizationPosition(), 1);
}

// --- the start-up dialogue ---

class Vird9xStartUp : public ::testing::Test {
 protected:
  SessionEnd Run(const std::string& keys) {
    session = std::make_unique<VirdSession>(AutomaticHolderProfile(), kThree, keys);
    return platform::testing::RunSession(session->m.runtime, session->m.clock, 5000,
                                         [this] { session->program.StartUpDialogue(); });
  }
  std::vector<std::string> ScreenRows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(Trimmed(session->m.screen.Row(row)));
    return rows;
  }
  int Count(const std::string& text) const {
    const std::vector<std::string> rows = ScreenRows();
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const std::string& r) {
      return r.rfind(text, 0) == 0;
    }));
  }
  std::unique_ptr<VirdSession> session;
};

TEST_F(Vird9xStartUp, TheDesignIsTakenOnlyAsAnUpperCaseLetter) {
  ASSERT_TRUE(Run("na\rE\r  A  \rLOC\r\r ").kind == SessionEnd::Kind::ScriptOut ||
              session->m.keyboard.Empty());
  EXPECT_EQ(session->program.Design().letter, 'A');
  EXPECT_EQ(Count("Enter (A, B, C or D) ?"), 3);
  EXPECT_EQ(session->program.DataFileName(), "LOC.DAT");
  EXPECT_TRUE(std::filesystem::exists(session->dir.File("LOC.DAT")));
  EXPECT_TRUE(session->ScreenShows("=> POWER ON the MK-9"));
}

TEST_F(Vird9xStartUp, APathWithOrWithoutItsClosingBackslashOpensTheFileInThatFolder) {
  for (const char* path : {"DATA", "DATA\\"}) {
    session.reset();
    platform::testing::TempDir dir;
    std::filesystem::create_directory(dir.File("DATA"));
    session = std::make_unique<VirdSession>(AutomaticHolderProfile(), kThree,
                                            std::string("nD\rLOC\r") + dir.Path() + "\\" + path + "\r ");
    platform::testing::RunSession(session->m.runtime, session->m.clock, 5000,
                                  [this] { session->program.StartUpDialogue(); });
    EXPECT_EQ(session->program.DataFileName(), dir.Path() + "\\DATA\\LOC.DAT") << path;
    EXPECT_TRUE(std::filesystem::exists(dir.File("DATA/LOC.DAT"))) << path;
  }
}

TEST_F(Vird9xStartUp, AnInvalidPathAsksThePathAgainButNotTheLocality) {
  Run("nD\rLOC\rNO\\SUCH\\DIR\r\r ");
  EXPECT_EQ(Count("Invalid path !"), 1);
  EXPECT_EQ(Count("DATA OUTPUT PATH"), 2);
  EXPECT_EQ(Count("Enter name of LOCALITY"), 1);
  EXPECT_EQ(session->m.speaker.Beeps(), 1);
  EXPECT_EQ(session->program.DataFileName(), "LOC.DAT");
}

TEST_F(Vird9xStartUp, AFolderThatTakesNoWritingIsRefusedWithItsReasonAndTheLocalityAskedAgain) {
  platform::testing::TempDir dir;
  std::filesystem::create_directory(dir.File("RO"));
  platform::testing::FaultyDisk disk;
  disk.DenyWriting("RO/");
  Run("nD\rLOC\r" + dir.File("RO") + "\rLOC\r\r ");
  EXPECT_TRUE(session->ScreenShows(" cannot be written !"));
  EXPECT_TRUE(session->ScreenShows("   Permission denied."));
  EXPECT_EQ(Count("Enter name of LOCALITY"), 2);
  EXPECT_EQ(Count("Invalid path !"), 0);
  EXPECT_EQ(session->m.speaker.Beeps(), 1);
  EXPECT_EQ(session->program.DataFileName(), "LOC.DAT");
  EXPECT_FALSE(std::filesystem::exists(dir.File("RO/LOC.DAT")));
}

TEST_F(Vird9xStartUp, AFileThatAnotherProgramHoldsIsRefusedWithItsHolderAndTheLocalityAskedAgain) {
  platform::testing::TempDir dir;
  const std::string stored = AnisotropyDataRecord("Q1", 0, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  dir.Write("LOC.DAT", stored);
  std::optional<platform::FileLock> other(std::in_place, dir.File("LOC.DAT"));
  Run("nD\rLOC\r" + dir.Path() + "\rLOC\r\r ");
  // The folder's name is long: the line runs on to the next row.
  const std::string refusal = "=> FILE               " + dir.Path() + "\\LOC.DAT is in use by another program !";
  EXPECT_TRUE(session->ScreenShows(refusal.substr(0, 80)));
  EXPECT_TRUE(session->ScreenShows(refusal.substr(80)));
  EXPECT_TRUE(session->ScreenShows("   Locked by process " + std::to_string(getpid()) + " ("));
  EXPECT_EQ(Count("Enter name of LOCALITY"), 2);
  EXPECT_EQ(Count("Invalid path !"), 0);
  EXPECT_EQ(session->m.speaker.Beeps(), 1);
  EXPECT_EQ(session->program.DataFileName(), "LOC.DAT");
  EXPECT_EQ(dir.Read("LOC.DAT"), stored);

  // The file chosen then is the program's until it ends; the refused one
  // was let go.
  EXPECT_THROW(platform::FileLock(session->dir.File("LOC.DAT")), platform::FileLockError);
  other.reset();
  EXPECT_NO_THROW(platform::FileLock(dir.File("LOC.DAT")));
}

TEST_F(Vird9xStartUp, LocalityNamesThatCannotNameAFileAreAskedAgain) {
  Run("nD\r\rTOOLONGNAME\rA/B\rLOC\r\r ");
  EXPECT_EQ(Count("Enter name of LOCALITY"), 4);
  EXPECT_EQ(session->program.DataFileName(), "LOC.DAT");
}

TEST_F(Vird9xStartUp, AnExistingFileIsAppendedToAndOneOfTheOtherGroupIsRefused) {
  platform::testing::TempDir dir;
  const std::string quick = AnisotropyDataRecord("Q1", 0, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  dir.Write("OLD.DAT", quick);
  session = std::make_unique<VirdSession>(
      AutomaticHolderProfile(), kThree, "nA\rOLD\r" + dir.Path() + "\rNEW\r" + dir.Path() + "\r ");
  platform::testing::RunSession(session->m.runtime, session->m.clock, 5000,
                                [this] { session->program.StartUpDialogue(); });
  EXPECT_TRUE(session->ScreenShows(" cannot be supplemented !"));
  EXPECT_TRUE(session->ScreenShows("   Its line 1 is not a record of 18 values (design A)."));
  EXPECT_EQ(Count("Enter name of LOCALITY"), 2);
  EXPECT_EQ(dir.Read("OLD.DAT"), quick) << "left as it was";

  session.reset();
  session = std::make_unique<VirdSession>(AutomaticHolderProfile(), kThree,
                                          "nD\rOLD\r" + dir.Path() + "\r ");
  platform::testing::RunSession(session->m.runtime, session->m.clock, 5000,
                                [this] { session->program.StartUpDialogue(); });
  EXPECT_FALSE(session->ScreenShows("cannot be supplemented"));
  EXPECT_EQ(dir.Read("OLD.DAT"), quick) << "appending starts with nothing";
}

}  // namespace
}  // namespace anisotropy
