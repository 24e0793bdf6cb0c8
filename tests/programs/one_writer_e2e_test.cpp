// One writer per file, as the operators meet it: two TOSK9X (each with its
// own simulated instrument) chose one data file in one folder, and two
// ORVAN (each in its own working folder) the same result files. The second
// is refused at the file choice with who holds the file and chooses again;
// the first stores as always. A program killed while it holds its file
// leaves it free for the next start. Every wait has a deadline and blocks
// in poll(); nothing sleeps.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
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

constexpr auto kWait = 10s;

// A running program and what it needs: its instrument, when it has one.
struct Station {
  std::unique_ptr<BackgroundProcess> instrument;
  std::unique_ptr<PtySession> program;

  void Answer(const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(program->WaitForText(prompt, After(kWait))) << prompt << "\n" << program->Dump();
    program->SendKeys(keys);
  }
  void WaitFor(const std::string& text) {
    ASSERT_TRUE(program->WaitForText(text, After(kWait))) << text << "\n" << program->Dump();
  }
  void WaitForSoftKeys(const std::string& firstLabel) {
    ASSERT_TRUE(SoftKeysFrom(*program, firstLabel, After(kWait)));
  }
  void WaitForRow(int row, const std::string& text) {
    ASSERT_TRUE(RowContains(*program, row, text, After(kWait)));
  }
  void Quit() {
    program->SendKey(TermKey::F10);
    const std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
    ASSERT_TRUE(status) << program->Dump();
    EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  }
};

class OneWriterEndToEnd : public ::testing::Test {
 protected:
  OneWriterEndToEnd() : work(dir.File("work")) {
    std::filesystem::create_directory(work);
    WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  }

  // TOSK9X in the working folder on an instrument of its own, up to the
  // name of its data file.
  void StartTosk9x(Station& s, const std::string& name) {
    const std::string link = dir.File("COM-" + name);
    s.instrument = std::make_unique<BackgroundProcess>(ProgramOptions{
        {MK9SIM_PATH, "--link", link, "--transcript", dir.File("transcript-" + name), "--measure-ms", "100",
         "--reply-ms", "5", "--noise", "0", "--specimen", "0.0123,-0.0045,0.0321"},
        {},
        {},
        {}});
    ASSERT_TRUE(s.instrument->WaitForLineContaining("/dev/", After(kWait))) << s.instrument->Output();
    s.program = std::make_unique<PtySession>(ProgramOptions{
        {TOSK9X_PATH}, {{"TOSK9_COM1", link}, {"TOSK9_PRINTER", dir.File("printer-" + name)}}, {}, work});
    s.Answer("Holder operated automatically or manually [A/M] ?", "\r");
    s.Answer("Do you wish to measure cubic specimen [Y/N] ?", "n");
  }
  // The data file chosen in the working folder and taken: non-oriented
  // specimens, then the main menu.
  void TakeDataFile(Station& s, const std::string& file) {
    s.Answer("Enter name of TOSK data output file - max. 8 chars ?", file + "\r");
    s.Answer("OUTPUT PATH", "\r");
    s.Answer("Select way how to input data : ?", "3");
    s.WaitFor("--> File : " + file + ".MKA");
    s.Answer("Press any key to continue", " ");
    s.WaitForSoftKeys("REMOTE");
  }

  platform::testing::TempDir dir;
  std::string work;
};

TEST_F(OneWriterEndToEnd, SecondTosk9xIsRefusedTheDataFileTheFirstHoldsAndTheFirstStoresAsAlways) {
  Station first;
  StartTosk9x(first, "first");
  TakeDataFile(first, "TEST");

  Station second;
  StartTosk9x(second, "second");
  second.Answer("Enter name of TOSK data output file - max. 8 chars ?", "TEST\r");
  second.Answer("OUTPUT PATH", "\r");
  second.WaitFor("=> FILE               TEST.MKA is in use by another program !");
  second.WaitFor("   Locked by process " + std::to_string(first.program->Pid()) + " (tosk9x).");
  EXPECT_FALSE(second.program->ScreenContains("SUPPLEMENT TO FILE"));
  // The name is asked again.
  TakeDataFile(second, "OTHER");

  // The first measures a specimen and stores it.
  first.program->SendKey(TermKey::F4);
  first.WaitFor("Enter data :");
  first.program->SendKeys("N1\r\rn");
  first.WaitForSoftKeys(" EXEC ");
  first.program->SendKey(TermKey::F1);
  first.WaitForRow(15, "MEAN   ");
  first.program->SendKey(TermKey::F7);
  first.WaitForSoftKeys("REMOTE");
  EXPECT_FALSE(first.program->ScreenContains("## Record not stored !")) << first.program->Dump();
  const std::string stored = ReadFileBytes(work + "/TEST.MKA");
  ASSERT_EQ(stored.size(), 66u);
  EXPECT_EQ(stored.substr(0, 10), "N1        ");
  EXPECT_EQ(ReadFileBytes(work + "/OTHER.MKA"), "");

  first.Quit();
  second.Quit();
}

TEST_F(OneWriterEndToEnd, DataFileOfAKilledTosk9xIsTakenByTheNextStart) {
  WriteFileBytes(work + "/TEST.MKA", "");
  Station killed;
  StartTosk9x(killed, "killed");
  TakeDataFile(killed, "TEST");
  killed.program->Signal(SIGKILL);
  const std::optional<ExitStatus> status = killed.program->WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  ASSERT_TRUE(status->KilledBy(SIGKILL)) << status->Describe();

  Station next;
  StartTosk9x(next, "next");
  TakeDataFile(next, "TEST");
  EXPECT_FALSE(next.program->ScreenContains("in use by another program")) << next.program->Dump();
  next.Quit();
}

// ORVAN in a working folder of its own that holds PAFA.SAV and SITE.DAT.
class TwoOrvanEndToEnd : public OneWriterEndToEnd {
 protected:
  TwoOrvanEndToEnd() { std::filesystem::create_directory(dir.File("OUT")); }

  void StartOrvan(Station& s, const std::string& name) {
    const std::string folder = dir.File(name);
    std::filesystem::create_directory(folder);
    WriteFileBytes(folder + "/PAFA.SAV", OrvanParamFactorFile());
    WriteFileBytes(folder + "/SITE.DAT", IsotropicDataLine("S1") + IsotropicDataLine("S2"));
    s.program = std::make_unique<PtySession>(
        ProgramOptions{{ORVAN_PATH}, {{"TOSK9_PRINTER", dir.File("printer-" + name)}}, {}, folder});
    s.WaitFor("P R O G R A M   O R V A N");
    s.WaitForRow(1, "Illegal or missing pathname");
    s.WaitForRow(25, "Help");
    // Non-oriented specimens, results to disk, both volumes 10.
    s.program->SendKey(TermKey::F4);
    s.WaitForRow(25, " Exit");
    s.program->SendKeys("od");
    s.program->SendKeys("a10\r");
    s.program->SendKeys("n10\r");
    s.program->SendKey(TermKey::Esc);
    s.WaitForRow(16, "10.00");
    s.WaitForRow(25, "Help");
    s.program->SendKey(TermKey::F6);
    s.Answer("Path         ? ", "\r");
    s.Answer("Name of file ? ", "site\r");
    s.WaitForRow(1, "SITE.DAT");
  }
  // The result files in the shared folder OUT beside the working folders.
  void ChooseResultFiles(Station& s, const std::string& name) {
    s.program->SendKey(TermKey::F7);
    s.WaitFor("OUTPUT FILES");
    s.Answer("Path         ? ", "../OUT\r");
    s.Answer("Name of file ? ", name + "\r");
  }
};

TEST_F(TwoOrvanEndToEnd, SecondOrvanIsRefusedTheResultFilesTheFirstHoldsAndTheFirstStoresAsAlways) {
  Station first;
  StartOrvan(first, "first");
  ChooseResultFiles(first, "res");
  first.WaitForRow(1, "../OUT/RES.QRV|ASC");
  first.WaitForRow(25, "**GO**");

  Station second;
  StartOrvan(second, "second");
  ChooseResultFiles(second, "res");
  second.WaitForRow(1, "Illegal or missing pathname");
  second.WaitForRow(24, "../OUT/RES.QRV is in use by another program: Locked by process " +
                            std::to_string(first.program->Pid()) + " (orvan)");
  EXPECT_EQ(second.program->RowText(25).find("**GO**"), std::string::npos) << second.program->Dump();
  // Other files are chosen.
  ChooseResultFiles(second, "res2");
  second.WaitForRow(1, "../OUT/RES2.QRV|ASC");
  second.WaitForRow(25, "**GO**");

  first.program->SendKey(TermKey::F8);
  first.WaitFor("Results saved, define new input file");
  first.WaitForRow(18, "SAVE");  // the menu again
  first.Quit();
  second.Quit();
  const std::string qrv = ReadFileBytes(dir.File("OUT/RES.QRV"));
  ASSERT_EQ(qrv.size(), 3u * 64u);
  EXPECT_EQ(qrv.substr(64, 2), "S1");
  EXPECT_EQ(qrv.substr(128, 2), "S2");
  EXPECT_EQ(ReadFileBytes(dir.File("OUT/RES2.QRV")), "");
}

}  // namespace
}  // namespace e2e
