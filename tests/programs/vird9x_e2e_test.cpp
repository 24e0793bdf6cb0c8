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

TEST(Vird9xEndToEnd, OneSpecimenOfDesignDIsStoredAsOneDataLine) {
  platform::testing::TempDir dir;
  const std::string work = dir.File("work");
  std::filesystem::create_directory(work);
  WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  const std::string link = dir.File("COM1");

  std::vector<std::string> argv = {MK9SIM_PATH, "--link",     link, "--transcript", dir.File("t.txt"),
                                   "--measure-ms", "100", "--reply-ms", "5",   "--noise", "0"};
  for (const Magnetization& m : kMagnetizations) {
    argv.push_back("--specimen");
    argv.push_back(m.Option());
  }
  BackgroundProcess instrument(ProgramOptions{argv, {}, {}, {}});
  ASSERT_TRUE(instrument.WaitForLineContaining("/dev/", After(kWait))) << instrument.Output();

  PtySession program(ProgramOptions{{VIRD9X_PATH}, {{"TOSK9_COM1", link}}, {}, work});
  auto waitFor = [&](const std::string& text) {
    ASSERT_TRUE(program.WaitForText(text, After(kWait))) << text << "\n" << program.Dump();
  };
  auto softKey = [&](const std::string& label) {
    ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(25).substr(0, 7) == "1" + label; },
                                  After(kWait)))
        << label << "\n"
        << program.Dump();
  };

  waitFor("Do you wish to measure cubic specimen [Y/N] ?");
  program.SendKeys("n");
  waitFor("Enter (A, B, C or D) ?");
  program.SendKeys("D\r");
  waitFor("Enter name of LOCALITY (name of file), max. 8 chars ?");
  program.SendKeys("SITE\r");
  waitFor("DATA OUTPUT PATH");
  program.SendKeys("\r");
  waitFor("Press any key to continue");
  program.SendKeys(" ");
  softKey("REMOTE");

  program.SendKey(TermKey::F4);
  waitFor("SPECIMEN NAME (max.10 chars) ?");
  program.SendKeys("AB1\r20\r50\rn");
  softKey(" EXEC ");
  for (int position = 1; position <= 3; ++position) {
    ASSERT_TRUE(program.WaitUntil(
        [&] { return program.RowText(6).rfind("Magnetization position                  D " +
                                                  std::to_string(position), 0) == 0; },
        After(kWait)))
        << program.Dump();
    program.SendKey(TermKey::F1);
    ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(15).rfind("MEAN", 0) == 0; }, After(kWait)))
        << program.Dump();
    program.SendKey(TermKey::F7);
    if (position < 3) {
      ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(15).rfind("MEAN", 0) != 0; }, After(kWait)));
    }
  }
  waitFor("Specimen saved");
  softKey("REMOTE");
  program.SendKey(TermKey::F10);
  std::optional<ExitStatus> status = program.WaitForExit(After(kWait));
  ASSERT_TRUE(status) << program.Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();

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
TEST(Vird9xEndToEnd, LinesWithImpossibleExponentsNeverReachTheDataFile) {
  platform::testing::TempDir dir;
  const std::string work = dir.File("work");
  std::filesystem::create_directory(work);
  WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  const std::string link = dir.File("COM1");
  const Magnetization m = kMagnetizations[0];
  // The faults let their skip of data lines pass in turn: the second and
  // third lines get E+99 and E-99, the fifth E+38.
  BackgroundProcess instrument(ProgramOptions{
      {MK9SIM_PATH, "--link", link, "--measure-ms", "100", "--reply-ms", "5", "--noise", "0",
       "--specimen", m.Option(), "--fault", "exponent,exp=+99,skip=1", "--fault",
       "exponent,exp=-99,skip=1", "--fault", "exponent,exp=+38,skip=2"},
      {}, {}, {}});
  ASSERT_TRUE(instrument.WaitForLineContaining("/dev/", After(kWait))) << instrument.Output();

  PtySession program(ProgramOptions{{VIRD9X_PATH}, {{"TOSK9_COM1", link}}, {}, work});
  auto waitFor = [&](const std::string& text) {
    ASSERT_TRUE(program.WaitForText(text, After(kWait))) << text << "\n" << program.Dump();
  };
  auto logged = [&](const std::string& start) {
    ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(1).substr(51, start.size()) == start; },
                                  After(kWait)))
        << start << "\n"
        << program.Dump();
  };
  auto softKey = [&](const std::string& label) {
    ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(25).substr(0, 7) == "1" + label; },
                                  After(kWait)))
        << label << "\n"
        << program.Dump();
  };
  const std::string refused = "## Reading out of range - not stored !";

  waitFor("Do you wish to measure cubic specimen [Y/N] ?");
  program.SendKeys("n");
  waitFor("Enter (A, B, C or D) ?");
  program.SendKeys("D\r");
  waitFor("Enter name of LOCALITY (name of file), max. 8 chars ?");
  program.SendKeys("SITE\r");
  waitFor("DATA OUTPUT PATH");
  program.SendKeys("\r");
  waitFor("Press any key to continue");
  program.SendKeys(" ");
  softKey("REMOTE");
  program.SendKey(TermKey::F4);
  waitFor("SPECIMEN NAME (max.10 chars) ?");
  program.SendKeys("AB1\r20\r50\rn");
  softKey(" EXEC ");

  // First cycle: positions 2 and 3 refused, so Cont finds a position missing.
  program.SendKey(TermKey::F1);
  logged("P3");
  ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(1).find("E-99 A/m") != std::string::npos; },
                                After(kWait)))
      << program.Dump();
  ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(1).rfind(refused, 0) == 0; }, After(kWait)))
      << program.Dump();
  program.SendKey(TermKey::F7);
  logged("###  MISSING POSITION !");
  // Second cycle: position 2 at E+38 refused (the refusal on row 1 stays
  // from the first cycle; Cont tells that the position is missing).
  program.SendKey(TermKey::F1);
  logged("P3");
  program.SendKey(TermKey::F7);
  logged("###  MISSING POSITION !");
  // From the third cycle on every line is whole.
  for (int position = 1; position <= 3; ++position) {
    ASSERT_TRUE(program.WaitUntil(
        [&] { return program.RowText(6).rfind("Magnetization position                  D " +
                                                  std::to_string(position), 0) == 0; },
        After(kWait)))
        << program.Dump();
    program.SendKey(TermKey::F1);
    ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(15).rfind("MEAN", 0) == 0; }, After(kWait)))
        << program.Dump();
    program.SendKey(TermKey::F7);
    if (position < 3) {
      ASSERT_TRUE(program.WaitUntil([&] { return program.RowText(15).rfind("MEAN", 0) != 0; }, After(kWait)));
    }
  }
  waitFor("Specimen saved");
  softKey("REMOTE");
  program.SendKey(TermKey::F10);
  std::optional<ExitStatus> status = program.WaitForExit(After(kWait));
  ASSERT_TRUE(status) << program.Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();

  std::string expected = "AB1, 500E-07, 200E-04";
  for (int vector = 1; vector <= 3; ++vector) {
    for (double c : {m.x, m.y, m.z}) expected += "," + Component(c);
  }
  expected += "\r\n";
  EXPECT_EQ(ReadFileBytes(work + "/SITE.DAT"), expected);
}

}  // namespace
}  // namespace e2e
