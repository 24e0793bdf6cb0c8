#pragma once

// Typed answers: the operator answers a prompt with one line. The prompt is
// followed by "? " (or by nothing, where a dialogue asks so); blanks around
// the answer are dropped. The line is taken apart at commas outside double
// quotes; a line with the wrong number of items, or a number question
// answered with something that is not a number, is refused with the line
// "Redo from start" and the prompt is asked again.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Runtime;
}

namespace common {

inline constexpr std::string_view kRedoFromStart = "Redo from start";
inline constexpr std::string_view kQuestionMark = "? ";

enum class AnswerKind { Text, Number };

struct AnswerItem {
  AnswerKind kind = AnswerKind::Text;
  float number = 0;
  std::string text;
};

// Takes a typed line apart into the items asked for, or nothing when the
// line is refused.
//  - Items are separated by commas. An item that begins with a double quote
//    runs to the next double quote (or to the end of the line) and may hold
//    commas; only blanks may follow its closing quote. Other items run to the
//    next comma; their leading and trailing blanks are dropped.
//  - A number item must be a complete number for the number reader (sign,
//    digits, point, exponent; blanks inside are skipped) with at least one
//    digit, within the range of a single. An empty or quoted number item is
//    refused: an empty line, or one with an empty place between commas,
//    holds too few numbers.
//  - The line must hold exactly as many items as asked for: an empty line is
//    one empty item.
std::optional<std::vector<AnswerItem>> ParseAnswer(std::string_view line,
                                                   std::span<const AnswerKind> kinds);
std::optional<std::string> ParseTextAnswer(std::string_view line);
std::optional<float> ParseNumberAnswer(std::string_view line);
std::optional<std::vector<float>> ParseNumbersAnswer(std::string_view line, std::size_t count);

// Whether the prompt is followed by "? ".
enum class PromptMark { Question, None };

// Shows the prompt (and "? ") at the cursor and reads typed lines until one
// is taken; each refused line is answered with "Redo from start" on its own
// line and the prompt again.
std::vector<AnswerItem> AskAnswer(platform::Runtime& runtime, std::string_view prompt,
                                  std::span<const AnswerKind> kinds,
                                  PromptMark mark = PromptMark::Question);
std::string AskText(platform::Runtime& runtime, std::string_view prompt,
                    PromptMark mark = PromptMark::Question);
float AskNumber(platform::Runtime& runtime, std::string_view prompt,
                PromptMark mark = PromptMark::Question);
std::vector<float> AskNumbers(platform::Runtime& runtime, std::string_view prompt, std::size_t count,
                              PromptMark mark = PromptMark::Question);

}  // namespace common
