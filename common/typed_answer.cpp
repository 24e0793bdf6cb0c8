#include "common/typed_answer.h"

#include <algorithm>

#include "common/number_text.h"

namespace common {
namespace {

struct RawItem {
  std::string text;
  bool quoted = false;
};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::optional<std::vector<RawItem>> Split(std::string_view line) {
  line = TrimBlanks(line);
  std::vector<RawItem> items;
  std::size_t i = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (i < n && line[i] == ' ') ++i;
    RawItem item;
    if (i < n && line[i] == '"') {
      item.quoted = true;
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) {
        item.text = std::string(line.substr(i + 1));
        i = n;
      } else {
        item.text = std::string(line.substr(i + 1, close - i - 1));
        i = close + 1;
        while (i < n && line[i] == ' ') ++i;
        if (i < n && line[i] != ',') return std::nullopt;
      }
    } else {
      const std::size_t comma = std::min(line.find(',', i), n);
      item.text = std::string(TrimBlanks(line.substr(i, comma - i)));
      i = comma;
    }
    items.push_back(std::move(item));
    if (i >= n) return items;
    ++i;  // the comma; an item follows, perhaps an empty one
  }
}

std::optional<float> NumberItem(const RawItem& item) {
  // An empty item is no number: a stray Enter, or a comma too many, never
  // reaches the data as a 0.
  if (item.quoted || item.text.empty()) return std::nullopt;
  const NumberScan scan = ScanNumber(item.text);
  if (!scan.digits || scan.overflow) return std::nullopt;
  for (std::size_t i = scan.end; i < item.text.size(); ++i) {
    const char c = item.text[i];
    if (c != ' ' && c != '\t') return std::nullopt;
  }
  return scan.value;
}

}  // namespace

std::optional<std::vector<AnswerItem>> ParseAnswer(std::string_view line,
                                                   std::span<const AnswerKind> kinds) {
  const auto raw = Split(line);
  if (!raw || raw->size() != kinds.size()) return std::nullopt;
  std::vector<AnswerItem> items;
  items.reserve(kinds.size());
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    AnswerItem item;
    item.kind = kinds[k];
    if (kinds[k] == AnswerKind::Number) {
      const auto number = NumberItem((*raw)[k]);
      if (!number) return std::nullopt;
      item.number = *number;
    } else {
      item.text = (*raw)[k].text;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::optional<std::string> ParseTextAnswer(std::string_view line) {
  const AnswerKind kinds[] = {AnswerKind::Text};
  auto items = ParseAnswer(line, kinds);
  if (!items) return std::nullopt;
  return std::move(items->front().text);
}

std::optional<float> ParseNumberAnswer(std::string_view line) {
  const AnswerKind kinds[] = {AnswerKind::Number};
  const auto items = ParseAnswer(line, kinds);
  if (!items) return std::nullopt;
  return items->front().number;
}

std::optional<std::vector<float>> ParseNumbersAnswer(std::string_view line, std::size_t count) {
  const std::vector<AnswerKind> kinds(count, AnswerKind::Number);
  const auto items = ParseAnswer(line, kinds);
  if (!items) return std::nullopt;
  std::vector<float> numbers;
  numbers.reserve(count);
  for (const AnswerItem& item : *items) numbers.push_back(item.number);
  return numbers;
}

}  // namespace common
