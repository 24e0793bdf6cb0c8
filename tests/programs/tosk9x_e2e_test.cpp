// TOSK9X as the operator runs it: the real program in a pseudo-terminal
// against the standalone simulated instrument, with its configuration file
// in a fresh working folder and its printer output going to a file. Every
// wait has a deadline and blocks in poll(); nothing sleeps.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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
// The instrument's answer to the start-up "R" is awaited this long.
constexpr auto kHandshakeTimeOut = 10s;

class Tosk9xEndToEnd : public ::testing::Test {
 protected:
  // The program's working folder, where its configuration file goes.
  Tosk9xEndToEnd() : work(dir.File("work")) { std::filesystem::create_directory(work); }

  // Starts the simulator with extra options; false when it did not come up.
  bool StartInstrument(std::vector<std::string> options = {}) {
    std::vector<std::string> argv = {MK9SIM_PATH,    "--link",     Link(),
                                     "--transcript", Transcript(), "--measure-ms",
                                     "100",          "--reply-ms", "5"};
    argv.insert(argv.end(), options.begin(), options.end());
    instrument = std::make_unique<BackgroundProcess>(ProgramOptions{argv, {}, {}, {}});
    return instrument->WaitForLineContaining("/dev/", After(kWait)).has_value();
  }
  void WriteConfig(const std::string& text) {
    platform::testing::WriteFileBytes(work + "/TOSK9.FAC", text);
  }
  void StartProgram() {
    ProgramOptions options{{TOSK9X_PATH},
                           {{"TOSK9_COM1", Link()}, {"TOSK9_PRINTER", dir.File("printer.txt")}},
                           {},
                           work};
    program = std::make_unique<PtySession>(options);
  }
  // Answers the start-up dialogue: automatic holder, cylinder specimens,
  // data file TEST.MKA in the working folder, non-oriented specimens.
  void AnswerStartUp() {
    Answer("[A/M] ?", "\r");
    Answer("[Y/N] ?", "n");
    Answer("max. 8 chars", "TEST\r");
    Answer("OUTPUT PATH", "\r");
    Answer("Non-oriented specimen", "3");
    Answer("Press any key to continue", " ");
  }
  void Answer(const std::string& prompt, const std::string& keys) {
    ASSERT_TRUE(program->WaitForText(prompt, After(kWait))) << prompt << "\n" << program->Dump();
    program->SendKeys(keys);
  }
  // The logged instrument line at row 1, column 52.
  std::string LoggedLine() const {
    std::string row = program->RowText(1);
    return row.size() > 51 ? Trimmed(row.substr(51)) : "";
  }
  bool WaitForLogged(const std::string& line) {
    return program->WaitUntil([&] { return LoggedLine() == line; }, After(kWait));
  }
  bool WaitForSoftKeys(const std::string& firstLabel) {
    return static_cast<bool>(SoftKeysFrom(*program, firstLabel, After(kWait)));
  }
  // Presses a key and waits for the instrument's answer in the log.
  void PressAndAwait(TermKey key, const std::string& answer) {
    program->SendKey(key);
    EXPECT_TRUE(WaitForLogged(answer)) << answer << "\n" << program->Dump();
  }
  std::string Link() const { return dir.File("COM1"); }
  std::string Transcript() const { return dir.File("transcript.txt"); }

  platform::testing::TempDir dir;
  std::string work;
  std::unique_ptr<BackgroundProcess> instrument;
  std::unique_ptr<PtySession> program;
};

TEST_F(Tosk9xEndToEnd, OperatesTheInstrumentFromTheSoftKeysAndQuitsInOrder) {
  ASSERT_TRUE(StartInstrument());
  WriteConfig("3,90,12,0,1\r\n");
  StartProgram();
  AnswerStartUp();

  // The handshake, then the second "R" whose answer the line handler logs.
  ASSERT_TRUE(WaitForSoftKeys("REMOTE")) << program->Dump();
  EXPECT_TRUE(RowShows(*program, 25,
                       "1REMOTE 2  C/C  3REPEAT 4 MEAS  5 AUTO  6 RANGE 7 LOCAL 8 HELP  9 STOP  0 QUIT",
                       After(kWait)));
  ASSERT_TRUE(WaitForLogged("** REMOTE")) << program->Dump();
  EXPECT_TRUE(CommandsAre(Transcript(), {"R", "R"}, After(kWait)));

  PressAndAwait(TermKey::F5, "** AUTO RANGE");
  PressAndAwait(TermKey::F1, "** REMOTE");
  PressAndAwait(TermKey::F9, "** STOP");
  program->SendKey(TermKey::F6);
  ASSERT_TRUE(WaitForSoftKeys(" E-4 L")) << program->Dump();
  PressAndAwait(TermKey::F3, "** RANGE E-03");
  ASSERT_TRUE(WaitForSoftKeys("REMOTE")) << "the main menu returns\n" << program->Dump();
  PressAndAwait(TermKey::F7, "** LOCAL");
  EXPECT_TRUE(CommandsAre(Transcript(), {"R", "R", "A", "R", "S", "K", "Q"}, After(kWait)));

  program->SendKey(TermKey::F8);
  EXPECT_TRUE(RowShows(*program, 1, std::string(24, ' ') + "M A I N   M E N U", After(kWait)));
  EXPECT_TRUE(RowShows(*program, 3, "REMOTE      set instrument to remote mode", After(kWait)));
  EXPECT_TRUE(
      RowShows(*program, 15, "EXEC        execute automatic measurement routine", After(kWait)));
  EXPECT_TRUE(
      RowShows(*program, 22, "E-4 .. E+2  set manual range from E-4 to E+2 A/m", After(kWait)));

  program->SendKey(TermKey::F10);
  std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  EXPECT_TRUE(program->ScreenContains("Program terminated")) << program->Dump();
  EXPECT_TRUE(CommandsEndWith(Transcript(), {"S", "Q"}, After(kWait)));
}

// A program killed outright cannot put the line's settings back; the next
// start on the same simulator must set the line up and reach the main menu
// all the same, as after an orderly QUIT.
TEST_F(Tosk9xEndToEnd, StartsAgainOnTheLineOfAProgramThatWasKilled) {
  ASSERT_TRUE(StartInstrument());
  WriteConfig("3,90,12,0,1\r\n");
  StartProgram();
  AnswerStartUp();
  ASSERT_TRUE(WaitForSoftKeys("REMOTE")) << program->Dump();
  ASSERT_TRUE(WaitForLogged("** REMOTE")) << program->Dump();
  program->Signal(SIGKILL);
  std::optional<ExitStatus> killed = program->WaitForExit(After(kWait));
  ASSERT_TRUE(killed && killed->KilledBy(SIGKILL));

  StartProgram();
  AnswerStartUp();
  ASSERT_TRUE(WaitForSoftKeys("REMOTE")) << program->Dump();
  EXPECT_TRUE(WaitForLogged("** REMOTE")) << program->Dump();
  EXPECT_FALSE(program->ScreenContains("COMMUNICATION  ERROR")) << program->Dump();
  EXPECT_TRUE(CommandsAre(Transcript(), {"R", "R", "R", "R"}, After(kWait)));

  program->SendKey(TermKey::F10);
  std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

TEST_F(Tosk9xEndToEnd, SilentInstrumentGivesTheCommunicationErrorPageAndEndsAfterAKey) {
  ASSERT_TRUE(StartInstrument({"--fault", "silence,count=all"}));
  WriteConfig("3,90,12,0,1\r\n");
  StartProgram();
  AnswerStartUp();
  ASSERT_TRUE(
      program->WaitForText("####  RS-232  COMMUNICATION  ERROR", After(kHandshakeTimeOut + kWait)))
      << program->Dump();
  ASSERT_TRUE(program->WaitForText("Press any key to abort program", After(kWait)))
      << program->Dump();
  EXPECT_TRUE(
      ScreenShows(*program, "Switch off and on MK-9X and run TOSK9X program again", After(kWait)));
  EXPECT_FALSE(program->Exited()) << "the page waits for a key";
  program->SendKeys(" ");
  std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
  ASSERT_TRUE(status) << program->Dump();
  EXPECT_TRUE(status->exited && status->code != 0) << status->Describe();
  EXPECT_TRUE(CommandsAre(Transcript(), {"R"}, After(kWait)));
}

TEST_F(Tosk9xEndToEnd, ConfigurationThatCannotBeUsedEndsBeforeTheScreenWithAMessage) {
  struct Case {
    const char* what;
    const char* config;  // nullptr: no TOSK9.FAC
    std::vector<std::string> shown;
    std::vector<std::string> notShown;
  } cases[] = {
      {"missing file", nullptr, {"TOSK9.FAC", "not found"}, {}},
      {"too few numbers", "3,90,12\r\n", {"TOSK9.FAC", "five are needed"}, {}},
      {"invalid first parameter",
       "4,90,12,0,1\r\n",
       {"INVALID PARAMETER  1  !!", "MODIFY FILE  : TOSK9.FAC"},
       {}},
      {"invalid second and third parameters",
       "3,45,5,0,1\r\n",
       {"INVALID PARAMETER  2  !!", "MODIFY FILE  : TOSK9.FAC"},
       {"PARAMETER  3"}},
  };
  for (const Case& c : cases) {
    std::remove((work + "/TOSK9.FAC").c_str());
    if (c.config) WriteConfig(c.config);
    StartProgram();
    std::optional<ExitStatus> status = program->WaitForExit(After(kWait));
    ASSERT_TRUE(status) << c.what;
    EXPECT_TRUE(status->exited && status->code != 0) << c.what << ": " << status->Describe();
    for (const std::string& text : c.shown) {
      EXPECT_TRUE(program->ScreenContains(text)) << c.what << ": " << text << "\n"
                                                 << program->Dump();
    }
    for (const std::string& text : c.notShown) {
      EXPECT_FALSE(program->ScreenContains(text)) << c.what << ": " << text;
    }
    EXPECT_FALSE(program->ScreenContains("TOSK9X  ver.")) << c.what << ": the banner came";
    EXPECT_FALSE(program->AltScreen()) << c.what;
  }
}

}  // namespace
}  // namespace e2e
