#include "numerics/orientation_params.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "platform/testing/temp_dir.h"

namespace numerics {
namespace {

using platform::testing::FakeMachine;
using platform::testing::TempDir;
using testing::Answer;
using testing::ScreenRow;

const std::string kMarker = "|     \r\n";

std::string Records(std::initializer_list<std::string_view> records) {
  std::string bytes;
  for (std::string_view r : records) bytes += r;
  return bytes;
}

class OrientParamsDialog : public ::testing::Test {
 protected:
  OrientParamsDialog() { machine.screen.SetViewport(3, 24); }
  std::string PafaPath() const { return dir.File("PAFA.SAV"); }
  std::string PafaBytes() const { return dir.Read("PAFA.SAV"); }

  TempDir dir;
  FakeMachine machine;
};

TEST_F(OrientParamsDialog, NewFileAsksEverythingAndStoresTheRecordsByteForByte) {
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"6\r", "90\r", "6\r", "0\r", "y", "10\r", "N"});
  EditOrientParams(machine.runtime, file, P, kLoadParams);

  EXPECT_EQ(P, (OrientationParamRecord{6, 90, 6, 0, 1, 10}));
  EXPECT_EQ(PafaBytes(), Records({"       6", "      90", "       6", "       0", "       1", "   10.00", kMarker}));
  EXPECT_TRUE(machine.keyboard.Empty());
  // The window is cleared and the cursor waits at its top.
  EXPECT_EQ(machine.screen.CursorRow(), 3);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(ScreenRow(machine.screen, row), "") << row;
}

TEST_F(OrientParamsDialog, EntryBeginsAtRowFifteenWithThePromptsAtColumnTwenty) {
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"6\r", "90\r"});
  EXPECT_THROW(EditOrientParams(machine.runtime, file, P, kLoadParams), platform::testing::ScriptExhausted);
  EXPECT_EQ(ScreenRow(machine.screen, 15), "Set orientation parameters");
  EXPECT_EQ(ScreenRow(machine.screen, 16), "");
  EXPECT_EQ(ScreenRow(machine.screen, 17), "                   P1  6");
  EXPECT_EQ(ScreenRow(machine.screen, 18), "                   P2  90");
  EXPECT_EQ(ScreenRow(machine.screen, 19), "                   P3");
}

TEST_F(OrientParamsDialog, StoredValuesAreShownWithTheQuestion) {
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"6\r", "90\r", "6\r", "0\r", "n", "65\r"});
  EXPECT_THROW(EditOrientParams(machine.runtime, file, P, kLoadParams), platform::testing::ScriptExhausted);
  // Stopped at "Any changes": the stored values are on screen.
  const platform::TextScreen& s = machine.screen;
  EXPECT_EQ(ScreenRow(s, 5), "Orientation parameters");
  EXPECT_EQ(ScreenRow(s, 7), "                   P1 =  6");
  EXPECT_EQ(ScreenRow(s, 8), "                   P2 = 90");
  EXPECT_EQ(ScreenRow(s, 10), "                   P4 =  0");
  EXPECT_EQ(ScreenRow(s, 12), "Using demag. factor   = N");
  EXPECT_EQ(ScreenRow(s, 13), "Nominal volume       = 65.00");
  EXPECT_EQ(ScreenRow(s, 15), "Any changes [Y/N] ?");
  EXPECT_EQ(PafaBytes().substr(40, 8), "   65.00");
}

TEST_F(OrientParamsDialog, EntryScreenShowsPromptsAndRefusals) {
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"5\r", "12\r", "45\r", "abc\r", "0\r", "3\r", "90\r", "n", "20\r"});
  EXPECT_THROW(EditOrientParams(machine.runtime, file, P, kLoadParams), platform::testing::ScriptExhausted);
  // The entry began at row 15; the window has scrolled since.
  EXPECT_TRUE(testing::ConsecutiveRows(machine.screen, {
                                                           "Set orientation parameters",
                                                           "",
                                                           "                   P1  5",
                                                           "Illegal parameter",
                                                           "                   P1  12",
                                                           "                   P2  45",
                                                           "Illegal parameter",
                                                           "                   P2  abc",
                                                           "Redo from start",
                                                           "  0",
                                                           "                   P3  3",
                                                           "                   P4  90",
                                                           "",
                                                           "Demag. factor [Y/N] : N",
                                                           "Nominal volume [10 or 65]   ? 20",
                                                           "Illegal parameter",
                                                           "Nominal volume [10 or 65]   ?",
                                                       }));
  EXPECT_EQ(ScreenRow(machine.screen, 24), "Nominal volume [10 or 65]   ?");
  EXPECT_EQ(machine.speaker.Beeps(), 3);  // P1 = 5, P2 = 45, volume 20
  EXPECT_EQ(P(1), 12);
  EXPECT_EQ(P(2), 0);
  EXPECT_EQ(P(3), 3);
  EXPECT_EQ(P(4), 90);
  EXPECT_EQ(P(5), 0);
  EXPECT_FALSE(file.HoldsMarker(kParamMarkerRecord));  // nothing stored before the entry is complete
}

TEST_F(OrientParamsDialog, EveryLegalValuePassesAndTheDialogAsksAgainAfterAChange) {
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"3\r", "0\r", "9\r", "90\r", "Y", "10\r",    // first entry
                   "y",                                           // a change: lower case counts
                   "12\r", "90\r", "12\r", "0\r", "N", "65\r",  // second entry
                   "\r"});
  EditOrientParams(machine.runtime, file, P, kLoadParams);
  EXPECT_EQ(P, (OrientationParamRecord{12, 90, 12, 0, 0, 65}));
  EXPECT_EQ(machine.speaker.Beeps(), 0);
  EXPECT_EQ(PafaBytes(), Records({"      12", "      90", "      12", "       0", "       0", "   65.00", kMarker}));
}

TEST_F(OrientParamsDialog, AnswersOtherThanYesCountAsNo) {
  for (std::string_view key : {"n", "\r", "\x1b", "q"}) {
    TempDir fresh;
    fresh.Write("PAFA.SAV", Records({"       6", "      90", "       6", "       0", "       1", "   10.00", kMarker}));
    ParamFactorFile file(fresh.File("PAFA.SAV"));
    OrientationParamRecord P;
    Answer(machine, {key});
    EditOrientParams(machine.runtime, file, P, kParamsDialog);
    EXPECT_EQ(P, (OrientationParamRecord{6, 90, 6, 0, 1, 10})) << key;
    EXPECT_TRUE(machine.keyboard.Empty());
  }
}

TEST_F(OrientParamsDialog, FunctionKeyDialogStoresNoVolumeAndShowsNone) {
  dir.Write("PAFA.SAV", Records({"       6", "      90", "       6", "       0", "       1", "   10.00", kMarker}));
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"Y", "9\r", "0\r", "3\r", "90\r"});
  EXPECT_THROW(EditOrientParams(machine.runtime, file, P, kParamsDialog), platform::testing::ScriptExhausted);
  EXPECT_EQ(PafaBytes(), Records({"       9", "       0", "       3", "      90", "       0", "    0.00", kMarker}));
  // The new values are shown without the demagnetizing-factor lines.
  const platform::TextScreen& s = machine.screen;
  EXPECT_EQ(ScreenRow(s, 10), "                   P4 = 90");
  EXPECT_EQ(ScreenRow(s, 11), "");
  EXPECT_EQ(ScreenRow(s, 12), "");
  EXPECT_EQ(ScreenRow(s, 13), "Any changes [Y/N] ?");

  OrientationParamRecord loaded{1, 1, 1, 1, 1, 1};
  EditOrientParams(machine.runtime, file, loaded, kLoadParams);
  EXPECT_EQ(loaded, (OrientationParamRecord{9, 0, 3, 90, 0, 0}));
}

TEST_F(OrientParamsDialog, SilentLoadAndSaveClearTheWindowAndTouchNothingElse) {
  const std::string factors(18 * 8, 'F');
  dir.Write("PAFA.SAV",
            Records({"       6", "      90", "       6", "       0", "       1", "   65.00", kMarker}) + factors);
  ParamFactorFile file(PafaPath());
  machine.screen.Locate(12, 5);
  machine.screen.Print("old text");
  OrientationParamRecord P;
  EditOrientParams(machine.runtime, file, P, kLoadParams);
  EXPECT_EQ(P, (OrientationParamRecord{6, 90, 6, 0, 1, 65}));
  EXPECT_EQ(ScreenRow(machine.screen, 12), "");
  EXPECT_EQ(machine.screen.CursorRow(), 3);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);

  // Parameters taken from a geological file header are saved silently.
  P = OrientationParamRecord{12, 0, 3, 90, 1, 65};
  machine.screen.Locate(20, 7);
  EditOrientParams(machine.runtime, file, P, kSaveParams);
  EXPECT_EQ(PafaBytes(),
            Records({"      12", "       0", "       3", "      90", "       1", "   65.00", kMarker}) + factors);
  EXPECT_EQ(machine.screen.CursorRow(), 3);
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST_F(OrientParamsDialog, SilentLoadTakesWhatTheFileHoldsNow) {
  // The operator copies other settings over PAFA.SAV (in the command shell)
  // between two records: the next record is evaluated with them, and a save
  // of the parameters keeps the factor records of the new file.
  const std::string factors(18 * 8, 'F');
  dir.Write("PAFA.SAV",
            Records({"       6", "      90", "       6", "       0", "       1", "   10.00", kMarker}) + factors);
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  EditOrientParams(machine.runtime, file, P, kLoadParams);
  EXPECT_EQ(P, (OrientationParamRecord{6, 90, 6, 0, 1, 10}));

  const std::string otherFactors(18 * 8, 'G');
  dir.Write("PAFA.SAV",
            Records({"      12", "       0", "       3", "      90", "       0", "   65.00", kMarker}) + otherFactors);
  EditOrientParams(machine.runtime, file, P, kLoadParams);
  EXPECT_EQ(P, (OrientationParamRecord{12, 0, 3, 90, 0, 65}));

  P = OrientationParamRecord{9, 0, 9, 0, 1, 10};
  EditOrientParams(machine.runtime, file, P, kSaveParams);
  EXPECT_EQ(PafaBytes(),
            Records({"       9", "       0", "       9", "       0", "       1", "   10.00", kMarker}) + otherFactors);
}

TEST_F(OrientParamsDialog, StoredValuesOutOfRangeAreAskedForAgainAndNoOthers) {
  struct Case {
    std::vector<std::string> records;  // records 1-6 as stored
    std::initializer_list<std::string_view> answers;
    OrientationParamRecord after;
  };
  const Case cases[] = {
      {{"       5", "      90", "       6", "       0", "       1", "   10.00"}, {"6\r", "n"}, {6, 90, 6, 0, 1, 10}},
      {{"       6", "      45", "       6", "       0", "       1", "   10.00"}, {"90\r", "n"}, {6, 90, 6, 0, 1, 10}},
      {{"       6", "      90", "      99", "       0", "       1", "   10.00"}, {"3\r", "n"}, {6, 90, 3, 0, 1, 10}},
      {{"       6", "      90", "       6", "       7", "       1", "   10.00"}, {"0\r", "n"}, {6, 90, 6, 0, 1, 10}},
      {{"       6", "      90", "       6", "       0", "       3", "   10.00"}, {"y", "n"}, {6, 90, 6, 0, 1, 10}},
      {{"       6", "      90", "       6", "       0", "       0", "   12.00"}, {"65\r", "n"}, {6, 90, 6, 0, 0, 65}},
      {{"     abc", "      90", "       6", "       0", "       0", "   65.00"}, {"9\r", "n"}, {9, 90, 6, 0, 0, 65}},
      {{"       5", "      45", "      99", "       0", "       0", "   10.00"},
       {"6\r", "0\r", "9\r", "n"},
       {6, 0, 9, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records[0] + c.records[1] + c.records[2] + c.records[3] + c.records[4] + c.records[5]);
    TempDir fresh;
    std::string bytes;
    for (const std::string& r : c.records) bytes += r;
    fresh.Write("PAFA.SAV", bytes + kMarker);
    FakeMachine m;
    m.screen.SetViewport(3, 24);
    ParamFactorFile file(fresh.File("PAFA.SAV"));
    OrientationParamRecord P;
    Answer(m, c.answers);
    EditOrientParams(m.runtime, file, P, kLoadParams);
    EXPECT_EQ(P, c.after);
    EXPECT_TRUE(m.keyboard.Empty());
    EXPECT_EQ(m.speaker.Beeps(), 0);
    // Stored again, now in range: the next silent load asks nothing.
    OrientationParamRecord again;
    EditOrientParams(m.runtime, file, again, kLoadParams);
    EXPECT_EQ(again, c.after);
  }
}

TEST_F(OrientParamsDialog, StoredValuesOutOfRangeAreNamedAboveTheEntry) {
  dir.Write("PAFA.SAV", Records({"       5", "      45", "      99", "       0", "       1", "   10.00", kMarker}));
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P;
  Answer(machine, {"6\r", "0\r"});
  EXPECT_THROW(EditOrientParams(machine.runtime, file, P, kLoadParams), platform::testing::ScriptExhausted);
  EXPECT_EQ(ScreenRow(machine.screen, 13), "PAFA.SAV holds values out of range:  P1 = 5  P2 = 45  P3 = 99");
  EXPECT_TRUE(testing::ConsecutiveRows(machine.screen, {"Set orientation parameters", "", "                   P1  6",
                                                        "                   P2  0", "                   P3"}));
  EXPECT_EQ(ScreenRow(machine.screen, 20), "");  // P4 is not asked
}

TEST_F(OrientParamsDialog, SilentSaveWithoutStoredGroupRunsTheEntry) {
  ParamFactorFile file(PafaPath());
  OrientationParamRecord P{12, 0, 3, 90, 0, 0};  // from the geological file header
  Answer(machine, {"6\r", "0\r", "6\r", "0\r", "y", "10\r", "n"});
  EditOrientParams(machine.runtime, file, P, kSaveParams);
  EXPECT_EQ(P, (OrientationParamRecord{6, 0, 6, 0, 1, 10}));  // replaced by what was typed
  EXPECT_EQ(file.Read(1), "       6");
}

TEST_F(OrientParamsDialog, RecordsOfAnEmptyFileReadAsZeroBytes) {
  ParamFactorFile file(PafaPath());
  EXPECT_EQ(file.Read(7), std::string(8, '\0'));
  EXPECT_FALSE(file.HoldsMarker(7));
  EXPECT_TRUE(std::filesystem::exists(PafaPath()));  // opening creates the file
  // A marker that differs in one byte is no marker.
  dir.Write("PAFA.SAV", Records({"       6", "      90", "       6", "       0", "       1", "   10.00", "|     \n\r"}));
  ParamFactorFile other(PafaPath());
  EXPECT_FALSE(other.HoldsMarker(7));
}

TEST_F(OrientParamsDialog, UnreadableFileFallsBackToTheEntry) {
  std::filesystem::create_directory(PafaPath());  // a folder where the file should be
  ParamFactorFile file(PafaPath());
  EXPECT_TRUE(file.ReadFailed());
  OrientationParamRecord P;
  Answer(machine, {"6\r", "0\r", "6\r", "0\r", "n", "10\r", "n"});
  EditOrientParams(machine.runtime, file, P, kLoadParams);
  // The typed values stay in use although they could not be stored.
  EXPECT_EQ(P, (OrientationParamRecord{6, 0, 6, 0, 0, 10}));
  EXPECT_TRUE(file.HoldsMarker(7));
  EXPECT_GE(machine.speaker.Beeps(), 1);
}

TEST_F(OrientParamsDialog, FailedSaveIsReportedAndTheValuesStayInUse) {
  const std::string sub = dir.File("sub");
  std::filesystem::create_directory(sub);
  ParamFactorFile file(sub + "/PAFA.SAV");
  std::filesystem::remove_all(sub);  // the disk went away
  OrientationParamRecord P{12, 0, 12, 0, 0, 65};
  Answer(machine, {"3\r", "0\r", "3\r", "0\r", "y", "10\r"});
  EXPECT_THROW(EditOrientParams(machine.runtime, file, P, kSaveParams), platform::testing::ScriptExhausted);
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  // The report stands under the values while the dialog asks for changes.
  EXPECT_TRUE(testing::ConsecutiveRows(machine.screen, {"Nominal volume       = 10.00", std::string(kSettingsNotSaved),
                                                        "", "Any changes [Y/N] ?"}));
  EXPECT_EQ(P, (OrientationParamRecord{3, 0, 3, 0, 1, 10}));
  // The next silent load of the run gets them back.
  OrientationParamRecord again;
  EditOrientParams(machine.runtime, file, again, kLoadParams);
  EXPECT_EQ(again, P);
}

}  // namespace
}  // namespace numerics
