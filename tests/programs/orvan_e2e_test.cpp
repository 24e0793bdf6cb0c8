// ORVAN as the operator runs it: the real program in a pseudo-terminal, in
// a fresh working folder that holds its parameter-and-factor file and an
// anisotropy data file. The operator sets the settings, chooses the input
// and the result files and starts the evaluation; the test then reads the
// result files back and checks them against values worked out here from
// the data. Every wait has a deadline and blocks in poll(); nothing sleeps.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/temp_dir.h"
#include "tests/e2e/pty_session.h"

#include "tests/programs/program_test_support.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 10s;

float FloatAt(const std::string& bytes, std::size_t offset) {
  float value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

int Int16At(const std::string& bytes, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                   (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

// How the operator's session ends once the results are stored.
enum class Ending {
  ExitKey,         // F10: exit status 0
  TerminalClosed,  // started as nohup starts it (SIGHUP ignored), the window closed
};

const char* Name(Ending ending) { return ending == Ending::ExitKey ? "ExitKey" : "TerminalClosed"; }
void PrintTo(Ending ending, std::ostream* out) { *out << Name(ending); }

// ORVAN in a pseudo-terminal, in a fresh working folder.
class OrvanSession : public ::testing::Test {
 protected:
  OrvanSession() : work(dir.File("work")) { std::filesystem::create_directory(work); }

  void StartProgram(const std::vector<int>& ignoredSignals = {},
                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    ProgramOptions options{{ORVAN_PATH}, {{"TOSK9_PRINTER", dir.File("printer.txt")}}, {}, work};
    options.ignoredSignals = ignoredSignals;
    options.env.insert(options.env.end(), env.begin(), env.end());
    program = std::make_unique<PtySession>(options);
  }
  void AwaitText(const std::string& text) {
    ASSERT_TRUE(program->WaitForText(text, After(kWait))) << text << "\n" << program->Dump();
  }
  bool AwaitRow(int row, const std::string& text) {
    return program->WaitUntil([&] { return program->RowText(row).find(text) != std::string::npos; },
                              After(kWait));
  }
  std::string Read(const std::string& name) const { return platform::testing::ReadFileBytes(work + "/" + name); }

  platform::testing::TempDir dir;
  std::string work;
  std::unique_ptr<PtySession> program;
};

class OrvanEndToEnd : public OrvanSession, public ::testing::WithParamInterface<Ending> {
 protected:
  // Ends the session as the test's parameter says and checks how it ended.
  void EndSession() {
    if (GetParam() == Ending::ExitKey) {
      program->SendKey(TermKey::F10);
      const std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
      ASSERT_TRUE(status.has_value()) << program->Dump();
      EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
      return;
    }
    program->CloseTerminal();
    const std::optional<ExitStatus> status = program->WaitForExit(After(1s));
    ASSERT_TRUE(status.has_value()) << "still running a second after the terminal closed";
    EXPECT_TRUE(status->KilledBy(SIGHUP)) << status->Describe();
  }
};

// The result files are whole whichever way the session ends: also when the
// terminal goes away under a program that ignores SIGHUP.
TEST_P(OrvanEndToEnd, SettingsFilesAndGoEvaluateADataFileIntoTheResultFiles) {
  platform::testing::WriteFileBytes(work + "/PAFA.SAV", OrvanParamFactorFile());
  platform::testing::WriteFileBytes(work + "/SITE.DAT", IsotropicDataLine("S1") + IsotropicDataLine("S2"));
  StartProgram(GetParam() == Ending::TerminalClosed ? std::vector<int>{SIGHUP} : std::vector<int>{});
  AwaitText("P R O G R A M   O R V A N");

  // Without ORVAN.SAV there is no input file to open: its bar says so and
  // the menu waits with GO not offered.
  ASSERT_TRUE(AwaitRow(1, "Illegal or missing pathname")) << program->Dump();
  ASSERT_TRUE(AwaitRow(25, "Help")) << program->Dump();
  EXPECT_EQ(program->RowText(25).find("**GO**"), std::string::npos);

  // Settings: non-oriented specimens, results to disk, both volumes 10.
  program->SendKey(TermKey::F4);
  ASSERT_TRUE(AwaitRow(25, " Exit")) << program->Dump();
  program->SendKeys("od");
  program->SendKeys("a10\r");
  program->SendKeys("n10\r");
  program->SendKey(TermKey::Esc);
  ASSERT_TRUE(AwaitRow(16, "10.00")) << program->Dump();
  ASSERT_TRUE(AwaitRow(25, "Help")) << program->Dump();

  // The input file, in the current directory.
  program->SendKey(TermKey::F6);
  AwaitText("INPUT FILE");
  AwaitText("Path         ? ");
  program->SendKeys("\r");
  AwaitText("Name of file ? ");
  program->SendKeys("site\r");
  ASSERT_TRUE(AwaitRow(1, "SITE.DAT")) << program->Dump();

  // The result files.
  program->SendKey(TermKey::F7);
  AwaitText("OUTPUT FILES");
  program->SendKeys("\r");
  AwaitText("Name of file ? ");
  program->SendKeys("res\r");
  ASSERT_TRUE(AwaitRow(1, "RES.QRV|ASC")) << program->Dump();
  ASSERT_TRUE(AwaitRow(25, "**GO**")) << program->Dump();

  program->SendKey(TermKey::F8);
  AwaitText("Results saved, define new input file");
  // Then the menu again, waiting for a new input file: GO is not offered.
  ASSERT_TRUE(AwaitRow(18, "SAVE")) << program->Dump();
  ASSERT_TRUE(program->WaitUntil([&] { return program->RowText(25).find("**GO**") == std::string::npos; },
                                 After(kWait)))
      << program->Dump();
  EXPECT_TRUE(RowStartsWith(*program, 1, std::string(39, ' '), After(kWait)));

  ASSERT_NO_FATAL_FAILURE(EndSession());

  // The result file: a header and one 64-byte record per specimen.
  const std::string qrv = Read("RES.QRV");
  ASSERT_EQ(qrv.size(), 3u * 64u);
  EXPECT_EQ(Int16At(qrv, 0), 4);
  EXPECT_EQ(qrv.substr(2, 62), std::string(62, '\0'));
  for (int r = 0; r < 2; ++r) {
    const std::string record = qrv.substr(64u * (r + 1), 64);
    EXPECT_EQ(record.substr(0, 12), (r == 0 ? "S1" : "S2") + std::string(10, ' '));
    // 20 mT alternating field plus 50 uT direct field / 1000.
    EXPECT_NEAR(FloatAt(record, 12), 20.05f, 1e-4f);
    // The mean of 0.01 A/m per unit over the field of 50 uT in A/m
    // (50E-6 x 1E7 / 12.56636), volumes 10 and 10, times 1E6.
    const double field = 50e-6 * 1e7 / 12.56636;
    EXPECT_NEAR(FloatAt(record, 16), 0.01 / field * 1e6, 0.01 / field * 1e6 * 1e-3);
    // The normed tensor of an isotropic specimen, in specimen coordinates.
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(FloatAt(record, 20 + 4 * k), k < 3 ? 1.0f : 0.0f, 1e-3f) << k;
    EXPECT_EQ(record.substr(44, 2), "SS");
    EXPECT_EQ(record.substr(54, 2), "00");
    for (std::size_t at : {46u, 48u, 50u, 52u, 56u, 58u, 60u, 62u}) EXPECT_EQ(Int16At(record, at), 0) << at;
  }

  // The result sheets: two sheets, each followed by a form-feed line.
  const std::string asa = Read("RES.ASA");
  EXPECT_EQ(asa.substr(0, 2), "S1");
  EXPECT_NE(asa.find("ANISOTROPY OF MAGNETIC REMANENCE"), std::string::npos);
  EXPECT_NE(asa.find("Non-oriented specimen, symbolic tectonic code SS"), std::string::npos);
  std::size_t feeds = 0;
  for (std::size_t at = 0; (at = asa.find("\r\n\f\r\n", at)) != std::string::npos; ++at) ++feeds;
  EXPECT_EQ(feeds, 2u);
  EXPECT_EQ(asa.substr(asa.size() - 3), "\f\r\n");
  EXPECT_NE(asa.find("\f\r\nS2"), std::string::npos);

  // The settings file keeps what the operator chose, for the next run.
  const std::string saved = Read("ORVAN.SAV");
  EXPECT_EQ(saved.substr(2 * 52, 3), "-1 ");   // non oriented
  EXPECT_EQ(saved.substr(4 * 52, 3), "-1 ");   // diskette
  EXPECT_EQ(saved.substr(7 * 52, 4), " 10 ");  // act vol
  EXPECT_NE(saved.find("/SITE\""), std::string::npos);
  EXPECT_NE(saved.find("/RES\""), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Orvan, OrvanEndToEnd, ::testing::Values(Ending::ExitKey, Ending::TerminalClosed),
                         [](const ::testing::TestParamInfo<Ending>& info) { return std::string(Name(info.param)); });

// Under an ASCII locale nothing but ASCII reaches the terminal: the settings
// panel is drawn with the terminal's line-drawing set (single lines for the
// double frame, the checker board for the shade).
TEST_F(OrvanSession, UnderAnAsciiLocaleOnlyAsciiReachesTheTerminal) {
  platform::testing::WriteFileBytes(work + "/PAFA.SAV", OrvanParamFactorFile());
  StartProgram({}, {{"LC_ALL", "C"}, {"TERM", "screen"}});
  ASSERT_TRUE(AwaitRow(25, "Help")) << program->Dump();
  ASSERT_TRUE(program->WaitUntil([&] { return program->Cell(19, 50).ch == U'\u2518'; }, After(kWait)))
      << program->Dump();
  EXPECT_EQ(program->Cell(5, 28).ch, U'\u250C');
  EXPECT_EQ(program->Cell(5, 29).ch, U'\u2500');
  EXPECT_EQ(program->Cell(5, 50).ch, U'\u2510');
  EXPECT_EQ(program->Cell(6, 28).ch, U'\u2502');
  EXPECT_EQ(program->Cell(9, 28).ch, U'\u251C');
  EXPECT_EQ(program->Cell(9, 29).ch, U'\u2500');
  EXPECT_EQ(program->Cell(9, 50).ch, U'\u2524');
  EXPECT_EQ(program->Cell(19, 28).ch, U'\u2514');
  EXPECT_EQ(program->Cell(3, 1).ch, U'\u2592');

  program->SendKey(TermKey::F10);
  const std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
  ASSERT_TRUE(status.has_value()) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  EXPECT_EQ(FirstNonAscii(program->Output()), "");
}

// A terminal that cannot place the cursor is refused before the screen is
// taken: the message alone, and a status that is not 0.
TEST_F(OrvanSession, ADumbTerminalIsRefusedAtStart) {
  StartProgram({}, {{"TERM", "dumb"}});
  const std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
  ASSERT_TRUE(status.has_value()) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(2)) << status->Describe();
  EXPECT_EQ(program->Output(), "The terminal type \"dumb\" cannot place the cursor, which the screens need\r\n");
}

}  // namespace
}  // namespace e2e
