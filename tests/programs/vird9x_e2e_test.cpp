// VIRD9X as the operator works it: the real program in a pseudo-terminal
// against the standalone simulated MK-9X (no noise, short measuring
// times), TOSK9.FAC 3,90,12,0,1 in a fresh working folder. One specimen of
// design D: three magnetization positions, each measured with EXEC and
// stored with Cont; then QUIT. The data line is read back and checked
// against the values worked out here from the simulator's vectors. Every
// wait has a deadline and blocks in poll(); nothing sleeps.

#include <gtest/gtest.h>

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

constexpr auto kWait = 10s;

struct Magnetization {
  double x, y, z;
  std::string Option() const {
    char text[64];
    std::snprintf(text, sizeof text, "%g,%g,%g", x, y, z);
    return text;
  }
};

// A component through "###.##^^^^": a sign place, two digits, a point, two
// decimals and the exponent.
std::string Component(double value) {
  if (value == 0) return "  0.00E+00";
  int exponent = static_cast<int>(std::floor(std::log10(std::abs(value)))) - 1;
  double mantissa = std::round(std::abs(value) / std::pow(10.0, exponent) * 100) / 100;
  char text[32];
  std::snprintf(text, sizeof text, "%c%05.2fE%+03d", value < 0 ? '-' : ' ', mantissa, exponent);
  return text;
}

// The automatic holder reads x and z in position 1, y and z in 2, x and y
// in 3; in one range the means are the components themselves, rounded to
// the range's two decimals. These vectors need one range each.
const Magnetization kMagnetizations[] = {
    {0.0123, -0.0045, 0.0321}, {0.002, 0.03, -0.004}, {-0.5, 0.1, 0.2}};

class Vird9xEndToEnd : public ::testing::Test {
 protected:
  Vird9xEndToEnd() : work(dir.File("work")), link(dir.File("COM1")) {
    std::filesystem::create_directory(work);
    WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  }

  // The simulator without noise and with short times, with options of the
  // test behind its own; false when it did not come up.
  bool StartInstrument(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {MK9SIM_PATH,  "--link",     link, "--transcript", dir.File("t.txt"),
                                     "--measure-ms", "100", "--reply-ms", "5",  "--noise",      "0"};
    argv.insert(argv.end(), options.begin(), options.end());
    instrument = std::make_unique<BackgroundProcess>(ProgramOptions{argv, {}, {}, {}});
    return instrument->WaitForLineContaining("/dev/", After(kWait)).has_value();
  }

  void WaitFor(const std::string& text) {
    ASSERT_TRUE(program->WaitForText(text, After(kWait))) << text << "\n" << program->Dump();
  }
  void SoftKey(const std::string& label) { ASSERT_TRUE(SoftKeysFrom(*program, label, After(kWait))); }
  // The log column of row 1 begins with start.
  void Logged(const std::string& start) {
    ASSERT_TRUE(program->WaitUntil(
        [&] { return program->RowText(1).substr(51, start.size()) == start; }, After(kWait)))
        << start << "\n"
        << program->Dump();
  }

  // Starts VIRD9X on design D and locality SITE and enters specimen AB1
  // (20 mT, 50 uT, no earlier data killed), up to the measurement submenu.
  void StartSpecimen() {
    program = std::make_unique<PtySession>(
        ProgramOptions{{VIRD9X_PATH}, {{"TOSK9_COM1", link}}, {}, work});
    WaitFor("Do you wish to measure cubic specimen [Y/N] ?");
    program->SendKeys("n");
    WaitFor("Enter (A, B, C or D) ?");
    program->SendKeys("D\r");
    WaitFor("Enter name of LOCALITY (name of file), max. 8 chars ?");
    program->SendKeys("SITE\r");
    WaitFor("DATA OUTPUT PATH");
    program->SendKeys("\r");
    WaitFor("Press any key to continue");
    program->SendKeys(" ");
    SoftKey("REMOTE");
    program->SendKey(TermKey::F4);
    WaitFor("SPECIMEN NAME (max.10 chars) ?");
    program->SendKeys("AB1\r20\r50\rn");
    SoftKey(" EXEC ");
  }

  // Measures the three positions of design D with EXEC, each stored with
  // Cont, then ends the program from the main menu.
  void MeasureAllPositionsAndQuit() {
    for (int position = 1; position <= 3; ++position) {
      ASSERT_TRUE(program->WaitUntil(
          [&] { return program->RowText(6).rfind("Magnetization position                  D " +
                                                     std::to_string(position), 0) == 0; },
          After(kWait)))
          << program->Dump();
      program->SendKey(TermKey::F1);
      ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(15).rfind("MEAN", 0) == 0; },
                                     After(kWait)))
          << program->Dump();
      program->SendKey(TermKey::F7);
      if (position < 3) {
        ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(15).rfind("MEAN", 0) != 0; },
                                       After(kWait)));
      }
    }
    WaitFor("Specimen saved");
    SoftKey("REMOTE");
    program->SendKey(TermKey::F10);
    std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
    ASSERT_TRUE(status) << program->Dump();
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  }

  platform::testing::TempDir dir;
  std::string work;
  std::string link;
  std::unique_ptr<BackgroundProcess> instrument;
  std::unique_ptr<PtySession> program;
};

TEST_F(Vird9xEndToEnd, OneSpecimenOfDesignDIsStoredAsOneDataLine) {
  std::vector<std::string> options;
  for (const Magnetization& m : kMagnetizations) {
    options.push_back("--specimen");
    options.push_back(m.Option());
  }
  ASSERT_TRUE(StartInstrument(options)) << instrument->Output();
  ASSERT_NO_FATAL_FAILURE(StartSpecimen());
  ASSERT_NO_FATAL_FAILURE(MeasureAllPositionsAndQuit());

  std::string expected = "AB1, 500E-07, 200E-04";
  for (const Magnetization& m : kMagnetizations) {
    for (double c : {m.x, m.y, m.z}) expected += "," + Component(c);
  }
  expected += "\r\n";
  EXPECT_EQ(ReadFileBytes(work + "/SITE.DAT"), expected);
}

// The instrument sends data lines with exponents it cannot have: E+99 and
// E-99 in the first cycle, E+38 (too large for single precision with these
// readings) in the second. Each is logged and refused on row 1; the third
// cycle is whole, and the specimen's line holds only measured numbers.
TEST_F(Vird9xEndToEnd, LinesWithImpossibleExponentsNeverReachTheDataFile) {
  const Magnetization m = kMagnetizations[0];
  // The faults let their skip of data lines pass in turn: the second and
  // third lines get E+99 and E-99, the fifth E+38.
  ASSERT_TRUE(StartInstrument({"--specimen", m.Option(), "--fault", "exponent,exp=+99,skip=1",
                               "--fault", "exponent,exp=-99,skip=1", "--fault",
                               "exponent,exp=+38,skip=2"}))
      << instrument->Output();
  const std::string refused = "## Reading out of range - not stored !";
  ASSERT_NO_FATAL_FAILURE(StartSpecimen());

  // First cycle: positions 2 and 3 refused, so Cont finds a position missing.
  program->SendKey(TermKey::F1);
  Logged("P3");
  ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(1).find("E-99 A/m") != std::string::npos; },
                                After(kWait)))
      << program->Dump();
  ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(1).rfind(refused, 0) == 0; }, After(kWait)))
      << program->Dump();
  program->SendKey(TermKey::F7);
  Logged("###  MISSING POSITION !");
  // Second cycle: position 2 at E+38 refused (the refusal on row 1 stays
  // from the first cycle; Cont tells that the position is missing).
  program->SendKey(TermKey::F1);
  Logged("P3");
  program->SendKey(TermKey::F7);
  Logged("###  MISSING POSITION !");
  // From the third cycle on every line is whole.
  ASSERT_NO_FATAL_FAILURE(MeasureAllPositionsAndQuit());

  std::string expected = "AB1, 500E-07, 200E-04";
  for (int vector = 1; vector <= 3; ++vector) {
    for (double c : {m.x, m.y, m.z}) expected += "," + Component(c);
  }
  expected += "\r\n";
  EXPECT_EQ(ReadFileBytes(work + "/SITE.DAT"), expected);
}

}  // namespace
}  // namespace e2e
