#include "common/typed_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace common {
namespace {

TEST(TypedAnswer, OneTextIsTheLineWithoutTheBlanksAroundIt) {
  const struct {
    const char* line;
    std::optional<std::string> expected;
  } rows[] = {
      {"  hello  ", "hello"},
      {"", ""},
      {"   ", ""},
      {"two words", "two words"},
      {"a,b", std::nullopt},
      {"a,", std::nullopt},
      {"\"a,b\"", "a,b"},
      {"  \"a, b \"  ", "a, b "},
      {"\"\"", ""},
      {"\"abc", "abc"},
      {"\"ab\"c", std::nullopt},
      {"\"ab\",", std::nullopt},
      {"ab\"c", "ab\"c"},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseTextAnswer(row.line), row.expected) << row.line;
}

TEST(TypedAnswer, ANumberQuestionRefusesAnythingThatIsNotANumberAndAnEmptyReply) {
  const struct {
    const char* line;
    std::optional<float> expected;
  } rows[] = {
      {"12", 12.0f},
      {" -3.5 ", -3.5f},
      {"+.5", 0.5f},
      {"1e3", 1000.0f},
      {"2.5D-1", 0.25f},
      {"1 2", 12.0f},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"abc", std::nullopt},
      {"12abc", std::nullopt},
      {"1.2.3", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"E5", std::nullopt},
      {"\"12\"", std::nullopt},
      {"\"1,2\"", std::nullopt},
      {"1,2", std::nullopt},
      {",", std::nullopt},
      {"1E39", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseNumberAnswer(row.line), row.expected) << row.line;
}

TEST(TypedAnswer, SeveralNumbersNeedExactlyThatManyItems) {
  using Numbers = std::vector<float>;
  const struct {
    const char* line;
    std::optional<Numbers> expected;
  } rows[] = {
      {"10,20", Numbers{10, 20}},
      {" 10 , 20 ", Numbers{10, 20}},
      {"10,", std::nullopt},
      {",20", std::nullopt},
      {" 10 ,  , 20", std::nullopt},
      {"10", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"10,20,30", std::nullopt},
      {"10;20", std::nullopt},
      {"10,x", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseNumbersAnswer(row.line, 2), row.expected) << row.line;
  EXPECT_EQ(ParseNumbersAnswer("123,45,0,-1.5", 4), (Numbers{123, 45, 0, -1.5f}));
}

TEST(TypedAnswer, MixedAnswersTakeTextsAndNumbersInOrder) {
  const AnswerKind codeAndAngles[] = {AnswerKind::Text, AnswerKind::Number, AnswerKind::Number,
                                      AnswerKind::Number, AnswerKind::Number};
  const auto items = ParseAnswer(" bf , 120, 30, 0, 0", codeAndAngles);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 5u);
  EXPECT_EQ((*items)[0].kind, AnswerKind::Text);
  EXPECT_EQ((*items)[0].text, "bf");
  EXPECT_EQ((*items)[1].number, 120.0f);
  EXPECT_EQ((*items)[2].number, 30.0f);
  EXPECT_EQ((*items)[4].kind, AnswerKind::Number);

  const AnswerKind numberAndLabel[] = {AnswerKind::Number, AnswerKind::Text};
  const auto entry = ParseAnswer("5, \"P, J\"", numberAndLabel);
  ASSERT_TRUE(entry);
  EXPECT_EQ((*entry)[0].number, 5.0f);
  EXPECT_EQ((*entry)[1].text, "P, J");
  EXPECT_FALSE(ParseAnswer("5", numberAndLabel));
  EXPECT_FALSE(ParseAnswer("P, 5", numberAndLabel));
}

}  // namespace
}  // namespace common
