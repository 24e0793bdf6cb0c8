// TOSK9 as the operator runs it: the real program in a pseudo-terminal
// against the standalone simulated MK-9 with its standard holder (no noise,
// short measuring times, holder offsets D1 and D2), TOSK9.FAC 3,90,12,0,1
// in a fresh working folder. One specimen is entered with its angles,
// measured by hand in positions P 1 to P 6 and stored with QUIT; the data
// file is then read back and its record checked against values worked out
// here from the simulator's magnetization and offsets. Every wait has a
// deadline and blocks in poll(); nothing sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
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

// The specimen's magnetization and the holder's offsets, in A/m.
constexpr double kX = 0.234, kY = 0.0051, kZ = -0.08764;
constexpr double kD1 = 0.0004, kD2 = 0.0006;

// The record of a specimen measured in the six positions, worked out from
// the magnetization as the standard holder reads it: x - D1 and z + D2 in
// position 1, y - D1 and z + D2 in 2, x + D1 and z - D2 in 3, y + D1 and
// z - D2 in 4, x + D1 and y - D2 in 5, x - D1 and y + D2 in 6; each line in
// the smallest range from E-4 to E+2 where both readings fit two digits
// before the point, rounded to two decimals. The offsets cancel in the
// means: each component is the mean of the four readings that carry it,
// in units of 10 to the largest exponent, cut to two decimals.
std::string ExpectedRecord(const std::string& name, const std::string& label,
                           const std::vector<int>& angles) {
  const double pairs[6][2] = {{kX - kD1, kZ + kD2}, {kY - kD1, kZ + kD2}, {kX + kD1, kZ - kD2},
                              {kY + kD1, kZ - kD2}, {kX + kD1, kY - kD2}, {kX - kD1, kY + kD2}};
  double sent[6][2];
  int exponent[6];
  int ref = -4;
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
    ref = std::max(ref, exponent[p]);
  }
  auto r = [&](int position, int i) {
    return sent[position - 1][i] * std::pow(10.0, exponent[position - 1] - ref);
  };
  const double meanX = (r(1, 0) + r(3, 0) + r(5, 0) + r(6, 0)) / 4;
  const double meanY = (r(2, 0) + r(4, 0) + r(5, 1) + r(6, 1)) / 4;
  const double meanZ = (r(1, 1) + r(2, 1) + r(3, 1) + r(4, 1)) / 4;
  auto stored = [](double mean) {
    const double scaled = mean * 100 + 0.5;
    EXPECT_GT(std::abs(scaled - std::round(scaled)), 0.01) << "too near a half: " << mean;
    char text[16];
    std::snprintf(text, sizeof text, "%6.2f", std::floor(scaled) / 100);
    return std::string(text);
  };
  char text[128];
  std::snprintf(text, sizeof text, "%-10s%-8s%s%s%s%4d%4d%4d%4d%4d%4d%4d\r\n", name.c_str(),
                label.c_str(), stored(meanX).c_str(), stored(meanY).c_str(),
                stored(meanZ).c_str(), ref, angles[0], angles[1], angles[2], angles[3], angles[4],
                angles[5]);
  return text;
}

class Tosk9EndToEnd : public ::testing::Test {
 protected:
  Tosk9EndToEnd() : work(dir.File("work")) {
    std::filesystem::create_directory(work);
    WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  }

  void StartInstrument() {
    char specimen[64], offsets[64];
    std::snprintf(specimen, sizeof specimen, "%g,%g,%g", kX, kY, kZ);
    std::snprintf(offsets, sizeof offsets, "%g,%g", kD1, kD2);
    const std::vector<std::string> argv = {
        MK9SIM_PATH, "--link",       Link(), "--transcript", Transcript(), "--holder",
        "standard",  "--measure-ms", "100",  "--reply-ms",   "5",          "--noise",
        "0",         "--specimen",   specimen, "--offsets",  offsets};
    instrument = std::make_unique<BackgroundProcess>(ProgramOptions{argv, {}, {}, {}});
    ASSERT_TRUE(instrument->WaitForLineContaining("/dev/", After(kWait))) << instrument->Output();
  }
  void StartProgram() {
    ProgramOptions options{{TOSK9_PATH},
                           {{"TOSK9_COM1", Link()}, {"TOSK9_PRINTER", dir.File("printer.txt")}},
                           {},
                           work};
    program = std::make_unique<PtySession>(options);
  }

  std::string CursorRow() const { return Trimmed(program->RowText(program->CursorRow())); }
  // Waits until the row the cursor is on begins with the question.
  void WhenAsked(const std::string& question) {
    ASSERT_TRUE(program->WaitUntil([&] { return CursorRow().rfind(question, 0) == 0; }, After(kWait)))
        << "not asked: " << question << "\n"
        << program->Dump();
  }
  void Answer(const std::string& question, const std::string& keys) {
    WhenAsked(question);
    program->SendKeys(keys);
  }
  void WaitForScreen(const std::string& text) {
    ASSERT_TRUE(program->WaitForText(text, After(kWait))) << text << "\n" << program->Dump();
  }
  void WaitForSoftKeys(const std::string& firstLabel) {
    ASSERT_TRUE(SoftKeysFrom(*program, firstLabel, After(kWait)));
  }
  void WaitForRow(int row, const std::string& prefix) {
    ASSERT_TRUE(RowStartsWith(*program, row, prefix, After(kWait)));
  }
  std::string Log(int row) const {
    const std::string text = program->RowText(row);
    return text.size() > 51 ? Trimmed(text.substr(51)) : "";
  }

  std::string Link() const { return dir.File("COM1"); }
  std::string Transcript() const { return dir.File("transcript.txt"); }

  platform::testing::TempDir dir;
  std::string work;
  std::unique_ptr<BackgroundProcess> instrument;
  std::unique_ptr<PtySession> program;
};

TEST_F(Tosk9EndToEnd, SpecimenMeasuredInSixPositionsIsStoredAsWorkedOutFromTheInstrument) {
  StartInstrument();
  StartProgram();

  // The banner goes straight on to the data file: no holder questions.
  WhenAsked("Enter name of TOSK data output file - max. 8 chars ?");
  EXPECT_TRUE(RowShows(*program, 2, "***  TOSK9  ver. 3.8  ***", After(kWait)));
  EXPECT_TRUE(RowShows(*program, 9, "For change edit the file TOSK9.FAC", After(kWait)));
  EXPECT_TRUE(RowShows(*program, 10, "", After(kWait)));
  EXPECT_TRUE(RowStartsWith(*program, 11, "Enter name of TOSK data output file", After(kWait)));
  EXPECT_FALSE(program->ScreenContains("[A/M]"));
  program->SendKeys("TEST\r");
  Answer("OUTPUT PATH", "\r");
  Answer("Select way how to input data : ?", "2");
  WaitForScreen("=> POWER ON the MK-9 if necessary");
  WaitForScreen("Press any key to continue");
  program->SendKeys(" ");
  WaitForSoftKeys("REMOTE");
  ASSERT_TRUE(program->WaitUntil([&] { return Log(1) == "** REMOTE"; }, After(kWait)))
      << program->Dump();

  program->SendKey(TermKey::F4);
  WaitForScreen("Enter data :");
  EXPECT_TRUE(RowShows(*program, 1, "***  Measurement routine in 4 / 6 positions", After(kWait)));
  program->SendKeys("S1\rNRM\r130,40\ry10,20,0,0\rn");
  WaitForSoftKeys("  P 1 ");
  EXPECT_TRUE(RowShows(*program, 25,
                       "1  P 1  2  P 2  3  P 3  4  P 4  5  P 5  6  P 6  7 QUIT  8QPRINT 9 STOP  0 KILL",
                       After(kWait)));
  EXPECT_TRUE(RowShows(*program, 7, "TECT.ANGLES            10    20   280     0", After(kWait)))
      << "the working fold trend";

  for (int position = 1; position <= 6; ++position) {
    program->SendKey(FunctionTermKey(position));
    WaitForRow(10 + position, std::to_string(position) + " ");
    if (position == 4) {
      // The screen may reach the terminal in pieces: each row is waited
      // for.
      EXPECT_TRUE(RowShows(*program, 17, std::string(43, '-'), After(kWait)));
      EXPECT_TRUE(RowStartsWith(*program, 18, "MEAN   ", After(kWait)));
      EXPECT_TRUE(RowStartsWith(*program, 21, "SPEC.S. (Dec,Inc)", After(kWait)));
    }
  }
  EXPECT_TRUE(RowStartsWith(*program, 9, "E-02 A/m", After(kWait)));
  program->SendKey(TermKey::F7);  // QUIT the specimen: stored
  WaitForSoftKeys("REMOTE");
  EXPECT_TRUE(RowStartsWith(*program, 16, "6", After(kWait))) << "the screen stays";

  program->SendKey(TermKey::F10);
  std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  EXPECT_TRUE(program->ScreenContains("Program terminated")) << program->Dump();

  EXPECT_EQ(ReadFileBytes(work + "/TEST.MKA"), ExpectedRecord("S1", "NRM", {130, 40, 10, 20, 0, 0}))
      << "the trend is stored as typed";
  EXPECT_TRUE(CommandsAre(Transcript(), {"R", "R", "1", "2", "3", "4", "5", "6", "S", "Q"},
                          After(kWait)));
}

}  // namespace
}  // namespace e2e
