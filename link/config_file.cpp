#include "link/config_file.h"

#include <optional>

#include "common/number_text.h"
#include "platform/files.h"
#include "platform/program_main.h"

namespace instrument_link {

namespace {

bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string FileMessage(const std::string& what) {
  return std::string(kConfigFileName) + ": " + what;
}

}  // namespace

common::ConfigRecord ParseConfigRecord(const std::string& text) {
  float numbers[5];
  std::size_t pos = 0;
  for (int item = 0; item < 5; ++item) {
    while (pos < text.size() && IsBlankOrLineEnd(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] == '\x1a') {
      throw ConfigError(FileMessage("holds " + std::to_string(item) +
                                    " numbers; five are needed (the four orientation "
                                    "parameters and the serial port number)"));
    }
    std::size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string token = text.substr(pos, end - pos);
    common::NumberScan scan = common::ScanNumber(token);
    if (token.empty() || !scan.digits || scan.end != token.size() || scan.overflow) {
      throw ConfigError(FileMessage("item " + std::to_string(item + 1) + " is not a number: \"" +
                                    token + "\""));
    }
    numbers[item] = scan.value;
    // Blanks after a number and the comma that follows them end the item.
    pos = end;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos < text.size() && text[pos] == ',') ++pos;
  }
  common::ConfigRecord record;
  for (int i = 1; i <= 4; ++i) record.orientationParams(i) = numbers[i - 1];
  record.comPort = numbers[4];
  return record;
}

common::ConfigRecord ReadConfigRecord() {
  std::string path = platform::ResolvePath(kConfigFileName);
  if (!platform::FileExists(path)) {
    throw ConfigError(FileMessage("not found in " + platform::CurrentDirectory() +
                                  "; the programs need it to start"));
  }
  std::string text;
  try {
    platform::TextFile file(path, platform::TextFile::Mode::Read);
    while (std::optional<std::string> line = file.ReadLine()) text += *line + "\n";
  } catch (const platform::FileError& error) {
    throw ConfigError(FileMessage(std::string("cannot be read: ") + error.what()));
  }
  return ParseConfigRecord(text);
}

std::string PortDigit(float comPort) {
  std::string text = common::NumberText(comPort);
  return text.substr(text.size() - 1);
}

int FirstInvalidOrientationParam(const common::OrientationParams& params) {
  for (int i = 1; i <= 4; ++i) {
    float v = params(i);
    bool allowed = (i == 1 || i == 3) ? (v == 3 || v == 6 || v == 9 || v == 12) : (v == 0 || v == 90);
    if (!allowed) return i;
  }
  return 0;
}

std::string InvalidParameterLine(int index) {
  return "INVALID PARAMETER " + common::PlainNumber(static_cast<float>(index)) + " !!";
}

std::optional<common::ConfigRecord> ReadConfigAtStart(bool checkConventions, int& exitStatus) {
  common::ConfigRecord config;
  try {
    config = ReadConfigRecord();
  } catch (const ConfigError& error) {
    platform::ReportBeforeScreen(error.what());
    exitStatus = 2;
    return std::nullopt;
  }
  if (!checkConventions) return config;
  if (int bad = FirstInvalidOrientationParam(config.orientationParams)) {
    platform::ReportBeforeScreen(InvalidParameterLine(bad));
    platform::BellBeforeScreen();
    platform::ReportBeforeScreen(kModifyFileLine);
    exitStatus = 1;
    return std::nullopt;
  }
  return config;
}

}  // namespace instrument_link
