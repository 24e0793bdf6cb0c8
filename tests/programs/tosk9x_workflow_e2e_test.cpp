// A laboratory day with TOSK9X, as the operator works: the real program in
// a pseudo-terminal against the standalone simulated MK-9X (no noise, short
// measuring times), TOSK9.FAC 3,90,12,0,1 in a fresh working folder, the
// printer going to a file. Three runs on one data file:
//   1. a new file; a specimen typed with tectonic angles, measured with EXEC
//      and printed with QPRINT; one typed without them, measured in a
//      repetition series ended by Esc; one abandoned with KILL; QUIT;
//   2. the holder turned by hand (P 1 to P 3), appending to the file, the
//      angles looked up in a geological data file;
//   3. a path that does not exist refused and asked again, appending a
//      non-oriented specimen.
// The data file is then read back and every field of every record checked
// against values worked out here from the simulator's specimen vectors and
// the angles typed or stored in the geological file. Every wait has a
// deadline and blocks in poll(); nothing sleeps.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "tests/e2e/pty_session.h"

#include "tests/programs/program_test_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;
using platform::testing::ReadFileBytes;
using platform::testing::WriteFileBytes;

// Generous for a loaded machine; every wait ends as soon as its condition
// holds.
constexpr auto kWait = 10s;

// ---------------------------------------------------------------------------
// The record of a specimen, worked out from its magnetization (A/m) as the
// simulator reads it: position 1 gives x and z, 2 gives y and z, 3 gives x
// and y; each line is in the smallest range from E-4 to E+2 where both of
// its readings fit two digits before the point, rounded to two decimals.
// The record holds the means of the two readings of each component in
// units of 10 to the largest of the three exponents, cut to two decimals.

struct Magnetization {
  double x, y, z;
  std::string Option() const {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g,%g", x, y, z);
    return text;
  }
};

struct Reading {
  double first, second;
  int exponent;
};

Reading Read(double a, double b) {
  for (int e = -4; e <= 2; ++e) {
    const double scale = std::pow(10.0, e);
    const double ha = std::round(a / scale * 100), hb = std::round(b / scale * 100);
    if (std::abs(ha) <= 9999 && std::abs(hb) <= 9999) return {ha / 100, hb / 100, e};
  }
  ADD_FAILURE() << "no range fits";
  return {0, 0, 2};
}

std::string StoredMean(double mean) {
  const double scaled = mean * 100 + 0.5;
  EXPECT_GT(std::abs(scaled - std::round(scaled)), 0.01) << "too near a half: " << mean;
  char text[16];
  std::snprintf(text, sizeof text, "%6.2f", std::floor(scaled) / 100);
  return text;
}

struct Angles {
  int samplingAzimuth = 0, samplingDip = 0;
  int planeAzimuth = 0, planeDip = 0, lineTrend = 0, linePlunge = 0;
};

std::string Record(const std::string& name, const std::string& label, Magnetization m, Angles a) {
  const Reading p[3] = {Read(m.x, m.z), Read(m.y, m.z), Read(m.x, m.y)};
  const int ref = std::max({p[0].exponent, p[1].exponent, p[2].exponent});
  auto units = [ref](double value, int exponent) { return value * std::pow(10.0, exponent - ref); };
  const double meanX = (units(p[0].first, p[0].exponent) + units(p[2].first, p[2].exponent)) / 2;
  const double meanY = (units(p[1].first, p[1].exponent) + units(p[2].second, p[2].exponent)) / 2;
  const double meanZ = (units(p[0].second, p[0].exponent) + units(p[1].second, p[1].exponent)) / 2;
  char text[128];
  std::snprintf(text, sizeof text, "%-10s%-8s%s%s%s%4d%4d%4d%4d%4d%4d%4d\r\n", name.c_str(),
                label.c_str(), StoredMean(meanX).c_str(), StoredMean(meanY).c_str(),
                StoredMean(meanZ).c_str(), ref, a.samplingAzimuth, a.samplingDip, a.planeAzimuth,
                a.planeDip, a.lineTrend, a.linePlunge);
  return text;
}

// All three positions in range E-03.
const Magnetization kSameRange{0.0123, -0.0045, 0.0321};
// Position 2 in a smaller range than 1 and 3; its z reading differs in
// the last place from that of position 1.
const Magnetization kSmallerSecond{0.234, 0.0051, -0.08764};
// Position 2 in a larger range than position 1.
const Magnetization kLargerSecond{0.0012, 0.56, -0.0034};

// A geological data file for the conventions 3, 90, 12, 0: G1 with a
// bedding in set 1, G2 without a tectonic set; 64-byte records.
std::string GeoFile() {
  auto record = [](const char* name, const std::string& rest) {
    std::string r = name;
    r.resize(12, ' ');
    r += rest;
    r.resize(64, ' ');
    return r;
  };
  std::string header = "SITE" + std::string(46, ' ') + "  3 90 12  0  ";
  return header + record("G1", " 200  30B1    40  25   0   0") +
         record("G2", "  10  80" "    " "  77  77  77  77" "C1  " "  88  88  88  88");
}

// The commands of a simulator transcript, in order: entries "time < C".
std::vector<std::string> Commands(const std::string& transcript) {
  std::vector<std::string> commands;
  std::size_t start = 0;
  for (std::size_t end; (end = transcript.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = transcript.substr(start, end - start);
    if (line.size() > 12 && line.substr(9, 3) == " < ") commands.push_back(line.substr(12));
  }
  return commands;
}

class Tosk9xLaboratoryDay : public ::testing::Test {
 protected:
  Tosk9xLaboratoryDay() : work(dir.File("work")) {
    std::filesystem::create_directory(work);
    WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  }

  // A simulator for one run, measuring the given specimens in turn.
  void StartInstrument(const std::vector<Magnetization>& specimens) {
    instrument.reset();
    ++runs;
    std::vector<std::string> argv = {MK9SIM_PATH,    "--link",       Link(),  "--transcript",
                                     Transcript(),   "--measure-ms", "100",   "--reply-ms",
                                     "5",            "--noise",      "0"};
    for (const Magnetization& m : specimens) {
      argv.push_back("--specimen");
      argv.push_back(m.Option());
    }
    instrument = std::make_unique<BackgroundProcess>(ProgramOptions{argv, {}, {}, {}});
    ASSERT_TRUE(instrument->WaitForLineContaining("/dev/", After(kWait))) << instrument->Output();
  }
  void StartProgram(const std::vector<int>& ignoredSignals = {}) {
    ProgramOptions options{{TOSK9X_PATH},
                           {{"TOSK9_COM1", Link()}, {"TOSK9_PRINTER", Printer()}},
                           {},
                           work};
    options.ignoredSignals = ignoredSignals;
    program = std::make_unique<PtySession>(options);
  }

  std::string CursorRow() const { return Trimmed(program->RowText(program->CursorRow())); }
  // Waits until the row the cursor is on begins with text.
  void WhenAsked(const std::string& text) {
    ASSERT_TRUE(program->WaitUntil([&] { return CursorRow().rfind(text, 0) == 0; }, After(kWait)))
        << "not asked: " << text << "\n"
        << program->Dump();
  }
  void Answer(const std::string& question, const std::string& keys) {
    WhenAsked(question);
    program->SendKeys(keys);
  }
  void WaitForScreen(const std::string& text) {
    ASSERT_TRUE(program->WaitForText(text, After(kWait))) << text << "\n" << program->Dump();
  }
  // Some row of the log column (column 52 on) holds an instrument line that
  // begins with text.
  bool LoggedLineStartingWith(const std::string& text) const {
    for (int row = 1; row <= 21; ++row) {
      const std::string r = program->RowText(row);
      if (r.size() > 51 && r.compare(51, text.size(), text) == 0) return true;
    }
    return false;
  }
  void WaitForSoftKeys(const std::string& firstLabel) {
    ASSERT_TRUE(SoftKeysFrom(*program, firstLabel, After(kWait)));
  }
  void WaitForRow(int row, const std::string& prefix) {
    ASSERT_TRUE(RowStartsWith(*program, row, prefix, After(kWait)));
  }

  // The start-up as far as the input way: holder mode, cylinder, TEST.MKA.
  void AnswerStartUp(const std::string& holderKey, const std::string& path = "") {
    Answer("Holder operated automatically or manually [A/M] ?", holderKey);
    Answer("Do you wish to measure cubic specimen [Y/N] ?", "n");
    Answer("Enter name of TOSK data output file - max. 8 chars ?", "TEST\r");
    Answer("OUTPUT PATH", path + "\r");
  }
  // The key after "POWER ON", then the main menu once the instrument has
  // answered the remote command.
  void AfterInputWay() {
    WaitForScreen("Press any key to continue");
    program->SendKeys(" ");
    WaitForSoftKeys("REMOTE");
    ASSERT_TRUE(program->WaitUntil([&] { return LoggedLineStartingWith("** REMOTE"); }, After(kWait)))
        << program->Dump();
  }
  // MEAS (or REPEAT) and the specimen's answers, then the submenu.
  void EnterSpecimen(TermKey startKey, const std::string& keys, const std::string& submenuKey) {
    program->SendKey(startKey);
    WaitForScreen("Enter data :");
    program->SendKeys(keys);
    WaitForSoftKeys(submenuKey);
  }
  // The mean block shows once every position is measured.
  void WaitComplete() { WaitForRow(15, "MEAN   "); }
  void QuitProgram() {
    program->SendKey(TermKey::F10);
    std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
    ASSERT_TRUE(status) << program->Dump();
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  }

  std::string Link() const { return dir.File("COM1"); }
  std::string Transcript() const { return dir.File("transcript" + std::to_string(runs) + ".txt"); }
  std::string Printer() const { return dir.File("printer.txt"); }
  std::string DataFile() const { return work + "/TEST.MKA"; }
  int Count(const std::vector<std::string>& commands, const std::string& c) const {
    return static_cast<int>(std::count(commands.begin(), commands.end(), c));
  }

  platform::testing::TempDir dir;
  std::string work;
  int runs = 0;
  std::unique_ptr<BackgroundProcess> instrument;
  std::unique_ptr<PtySession> program;
};

TEST_F(Tosk9xLaboratoryDay, ThreeRunsFillOneDataFileWithRecordsWorkedOutFromTheSpecimens) {
  const Angles s1{123, 45, 10, 20, 0, 0};
  const Angles s2{300, 12};
  const Angles g1{200, 30, 40, 25, 0, 0};  // as the geological file holds them
  const Angles g2{10, 80};
  const std::string expected[] = {
      Record("S1", "NRM", kSameRange, s1),      Record("S2", "AF50", kSmallerSecond, s2),
      Record("G1", "AF50", kLargerSecond, g1),  Record("G2", "AF50", kSameRange, g2),
      Record("N1", "", kSmallerSecond, {}),
  };

  // --- Run 1: a new file, the automatic holder.
  StartInstrument({kSameRange, kSmallerSecond, kLargerSecond});
  StartProgram();
  AnswerStartUp("\r");
  Answer("Select way how to input data : ?", "2");
  AfterInputWay();

  // S1, with tectonic angles, measured with EXEC and printed.
  EnterSpecimen(TermKey::F4, "S1\rNRM\r123,45\ry10,20,0,0\rn", " EXEC ");
  EXPECT_TRUE(RowShows(*program, 7, "TECT.ANGLES            10    20     0     0", After(kWait)));
  program->SendKey(TermKey::F1);
  WaitComplete();
  WaitForRow(20, "PALEO.S.");
  program->SendKey(TermKey::F8);
  WaitForSoftKeys("REMOTE");
  EXPECT_EQ(ReadFileBytes(DataFile()), expected[0]);

  // S2, without tectonic angles, in a repetition series: position 1 until
  // Esc, positions 2 and 3 until the seventh reading each.
  EnterSpecimen(TermKey::F3, "S2\rAF50\r300,12\rnn", " EXEC ");
  EXPECT_TRUE(ScreenShows(*program, "--> Press ESC key to finish repetition", After(kWait)));
  program->SendKey(TermKey::F1);
  ASSERT_TRUE(program->WaitUntil([&] { return LoggedLineStartingWith("P1"); }, After(kWait)))
      << program->Dump();
  program->SendKey(TermKey::Esc);
  // The series is over when the instrument has sent position 3's last line
  // after the third "X".
  ASSERT_TRUE(program->WaitUntil(
      [&] {
        const std::string transcript = ReadFileBytes(Transcript());
        std::size_t third = std::string::npos, from = 0;
        for (int i = 0; i < 3; ++i) {
          third = transcript.find(" < X", from);
          if (third == std::string::npos) return false;
          from = third + 1;
        }
        return transcript.find(" > P3", third) != std::string::npos && program->ScreenContains("MEAN");
      },
      After(kWait)))
      << program->Dump();
  program->SendKey(TermKey::F7);
  WaitForSoftKeys("REMOTE");

  // K3 abandoned while it is measured.
  EnterSpecimen(TermKey::F4, "K3\r\r5,5\rnn", " EXEC ");
  program->SendKey(TermKey::F1);
  ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(1).find("AUTO HOLDER") != std::string::npos; },
                                 After(kWait)));
  program->SendKey(TermKey::F10);
  WaitForSoftKeys("REMOTE");
  QuitProgram();
  EXPECT_EQ(ReadFileBytes(DataFile()), expected[0] + expected[1]);
  {
    const std::vector<std::string> c = Commands(ReadFileBytes(Transcript()));
    const std::vector<std::string> series = {"R", "R", "E", "@", "E", "X", "X", "X", "E", "S"};
    ASSERT_GE(c.size(), series.size());
    EXPECT_EQ(std::vector<std::string>(c.begin(), c.begin() + static_cast<long>(series.size())), series);
  }
  // One report, fed out at the program end.
  const std::string printed = ReadFileBytes(Printer());
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 1);
  EXPECT_EQ(printed.back(), '\f');
  EXPECT_EQ(printed.substr(0, 24), "\r\n\r\n\r\n\r\nTEST / S1 / NRM ");
  EXPECT_NE(printed.find("\r\nMEAN      12.300     -4.500     32.100\r\n"), std::string::npos);
  EXPECT_NE(printed.find("\r\nO.P:  3 90 12  0     DECL        INCL\r\n"), std::string::npos);

  // --- Run 2: the holder turned by hand, angles from the geological file.
  WriteFileBytes(work + "/SITE.GED", GeoFile());
  StartInstrument({kLargerSecond, kSameRange});
  StartProgram();
  AnswerStartUp("m");
  WaitForScreen("=> FILE               TEST.MKA already exist");
  Answer("SUPPLEMENT TO FILE    TEST.MKA  [Y/N] ?", "y");
  Answer("Select way how to input data : ?", "1");
  Answer("Enter name of GEO data input file - max. 8 chars ?", "SITE\r");
  WaitForScreen("--> File : SITE.GED      ready for input");
  AfterInputWay();

  for (const char* name : {"G1", "G2"}) {
    SCOPED_TRACE(name);
    program->SendKey(TermKey::F4);
    WaitForScreen("Enter data :");
    program->SendKeys(std::string(name) + "\r" + (std::string(name) == "G1" ? "AF50\r" : "\r"));
    WaitForSoftKeys("  P 1 ");
    EXPECT_TRUE(RowContains(*program, 1, "--> Record found", After(kWait)));
    if (std::string(name) == "G1") {
      // Position 2 first is refused and nothing is sent.
      program->SendKey(TermKey::F2);
      ASSERT_TRUE(program->WaitUntil(
          [&] { return program->RowText(1).find("###  START POSITION Nr.1") != std::string::npos; },
          After(kWait)));
    }
    for (int position = 1; position <= 3; ++position) {
      program->SendKey(FunctionTermKey(position));
      WaitForRow(10 + position, std::to_string(position) + " ");
    }
    WaitComplete();
    program->SendKey(TermKey::F7);
    WaitForSoftKeys("REMOTE");
  }
  QuitProgram();
  {
    const std::vector<std::string> c = Commands(ReadFileBytes(Transcript()));
    EXPECT_EQ(Count(c, "1"), 2);
    EXPECT_EQ(Count(c, "2"), 2);
    EXPECT_EQ(Count(c, "3"), 2);
    EXPECT_EQ(Count(c, "E"), 0);
  }
  EXPECT_EQ(ReadFileBytes(DataFile()), expected[0] + expected[1] + expected[2] + expected[3]);

  // --- Run 3: a path that does not exist, then the current folder.
  StartInstrument({kSmallerSecond});
  StartProgram();
  AnswerStartUp("\r", "NOWHERE");
  WaitForScreen("Invalid path !");
  Answer("OUTPUT PATH", "\r");
  Answer("SUPPLEMENT TO FILE    TEST.MKA  [Y/N] ?", "Y");
  Answer("Select way how to input data : ?", "3");
  AfterInputWay();
  EXPECT_FALSE(std::filesystem::exists(work + "/NOWHERE"));
  EnterSpecimen(TermKey::F4, "N1\r\rn", " EXEC ");
  program->SendKey(TermKey::F1);
  WaitComplete();
  program->SendKey(TermKey::F7);
  WaitForSoftKeys("REMOTE");
  QuitProgram();

  const std::string stored = ReadFileBytes(DataFile());
  ASSERT_EQ(stored.size(), 5u * 66u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(stored.substr(static_cast<std::size_t>(i) * 66, 66), expected[i]) << "record " << i + 1;
  }
  const std::string printedAtTheEnd = ReadFileBytes(Printer());
  EXPECT_EQ(printedAtTheEnd, printed) << "no report after the first run, so no more form feeds";
}

// Started as nohup starts it, SIGHUP ignored; the terminal closes while a
// second specimen is being measured. The program ends at once as a hang-up
// ends it, and the data file holds the first specimen's record whole and
// nothing of the second.
TEST_F(Tosk9xLaboratoryDay, TerminalClosedDuringAMeasurementEndsTheProgramAsAHangUp) {
  StartInstrument({kSmallerSecond, kSameRange});
  StartProgram({SIGHUP});
  AnswerStartUp("\r");
  Answer("Select way how to input data : ?", "3");
  AfterInputWay();
  EnterSpecimen(TermKey::F4, "N1\r\rn", " EXEC ");
  program->SendKey(TermKey::F1);
  WaitComplete();
  program->SendKey(TermKey::F7);
  WaitForSoftKeys("REMOTE");
  ASSERT_EQ(ReadFileBytes(DataFile()), Record("N1", "", kSmallerSecond, {}));

  EnterSpecimen(TermKey::F4, "N2\r\rn", " EXEC ");
  program->SendKey(TermKey::F1);
  ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(1).find("AUTO HOLDER") != std::string::npos; },
                                 After(kWait)))
      << program->Dump();
  program->CloseTerminal();
  const std::optional<ExitStatus> status = program->WaitForExit(After(1s));
  ASSERT_TRUE(status) << "still running a second after the terminal closed";
  EXPECT_TRUE(status->KilledBy(SIGHUP)) << status->Describe();
  EXPECT_EQ(ReadFileBytes(DataFile()), Record("N1", "", kSmallerSecond, {}));
}

}  // namespace
}  // namespace e2e
