#include "numerics/factor_selection.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "dialog_test_support.h"
#include "numerics/anisotropy_factors.h"
#include "platform/testing/temp_dir.h"

namespace numerics {
namespace {

using platform::testing::FakeMachine;
using platform::testing::ScriptExhausted;
using platform::testing::TempDir;
using testing::Answer;
using testing::ScreenRow;

const std::string kMarker = "|     \r\n";
const std::string kParamGroup =
    std::string("       6      90       6       0       1   10.00") + "|     \r\n";

std::string Numbers(std::initializer_list<int> numbers) {
  std::string bytes;
  for (int n : numbers) {
    std::string text = std::to_string(n);
    bytes += std::string(8 - text.size(), ' ') + text;
  }
  return bytes;
}

std::string Labels(std::initializer_list<std::string_view> labels) {
  std::string bytes;
  for (std::string_view label : labels) bytes += std::string(8 - label.size(), ' ') + std::string(label);
  return bytes;
}

class FactorDialog : public ::testing::Test {
 protected:
  std::string PafaPath() const { return dir.File("PAFA.SAV"); }
  std::string Factors() const { return dir.Read("PAFA.SAV").substr(56); }
  void Store(const std::string& factorRecords) const { dir.Write("PAFA.SAV", kParamGroup + factorRecords); }

  TempDir dir;
  FakeMachine machine;  // the function-key caller gives the dialog the whole screen
  FactorSelection selection;
};

TEST_F(FactorDialog, ThreeFactorsAreStoredByteForByteAndShownAgain) {
  dir.Write("PAFA.SAV", kParamGroup);
  ParamFactorFile file(PafaPath());
  Answer(machine, {"3\r", "4,P\r", "30,T\r", "1,Pj\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);

  EXPECT_EQ(Factors(), Numbers({4, 30, 1, 0, 0, 0, 0, 0}) + kMarker +
                           Labels({"P", "T", "Pj", "0", "0", "0", "0", "0"}) + kMarker);
  EXPECT_EQ(dir.Read("PAFA.SAV").substr(0, 56), kParamGroup);  // the parameter group stays
  EXPECT_EQ(selection.factorCount, 3);
  EXPECT_EQ(selection.factorNumbers(2), 30);
  EXPECT_EQ(selection.factorLabels(3), "      Pj");
  // The saved selection is read back and shown with the question.
  const platform::TextScreen& s = machine.screen;
  EXPECT_EQ(ScreenRow(s, 1).substr(64), "k=(k1+k2+k3)/3");
  EXPECT_EQ(ScreenRow(s, 4).substr(64), "n3=ln(n3)");
  EXPECT_EQ(ScreenRow(s, 6), "Current anisotropy factors:");
  EXPECT_EQ(ScreenRow(s, 8), "[ 4]       P = k1/k3");
  EXPECT_EQ(ScreenRow(s, 9), "[30]       T = (k2/k3-1)/(k1/k2-1)");
  EXPECT_EQ(ScreenRow(s, 10), "[ 1]      Pj = (15/2)[(k1-k)^2+(k2-k)^2+(k3-k)^2]/(3*k)^2");
  EXPECT_EQ(ScreenRow(s, 12), "Any changes [Y/N] ?");
}

TEST_F(FactorDialog, FactorPromptsMoveRightByTheLabelLengthPlusSeven) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"3\r", "4,P\r", "30,T\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);
  const std::string row = ScreenRow(machine.screen, 23);
  EXPECT_EQ(row, "? 4,P   ? 30,T  ?");
  EXPECT_EQ(row.find("? 30"), 8u);   // column 9
  EXPECT_EQ(row.rfind('?'), 16u);    // column 17
  EXPECT_EQ(ScreenRow(machine.screen, 22), "Number of factors ? 3             Enter:  Factor # , Name");
}

TEST_F(FactorDialog, NumbersOutsideTheCatalogueBeepAndAreAskedAgainAtTheSameColumn) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"2\r", "4,P\r", "39,X\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  EXPECT_EQ(ScreenRow(machine.screen, 23), "? 4,P   ?");  // 39 blanked, asked again at column 9

  // A fresh call: the file holds no selection yet.
  FakeMachine second;
  ParamFactorFile again(PafaPath());
  Answer(second, {"2\r", "4,P\r", "45,Y\r", "-3,Z\r", "7,Q\r", "N"});
  SelectFactors(second.runtime, again, selection, kFactorsDialog);
  EXPECT_EQ(second.speaker.Beeps(), 2);
  EXPECT_EQ(selection.factorCount, 2);
  EXPECT_EQ(selection.factorNumbers(2), 7);
}

TEST_F(FactorDialog, HugeAnswersCountAsLargeNotAsZero) {
  // A factor number far outside the catalogue is refused at its column; it
  // does not restart the entry and lose the factors already typed.
  ParamFactorFile file(PafaPath());
  Answer(machine, {"100000\r", "4,P\r", "1E6,X\r", "-70000,Y\r", "9,Q\r", "6,R\r", "7,S\r", "8,T\r",
                   "10,U\r", "11,V\r", "12,W\r", "N"});
  SelectFactors(machine.runtime, file, selection, kFactorsDialog);
  EXPECT_TRUE(machine.keyboard.Empty());
  EXPECT_EQ(machine.speaker.Beeps(), 2);
  EXPECT_EQ(selection.factorCount, 8);  // the count of 100000 is taken as 8
  EXPECT_EQ(selection.factorNumbers(1), 4);
  EXPECT_EQ(selection.factorNumbers(2), 9);

  // A count far below 0 stores an empty selection.
  FakeMachine second;
  ParamFactorFile again(PafaPath());
  Answer(second, {"Y", "-1E9\r", "N"});
  SelectFactors(second.runtime, again, selection, kFactorsDialog);
  EXPECT_EQ(selection.factorCount, 0);
  EXPECT_EQ(Factors().substr(0, 64), Numbers({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(FactorDialog, ZeroRestartsTheWholeEntryWithTheListDrawnAgain) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"2\r", "4,P\r", "0,x\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  const platform::TextScreen& s = machine.screen;
  EXPECT_EQ(ScreenRow(s, 1).substr(0, 10), "[ 1] (15/2");
  EXPECT_EQ(ScreenRow(s, 22), "Number of factors ?");  // asked anew
  EXPECT_EQ(ScreenRow(s, 23), "");
  EXPECT_FALSE(file.HoldsMarker(kFactorMarkerRecord));  // nothing was saved
}

TEST_F(FactorDialog, ListShowsEveryEntryAndTheCurrentSelectionBright) {
  Store(Numbers({4, 30, 0, 25, 0, 0, 0, 0}) + kMarker + Labels({"P", "T", "0", "X", "0", "0", "0", "0"}) + kMarker);
  ParamFactorFile file(PafaPath());
  Answer(machine, {"Y"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);
  const platform::TextScreen& s = machine.screen;
  // Entry 22 opens the second column at row 4, column 30, beside the legend.
  EXPECT_EQ(ScreenRow(s, 4), "[ 4] k1/k3                   [22] k1/sqr(k2*k3)                 n3=ln(n3)");
  EXPECT_EQ(ScreenRow(s, 21).substr(0, 29), "[21] (k2-k3)/k               ");
  EXPECT_EQ(ScreenRow(s, 21).substr(29), "[ 0] Return to new input of parameters !");
  EXPECT_EQ(ScreenRow(s, 20).substr(29), "[38] (k1-k2)(2k1-k2-k3)/[(k2-k3)(k1+k2-2k3)]");
  EXPECT_EQ(ScreenRow(s, 5).substr(64), "n=(n1+n2+n3)/3");
  // Factors 4 and 30 are selected (25 stands behind an empty slot).
  EXPECT_EQ(s.PageCell(0, 4, 2).foreground, 15);
  EXPECT_EQ(s.PageCell(0, 12, 34).foreground, 15);  // [30] at row 12, column 30
  EXPECT_EQ(s.PageCell(0, 7, 34).foreground, 7);    // [25]
  EXPECT_EQ(s.PageCell(0, 21, 34).foreground, 7);   // [ 0]
  EXPECT_EQ(s.Foreground(), 7);
}

TEST_F(FactorDialog, CountAboveEightAsksForEightAndLongLabelsAreCut) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"12\r", "1,ABCDEFGHIJ\r", "2,b\r", "3,c\r", "4,d\r", "5,e\r", "6,f\r", "7,g\r", "8,h\r", "N"});
  SelectFactors(machine.runtime, file, selection, kFactorsDialog);
  EXPECT_TRUE(machine.keyboard.Empty());
  EXPECT_EQ(selection.factorCount, 8);
  EXPECT_EQ(selection.factorLabels(1), "ABCDEFGH");
  EXPECT_EQ(Factors(), Numbers({1, 2, 3, 4, 5, 6, 7, 8}) + kMarker +
                           Labels({"ABCDEFGH", "b", "c", "d", "e", "f", "g", "h"}) + kMarker);
}

TEST_F(FactorDialog, PromptsThatWouldRunPastTheRowStartAgainAtColumnOne) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"8\r", "1,AAAAAAAA\r", "2,BBBBBBBB\r", "3,CCCCCCCC\r", "4,DDDDDDDD\r", "5,EEEEEEEE\r",
                   "6,FFFFFFFF\r", "7,GGGGGGGG\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);
  // Columns 1, 16, 31, 46, 61, then 76 would not hold an answer.
  EXPECT_EQ(ScreenRow(machine.screen, 23), "? 6,FFFFFFFF   ? 7,GGGGGGGG   ?");
}

TEST_F(FactorDialog, CountZeroKeepsTheStoredSelectionOrReturnsToTheList) {
  const std::string stored =
      Numbers({9, 0, 0, 0, 0, 0, 0, 0}) + kMarker + Labels({"F", "0", "0", "0", "0", "0", "0", "0"}) + kMarker;
  Store(stored);
  {
    ParamFactorFile file(PafaPath());
    Answer(machine, {"Y", "0\r", "n"});
    SelectFactors(machine.runtime, file, selection, kFactorsDialog);
    EXPECT_TRUE(machine.keyboard.Empty());
    EXPECT_EQ(Factors(), stored);
    EXPECT_EQ(selection.factorCount, 1);
  }
  TempDir fresh;
  ParamFactorFile empty(fresh.File("PAFA.SAV"));
  FakeMachine other;
  Answer(other, {"0\r"});
  EXPECT_THROW(SelectFactors(other.runtime, empty, selection, kFactorsDialog), ScriptExhausted);
  EXPECT_EQ(ScreenRow(other.screen, 22), "Number of factors ?");  // straight back to the list
}

TEST_F(FactorDialog, NegativeCountStoresAnEmptySelection) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"-2\r", "n"});
  SelectFactors(machine.runtime, file, selection, kFactorsDialog);
  EXPECT_EQ(Factors(), Numbers({0, 0, 0, 0, 0, 0, 0, 0}) + kMarker +
                           Labels({"0", "0", "0", "0", "0", "0", "0", "0"}) + kMarker);
  EXPECT_EQ(selection.factorCount, 0);
}

TEST_F(FactorDialog, AnswerThatCannotBeTakenApartIsAskedAgain) {
  ParamFactorFile file(PafaPath());
  Answer(machine, {"two\r", "1\r", "5\r", "5,a,b\r", "5,Q\r", "n"});
  SelectFactors(machine.runtime, file, selection, kFactorsDialog);
  EXPECT_EQ(selection.factorCount, 1);
  EXPECT_EQ(selection.factorNumbers(1), 5);
  EXPECT_EQ(selection.factorLabels(1), "       Q");
}

TEST_F(FactorDialog, SilentLoadCountsUpToTheFirstEmptySlot) {
  Store(Numbers({4, 30, 0, 25, 0, 0, 0, 0}) + kMarker + Labels({"P", "T", "0", "X", "0", "0", "0", "0"}) + kMarker);
  ParamFactorFile file(PafaPath());
  machine.screen.SetViewport(3, 24);
  machine.screen.Locate(10, 10);
  machine.screen.Print("kept");
  SelectFactors(machine.runtime, file, selection, kLoadFactors);
  EXPECT_EQ(selection.factorCount, 2);
  EXPECT_EQ(selection.factorNumbers(4), 25);
  EXPECT_EQ(selection.factorLabels(4), "       X");
  EXPECT_EQ(ScreenRow(machine.screen, 10), "         kept");  // nothing shown
  EXPECT_EQ(machine.screen.CursorRow(), 3);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
}

TEST_F(FactorDialog, SilentLoadTakesWhatTheFileHoldsNow) {
  Store(Numbers({4, 0, 0, 0, 0, 0, 0, 0}) + kMarker + Labels({"P", "0", "0", "0", "0", "0", "0", "0"}) + kMarker);
  ParamFactorFile file(PafaPath());
  SelectFactors(machine.runtime, file, selection, kLoadFactors);
  EXPECT_EQ(selection.factorCount, 1);
  Store(Numbers({9, 30, 0, 0, 0, 0, 0, 0}) + kMarker + Labels({"F", "T", "0", "0", "0", "0", "0", "0"}) + kMarker);
  SelectFactors(machine.runtime, file, selection, kLoadFactors);
  EXPECT_EQ(selection.factorCount, 2);
  EXPECT_EQ(selection.factorNumbers(1), 9);
  EXPECT_EQ(selection.factorLabels(2), "       T");
}

TEST_F(FactorDialog, SilentLoadWithoutStoredSelectionRunsTheDialogOnTheWholeWindow) {
  ParamFactorFile file(PafaPath());
  machine.screen.SetViewport(3, 24);
  Answer(machine, {"1\r", "12,X\r", "n"});
  SelectFactors(machine.runtime, file, selection, kLoadFactors);
  EXPECT_EQ(selection.factorCount, 1);
  EXPECT_EQ(machine.screen.ViewportTop(), 3);  // set back afterwards
  EXPECT_EQ(machine.screen.ViewportBottom(), 24);
  EXPECT_EQ(machine.screen.CursorRow(), 3);
}

TEST_F(FactorDialog, StoredFactorsOutsideTheCatalogueAreAskedForAgainAndNoOthers) {
  struct Case {
    std::string numbers;
    std::initializer_list<std::string_view> answers;
    std::vector<int> after;            // the numbers of the eight slots afterwards
    std::vector<std::string> labels;   // the labels of the first three
  };
  const Case cases[] = {
      {Numbers({4, 45, 1, 0, 0, 0, 0, 0}), {"30,T\r", "n"}, {4, 30, 1, 0, 0, 0, 0, 0}, {"P", "T", "F"}},
      {Numbers({4, 9, -2, 0, 0, 0, 0, 0}), {"12,T\r", "n"}, {4, 9, 12, 0, 0, 0, 0, 0}, {"P", "L", "T"}},
      {Numbers({50, 9, 39, 0, 0, 0, 0, 0}), {"1,A\r", "45,B\r", "2,B\r", "n"}, {1, 9, 2, 0, 0, 0, 0, 0},
       {"A", "L", "B"}},
      // Beyond the first empty slot a number is not in use: nothing is asked.
      {Numbers({4, 0, 45, 0, 0, 0, 0, 0}), {}, {4, 0, 45, 0, 0, 0, 0, 0}, {"P", "L", "F"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numbers);
    TempDir fresh;
    fresh.Write("PAFA.SAV",
                kParamGroup + c.numbers + kMarker + Labels({"P", "L", "F", "0", "0", "0", "0", "0"}) + kMarker);
    FakeMachine m;
    m.screen.SetViewport(3, 24);
    ParamFactorFile file(fresh.File("PAFA.SAV"));
    FactorSelection loaded;
    Answer(m, c.answers);
    SelectFactors(m.runtime, file, loaded, kLoadFactors);
    EXPECT_TRUE(m.keyboard.Empty());
    for (int i = 1; i <= kFactorSlots; ++i) EXPECT_EQ(loaded.factorNumbers(i), c.after[i - 1]) << i;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(loaded.factorLabels(i), StoredLabel(c.labels[i - 1])) << i;
    EXPECT_EQ(m.screen.ViewportTop(), 3);
  }
}

TEST_F(FactorDialog, StoredFactorsOutsideTheCatalogueAreNamedAboveTheEntry) {
  Store(Numbers({50, 9, 39, 0, 0, 0, 0, 0}) + kMarker + Labels({"P", "L", "F", "0", "0", "0", "0", "0"}) + kMarker);
  ParamFactorFile file(PafaPath());
  Answer(machine, {"1,A\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kLoadFactors), ScriptExhausted);
  EXPECT_EQ(ScreenRow(machine.screen, 22), "PAFA.SAV holds factor numbers out of range:  [1] 50  [3] 39");
  EXPECT_EQ(ScreenRow(machine.screen, 23), "? 1,A   ?");  // the next prompt at column 9
}

TEST_F(FactorDialog, FailedSaveIsReportedUnderTheSelection) {
  const std::string sub = dir.File("sub");
  std::filesystem::create_directory(sub);
  ParamFactorFile file(sub + "/PAFA.SAV");
  std::filesystem::remove_all(sub);
  Answer(machine, {"1\r", "9,R\r"});
  EXPECT_THROW(SelectFactors(machine.runtime, file, selection, kFactorsDialog), ScriptExhausted);
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  EXPECT_EQ(ScreenRow(machine.screen, 8), "[ 9]       R = k1/k2");
  EXPECT_EQ(ScreenRow(machine.screen, 9),
            "PAFA.SAV could not be written - settings kept for this run only");
  EXPECT_EQ(selection.factorNumbers(1), 9);
}

}  // namespace
}  // namespace numerics
