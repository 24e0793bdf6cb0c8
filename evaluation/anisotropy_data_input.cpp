#include "evaluation/anisotropy_data_input.h"

#include <algorithm>

#include "common/number_text.h"
#include "numerics/engineering_format.h"
#include "numerics/screen_sound.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace evaluation {

namespace {

// The value printer's format that shows no values, only its line ends.
constexpr int kNoValuesFormat = 4;
constexpr double kMessageSeconds = 2;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool BlankFrom(const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!IsBlank(text[i])) return false;
  }
  return true;
}

}  // namespace

std::string SpecimenNameField(std::string_view name) {
  std::string field(name.substr(0, std::min(name.size(), kSpecimenNameWidth)));
  field.resize(kSpecimenNameWidth, ' ');
  return field;
}

FormatCheckResult CheckFormatLine(std::string_view firstLine, int valueCount) {
  FormatCheckResult result;
  const int commas = static_cast<int>(std::count(firstLine.begin(), firstLine.end(), ','));
  result.valuesInLine = commas - 2;
  result.valueCount = valueCount;
  result.quickMethod = valueCount == kQuickValueCount;
  if (result.valuesInLine == kQuickValueCount || result.valuesInLine == kStandardValueCount) {
    const bool quick = result.valuesInLine == kQuickValueCount;
    result.format = quick ? InputFormat::Quick : InputFormat::Standard;
    if (valueCount != result.valuesInLine) {
      result.corrected = true;
      result.valueCount = result.valuesInLine;
      result.quickMethod = quick;
      result.message = std::string(quick ? kCorrectedToQuick : kCorrectedToStandard);
    }
  } else {
    result.format = InputFormat::Bad;
    result.message = std::string(kBadDisketteFormat);
  }
  return result;
}

void AnisotropyDataReader::Open(const std::string& path) {
  Close();
  file_ = platform::TextFile(path, platform::TextFile::Mode::Read);
  path_ = path;
}

void AnisotropyDataReader::Close() {
  file_ = platform::TextFile();
  line_.clear();
  position_ = 0;
  lineOpen_ = false;
  lineNumber_ = 0;
}

bool AnisotropyDataReader::FillLine() {
  while (!lineOpen_) {
    if (!file_.IsOpen()) return false;
    std::optional<std::string> next = file_.ReadLine();
    if (!next) return false;
    ++lineNumber_;
    if (BlankFrom(*next, 0)) continue;  // empty lines hold no item
    line_ = std::move(*next);
    position_ = 0;
    lineOpen_ = true;
  }
  return true;
}

bool AnisotropyDataReader::AtEnd() {
  if (lineOpen_ && !BlankFrom(line_, position_)) return false;
  lineOpen_ = false;
  return !FillLine();
}

std::optional<std::string> AnisotropyDataReader::ReadFirstLineAndRewind() {
  const std::string path = path_;
  Open(path);
  std::optional<std::string> first = file_.ReadLine();
  Open(path);
  return first;
}

std::optional<DataItem> AnisotropyDataReader::NextItem() {
  if (!FillLine()) return std::nullopt;
  DataItem item;
  item.line = lineNumber_;
  item.startsLine = position_ == 0;
  while (position_ < line_.size() && IsBlank(line_[position_])) ++position_;
  if (position_ < line_.size() && line_[position_] == '"') {
    const std::size_t close = line_.find('"', position_ + 1);
    const std::size_t end = close == std::string::npos ? line_.size() : close;
    item.text = line_.substr(position_ + 1, end - position_ - 1);
    item.quoted = true;
    position_ = std::min(line_.size(), end + 1);
    const std::size_t comma = line_.find(',', position_);
    position_ = comma == std::string::npos ? line_.size() : comma;
  } else {
    const std::size_t comma = line_.find(',', position_);
    const std::size_t end = comma == std::string::npos ? line_.size() : comma;
    item.text = line_.substr(position_, end - position_);
    while (!item.text.empty() && IsBlank(item.text.back())) item.text.pop_back();
    position_ = end;
  }
  if (position_ < line_.size()) {
    ++position_;  // the comma: another item follows on this line
  } else {
    lineOpen_ = false;
    item.endsLine = true;
  }
  return item;
}

void AnisotropyDataReader::SkipRestOfLine() { lineOpen_ = false; }

void AnisotropyDataReader::BackToLineStart() {
  if (line_.empty()) return;
  position_ = 0;
  lineOpen_ = true;
}

std::optional<std::string> AnisotropyDataReader::PeekLine() {
  if (lineOpen_ && BlankFrom(line_, position_)) lineOpen_ = false;
  if (!FillLine()) return std::nullopt;
  return line_.substr(position_);
}

bool HoldsNumber(const DataItem& item) {
  if (item.quoted) return false;
  if (item.text.empty()) return true;
  const common::NumberScan scan = common::ScanNumber(item.text);
  return scan.digits && scan.end == item.text.size();
}

namespace {

// Commas of a line outside double quotes: a whole record's line holds its
// value count + 2.
int UnquotedCommas(std::string_view line) {
  int commas = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) ++commas;
  }
  return commas;
}

}  // namespace

bool HoldsWholeRecord(std::string_view line, int valueCount) {
  if (UnquotedCommas(line) != valueCount + 2) return false;
  bool quoted = false;
  std::size_t start = 0;
  bool name = true;
  for (std::size_t i = 0; i <= line.size(); ++i) {
    if (i < line.size() && line[i] == '"') quoted = !quoted;
    if (i < line.size() && (line[i] != ',' || quoted)) continue;
    if (!name) {
      std::string_view text = line.substr(start, i - start);
      while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
      while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
      DataItem field;
      field.quoted = !text.empty() && text.front() == '"';
      field.text = std::string(text);
      if (!HoldsNumber(field)) return false;
    }
    name = false;
    start = i + 1;
  }
  return true;
}

namespace {

// A line that continues a record: it begins with a number and does not
// hold a whole record. It is never the beginning of a record.
bool ContinuesARecord(std::string_view line, int valueCount) {
  std::size_t comma = std::string_view::npos;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ',' && !quoted) {
      comma = i;
      break;
    }
  }
  std::string_view text = line.substr(0, comma == std::string_view::npos ? line.size() : comma);
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  if (text.empty() || text.front() == '"') return false;
  DataItem first;
  first.text = std::string(text);
  return HoldsNumber(first) && UnquotedCommas(line) != valueCount + 2;
}

std::string RefusalMessage(const std::string& name, int line, const std::string& why) {
  std::string trimmed = SpecimenNameField(name);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
  const std::string number = std::to_string(line);
  const std::string record =
      trimmed.empty() ? std::string(kAtLine) + number : trimmed + " (" + std::string(kLine) + number + ")";
  return std::string(kRecordWord) + record + std::string(kRecordRefused) + why;
}

}  // namespace

void ReadMeasurementRecord(AnisotropyDataReader& reader, int valueCount, AnisotropyRecord& record) {
  const auto cutShort = [] { return RecordNotEvaluated(std::string(kRecordCutShort)); };
  std::optional<DataItem> name = reader.NextItem();
  if (!name) throw cutShort();
  // The two fields, then the values.
  const int numberCount = 2 + valueCount;
  std::vector<float> numbers;
  numbers.reserve(static_cast<std::size_t>(numberCount));
  bool lineEnded = name->endsLine;
  std::string why;
  bool resumeAtItsLine = false;  // the item in fault begins the next record
  while (static_cast<int>(numbers.size()) < numberCount) {
    std::optional<DataItem> item = reader.NextItem();
    if (!item) throw cutShort();
    // A line of its own that begins with a text, or that holds a whole
    // record, is the next record: this one ended early.
    const bool nextRecord = item->startsLine && item->line != name->line &&
                            (!HoldsNumber(*item) || HoldsWholeRecord(reader.CurrentLine(), valueCount));
    if (nextRecord || !HoldsNumber(*item)) {
      if (nextRecord) {
        // The record ended early: a new record begins on this line.
        const int values = std::max(0, static_cast<int>(numbers.size()) - 2);
        why = std::to_string(values) + std::string(kValuesExpected) + std::to_string(valueCount) +
              std::string(kExpected);
        resumeAtItsLine = true;
      } else {
        why = "\"" + item->text.substr(0, 12) + "\"" + std::string(kNotANumber);
      }
      break;
    }
    numbers.push_back(common::ReadNumber(item->text));
    lineEnded = item->endsLine;
  }
  if (why.empty() && !lineEnded) {
    why = std::string(kMoreValues) + std::to_string(valueCount) + std::string(kValuesSuffix);
  }
  if (!why.empty()) {
    // Back in step: the next record begins at the start of a line, and a
    // line that only continues the refused record is passed over.
    if (resumeAtItsLine) {
      reader.BackToLineStart();
    } else {
      reader.SkipRestOfLine();
      for (std::optional<std::string> line = reader.PeekLine(); line && ContinuesARecord(*line, valueCount);
           line = reader.PeekLine()) {
        reader.SkipRestOfLine();
      }
    }
    throw RecordNotEvaluated(RefusalMessage(name->text, name->line, why));
  }
  common::Vector values(1, valueCount);
  for (int i = 1; i <= valueCount; ++i) values(i) = numbers[static_cast<std::size_t>(i + 1)];
  record.specimenName = SpecimenNameField(name->text);
  record.directField = numbers[0];
  record.alternatingField = numbers[1];
  record.valueCount = valueCount;
  record.measuredValues = std::move(values);
}

std::vector<std::string> SpecimenScreenLines(const AnisotropyRecord& record) {
  return {
      std::string(kSpecimenLabel) + record.specimenName,
      std::string(kAFieldLabel) + numerics::FormatEng(record.alternatingField, 4) + std::string(kTeslaUnit),
      std::string(kDFieldLabel) + numerics::FormatEng(record.directField, 4) + std::string(kTeslaUnit),
      "",
  };
}

void ShowSpecimen(platform::TextScreen& screen, const AnisotropyRecord& record) {
  screen.Locate(5, 1);
  for (const std::string& line : SpecimenScreenLines(record)) screen.PrintLine(line);
  numerics::PrintVectorScreen(screen, record.measuredValues, kNoValuesFormat);
}

FormatCheckResult CheckInputFormat(platform::Runtime& runtime, AnisotropyDataReader& reader, int& valueCount,
                                   bool& quickMethod, const std::function<void()>& saveSettings) {
  const std::optional<std::string> first = reader.ReadFirstLineAndRewind();
  platform::TextScreen& screen = runtime.Screen();
  screen.PrintLine();
  screen.PrintLine();
  if (!first) {
    FormatCheckResult agreeing;
    agreeing.format = valueCount == kQuickValueCount ? InputFormat::Quick : InputFormat::Standard;
    agreeing.valueCount = valueCount;
    agreeing.quickMethod = quickMethod;
    agreeing.valuesInLine = valueCount;
    return agreeing;
  }
  FormatCheckResult result = CheckFormatLine(*first, valueCount);
  if (result.format == InputFormat::Bad) {
    runtime.Beep();
    screen.PrintLine(result.message);
    // The file is not evaluated; the message stays in sight for a moment.
    runtime.Sleep(kMessageSeconds);
    return result;
  }
  if (result.corrected) {
    screen.PrintLine(result.message);
    valueCount = result.valueCount;
    quickMethod = result.quickMethod;
    if (saveSettings) saveSettings();
    runtime.Sleep(kMessageSeconds);
    screen.PrintLine();
  } else {
    result.quickMethod = quickMethod;
  }
  return result;
}

}  // namespace evaluation
