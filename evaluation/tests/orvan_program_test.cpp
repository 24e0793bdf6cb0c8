/*
 * Runs the program on a simulated machine and checks what the operator and the disk would see. A
 * test writes its settings and data files first, calls Start, queues key presses at points of the
 * virtual clock, and then lets Turn carry the record loop forward. Turn is expected to be true
 * where a pass of the loop completes, with or without a stored result, and false where the program
 * is left waiting for a key. What counts afterwards is read from the screen rows, the function key
 * labels and traps, the program's flags and the bytes of the result files. Keys meant for the
 * start-up itself have to be queued before Start, because the clock runs on while Start works.
 */
#include "evaluation/orvan_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "evaluation/evaluation_menu.h"
#include "evaluation/file_selection.h"
#include "evaluation/result_storage.h"
#include "evaluation/tests/orvan_test_support.h"
#include "platform/file_lock.h"
#include "platform/testing/faulty_disk.h"

namespace evaluation {
namespace {

using platform::KeyCode;
using platform::Trap;
using platform::TrapState;

// Shares the scenario's folder, machine and program, and adds readers that cut the compared pieces
// out of screen rows and result files. Columns and record numbers count from 1 here, while the
// string offsets beneath them count from 0.
class OrvanProgramTest : public testing::OrvanScenario {
 protected:
  std::string Label(int key) { return machine.screen.SoftKeyLabel(key); }
  TrapState KeyState(int key) { return machine.runtime.State(platform::FunctionKeyTrap(key)); }
  // Each title bar is 39 cells wide, so an empty bar equals 39 blanks and a shorter text has to be
  // padded before it can match.
  std::string Bar(int column) { return Row(1).substr(static_cast<std::size_t>(column - 1), 39); }
  // Result records are 64 bytes long and record 1 is the file's header, so the first specimen is
  // record 2: (2 - 1) * 64 = 64 is the offset of its name. The name fills 12 bytes, padded with
  // blanks, which is why expected names carry trailing spaces.
  std::string ResultName(int record) {
    return ResultFile().substr(static_cast<std::size_t>(record - 1) * 64, 12);
  }
  // The names of the sheets in the result sheets file, in order.
  std::vector<std::string> SheetNames() {
    std::vector<std::string> names;
    const std::string sheets = dir.Read("RES.ASA");
    std::size_t start = 0;
    bool sheetStart = true;
    // Steps over the two bytes of each line end. Text after the last line end is not looked at, so
    // a sheet whose first line was cut off does not count as a sheet.
    for (std::size_t end; (end = sheets.find("\r\n", start)) != std::string::npos; start = end + 2) {
      const std::string line = sheets.substr(start, end - start);
      // The first word of a sheet's first line is the specimen name. A line without a blank is
      // taken whole, because find then gives npos.
      if (sheetStart) names.push_back(line.substr(0, line.find(' ')));
      // A line holding just a form feed closes a sheet, so the line after it starts the next one.
      // "S1 ..", "\f", "S2 .." gives S1 and S2; a specimen evaluated twice would be listed twice.
      sheetStart = line == "\f";
    }
    return names;
  }
  // Specimen S1, oriented from the geological data file SITE.GED.
  void WriteOrientedRun() {
    // Both switches are needed: the run has to count as oriented, and the orientation has to come
    // from the file instead of the memo book entry.
    EvaluationSettings s = StoredRun();
    s.nonOrientedInput = false;
    s.geoFileInput = true;
    WriteSettings(s);
    WriteData({testing::StandardLine("S1")});
    dir.Write("SITE.GED", testing::GeoHeaderText(6, 90, 6, 0) +
                              testing::GeoRecordText("S1", 10, 20, "B1", {30, 40, 50, 60}, "00", {0, 0, 0, 0}));
  }
};

TEST_F(OrvanProgramTest, StartUpOpensTheStoredFilesAndTheMenuOffersGo) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  EXPECT_EQ(machine.clock.Now(), 2000);  // the title screen stood for two seconds
  EXPECT_EQ(Screen().VisualPage(), kProgramPage);
  EXPECT_EQ(Screen().ActivePage(), kProgramPage);
  EXPECT_EQ(Bar(kInputBarColumn), TitleBarText(dir.File("SITE") + ".DAT"));
  EXPECT_EQ(Screen().PageCell(kProgramPage, 1, 5).foreground, kInputBarAttribute);
  EXPECT_EQ(Bar(kOutputBarColumn), TitleBarText(dir.File("RES") + ".QRV|ASC"));
  // Palette colour 0 is the steady state of both bars. A blinking bar changes between 0 and 7, as
  // the path error test shows.
  EXPECT_EQ(Screen().PaletteColour(kInputBarAttribute), 0);
  EXPECT_EQ(Screen().PaletteColour(kOutputBarAttribute), 0);
  // Kill and Exit are labelled as soon as the start-up ends; the other labels are checked after
  // the menu has run.
  EXPECT_EQ(Label(9), " Kill ");
  EXPECT_EQ(Label(10), " Exit ");
  EXPECT_EQ(SavedSettings(), StoredRun());

  EXPECT_FALSE(Turn());  // the menu waits for the operator
  // An available key has a label of six characters. Key 5 has no function and an empty label,
  // which differs from the six blanks that key 8 shows while GO is unavailable.
  const std::string labels[] = {" Help ", " Anfac", " Orpar", "Config", "", " Infil", "Outfil", "**GO**", " Kill ",
                                " Exit "};
  for (int key = 1; key <= 10; ++key) EXPECT_EQ(Label(key), labels[key - 1]) << key;
  for (int key : {1, 2, 3, 4, 6, 7, 8, 9, 10}) EXPECT_EQ(KeyState(key), TrapState::On) << key;
  EXPECT_EQ(KeyState(5), TrapState::Off);
  // F12, the shell key, stays off until a record is being evaluated, although the rest of the menu
  // is ready.
  EXPECT_EQ(KeyState(12), TrapState::Off);
  // The settings panel stands in the text area.
  EXPECT_EQ(Row(18).substr(28, 21), "        SAVE         ");
}

TEST_F(OrvanProgramTest, TitleScreenStandsOnItsOwnPageInTheTitleColours) {
  EvaluationSettings s = StoredRun();
  s.colorDisplay = true;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1")});
  // The title screen seen from a timer tick during its wait.
  std::vector<platform::TextScreen> seen;
  // The title page has been left by the time Start returns, so the whole screen is copied at each
  // tick and examined later.
  machine.runtime.Bind(Trap::Timer, [&] { seen.push_back(machine.screen); });
  // A tick every quarter of a second falls well inside the two seconds the title stands.
  machine.runtime.SetTimerPeriod(0.25);
  machine.runtime.SetTrap(Trap::Timer, TrapState::On);
  Start();
  // Stops the test here if no tick came, since the next line reads the first copy.
  ASSERT_GE(seen.size(), 1u);
  const platform::TextScreen& title = seen[0];
  EXPECT_EQ(title.VisualPage(), kTitlePage);
  std::string row7;
  for (int column = 27; column < 27 + static_cast<int>(kProgramTitle.size()); ++column) {
    row7 += static_cast<char>(title.PageCell(kTitlePage, 7, column).ch);
  }
  EXPECT_EQ(row7, kProgramTitle);
  EXPECT_EQ(title.PageCell(kTitlePage, 7, 27).foreground, 14);
  // The first and the last cell of the page together show that the title colours fill all of it,
  // not just the text.
  EXPECT_EQ(title.PageCell(kTitlePage, 1, 1), (platform::Cell{' ', 14, 6}));
  EXPECT_EQ(title.PageCell(kTitlePage, 25, 80), (platform::Cell{' ', 14, 6}));
}

TEST_F(OrvanProgramTest, TitleScreenWaitEndsAtAKeyWhichIsTaken) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  // Queued before Start, since the wait it has to end happens inside Start.
  machine.keyboard.Press(platform::Key::Char('x'), 500);
  Start();
  EXPECT_EQ(machine.clock.Now(), 500);
  // The key that ended the wait must not be left over, or the menu or the first dialog would
  // receive it.
  EXPECT_FALSE(machine.runtime.InKey().has_value());
}

TEST_F(OrvanProgramTest, FactorAndParameterKeysRunTheirDialogsAndGiveTheScreenBack) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  // The presses are spaced so that F3 arrives after the first dialog has had its answer; each
  // dialog takes one "n".
  Press(KeyCode::F2, Later(100));
  Type("n", Later(200));  // the stored factors: no changes
  Press(KeyCode::F3, Later(300));
  Type("n", Later(400));  // the stored parameters: no changes
  EXPECT_FALSE(Turn());
  EXPECT_TRUE(Screen().SoftKeysShown());
  // The dialogs must give the text area back as rows 3 to 24. That keeps the title bars at the top
  // and the key labels in row 25 out of its reach.
  EXPECT_EQ(Screen().ViewportTop(), 3);
  EXPECT_EQ(Screen().ViewportBottom(), 24);
  EXPECT_EQ(Row(18).substr(28, 21), "        SAVE         ");
  EXPECT_EQ(Label(2), " Anfac");
  EXPECT_EQ(Label(3), " Orpar");
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST_F(OrvanProgramTest, FailingInputAtStartUpLeavesTheResultFilesClosedAndGoUnavailable) {
  EvaluationSettings s = StoredRun();
  s.inputBaseName = dir.File("MISSING");
  WriteSettings(s);
  Start();
  EXPECT_FALSE(program->Flags().inputReady);
  EXPECT_FALSE(program->Flags().outputReady);  // not opened, although its name is good
  EXPECT_EQ(Bar(kInputBarColumn), "      Illegal or missing pathname      ");
  // Blank, not the error text: the output name was not tried at all, so nothing may be said
  // against it.
  EXPECT_EQ(Bar(kOutputBarColumn), std::string(39, ' '));
  EXPECT_FALSE(Turn());
  // Six blanks and a trap that is off belong together: the key shows nothing and a press of it has
  // no effect.
  EXPECT_EQ(Label(8), "      ");
  EXPECT_EQ(KeyState(8), TrapState::Off);
  // GO pressed now does nothing; no title blinks before a record was
  // evaluated (no timer ticks: the menu waits for keys only).
  Press(KeyCode::F8, Later(100));
  EXPECT_FALSE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 0);
  EXPECT_EQ(Screen().PaletteColour(kInputBarAttribute), 0);

  // F7 opens the result files; GO still waits for an input file.
  Press(KeyCode::F7, Later(100));
  Type("\r", Later(200));
  Type("res\r", Later(300));
  EXPECT_FALSE(Turn());
  EXPECT_TRUE(program->Flags().outputReady);
  // GO needs both files. With the output open and the input still failed, its label stays blank.
  EXPECT_EQ(Label(8), "      ");
}

TEST_F(OrvanProgramTest, KeysTypedInTheMenuAreNotTakenByTheNextDialog) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  // Both characters reach the menu, which has no use for them. If they stayed queued, they would
  // come ahead of the answers to the F6 dialog below and spoil the file name.
  Type("zz", Later(100));
  EXPECT_FALSE(Turn());
  Press(KeyCode::F6, Later(100));
  Type("\r", Later(200));
  Type("site\r", Later(300));
  EXPECT_FALSE(Turn());
  // The name typed as "site" is stored in capitals with the working folder put in front.
  EXPECT_EQ(program->Settings().inputBaseName, platform::CurrentDirectory() + "/SITE");
  EXPECT_TRUE(program->Flags().inputReady);
}

TEST_F(OrvanProgramTest, GoEvaluatesEveryRecordWithoutFurtherKeysAndEndsTheInput) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2", 0), testing::StandardLine("S3")});
  Start();
  // One press is enough for the three records: while autoContinue is set, each turn goes straight
  // on to the next line of the input.
  Press(KeyCode::F8);
  for (int record = 1; record <= 3; ++record) {
    ASSERT_TRUE(Turn()) << record;
    EXPECT_EQ(program->EvaluatedRecords(), record);
  }
  EXPECT_EQ(StoredResults(), 3);
  // One header and three results of 64 bytes each, 256 bytes in all; nothing else may be appended.
  EXPECT_EQ(ResultFile().size(), 4u * 64u);
  EXPECT_EQ(ResultName(2), "S1          ");
  EXPECT_EQ(ResultName(4), "S3          ");
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"S1", "S2", "S3"}));
  // The scratch file holds one sheet at a time, so after the run it begins with the last specimen,
  // while RES.ASA has collected all three.
  EXPECT_EQ(dir.Read("SCRATCH.PAD").substr(0, 2), "S3");
  // The end of the input.
  EXPECT_EQ(Row(kEndOfInputRow).substr(0, kEndOfInput.size()), kEndOfInput);
  EXPECT_EQ(Bar(kInputBarColumn), std::string(39, ' '));
  EXPECT_FALSE(program->Flags().inputReady);
  EXPECT_FALSE(program->Flags().autoContinue);
  EXPECT_EQ(Label(8), "");  // the menu's keys stay off until the menu runs again
  EXPECT_EQ(Label(9), " Kill ");

  // The menu now waits, woken only by the one-second timer: ten seconds
  // cost about ten waits, not a spin.
  const int waitsBefore = machine.clock.Waits();
  ExitAt(Later(10000));
  // The upper bound catches a menu that polls, the lower one a timer that does not wake it. Ten
  // seconds at one wake a second give ten waits, with a little room on both sides.
  EXPECT_LE(machine.clock.Waits() - waitsBefore, 12);
  EXPECT_GE(machine.clock.Waits() - waitsBefore, 9);
}

TEST_F(OrvanProgramTest, GoOnAnInputFileWithoutAnyLineEndsTheInput) {
  WriteSettings(StoredRun());
  WriteData({});
  Start();
  Press(KeyCode::F8);
  // Meeting the end of the input completes a turn even though no record was evaluated.
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 0);
  EXPECT_EQ(Row(kEndOfInputRow).substr(0, kEndOfInput.size()), kEndOfInput);
  EXPECT_FALSE(program->Flags().inputReady);
}

TEST_F(OrvanProgramTest, KillDuringTheMemoBookEntryAbandonsTheRecordOnceTheLineIsEntered) {
  EvaluationSettings s = StoredRun();
  s.nonOrientedInput = false;
  s.memoBookInput = true;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2")});
  Start();
  Press(KeyCode::F8);
  Type("1", Later(100));
  Press(KeyCode::F9, Later(200));
  Type("2,3\r", Later(300));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 0);
  EXPECT_EQ(StoredResults(), 0);
  EXPECT_TRUE(program->Flags().autoContinue);  // the automatic run goes on
  // The next record follows without a key.
  Type("5,6\r", Later(100));
  // The memo book asks a second question after the line with the two angles; "0" answers it. The
  // killed record did not get that far and needed no such key.
  Type("0", Later(200));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(StoredResults(), 1);
  // The abandoned S1 leaves no gap: S2 takes record 2, the first place after the header.
  EXPECT_EQ(ResultName(2), "S2          ");
  // The 5 comes from the second entry, so nothing of the abandoned 12,3 was carried over.
  EXPECT_EQ(program->LastRecord().orientation.enteredSamplingAzimuth, 5);
}

TEST_F(OrvanProgramTest, KillOnTheLastRecordLeadsThroughTheMenuToTheEndOfInput) {
  EvaluationSettings s = StoredRun();
  s.nonOrientedInput = false;
  s.memoBookInput = true;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1")});
  Start();
  Press(KeyCode::F8);
  Press(KeyCode::F9, Later(100));
  Type("1,2\r", Later(200));
  ASSERT_TRUE(Turn());
  // The input still counts as ready, because a killed record does not look ahead. That no line
  // follows is found when the next one is read.
  EXPECT_TRUE(program->Flags().inputReady);
  ASSERT_TRUE(Turn());  // one pass of the menu, then the end of the input
  EXPECT_EQ(Row(kEndOfInputRow).substr(0, kEndOfInput.size()), kEndOfInput);
  EXPECT_EQ(StoredResults(), 0);
  EXPECT_FALSE(program->Flags().inputReady);
}

TEST_F(OrvanProgramTest, KillInTheMenuOnlyRedrawsThePanelAndTheKeysAndStaysAvailable) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  Press(KeyCode::F9, Later(100));
  // Kill ends the menu's pass without a record, so the turn completes; with no run in progress,
  // the next turn returns to the waiting menu.
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 0);
  EXPECT_TRUE(program->Flags().inputReady);
  EXPECT_EQ(Row(18).substr(28, 21), "        SAVE         ");
  EXPECT_FALSE(Turn());
  EXPECT_EQ(Label(9), " Kill ");
  EXPECT_EQ(KeyState(9), TrapState::On);

  // Also after a dialog that cleared the keys.
  Press(KeyCode::F4, Later(100));
  Press(KeyCode::Esc, Later(200));
  EXPECT_FALSE(Turn());
  EXPECT_EQ(Label(9), " Kill ");
  EXPECT_EQ(KeyState(9), TrapState::On);
  EXPECT_EQ(Label(8), "**GO**");
}

TEST_F(OrvanProgramTest, SettingsKeyEditsThePanelAndTheNewColoursHoldAtOnce) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  Press(KeyCode::F4, Later(100));
  // In the panel "c" switches the colour display and "q" the quick method; Esc leaves it, and the
  // saved file then has both changes.
  Type("cq", Later(200));
  Press(KeyCode::Esc, Later(300));
  EXPECT_FALSE(Turn());
  EXPECT_TRUE(SavedSettings().colorDisplay);
  EXPECT_TRUE(SavedSettings().quickMethod);
  // Row 3 is the top of the text area. Its cell already has the colour attributes, so the screen
  // was drawn anew without a restart.
  EXPECT_EQ(Screen().PageCell(kProgramPage, 3, 1), (platform::Cell{177, 2, 0}));
}

TEST_F(OrvanProgramTest, FormatCheckCorrectsTheSystemToTheFirstLineOfTheFile) {
  EvaluationSettings s = StoredRun();
  // The stored setting asks for the quick method, whose lines have 9 values, but the file holds
  // standard lines with 18. The first line decides, and the corrected setting is also written back
  // to the settings file.
  s.quickMethod = true;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2")});
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  EXPECT_FALSE(SavedSettings().quickMethod);
  EXPECT_EQ(program->LastRecord().record.valueCount, 18);
  // The second record must pass under the corrected setting without another correction or a key.
  ASSERT_TRUE(Turn());
  EXPECT_EQ(StoredResults(), 2);
}

TEST_F(OrvanProgramTest, ShellKeyIsDeadBeforeTheFirstRecordAndKeepsTheScreenDuringAnEvaluation) {
  EvaluationSettings s = StoredRun();
  s.nonOrientedInput = false;
  s.memoBookInput = true;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1")});
  Start();
  // No record has been started yet, so the trap is off and the press is lost, not kept for later.
  Press(KeyCode::F12, Later(100));
  EXPECT_FALSE(Turn());
  EXPECT_TRUE(machine.processes.Calls().empty());

  std::vector<int> pages;
  // Runs in place of the shell, the one moment at which the pages in use during the call can be
  // read. The 0 it returns is the exit status the program gets.
  machine.processes.OnRun([&](const platform::testing::ProcessCall& call) {
    EXPECT_TRUE(call.shell);
    pages = {Screen().ActivePage(), Screen().VisualPage()};
    return 0;
  });
  Press(KeyCode::F8, Later(100));
  Type("1,2\r", Later(200));
  // At 250 the evaluation stands between its two questions, answered at 200 and 300. The shell
  // therefore interrupts a record that is half entered.
  Press(KeyCode::F12, Later(250));
  Type("0", Later(300));
  ASSERT_TRUE(Turn());
  ASSERT_EQ(machine.processes.Calls().size(), 1u);
  // The shell has a page of its own, so the program's page keeps its contents and just has to be
  // selected again afterwards.
  EXPECT_EQ(pages, (std::vector<int>{kShellPage, kShellPage}));
  EXPECT_EQ(Screen().ActivePage(), kProgramPage);
  EXPECT_EQ(Screen().VisualPage(), kProgramPage);
  EXPECT_EQ(StoredResults(), 1);  // the evaluation went on
}

TEST_F(OrvanProgramTest, PathErrorBlinksInTheMenuOnceARecordHasBeenEvaluated) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  Press(KeyCode::F8);
  // This record is needed first: without an evaluated one the titles do not blink, and F12 would
  // be dead and take no samples.
  ASSERT_TRUE(Turn());
  // A failed input file now: its bar blinks at the timer's pace.
  Press(KeyCode::F6, Later(100));
  Type("\r", Later(200));
  Type("missing\r", Later(300));
  std::vector<int> shown;
  // Uses the shell call as a probe that reads the bar's colour while the menu is still waiting.
  machine.processes.OnRun([&](const platform::testing::ProcessCall&) {
    shown.push_back(Screen().PaletteColour(kInputBarAttribute));
    return 0;
  });
  // The presses come at 1800, 2800, 3800 and 4800, one second apart like the timer. One tick
  // therefore lies between neighbours, and samples one and three must agree, as must two and four.
  for (int second = 1; second <= 4; ++second) Press(KeyCode::F12, Later(300 + 1000 * second + 500));
  ExitAt(Later(6000));
  EXPECT_TRUE(program->Flags().inputPathError);
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[0], shown[1]);
  EXPECT_EQ(shown[0], shown[2]);
  EXPECT_EQ(shown[1], shown[3]);
  // Which of the two colours comes first depends on when the timer was started, so both orders are
  // accepted.
  EXPECT_TRUE((shown[0] == 7 && shown[1] == 0) || (shown[0] == 0 && shown[1] == 7));
}

TEST_F(OrvanProgramTest, HelpKeyRunsTheViewerOnTheHelpFileAndFallsBackToThePager) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  // The status holds for both calls: the viewer fails, the pager is tried next, and its failure
  // too must leave the menu as it was.
  machine.processes.SetExitStatus(-1);
  Press(KeyCode::F1, Later(100));
  EXPECT_FALSE(Turn());
  using platform::testing::ProcessCall;
  EXPECT_EQ(machine.processes.Calls(),
            (std::vector<ProcessCall>{{"NOTIX", {"ORVAN.HLP"}, false}, {"less", {"ORVAN.HLP"}, false}}));
  EXPECT_EQ(Screen().VisualPage(), kProgramPage);
  EXPECT_EQ(Label(1), " Help ");
}

TEST_F(OrvanProgramTest, GeologicalFileDialogComesAtTheFirstRecordOfTheRunOnly) {
  WriteOrientedRun();
  Start();
  Press(KeyCode::F8);
  Type("n", Later(100));  // "Any changes [Y/N] ? "
  ASSERT_TRUE(Turn());
  EXPECT_EQ(StoredResults(), 1);
  // The question is settled for the whole session, not per opening of the input, which is why the
  // second GO below has no "n" queued. If the dialog came again, that turn would wait for a key
  // and fail the test.
  EXPECT_FALSE(program->Flags().geoConfirmPending);
  // The same file opened again: no dialog, no key needed.
  Press(KeyCode::F6, Later(100));
  Type("\r", Later(200));
  Type("site\r", Later(300));
  Press(KeyCode::F8, Later(400));
  ASSERT_TRUE(Turn());
  // The second run adds to the result file instead of starting it anew, so the same specimen is
  // now stored twice.
  EXPECT_EQ(StoredResults(), 2);
  // 10 is the azimuth written for S1 in SITE.GED: the file was used although its dialog did not
  // come up.
  EXPECT_EQ(program->LastRecord().orientation.enteredSamplingAzimuth, 10);
}

// The menu keys are off during a record: a press of one is lost and does
// not answer the orientation dialog's question for the operator.
TEST_F(OrvanProgramTest, AKeySwitchedOffDuringTheRecordDoesNotAnswerTheNextQuestion) {
  WriteOrientedRun();
  Start();
  Press(KeyCode::F8);
  Press(KeyCode::F4, Later(100));  // before "Any changes [Y/N] ? "
  EXPECT_FALSE(Turn()) << "the question waits for its answer";
  EXPECT_EQ(StoredResults(), 0);
}

TEST_F(OrvanProgramTest, ExitKeyClearsTheScreenAndEndsTheProgram) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  Start();
  try {
    Press(KeyCode::F10, Later(100));
    // Exit leaves the loop by throwing ProgramEnd, so the loop needs no end of its own.
    // RecordLoopTurn is called directly to let the exception reach the handler below.
    for (;;) program->RecordLoopTurn();
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  for (int key = 1; key <= 9; ++key) EXPECT_EQ(KeyState(key), TrapState::Off) << key;
  EXPECT_EQ(Label(10), " Exit ");
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(Row(18), std::string(80, ' '));
}

TEST_F(OrvanProgramTest, SettingsThatCannotBeWrittenAreReportedAndStayInForce) {
  // ORVAN.SAV cannot be replaced: a folder stands in its place.
  std::filesystem::create_directory(dir.File("ORVAN.SAV"));
  WriteData({testing::StandardLine("S1")});
  Start();
  Press(KeyCode::F4, Later(100));
  Type("d", Later(200));
  Press(KeyCode::Esc, Later(300));
  EXPECT_FALSE(Turn());
  EXPECT_TRUE(program->Settings().toDisk);  // the panel's later loads keep it
  EXPECT_EQ(Row(kNoticeRow).substr(0, kSettingsNotWritten.size()), kSettingsNotWritten);
  // The star marks a switch that is on. The panel is drawn from the settings in force, not from
  // the file that could not be written.
  EXPECT_EQ(Row(11).substr(28, 21), " To Disk(ette)   *   ");
}

TEST_F(OrvanProgramTest, FileOfAnotherFormatIsNotEvaluatedAndWaitsForANewInputFile) {
  WriteSettings(StoredRun());
  // Twelve values fit neither the 9 of the quick method nor the 18 of the standard one. The first
  // line decides for the whole file, so the good S2 behind it is not evaluated either.
  std::vector<float> twelve(12, 0.01f);
  WriteData({testing::AnisotropyLine("S1", 50E-6f, 0.02f, twelve), testing::StandardLine("S2")});
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 0);
  EXPECT_FALSE(program->Flags().inputReady);
  EXPECT_FALSE(program->Flags().autoContinue);
  EXPECT_TRUE(ScreenShows("FATAL ERROR - bad diskette format"));
  EXPECT_FALSE(Turn());  // the menu waits
  EXPECT_EQ(Label(8), "      ");
  EXPECT_EQ(Row(kNoticeRow).substr(0, kBadDisketteFormat.size()), kBadDisketteFormat);
  EXPECT_EQ(StoredResults(), 0);
}

TEST_F(OrvanProgramTest, NoiseFreeIsotropicRecordShowsBlankTestsAndAngles) {
  // The fit of such a record is exact up to the round-off of single
  // precision.
  WriteSettings(StoredRun());
  // The unit tensor: all three principal values are 1, so no axis stands out and the angles
  // between axes have no meaning.
  const std::array<float, 9> isotropic = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  WriteData({testing::AnisotropyLine("ISO", 50E-6f, 0.02f, testing::DesignValues(isotropic, false))});
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  ASSERT_EQ(program->EvaluatedRecords(), 1);
  EXPECT_EQ(StoredResults(), 1);
  const RecordEvaluation& record = program->LastRecord();
  // Shows that the blanks below do not depend on a residual of exactly 0; a comparison with 0
  // alone would let the round-off through and print meaningless test values.
  EXPECT_GT(record.fit.residualSigma, 0);  // round-off, not exactly 0
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(record.statistics.principalValues(i), 1);
  const std::vector<std::string>& sheet = record.sheetLines;
  ASSERT_GT(sheet.size(), 24u);
  EXPECT_EQ(sheet[17].substr(37), std::string(33, ' '));  // F, F12, F23
  EXPECT_EQ(sheet[23].substr(36), std::string(33, ' '));  // E12, E23, E13
  EXPECT_EQ(sheet[24], "+- 0.0000      0.0000      0.0000" + std::string(9, ' ') + "[" + std::string(26, ' ') + "]");
}

TEST_F(OrvanProgramTest, RecordWhoseDiagonalSumsToRoundOffIsRefusedAndTheRunGoesOn) {
  // In decimal each diagonal component of the fit sums to exactly 0 (k11
  // from 0.1 + 0.2 - 0.3, k22 from 0.1 - 0.4 + 0.3, k33 from 0.2 - 0.7 +
  // 0.5), in single precision to some 1E-10 beside off-diagonal components
  // of some 1E-3.
  WriteSettings(StoredRun());
  const std::vector<float> values = {1E-3f, 1E-3f,  5E-4f,  2E-3f, 4E-3f, 5E-4f, 5E-4f, 3E-3f, 2E-3f,
                                     5E-4f, 0,      7E-3f,  -3E-3f, 5E-4f, 5E-3f, 0,     5E-4f, 0};
  WriteData({testing::AnisotropyLine("ROUND", 50E-6f, 0.02f, values), testing::StandardLine("S2")});
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 0);
  EXPECT_EQ(StoredResults(), 0);
  EXPECT_TRUE(ScreenShows(std::string(kZeroTensor)));
  EXPECT_GE(machine.speaker.Beeps(), 1);
  EXPECT_TRUE(program->Flags().autoContinue);
  ASSERT_TRUE(Turn());
  EXPECT_EQ(StoredResults(), 1);
  // The refused record takes no place in the result file: S2 is the first result, in record 2.
  EXPECT_EQ(ResultName(2), "S2          ");
}

TEST_F(OrvanProgramTest, RecordOutOfStepIsReportedAndTheRunGoesOnWithTheNextRecordsUnderTheirNames) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("A1"), testing::QuickLine("Q1"), testing::StandardLine("A2"),
             testing::StandardLine("A3")});
  Start();
  Press(KeyCode::F8);
  std::vector<std::string> shown;
  // Four lines take four turns, the skipped one included. The screen is searched after each of
  // them, because a later record may replace the message.
  for (int turn = 1; turn <= 4; ++turn) {
    ASSERT_TRUE(Turn()) << turn;
    if (ScreenShows("Record Q1 (line 2) not evaluated: 9 values, 18 expected")) shown.push_back("Q1");
  }
  // Exactly one entry: the message appeared, and it was gone again after the next turn.
  EXPECT_EQ(shown, (std::vector<std::string>{"Q1"}));
  EXPECT_EQ(program->EvaluatedRecords(), 3);
  EXPECT_EQ(StoredResults(), 3);
  EXPECT_EQ(ResultName(2), "A1          ");
  EXPECT_EQ(ResultName(3), "A2          ");
  EXPECT_EQ(ResultName(4), "A3          ");
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"A1", "A2", "A3"}));
  // The turn that evaluates A3 also finds the end of the input, so no fifth turn is needed to show
  // it.
  EXPECT_EQ(Row(kEndOfInputRow).substr(0, kEndOfInput.size()), kEndOfInput);
}

// What the operator last saw: row 25 as the terminal was last drawn.
class SeenScreen : public platform::ScreenRenderer {
 public:
  // Keeps the row at the moment of drawing. The screen's memory may already have changed without
  // the operator having seen it.
  void Render(const platform::TextScreen& screen) override { row25 = screen.VisibleRow(platform::kScreenRows); }
  void Suspend() override {}
  void Resume() override {}
  std::string row25;
};

TEST_F(OrvanProgramTest, StalledPrinterShowsNoMenuKeysAndExitDuringTheStallKeepsTheRecord) {
  EvaluationSettings s = StoredRun();
  s.toPrinter = true;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2")});
  SeenScreen seen;
  // The screen keeps a pointer to a local object, so the renderer is taken off again at the end of
  // the test.
  Screen().SetRenderer(&seen);
  Start();
  std::string seenWhilePrinting;
  // A value no count can have. If the printer were never written to, the two searches for key
  // labels would pass on an empty string, but the check for 1 would fail.
  int storedWhilePrinting = -1;
  std::string sheetsWhilePrinting;
  machine.printer.OnWrite([&] {
    seenWhilePrinting = seen.row25;
    storedWhilePrinting = StoredResults();
    sheetsWhilePrinting = dir.Read("RES.ASA");
    // The printer does not take the data: Exit is pressed while the
    // program waits its time limit out.
    machine.printer.OnWrite(nullptr);
    // Exit falls due at 4000, inside the 10000 by which the clock is moved on; the printer then
    // fails, which ends the stalled write. Exit is acted on after that, with S1 already stored.
    Press(KeyCode::F10, Later(4000));
    machine.clock.Advance(10000);
    machine.printer.FailFromNow();
  });
  Press(KeyCode::F8, Later(100));
  EXPECT_THROW(
      {
        for (;;) program->RecordLoopTurn();
      },
      platform::ProgramEnd);
  EXPECT_EQ(seenWhilePrinting.find("GO"), std::string::npos) << seenWhilePrinting;
  EXPECT_EQ(seenWhilePrinting.find("Exit"), std::string::npos) << seenWhilePrinting;
  EXPECT_EQ(storedWhilePrinting, 1);  // on the disk before the printer was written to
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"S1"}));
  // The sheet was complete before printing began, and neither the printer's failure nor Exit
  // changed it.
  EXPECT_EQ(sheetsWhilePrinting, dir.Read("RES.ASA"));
  EXPECT_EQ(StoredResults(), 1);
  EXPECT_EQ(ResultName(2), "S1          ");
  Screen().SetRenderer(nullptr);
}

TEST_F(OrvanProgramTest, WorkingFolderThatCannotTakeTheScratchSheetIsNamedWhenTheInputIsChosen) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2")});
  platform::testing::FaultyDisk disk;
  // EROFS stands for a folder that can be read but not written. Just the scratch sheet is refused;
  // the result files still open, so GO is offered.
  disk.DenyWriting("SCRATCH.PAD", EROFS);
  Start();
  const std::string problem = "SCRATCH.PAD cannot be written in " + platform::CurrentDirectory() + ": " +
                              std::strerror(EROFS);
  EXPECT_TRUE(program->Flags().inputReady);
  EXPECT_EQ(program->Notice(), problem);
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  EXPECT_FALSE(Turn());  // the menu waits, the message under the panel
  // The first 33 characters are the fixed words up to the folder's name. The folder may be long
  // enough to run past the 80 columns of the row, so the full text is compared in Notice instead.
  EXPECT_EQ(Row(kNoticeRow).substr(0, 33), problem.substr(0, 33));

  // GO all the same: the work file is blamed, not the input file, and the
  // run stops.
  Press(KeyCode::F8, Later(100));
  ASSERT_TRUE(Turn());
  EXPECT_FALSE(ScreenShows(std::string(kInputReadFailed)));
  EXPECT_EQ(program->Notice(), "S1 not stored - SCRATCH.PAD: " + std::string(std::strerror(EROFS)));
  EXPECT_FALSE(program->Flags().autoContinue);
  EXPECT_EQ(StoredResults(), 0);

  // Chosen again once the folder takes it: no complaint.
  disk.Heal();
  // The count so far includes the earlier complaints; an unchanged count after the new choice
  // shows that none was added.
  const int beeps = machine.speaker.Beeps();
  Press(KeyCode::F6, Later(100));
  Type("\r", Later(200));
  Type("site\r", Later(300));
  ExitAt(Later(1000));  // the titles blink now: the menu never runs dry
  EXPECT_TRUE(program->Flags().inputReady);
  EXPECT_EQ(machine.speaker.Beeps(), beeps);
}

// Another program (here the test) holds the stored result files: they are
// refused at the start-up as a failed opening, who holds them stays under
// the panel, and GO waits until F7 has opened others, which take the run's
// results.
TEST_F(OrvanProgramTest, ResultFilesAnotherProgramHoldsAreRefusedWithTheHolderUnderThePanel) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  dir.Write("RES.QRV", "");
  // The lock is held until the test ends, so RES.QRV must also come through the later run with
  // RES2 untouched.
  std::optional<platform::FileLock> other(std::in_place, dir.File("RES.QRV"));
  Start();
  EXPECT_TRUE(program->Flags().inputReady);
  EXPECT_FALSE(program->Flags().outputReady);
  EXPECT_EQ(Bar(kOutputBarColumn), "      Illegal or missing pathname      ");
  EXPECT_FALSE(Turn());
  const std::string refusal =
      dir.File("RES.QRV") + " is in use by another program: Locked by process " + std::to_string(getpid());
  // The path of the test folder has no fixed length, so the start of the message is compared and
  // not the part that may run off the row.
  EXPECT_EQ(Row(kNoticeRow).substr(0, 40), refusal.substr(0, 40));
  EXPECT_EQ(Label(8), "      ");

  Press(KeyCode::F7, Later(100));
  Type("\r", Later(200));
  Type("res2\r", Later(300));
  EXPECT_FALSE(Turn());
  EXPECT_TRUE(program->Flags().outputReady);
  EXPECT_EQ(Label(8), "**GO**");
  // Opening other result files also clears the message about the refused ones.
  EXPECT_EQ(Row(kNoticeRow), std::string(80, ' '));
  Press(KeyCode::F8, Later(100));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 1);
  // The header and one result. The run went wholly to the new file, and the held one stays empty
  // as checked next.
  EXPECT_EQ(dir.Read("RES2.QRV").size(), 2u * 64u);
  EXPECT_EQ(dir.Read("RES.QRV"), "");
}

// Another program in the working folder holds SCRATCH.PAD: that is said
// when the input file is chosen, and GO stops at the first record without
// writing the sheet over or storing a result.
TEST_F(OrvanProgramTest, ScratchSheetAnotherProgramHoldsIsNamedWhenTheInputIsChosenAndStopsTheRun) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1")});
  dir.Write("SCRATCH.PAD", "other sheet\r\n");
  std::optional<platform::FileLock> other(std::in_place, dir.File("SCRATCH.PAD"));
  Start();
  const std::string problem =
      "SCRATCH.PAD is in use by another program: Locked by process " + std::to_string(getpid());
  EXPECT_TRUE(program->Flags().inputReady);
  EXPECT_TRUE(program->Flags().outputReady);
  // Finding the text at position 0 is a test for how the notice begins; what follows the process
  // number is left open.
  EXPECT_EQ(program->Notice().rfind(problem, 0), 0u) << program->Notice();
  EXPECT_EQ(machine.speaker.Beeps(), 1);

  Press(KeyCode::F8, Later(100));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->Notice().rfind("S1 not stored - SCRATCH.PAD: in use by another program: Locked by process " +
                                        std::to_string(getpid()),
                                    0),
            0u)
      << program->Notice();
  EXPECT_FALSE(program->Flags().autoContinue);
  EXPECT_EQ(StoredResults(), 0);
  // The other program's sheet is the same to the byte: a refused lock must be noticed before the
  // file is emptied or written.
  EXPECT_EQ(dir.Read("SCRATCH.PAD"), "other sheet\r\n");
}

TEST_F(OrvanProgramTest, ActualVolumeOutOfRangeInTheSettingsFileIsAskedForBeforeItIsUsed) {
  EvaluationSettings s = StoredRun();
  s.actualVolume = 25;
  WriteSettings(s);
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2")});
  // Due at 2500, after the two seconds of the title screen. A key due earlier would end the
  // title's wait and be taken there, and the volume entered would lack it.
  Type("8\r", 2500);  // asked at start-up
  Start();
  EXPECT_EQ(program->Settings().actualVolume, 8);
  // The answer goes into the file as well as into memory; otherwise the next load would bring 25
  // back and ask again.
  EXPECT_EQ(SavedSettings().actualVolume, 8);

  // Changed behind the program's back before a record: asked again, and the
  // record is evaluated with the volume entered.
  s.actualVolume = -3;
  WriteSettings(s);
  // F8 starts the record, which loads the settings again and finds -3; the "10" queued behind it
  // answers the question that follows.
  Press(KeyCode::F8, Later(100));
  Type("10\r", Later(300));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(SavedSettings().actualVolume, 10);
  EXPECT_EQ(program->EvaluatedRecords(), 1);
  EXPECT_EQ(program->LastRecord().record.specimenName.substr(0, 2), "S1");
  EXPECT_EQ(StoredResults(), 1);
  // Each answer was asked for once. A key left over would mean that a question did not come.
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST_F(OrvanProgramTest, FullDiskStopsTheRunWithBothResultFilesWholeAndGoGoesOnOnceThereIsRoom) {
  WriteSettings(StoredRun());
  WriteData({testing::StandardLine("S1"), testing::StandardLine("S2"), testing::StandardLine("S3")});
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  // After one record these are the exact bytes both files must have again once the next one has
  // failed.
  const std::string sheetsBefore = dir.Read("RES.ASA");
  const std::string resultsBefore = ResultFile();
  {
    platform::testing::FaultyDisk disk;
    // RES.ASA holds one sheet so far, and the next is about as long. Letting all but 19 bytes of
    // that length through leaves a nearly complete sheet behind, the hardest case to take back.
    disk.FailNextWrite("RES.ASA", sheetsBefore.size() - 19);  // most of the next sheet
    ASSERT_TRUE(Turn());
  }
  EXPECT_FALSE(program->Flags().autoContinue);
  const std::string message = "S2 not stored - RES.ASA: " + std::string(std::strerror(ENOSPC));
  EXPECT_EQ(program->Notice(), message);
  // The part already written is cut off again, and the result file has not gained a record either,
  // so the two stay in step.
  EXPECT_EQ(dir.Read("RES.ASA"), sheetsBefore);
  EXPECT_EQ(ResultFile(), resultsBefore);

  // S2 is evaluated again: every specimen has its result and its sheet.
  Press(KeyCode::F8, Later(100));
  // The limit of ten turns keeps the test from running on if the input never ends; the two
  // remaining records need far fewer.
  for (int turn = 0; turn < 10 && program->Flags().inputReady; ++turn) ASSERT_TRUE(Turn());
  // S2 stands here once. A remainder of the failed sheet would show up as an extra or garbled
  // name.
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"S1", "S2", "S3"}));
  EXPECT_EQ(ResultName(3), "S2          ");
  EXPECT_EQ(ResultName(4), "S3          ");
  EXPECT_EQ(StoredResults(), 3);
}

TEST_F(OrvanProgramTest, RecordCutShortByTheEndOfTheFileIsReportedAndTheInputEnds) {
  WriteSettings(StoredRun());
  std::string cut = testing::StandardLine("S2");
  // Cuts at the last comma, so the final line ends the file one value short of a full record.
  cut = cut.substr(0, cut.rfind(','));  // one value missing
  WriteData({testing::StandardLine("S1"), cut});
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  // The short record is reported and the end of the input reached in the same turn; just S1 is
  // stored.
  ASSERT_TRUE(Turn());
  EXPECT_EQ(StoredResults(), 1);
  EXPECT_EQ(Row(kEndOfInputRow).substr(0, kEndOfInput.size()), kEndOfInput);
  EXPECT_GE(machine.speaker.Beeps(), 1);
}

}  // namespace
}  // namespace evaluation
