#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "common/typed_answer.h"
#include "platform/testing/fake_machine.h"

namespace common {
namespace {

using platform::testing::FakeMachine;

// Types each line a second after the one before, as an operator would
// (the keyboard buffer holds only a few keys typed ahead).
void TypeLines(FakeMachine& machine, std::initializer_list<const char*> lines) {
  platform::Millis at = 0;
  for (const char* line : lines) {
    machine.keyboard.Type(line, at);
    machine.keyboard.Press(platform::KeyCode::Enter, at);
    at += 1000;
  }
}

std::string RowText(const FakeMachine& machine, int row) {
  std::string text = machine.screen.Row(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(TypedAnswerPrompt, ARefusedLineIsAnsweredWithRedoFromStartAndThePromptAgain) {
  FakeMachine machine;
  TypeLines(machine, {"abc", "1,2", "", " 12 "});
  EXPECT_EQ(AskNumber(machine.runtime, "Nominal volume [10 or 65] "), 12.0f);
  EXPECT_EQ(RowText(machine, 1), "Nominal volume [10 or 65] ? abc");
  EXPECT_EQ(RowText(machine, 2), "Redo from start");
  EXPECT_EQ(RowText(machine, 3), "Nominal volume [10 or 65] ? 1,2");
  EXPECT_EQ(RowText(machine, 4), "Redo from start");
  EXPECT_EQ(RowText(machine, 5), "Nominal volume [10 or 65] ?") << "Enter alone";
  EXPECT_EQ(RowText(machine, 6), "Redo from start");
  EXPECT_EQ(RowText(machine, 7), "Nominal volume [10 or 65] ?  12");
  EXPECT_EQ(machine.screen.CursorRow(), 8);
  EXPECT_EQ(machine.screen.CursorColumn(), 1);
  EXPECT_TRUE(machine.keyboard.Empty());
}

TEST(TypedAnswerPrompt, APromptWithoutQuestionMarkShowsOnlyItsOwnText) {
  FakeMachine machine;
  machine.screen.Locate(3, 20);
  machine.screen.Print("P1");
  TypeLines(machine, {"x", "6"});
  EXPECT_EQ(AskNumber(machine.runtime, "  ", PromptMark::None), 6.0f);
  EXPECT_EQ(RowText(machine, 3), std::string(19, ' ') + "P1  x");
  EXPECT_EQ(RowText(machine, 4), "Redo from start");
  EXPECT_EQ(RowText(machine, 5), "  6");
}

TEST(TypedAnswerPrompt, SeveralNumbersAreAskedUntilTheLineHoldsThemAll) {
  FakeMachine machine;
  TypeLines(machine, {"120", "120, 30"});
  EXPECT_EQ(AskNumbers(machine.runtime, "SAMPLING ANGLES - azimuth,  dip", 2),
            (std::vector<float>{120, 30}));
  EXPECT_EQ(RowText(machine, 2), "Redo from start");
  EXPECT_EQ(RowText(machine, 3), "SAMPLING ANGLES - azimuth,  dip? 120, 30");
}

TEST(TypedAnswerPrompt, ATextAnswerKeepsACommaInsideDoubleQuotes) {
  FakeMachine machine;
  TypeLines(machine, {"AB,1", "  \"AB,1\"  "});
  EXPECT_EQ(AskText(machine.runtime, "Remark "), "AB,1");
  EXPECT_EQ(RowText(machine, 2), "Redo from start");
}

}  // namespace
}  // namespace common
