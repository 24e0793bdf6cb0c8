// TOSK9X in process against the simulated MK-9X, keys and lines on the
// virtual clock: specimens measured with EXEC, by hand with P 1 to P 3, and
// in a repetition series ended by Esc; KILL; the record QUIT stores, byte
// for byte, against values computed here from the instrument's specimen
// vectors; QPRINT's report and its form feeds; a printer that fails in the
// middle of a report; a record that cannot be stored.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/fake_machine.h"
#include "platform/testing/session.h"
#include "platform/testing/temp_dir.h"
#include "remanence/remanence_program.h"
#include "simulator/simulated_serial_port.h"

#include "remanence/tests/independent_directions.h"

namespace remanence {
namespace {

using platform::KeyCode;
using platform::Millis;
using platform::testing::ReadFileBytes;
using platform::testing::WriteFileBytes;
using simulator::SpecimenVector;

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ---------------------------------------------------------------------------
// What the record and the report must hold, worked out from the specimen
// vector as the instrument reads it: position 1 gives x and z, position 2
// y and z, position 3 x and y, each line in the smallest range from E-4 to
// E+2 in which both of its readings fit two digits before the point, each
// reading rounded to two decimals of its range.

struct PositionLine {
  double first, second;  // in units of 10^exponent, as sent
  int exponent;
};

int FittingExponent(double a, double b) {
  for (int e = -4; e <= 2; ++e) {
    const double scale = std::pow(10.0, e);
    if (std::abs(std::round(a / scale * 100)) <= 9999 && std::abs(std::round(b / scale * 100)) <= 9999) {
      return e;
    }
  }
  ADD_FAILURE() << "no range fits";
  return 2;
}

PositionLine Reading(double a, double b) {
  const int e = FittingExponent(a, b);
  const double scale = std::pow(10.0, e);
  return {std::round(a / scale * 100) / 100, std::round(b / scale * 100) / 100, e};
}

struct Expected {
  int refExponent = 0;
  // The six readings in units of 10^refExponent.
  double r[7] = {};
  double meanX = 0, meanY = 0, meanZ = 0;
  double modulus = 0;  // in units of 10^refExponent
};

Expected Expect(SpecimenVector v) {
  const PositionLine p[3] = {Reading(v.x, v.z), Reading(v.y, v.z), Reading(v.x, v.y)};
  Expected e;
  e.refExponent = std::max({p[0].exponent, p[1].exponent, p[2].exponent});
  for (int i = 0; i < 3; ++i) {
    const double scale = std::pow(10.0, p[i].exponent - e.refExponent);
    e.r[2 * i + 1] = p[i].first * scale;
    e.r[2 * i + 2] = p[i].second * scale;
  }
  e.meanX = (e.r[1] + e.r[5]) / 2;
  e.meanZ = (e.r[2] + e.r[4]) / 2;
  e.meanY = (e.r[3] + e.r[6]) / 2;
  e.modulus = std::sqrt(e.meanX * e.meanX + e.meanY * e.meanY + e.meanZ * e.meanZ);
  return e;
}

// A value printed to `decimals` places; the values of these tests stay clear
// of the halves where single and double precision could round apart.
double Rounded(double value, int decimals) {
  const double scaled = value * std::pow(10.0, decimals);
  EXPECT_GT(std::abs(scaled - std::floor(scaled) - 0.5), 0.01) << value;
  return std::round(scaled) / std::pow(10.0, decimals);
}

// A mean as stored: cut to two decimals (x 100 + 0.5, taken down), six places.
std::string StoredMean(double mean) {
  const double scaled = mean * 100 + 0.5;
  EXPECT_GT(std::abs(scaled - std::round(scaled)), 0.01) << mean;
  char text[16];
  std::snprintf(text, sizeof text, "%6.2f", std::floor(scaled) / 100);
  return text;
}

struct TypedAngles {
  int samplingAzimuth = 0, samplingDip = 0;
  int planeAzimuth = 0, planeDip = 0, lineTrend = 0, linePlunge = 0;
};

std::string ExpectedRecord(const std::string& name, const std::string& label, SpecimenVector v,
                           TypedAngles a) {
  const Expected e = Expect(v);
  char text[128];
  std::snprintf(text, sizeof text, "%-10s%-8s%s%s%s%4d%4d%4d%4d%4d%4d%4d\r\n", name.c_str(),
                label.c_str(), StoredMean(e.meanX).c_str(), StoredMean(e.meanY).c_str(),
                StoredMean(e.meanZ).c_str(), e.refExponent, a.samplingAzimuth, a.samplingDip,
                a.planeAzimuth, a.planeDip, a.lineTrend, a.linePlunge);
  return text;
}

using namespace independent;

std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
std::string Whole(int width, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%*ld", width, std::lround(Rounded(value, 0)));
  return text;
}
// "##.###^^^^": a sign place, one digit, three decimals, the exponent.
std::string Engineering(double value) {
  int exponent = static_cast<int>(std::floor(std::log10(value)));
  const double mantissa = Rounded(value / std::pow(10.0, exponent), 3);
  char text[32];
  std::snprintf(text, sizeof text, " %.3fE%+03d", mantissa, exponent);
  return text;
}

const std::string kDashes(43, '-');

// The report of a cylinder specimen of file TEST measured on 01-02-2026.
std::string ExpectedReport(const std::string& name, const std::string& label, SpecimenVector v,
                           TypedAngles a, bool tectonic) {
  const Expected e = Expect(v);
  std::vector<std::string> lines(4);
  std::string head = "TEST / " + name + " / " + label;
  head.resize(33, ' ');
  lines.push_back(head + "01-02-2026");
  lines.push_back(kDashes);
  lines.push_back("SPEC.ANGLES                      " + Whole(4, a.samplingAzimuth) + "  " +
                  Whole(4, a.samplingDip));
  if (tectonic) {
    lines.push_back("TECT.ANGLES          " + Whole(4, a.planeAzimuth) + "  " + Whole(4, a.planeDip) +
                    "  " + Whole(4, a.lineTrend) + "  " + Whole(4, a.linePlunge));
  }
  lines.push_back(kDashes);
  lines.push_back("E" + Whole(3, e.refExponent) + "       M(x)       M(y)       M(z)");
  lines.push_back(kDashes);
  lines.push_back("");
  const std::string blank9(9, ' ');
  lines.push_back("1     " + Format("%9.2f", Rounded(e.r[1], 2)) + "             " +
                  Format("%9.2f", Rounded(e.r[2], 2)));
  lines.push_back("2                " + Format("%9.2f", Rounded(e.r[3], 2)) + "  " +
                  Format("%9.2f", Rounded(e.r[4], 2)));
  lines.push_back("3     " + Format("%9.2f", Rounded(e.r[5], 2)) + "  " +
                  Format("%9.2f", Rounded(e.r[6], 2)) + "           ");
  lines.push_back(kDashes);
  lines.push_back("MEAN   " + Format("%9.3f", Rounded(e.meanX, 3)) + "  " +
                  Format("%9.3f", Rounded(e.meanY, 3)) + "  " + Format("%9.3f", Rounded(e.meanZ, 3)));
  lines.push_back("");
  // Every reading of a position is the same, so the scatter is nothing.
  lines.push_back("MODULUS   " + Engineering(e.modulus * std::pow(10.0, e.refExponent)) +
                  " A/m    PRECISION 0.0 %");
  lines.push_back(kDashes);
  lines.push_back("O.P:  3 90 12  0     DECL        INCL");
  lines.push_back(kDashes);
  const Vec mean{e.meanX, e.meanY, e.meanZ};
  auto direction = [](const char* label, std::pair<double, double> d) {
    return std::string(label) + Whole(4, d.first) + "        " + Whole(4, d.second);
  };
  lines.push_back(direction("SPEC. S.             ", DecInc(mean)));
  const Vec g = Geographic(mean, a.samplingAzimuth, a.samplingDip);
  if (a.samplingAzimuth != 0 || a.samplingDip != 0) {
    lines.push_back(direction("GEOGR.S.             ", DecInc(g)));
  }
  if (tectonic) {
    lines.push_back(direction("PALEO.S.             ", DecInc(TiltCorrected(g, a.planeAzimuth, a.planeDip))));
  }
  lines.push_back(kDashes);
  for (int i = 0; i < 7; ++i) lines.push_back("");
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// ---------------------------------------------------------------------------

using platform::testing::SessionEnd;

// TOSK9X in a fresh current folder with conventions 3, 90, 12, 0, the
// start-up answered (holder mode, cylinder specimens, data file TEST.MKA,
// orientation typed from the memo book, any key), against the simulated
// MK-9X without noise and with half a second per position.
class Tosk9xSession {
 public:
  // inputWay: the keys of the input way's question and the one after
  // "POWER ON".
  explicit Tosk9xSession(std::vector<SpecimenVector> specimens, const std::string& holderKey = "\r",
                         const std::string& inputWay = "2 ")
      : cwd(dir.Path()),
        port(m.clock, Instrument(std::move(specimens))),
        program(m.runtime, AutomaticHolderProfile(), Config()) {
    m.serialOpener.SetPort(&port);
    m.keyboard.Type(holderKey + "nTEST\r\r" + inputWay, 0);
  }

  static simulator::InstrumentConfig Instrument(std::vector<SpecimenVector> specimens) {
    simulator::InstrumentConfig config;
    config.specimens = std::move(specimens);
    config.noise = 0;
    config.measureTime = 500'000;
    return config;
  }
  static common::ConfigRecord Config() {
    common::ConfigRecord config;
    config.orientationParams = {3, 90, 12, 0};
    config.comPort = 1;
    return config;
  }

  void Key(KeyCode key, Millis at) { m.keyboard.Press(key, at); }
  void Type(const std::string& text, Millis at) { m.keyboard.Type(text, at); }
  // MEAS (F4) or REPEAT (F3) and the entry of a specimen.
  void Enter(KeyCode startKey, Millis at, const std::string& entryKeys) {
    Key(startKey, at);
    Type(entryKeys, at);
  }
  // Something the test does to the machine at a time.
  void At(Millis at, std::function<void()> action) { actions.emplace(at, std::move(action)); }

  // Runs the program until it ends, or until stopAt.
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

  std::string Stored() const { return ReadFileBytes(dir.File("TEST.MKA")); }
  std::string Commands() { return port.ReceivedCommands(); }
  std::string Left(int row) const { return Trimmed(m.screen.Row(row).substr(0, 51)); }
  std::string Text(int row) const { return Trimmed(m.screen.Row(row)); }
  std::string Log(int row) const { return Trimmed(m.screen.Row(row).substr(51)); }
  std::vector<std::string> Labels() const {
    std::vector<std::string> labels;
    for (int key = 1; key <= 10; ++key) labels.push_back(m.screen.SoftKeyLabel(key));
    return labels;
  }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine m;
  simulator::SimulatedSerialPort port;
  RemanenceProgram program;
  std::multimap<Millis, std::function<void()>> actions;
};

const std::vector<std::string> kMainLabels = {"REMOTE", "  C/C ", "REPEAT", " MEAS ", " AUTO ",
                                              " RANGE", " LOCAL", " HELP ", " STOP ", " QUIT "};
const std::vector<std::string> kExecLabels = {" EXEC ", "      ", "      ", "      ", "      ",
                                              "      ", " QUIT ", "QPRINT", " STOP ", " KILL "};

// The session is up by then: start-up dialogue, handshake, "R" answered.
constexpr Millis kReady = 2000;

// All three positions in range E-03.
constexpr SpecimenVector kSameRange{0.0123, -0.0045, 0.0321};
// Position 2 in a smaller range than 1 and 3, and a z reading that differs
// in its last place between the two ranges.
constexpr SpecimenVector kSmallerSecond{0.234, 0.0051, -0.08764};
// Position 2 in a larger range than position 1: the readings of position 1
// are brought to it.
constexpr SpecimenVector kLargerSecond{0.0012, 0.56, -0.0034};

TEST(Tosk9xWorkflow, ExecMeasuresAllPositionsAndQuitStoresEachRecordByteForByte) {
  Tosk9xSession s({kSameRange, kSmallerSecond});
  const TypedAngles first{123, 45, 10, 20, 0, 0};
  const TypedAngles second{300, 12};
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r123,45\ry10,20,0,0\rn");
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::F7, 6000);
  s.Enter(KeyCode::F4, 7000, "S2\r\r300,12\rnn");
  s.Key(KeyCode::F1, 8000);
  s.Key(KeyCode::F7, 11000);
  SessionEnd end = s.Run(12000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);

  EXPECT_EQ(s.Stored(), ExpectedRecord("S1", "NRM", kSameRange, first) +
                            ExpectedRecord("S2", "NRM", kSmallerSecond, second))
      << "the label of the first specimen is the second one's default";
  EXPECT_EQ(s.program.RecordCount(), 2);
  EXPECT_EQ(s.Labels(), kMainLabels);
  EXPECT_EQ(s.Left(4), "TEST / S2 / NRM                  01-02-2026") << "the screen stays";
  EXPECT_EQ(s.Left(14), kDashes);
  EXPECT_EQ(s.Commands(), "RREE");
}

// A fold line whose trend and plunge add up to 0 counts as none: the
// correction uses the default fold line and the record keeps the trend as
// typed with the plunge set to 0.
TEST(Tosk9xWorkflow, FoldLineThatCountsAsNoneIsStoredWithPlungeZero) {
  Tosk9xSession s({kSameRange});
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r123,45\ry40,25,10,-10\rn");
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::F7, 6000);
  SessionEnd end = s.Run(7000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), ExpectedRecord("S1", "NRM", kSameRange, {123, 45, 40, 25, 10, 0}));
  EXPECT_EQ(s.Left(7), "TECT.ANGLES            40    25    10     0");
}

TEST(Tosk9xWorkflow, ExecShowsEachPositionAndTheAutoHolderText) {
  Tosk9xSession s({kSameRange});
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 3000);
  SessionEnd end = s.Run(3300);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Labels(), kExecLabels);
  EXPECT_EQ(s.Log(1), "-->  AUTO HOLDER  <--");
  EXPECT_EQ(s.Left(11), "");
}

TEST(Tosk9xWorkflow, HandTurnedHolderMeasuresPositionByPosition) {
  Tosk9xSession s({kLargerSecond}, "m");
  const TypedAngles angles{45, 60, 200, 30, 0, 0};
  s.Enter(KeyCode::F4, kReady, "H1\rAF10\r45,60\ry200,30,0,0\rn");
  s.Key(KeyCode::F2, 3000);  // P 2 before P 1
  s.Key(KeyCode::F7, 3100);  // QUIT before complete
  s.Key(KeyCode::F1, 3200);
  s.Key(KeyCode::F2, 4500);
  s.Key(KeyCode::F3, 5500);
  s.At(6800, [&s] {
    EXPECT_EQ(s.Left(11), "1          0.12                 -0.34") << "brought to the range of position 2";
    EXPECT_EQ(s.Left(12), "2                    56.00      -0.34");
    EXPECT_EQ(s.Left(13), "3          0.12      56.00");
    EXPECT_EQ(s.Text(9), "E-02 A/m   M(x)       M(y)       M(z)");
  });
  s.Key(KeyCode::F7, 7000);
  SessionEnd end = s.Run(7500);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), ExpectedRecord("H1", "AF10", kLargerSecond, angles));
  EXPECT_EQ(s.Commands(), "RR123") << "P 2 before P 1 sent nothing";
  EXPECT_EQ(s.m.speaker.Beeps(), 1 + 1 + 1 + 1)
      << "manual mode, POWER ON, P 2 refused, QUIT refused";
  EXPECT_EQ(s.Labels(), kMainLabels);
}

TEST(Tosk9xWorkflow, RepeatSeriesEndedByEscStoresTheMeanOfTheRepeatedReadings) {
  Tosk9xSession s({kSmallerSecond});
  s.Enter(KeyCode::F3, kReady, "R1\rAF50\r300,12\rnn");
  s.At(2900, [&s] {
    EXPECT_EQ(s.Left(2), "--> Press ESC key to finish repetition");
    EXPECT_EQ(s.program.State().repeatRoutine, 1);
  });
  s.Key(KeyCode::F1, 3000);
  // Position 1 is repeated until Esc; positions 2 and 3 each until the
  // seventh count ends their series.
  s.Key(KeyCode::Esc, 4900);
  s.Key(KeyCode::F7, 14000);
  SessionEnd end = s.Run(15000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), ExpectedRecord("R1", "AF50", kSmallerSecond, {300, 12}));
  const std::string commands = s.Commands();
  EXPECT_EQ(commands, "RR@EXXX");
  EXPECT_EQ(s.program.State().repeatRoutine, 0);
  EXPECT_EQ(s.Labels(), kMainLabels);
}

TEST(Tosk9xWorkflow, KillAbandonsTheSpecimenWithoutARecord) {
  Tosk9xSession s({kSameRange});
  s.Enter(KeyCode::F4, kReady, "K1\rNRM\r10,10\rnn");
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::F10, 3700);  // after position 1
  s.Enter(KeyCode::F4, 5000, "S2\r\r300,12\rnn");
  s.Key(KeyCode::F1, 6000);
  s.Key(KeyCode::F7, 9000);
  SessionEnd end = s.Run(10000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), ExpectedRecord("S2", "NRM", kSameRange, {300, 12}));
  EXPECT_EQ(s.Commands(), "RRESE");
}

TEST(Tosk9xWorkflow, QprintPrintsTheReportAndFeedsAPageAfterEverySecondOne) {
  Tosk9xSession s({kSameRange, kSmallerSecond, kLargerSecond});
  const TypedAngles first{123, 45, 10, 20, 0, 0};
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r123,45\ry10,20,0,0\rn");
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::F8, 6000);
  s.Enter(KeyCode::F4, 7000, "S2\r\r300,12\rnn");
  s.Key(KeyCode::F1, 8000);
  s.Key(KeyCode::F8, 11000);
  s.Enter(KeyCode::F4, 12000, "S3\r\r0,0\rnn");
  s.Key(KeyCode::F1, 13000);
  s.Key(KeyCode::F8, 16000);
  s.Key(KeyCode::F10, 17000);  // QUIT the program
  SessionEnd end = s.Run(30000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Program);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(s.m.printer.Bytes(), ExpectedReport("S1", "NRM", kSameRange, first, true) +
                                     ExpectedReport("S2", "NRM", kSmallerSecond, {300, 12}, false) +
                                     "\f" + ExpectedReport("S3", "NRM", kLargerSecond, {}, false) +
                                     "\f")
      << "the program end feeds out the half-filled page";
  EXPECT_EQ(s.program.RecordCount(), 3);
  EXPECT_EQ(s.Stored(), ExpectedRecord("S1", "NRM", kSameRange, first) +
                            ExpectedRecord("S2", "NRM", kSmallerSecond, {300, 12}) +
                            ExpectedRecord("S3", "NRM", kLargerSecond, {}));
}

TEST(Tosk9xWorkflow, PrinterFailingInTheMiddleOfAReportStillLetsTheSpecimenBeStored) {
  Tosk9xSession s({kSameRange, kSmallerSecond});
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 3000);
  s.At(5900, [&s] { s.m.printer.FailAtWrite(12); });
  s.Key(KeyCode::F8, 6000);
  s.At(6800, [&s] {
    EXPECT_EQ(s.m.screen.Row(1).substr(51, 19), "Printer is off line");
    EXPECT_EQ(s.m.printer.Writes(), 11);
    s.m.printer.Recover();
  });
  s.Enter(KeyCode::F4, 7000, "S2\r\r300,12\rnn");
  s.Key(KeyCode::F1, 8000);
  s.Key(KeyCode::F8, 11000);
  s.Key(KeyCode::F10, 12000);
  const int beepsBefore = 1;  // POWER ON
  SessionEnd end = s.Run(30000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Program);
  EXPECT_EQ(s.m.speaker.Beeps(), beepsBefore + 1);
  EXPECT_EQ(s.Stored(), ExpectedRecord("S1", "NRM", kSameRange, {}) +
                            ExpectedRecord("S2", "NRM", kSmallerSecond, {300, 12}));
  // The broken report does not count: the whole one after it is the first
  // of its page, which the program end feeds out.
  const std::string whole = ExpectedReport("S2", "NRM", kSmallerSecond, {300, 12}, false) + "\f";
  const std::string printed = s.m.printer.Bytes();
  ASSERT_GE(printed.size(), whole.size());
  EXPECT_EQ(printed.substr(printed.size() - whole.size()), whole);
  EXPECT_EQ(printed.substr(0, printed.size() - whole.size()),
            ExpectedReport("S1", "NRM", kSameRange, {}, false).substr(0, printed.size() - whole.size()));
}

// Another program that takes no lock stored a record where the specimen's
// was to go: the records are counted again, and this specimen and the next
// are stored behind it as the operator quits them.
TEST(Tosk9xWorkflow, RecordStoredMeanwhileByAnotherProgramIsCountedAndQuitStoresBehindIt) {
  Tosk9xSession s({kSameRange, kSmallerSecond});
  const std::string foreign =
      "OTHER     NRM       1.00  2.00  3.00  -3   0   0   0   0   0   0\r\n";
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 3000);
  s.At(5500, [&s, &foreign] { WriteFileBytes(s.dir.File("TEST.MKA"), foreign); });
  s.Key(KeyCode::F7, 6000);
  s.At(6500, [&s] {
    EXPECT_EQ(s.Labels(), kMainLabels);
    EXPECT_EQ(s.program.RecordCount(), 2);
  });
  s.Enter(KeyCode::F4, 7000, "S2\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 8000);
  s.Key(KeyCode::F7, 11000);
  s.Key(KeyCode::F10, 12000);
  SessionEnd end = s.Run(30000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Program);
  EXPECT_EQ(s.Stored(), foreign + ExpectedRecord("S1", "NRM", kSameRange, {}) +
                            ExpectedRecord("S2", "NRM", kSmallerSecond, {}));
  EXPECT_EQ(s.program.RecordCount(), 3);
  EXPECT_EQ(s.m.speaker.Beeps(), 1) << "POWER ON only";
}

// What another program left in the specimen's place cannot take a record
// behind it (a piece of a record): nothing is written over it, the operator
// is told at row 1, column 52, and the specimen stays in the submenu.
TEST(Tosk9xWorkflow, RecordThatCannotBeStoredKeepsTheSpecimenInTheSubmenu) {
  Tosk9xSession s({kSameRange});
  const std::string foreign = "OTHER     NRM       1.00  2.00  3.00";
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 3000);
  s.At(5500, [&s, &foreign] { WriteFileBytes(s.dir.File("TEST.MKA"), foreign); });
  s.Key(KeyCode::F7, 6000);
  s.At(6500, [&s] {
    EXPECT_EQ(s.m.screen.Row(1).substr(51, 22), "## Record not stored !");
    EXPECT_EQ(s.Labels(), kExecLabels);
    EXPECT_EQ(s.program.RecordCount(), 0);
  });
  s.Key(KeyCode::F7, 7000);  // tried again: refused again
  s.Key(KeyCode::F10, 8000);
  SessionEnd end = s.Run(9000);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), foreign);
  EXPECT_EQ(s.program.RecordCount(), 0);
  EXPECT_EQ(s.m.speaker.Beeps(), 1 + 2) << "POWER ON and both refusals";
  EXPECT_EQ(s.Labels(), kMainLabels) << "KILL abandons the specimen";
}

// The operator stores a specimen while the instrument is still repeating its
// last position: the lines that come after QUIT land on the stored
// specimen's readings. The next specimen is complete only with its own
// positions, so QUIT before its measurement stores nothing.
TEST(Tosk9xWorkflow, LinesAfterQuitDoNotLetTheNextSpecimenBeStoredUnmeasured) {
  Tosk9xSession s({kSameRange});
  s.Enter(KeyCode::F3, kReady, "R1\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 3000);
  s.Key(KeyCode::Esc, 3600);  // position 1 once
  s.Key(KeyCode::Esc, 4600);  // position 2 once
  s.Key(KeyCode::F7, 7000);   // position 3 measured, still repeating
  s.At(8900, [&s] {
    EXPECT_EQ(s.program.State().measurementState, instrument_link::stateComplete)
        << "a position-3 line after QUIT completed the stored readings again";
  });
  s.Enter(KeyCode::F4, 9000, "R2\r\r0,0\rnn");
  s.Key(KeyCode::F7, 10000);  // nothing of R2 measured yet
  SessionEnd end = s.Run(10500);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), ExpectedRecord("R1", "NRM", kSameRange, {}));
  EXPECT_EQ(s.program.RecordCount(), 1);
  EXPECT_EQ(s.Labels(), kExecLabels) << "R2 stays in the submenu";
}

TEST(Tosk9xWorkflow, LinesWithImpossibleExponentsAreRefusedAndTheNextCycleIsStored) {
  Tosk9xSession s({kSameRange});
  // The second and third data lines carry exponents no range has.
  for (const char* exponent : {"+99", "-99"}) {
    simulator::Fault fault{simulator::FaultKind::Exponent};
    fault.exponent = exponent;
    fault.skip = 1;
    s.port.InjectFault(fault);
  }
  s.Enter(KeyCode::F4, kReady, "S1\rNRM\r0,0\rnn");
  s.Key(KeyCode::F1, 3000);
  s.At(5000, [&s] {
    EXPECT_EQ(s.Left(1), "## Reading out of range - not stored !");
    EXPECT_EQ(s.program.State().refExponent, -3);
    EXPECT_EQ(s.program.State().positionValues(4), common::notMeasured);
    EXPECT_EQ(s.program.State().positionValues(5), common::notMeasured);
  });
  s.Key(KeyCode::F7, 5100);  // QUIT: positions 2 and 3 are missing
  s.At(5200, [&s] { EXPECT_EQ(s.Log(1), "###  MISSING POSITION !"); });
  s.Key(KeyCode::F1, 5500);
  s.Key(KeyCode::F7, 8000);
  SessionEnd end = s.Run(8500);
  ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
  EXPECT_EQ(s.Stored(), ExpectedRecord("S1", "NRM", kSameRange, {}));
  EXPECT_EQ(s.Labels(), kMainLabels);
  EXPECT_EQ(s.Left(1), "") << "the refusal goes once the specimen is stored";
  EXPECT_EQ(s.m.speaker.Beeps(), 1 + 2 + 1) << "POWER ON, two lines refused, QUIT refused";
}

// With the geological file the entry's title stays on row 1 over the
// measurement. A refused line writes over it; storing the specimen takes
// the refusal away, and leaves the title alone when nothing was refused.
TEST(Tosk9xWorkflow, StoringTheSpecimenTakesItsRefusedReadingOffRowOne) {
  const std::string title = "*** Automatic holder measurement routine";
  struct Case {
    bool refused;
    std::string rowOneAfterStore;
  } cases[] = {{false, title}, {true, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    Tosk9xSession s({kSameRange}, "\r", "1SITE\r ");
    std::string record = "CD34";
    record.resize(12, ' ');
    record += "  80  10      99  99  99  99";
    record.resize(64, ' ');
    WriteFileBytes(s.dir.File("SITE.GED"), std::string(50, ' ') + "  3 90 12  0  " + record);
    if (c.refused) {
      simulator::Fault fault{simulator::FaultKind::Exponent};
      fault.exponent = "+99";
      fault.skip = 1;
      s.port.InjectFault(fault);
    }
    s.Enter(KeyCode::F4, kReady, "CD34\rNRM\r");
    s.Key(KeyCode::F1, 3000);
    s.At(5000, [&s, &c, &title] {
      EXPECT_EQ(s.Left(1), c.refused ? "## Reading out of range - not stored !" : title);
    });
    if (c.refused) {
      s.Key(KeyCode::F7, 5100);  // QUIT: position 2 is missing
      s.Key(KeyCode::F1, 5500);
    }
    s.Key(KeyCode::F7, 8000);
    SessionEnd end = s.Run(8500);
    ASSERT_EQ(end.kind, SessionEnd::Kind::Watchdog);
    EXPECT_EQ(s.Stored(), ExpectedRecord("CD34", "NRM", kSameRange, {80, 10}));
    EXPECT_EQ(s.Labels(), kMainLabels);
    EXPECT_EQ(s.Left(1), c.rowOneAfterStore);
  }
}

}  // namespace
}  // namespace remanence
