// The instrument test programs PELU9, HAMOT1 and ZEBLO9 as the service
// technician runs them: the real program in a pseudo-terminal against the
// standalone simulated instrument, with its configuration file in a fresh
// working folder. Every wait has a deadline and blocks in poll(); nothing
// sleeps.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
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

// Generous deadlines for a loaded machine; the waits end as soon as the
// screen shows what they wait for.
constexpr auto kWait = 5s;

class ServiceEndToEnd : public ::testing::Test {
 protected:
  ServiceEndToEnd() : work(dir.File("work")) {
    std::filesystem::create_directory(work);
    platform::testing::WriteFileBytes(work + "/TOSK9.FAC", "3,90,12,0,1\r\n");
  }

  // Starts the simulator with extra options; false when it did not come up.
  bool StartInstrument(std::vector<std::string> options = {}) {
    std::vector<std::string> argv = {MK9SIM_PATH, "--link", Link(), "--transcript", Transcript(),
                                     "--reply-ms", "5"};
    argv.insert(argv.end(), options.begin(), options.end());
    instrument = std::make_unique<BackgroundProcess>(ProgramOptions{argv, {}, {}, {}});
    return instrument->WaitForLineContaining("/dev/", After(kWait)).has_value();
  }
  void StartProgram(const char* path, const std::vector<int>& ignoredSignals = {},
                    const std::vector<int>& blockedSignals = {}) {
    ProgramOptions options{{path},
                           {{"TOSK9_COM1", Link()}, {"TOSK9_PRINTER", Printer()}},
                           {},
                           work};
    options.ignoredSignals = ignoredSignals;
    options.blockedSignals = blockedSignals;
    program = std::make_unique<PtySession>(options);
  }
  bool WaitFor(const std::string& text) { return program->WaitForText(text, After(kWait)); }
  // Waits until the text is shown and the line end behind it has come.
  bool WaitForWholeLine(const std::string& text) {
    return program->WaitUntil(
        [&] { return program->ScreenContains(text) && program->CursorColumn() == 1; },
        After(kWait));
  }
  void Answer(const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(WaitFor(prompt)) << prompt << "\n" << program->Dump();
    program->SendKeys(keys);
  }
  std::optional<ExitStatus> WaitForExit() { return program->WaitForExit(After(kWait)); }
  std::string Link() const { return dir.File("COM1"); }
  std::string Transcript() const { return dir.File("transcript.txt"); }
  std::string Printer() const { return dir.File("printer.txt"); }

  platform::testing::TempDir dir;
  std::string work;
  std::unique_ptr<BackgroundProcess> instrument;
  std::unique_ptr<PtySession> program;
};

TEST_F(ServiceEndToEnd, Pelu9AnswersACommandRunsASeriesWithPrintoutAndEndsByQ) {
  ASSERT_TRUE(StartInstrument({"--measure-ms", "100", "--noise", "0"}));
  StartProgram(PELU9_PATH);
  Answer("Printer output (Y/N) ?", "y\r");
  Answer("$igma", "A");
  ASSERT_TRUE(program->WaitUntil(
      [&] { return Trimmed(program->RowText(1).substr(51)) == "** AUTO RANGE"; }, After(kWait)))
      << program->Dump();

  Answer("$igma", "$");
  Answer("Number of measuring - max.100  ?", "2\r");
  Answer("Remark ?", "bench check\r");
  EXPECT_TRUE(ScreenShows(*program, "Number of measuring =  2", After(kWait)));
  // The simulated specimen without noise: x and z of position 1, no spread.
  EXPECT_TRUE(ScreenShows(*program, "AVR 12.30  32.10 E-03 A/m", After(kWait)));
  EXPECT_TRUE(ScreenShows(*program, "SIG  0.000  0.000", After(kWait)));

  Answer("$igma", "Q");
  std::optional<ExitStatus> status = WaitForExit();
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  EXPECT_TRUE(CommandsAre(Transcript(), {"R", "A", "1", "1", "Q"}, After(kWait)));
  const std::string printed = platform::testing::ReadFileBytes(Printer());
  EXPECT_NE(printed.find("** AUTO RANGE            \r\nbench check\r\nP1 "), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("SIG  0.000  0.000\r\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("** LOCAL                 \r\n"), std::string::npos) << printed;
}

TEST_F(ServiceEndToEnd, Hamot1CountsIndexAnswersUntilEscBreaksItOff) {
  ASSERT_TRUE(StartInstrument({"--move-ms", "50"}));
  StartProgram(HAMOT1_PATH);
  ASSERT_TRUE(WaitFor("*****  Program HAMOT1 - test of setting on index pulse")) << program->Dump();
  ASSERT_TRUE(WaitFor("Ok/Bad:    1 /    0")) << program->Dump();
  EXPECT_TRUE(RowShows(*program, 2, "** REMOTE", After(kWait)));
  program->SendKey(TermKey::Esc);
  std::optional<ExitStatus> status = WaitForExit();
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  EXPECT_TRUE(program->ScreenContains("Ok/Bad:    1 /    0")) << program->Dump();
  // Esc is taken in the pause after the count; on a loaded machine it may
  // come only after the start of position 1, in the next pause.
  EXPECT_TRUE(CommandsShow(
      Transcript(),
      [](const std::vector<std::string>& c) {
        return c == std::vector<std::string>{"R", "i", "S"} ||
               c == std::vector<std::string>{"R", "i", "1", "S"};
      },
      After(kWait)));
}

TEST_F(ServiceEndToEnd, Zeblo9PassesKeysAndShowsAnswersThenEndsWithStopAndLocal) {
  ASSERT_TRUE(StartInstrument());
  StartProgram(ZEBLO9_PATH);
  Answer("Enter command :", "R");
  ASSERT_TRUE(WaitForWholeLine("** REMOTE")) << program->Dump();
  program->SendKeys("q");
  // What is still on its way when "Q" is typed would be read as the
  // answer to the closing "S".
  ASSERT_TRUE(WaitForWholeLine("** ILLEGAL COMMAND")) << program->Dump();
  program->SendKeys("Q");
  ASSERT_TRUE(WaitFor("Program terminated")) << program->Dump();
  std::optional<ExitStatus> status = WaitForExit();
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  EXPECT_TRUE(program->ScreenContains("** STOP")) << program->Dump();
  EXPECT_TRUE(program->ScreenContains("** LOCAL")) << program->Dump();
  EXPECT_TRUE(CommandsAre(Transcript(), {"R", "q", "S", "\\r", "Q", "\\r"}, After(kWait)));
}

TEST_F(ServiceEndToEnd, SilentInstrumentEndsPelu9WithTheCommunicationError) {
  ASSERT_TRUE(StartInstrument({"--fault", "silence,count=all"}));
  StartProgram(PELU9_PATH);
  Answer("Printer output (Y/N) ?", "n\r");
  // The answer to "R" is awaited 10 s.
  std::optional<ExitStatus> status = program->WaitForExit(After(10s + kWait));
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
  EXPECT_TRUE(program->ScreenContains("## RS-232C COMMUNICATION ERROR !")) << program->Dump();
  EXPECT_TRUE(program->ScreenContains("No message received")) << program->Dump();
}

TEST_F(ServiceEndToEnd, ConfigurationThatCannotBeUsedEndsEachProgramBeforeTheScreen) {
  std::remove((work + "/TOSK9.FAC").c_str());
  for (const char* path : {PELU9_PATH, HAMOT1_PATH, ZEBLO9_PATH}) {
    StartProgram(path);
    std::optional<ExitStatus> status = WaitForExit();
    ASSERT_TRUE(status) << path;
    EXPECT_TRUE(status->ExitedWith(2)) << path << ": " << status->Describe();
    EXPECT_TRUE(program->ScreenContains("TOSK9.FAC")) << path << "\n" << program->Dump();
    EXPECT_FALSE(program->AltScreen()) << path;
  }
}

TEST_F(ServiceEndToEnd, AnyFourOrientationConventionsAndAPortNumberEndingInTheDigitWillDo) {
  ASSERT_TRUE(StartInstrument());
  // Conventions the measuring programs refuse; port 11 means COM1.
  platform::testing::WriteFileBytes(work + "/TOSK9.FAC", "4 45 5 7 11\r\n");
  StartProgram(ZEBLO9_PATH);
  ASSERT_TRUE(WaitFor("Current communication port  : COM1")) << program->Dump();
  program->SendKeys("Q");
  std::optional<ExitStatus> status = WaitForExit();
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

// Each program closed while it waits for the technician's keys in its own
// way: PELU9 for a command, HAMOT1 in the pause between two index runs,
// ZEBLO9 for keys and the instrument's answers at once. Whether SIGHUP is
// ignored (nohup), blocked or left to the program, it ends at once as a
// hang-up ends it.
TEST_F(ServiceEndToEnd, TerminalClosedEndsEachProgramAsAHangUp) {
  struct Case {
    const char* path;
    const char* waitingAt;  // shown once the program waits for keys
    std::vector<int> ignored;
    std::vector<int> blocked;
  } cases[] = {
      {PELU9_PATH, "$igma", {SIGHUP}, {}},
      {HAMOT1_PATH, "Ok/Bad:    1 /    0", {SIGHUP}, {}},
      {ZEBLO9_PATH, "Enter command :", {SIGHUP}, {}},
      {ZEBLO9_PATH, "Enter command :", {}, {SIGHUP}},
      {ZEBLO9_PATH, "Enter command :", {}, {}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.path) + (c.ignored.empty() ? "" : ", SIGHUP ignored") +
                             (c.blocked.empty() ? "" : ", SIGHUP blocked");
    instrument.reset();
    ASSERT_TRUE(StartInstrument({"--move-ms", "50"})) << what;
    StartProgram(c.path, c.ignored, c.blocked);
    if (std::string(c.path) == PELU9_PATH) Answer("Printer output (Y/N) ?", "n\r");
    ASSERT_TRUE(WaitFor(c.waitingAt)) << what << "\n" << program->Dump();
    program->CloseTerminal();
    const std::optional<ExitStatus> status = program->WaitForExit(After(1s));
    ASSERT_TRUE(status) << what << ": still running a second after the terminal closed";
    EXPECT_TRUE(status->KilledBy(SIGHUP)) << what << ": " << status->Describe();
  }
}

}  // namespace
}  // namespace e2e
