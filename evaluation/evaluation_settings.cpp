#include "evaluation/evaluation_settings.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "common/column_line.h"
#include "common/number_text.h"
#include "platform/files.h"

namespace evaluation {

namespace {

constexpr int kFlagItems = 7;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllBlank(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// The lines of a text as the reader of text files takes them: CR LF, LF or
// a carriage return alone end a line, a Ctrl-Z ends the file, and a last
// line without a line end counts.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    open = true;
  }
  if (open) lines.push_back(line);
  return lines;
}

// The number item at the start of a line: blanks skipped, the item running
// to the next blank or comma; the rest of the line is the label and is not
// read. nullopt for a value beyond the range of a single.
std::optional<float> NumberItem(std::string_view line) {
  line = SkipBlanks(line);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end]) && line[end] != ',') ++end;
  const common::NumberScan scan = common::ScanNumber(line.substr(0, end));
  if (scan.overflow || !std::isfinite(scan.value)) return std::nullopt;
  return scan.value;
}

// A flag is read as a 16-bit integer: true when not 0.
std::optional<bool> FlagItem(std::string_view line) {
  const std::optional<float> value = NumberItem(line);
  if (!value) return std::nullopt;
  const float rounded = std::nearbyint(*value);
  if (rounded < -32768.0f || rounded > 32767.0f) return std::nullopt;
  return rounded != 0;
}

// A text item: a quoted text runs to its closing quote (or the end of the
// line), an unquoted one to the next comma with its blanks dropped. rest
// receives what follows it on the line.
std::string TextItem(std::string_view line, std::string_view& rest) {
  line = SkipBlanks(line);
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    const std::size_t close = line.find('"');
    if (close == std::string_view::npos) {
      rest = {};
      return std::string(line);
    }
    rest = line.substr(close + 1);
    return std::string(line.substr(0, close));
  }
  const std::size_t comma = line.find(',');
  std::string_view item = line.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view{} : line.substr(comma + 1);
  while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
  return std::string(item);
}

std::string ValueText(float value) { return common::PlainNumber(value); }
std::string FlagText(bool flag) { return common::PlainNumber(flag ? -1.0f : 0.0f); }
std::string NameText(const std::string& name) { return "\"" + name + "\""; }

std::string SettingsLine(const std::string& value, std::string_view label) {
  common::ColumnLine line;
  std::string text = line.Text(value);
  text += line.At(kSettingsLabelColumn, label);
  text += line.At(kSettingsBarColumn, "|");
  text += line.End();
  return text;
}

bool ParseSettingsLines(const std::vector<std::string>& lines, EvaluationSettings& settings) {
  std::size_t next = 0;
  auto nextLine = [&]() -> std::optional<std::string_view> {
    if (next >= lines.size()) return std::nullopt;
    return std::string_view(lines[next++]);
  };
  EvaluationSettings read = settings;
  bool* flags[kFlagItems] = {&read.memoBookInput, &read.geoFileInput, &read.nonOrientedInput, &read.toPrinter,
                             &read.toDisk,        &read.quickMethod,  &read.colorDisplay};
  auto fail = [&] {
    SetDefaultSettings(settings);
    return false;
  };
  for (bool* flag : flags) {
    const std::optional<std::string_view> line = nextLine();
    if (!line) return fail();
    const std::optional<bool> value = FlagItem(*line);
    if (!value) return fail();
    *flag = *value;
  }
  for (float* volume : {&read.actualVolume, &read.nominalVolume}) {
    const std::optional<std::string_view> line = nextLine();
    if (!line) return fail();
    const std::optional<float> value = NumberItem(*line);
    if (!value) return fail();
    *volume = *value;
  }
  for (std::string* name : {&settings.inputBaseName, &settings.outputBaseName}) {
    const std::optional<std::string_view> line = nextLine();
    if (!line) return fail();
    std::string_view rest;
    // A name read before a failure stays read.
    *name = TextItem(*line, rest);
    // Nothing behind the name: its label was moved to the next line.
    if (AllBlank(rest) && next < lines.size()) {
      const std::string_view following = SkipBlanks(lines[next]);
      if (following.empty() || following.front() != '"') ++next;
    }
  }
  read.inputBaseName = settings.inputBaseName;
  read.outputBaseName = settings.outputBaseName;
  settings = read;
  return true;
}

}  // namespace

std::string SettingsFileText(const EvaluationSettings& settings) {
  const bool flags[kFlagItems] = {settings.memoBookInput, settings.geoFileInput, settings.nonOrientedInput,
                                  settings.toPrinter,     settings.toDisk,       settings.quickMethod,
                                  settings.colorDisplay};
  std::string text;
  int item = 0;
  for (bool flag : flags) text += SettingsLine(FlagText(flag), kSettingsFileLabels[item++]);
  text += SettingsLine(ValueText(settings.actualVolume), kSettingsFileLabels[item++]);
  text += SettingsLine(ValueText(settings.nominalVolume), kSettingsFileLabels[item++]);
  text += SettingsLine(NameText(settings.inputBaseName), kSettingsFileLabels[item++]);
  text += SettingsLine(NameText(settings.outputBaseName), kSettingsFileLabels[item++]);
  return text;
}

bool ParseSettingsFile(std::string_view text, EvaluationSettings& settings) {
  return ParseSettingsLines(SplitLines(text), settings);
}

void SetDefaultSettings(EvaluationSettings& settings) {
  settings.memoBookInput = false;
  settings.geoFileInput = false;
  settings.nonOrientedInput = false;
  settings.toPrinter = false;
  settings.toDisk = false;
  settings.quickMethod = false;
  settings.colorDisplay = false;
  settings.actualVolume = kDefaultVolume;
  settings.nominalVolume = kDefaultVolume;
}

void SettingsStore::Load(EvaluationSettings& settings) const {
  // The file no longer holds what is in force: keep the values in memory.
  if (saveFailed_) return;
  const std::optional<platform::FileIdentity> now = platform::IdentifyFile(path_);
  if (!now || now != readIdentity_) {
    readIdentity_.reset();
    std::vector<std::string> lines;
    try {
      platform::TextFile file(path_, platform::TextFile::Mode::Read);
      while (std::optional<std::string> line = file.ReadLine()) lines.push_back(std::move(*line));
    } catch (const platform::FileError&) {
      SetDefaultSettings(settings);
      return;
    }
    readLines_ = std::move(lines);
    readIdentity_ = now;
  }
  ParseSettingsLines(readLines_, settings);
}

bool SettingsStore::Save(const EvaluationSettings& settings) {
  try {
    readIdentity_.reset();
    platform::ReplaceFileContents(path_, SettingsFileText(settings));
    saveFailed_ = false;
  } catch (const platform::FileError&) {
    saveFailed_ = true;
  }
  return !saveFailed_;
}

SettingsColours SetColours(const EvaluationSettings& settings) {
  if (settings.colorDisplay) return {14, 6, 2};
  return {0, 7, 7};
}

int Irow(int i) {
  if (i >= 1 && i <= 3) return i + 5;
  if (i >= 4 && i <= 7) return i + 6;
  if (i == 8 || i == 9) return i + 7;
  if (i == 10) return i + 8;
  throw std::logic_error(std::string(kIrowBadArgument));
}

}  // namespace evaluation
