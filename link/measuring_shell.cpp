#include "link/measuring_shell.h"

#include <algorithm>
#include <optional>

#include "common/typed_answer.h"
#include "link/console.h"
#include "link/config_file.h"
#include "platform/files.h"
#include "platform/program_main.h"
#include "reduction/standard_holder_screen.h"

namespace instrument_link {

instrument_link::ConsoleProfile MeasuringConsoleProfile(Role role, bool standardHolder,
                                                        const std::string& portDigit) {
  instrument_link::ConsoleProfile console;
  console.handshake.portDigit = portDigit;
  instrument_link::LineHandlerProfile& lines = console.lines;
  if (role == Role::Anisotropy) {
    // A "REPEAT" line is logged at row 2 and the series' first line over it.
    lines.repeatStartRow = 1;
    console.handshake.awaitModemLines = true;
    console.remanenceLink = false;
    console.manualHolderPrefix = false;
    console.stopEndsRepetitions = false;
    console.quitClearsBeforeReplies = false;
    console.menuClearsScreen = true;
    console.rangeQuitEndsRepetitions = false;
    console.rangeLabels = {" E-4 L", " E-4  ", " E-3  ", " E-2  ",
                           " E-1  ", " E 0  ", " E 1  ", " E 2  "};
  }
  if (standardHolder) {
    // The standard holder sends no holder status lines; the log uses rows 1
    // to 23 and a "REPEAT" line keeps its row.
    lines.holderStatusLines = false;
    lines.repeatStartRow = 1;
    lines.repeatStepsBack = false;
    lines.logLastRow = 23;
    lines.clearedLogRows = 20;
    console.manualHolderPrefix = false;
    console.stopEndsRepetitions = false;
    console.quitClearsBeforeReplies = false;
    if (role == Role::Remanence) lines.lowerCaseTectonicFlag = true;
  }
  return console;
}

void ShowStartUpBanner(platform::Runtime& runtime, instrument_link::ConsoleState& state,
                       const std::string& titleLine, const std::vector<std::string>& description,
                       const std::string& portDigit) {
  platform::TextScreen& screen = runtime.Screen();
  state.ClearReadings();
  screen.Cls();
  screen.ShowSoftKeys(false);

  screen.PrintLine();
  screen.PrintLine(titleLine);
  screen.PrintLine();
  for (const std::string& line : description) screen.PrintLine(line);
  screen.PrintLine();
  screen.PrintLine(instrument_link::kCurrentPortLine + portDigit);
  screen.PrintLine(instrument_link::kEditConfigLine);
  screen.PrintLine();
}

int RunMeasuringProgram(
    const std::function<void(platform::Runtime&, const common::ConfigRecord&)>& program) {
  int status = 0;
  const std::optional<common::ConfigRecord> config = ReadConfigAtStart(true, status);
  if (!config) return status;
  return platform::RunProgram([&](platform::Runtime& runtime) { program(runtime, *config); });
}

void RunMeasuringSession(platform::Runtime& runtime, instrument_link::InstrumentConsole& console,
                         const std::function<void()>& startUpDialogue,
                         const std::function<instrument_link::SoftKeyMenu()>& mainMenu) {
  instrument_link::BlankSoftKeys(runtime);
  startUpDialogue();
  console.InstrumentSession(mainMenu);
}

bool AskKillData(platform::Runtime& runtime) {
  platform::TextScreen& screen = runtime.Screen();
  screen.PrintLine();
  screen.Print("KILL DATA  [Y/N] ?");
  const unsigned char key = instrument_link::WaitKeyCharacter(runtime);
  screen.PrintLine();
  return key == 'Y' || key == 'y';
}

void ShowHolderPositionLine(platform::TextScreen& screen, int position,
                            const common::PositionValues& values, bool standardHolder,
                            bool cubicSpecimen, reduction::CubicTurnedValues& turned) {
  if (standardHolder) {
    reduction::ShowPositionLineStandardHolder(screen, position, values);
  } else {
    reduction::ShowPositionLine(screen, position, values, cubicSpecimen, turned);
  }
}

bool FileNameAcceptable(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c >= 0x7F || c == '/' || c == '\\';
  });
}

std::string AskFileName(platform::Runtime& runtime, std::string_view prompt) {
  std::string name;
  do {
    name = common::AskText(runtime, prompt);
  } while (name.empty() || name.size() > 8 || !FileNameAcceptable(name));
  return name;
}

std::string AskOutputPath(platform::Runtime& runtime, std::string_view prompt) {
  runtime.Screen().PrintLine();
  std::string path = common::AskText(runtime, prompt);
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

namespace {

// In front of the file name in the lines that tell what becomes of a file.
const std::string kFileLineHead = "=> FILE               ";

// The refusal's lines, a beep and an empty line.
void RefuseFile(platform::Runtime& runtime, const std::vector<std::string>& lines) {
  platform::TextScreen& screen = runtime.Screen();
  for (const std::string& line : lines) screen.PrintLine(line);
  runtime.Beep();
  screen.PrintLine();
}

}  // namespace

void RefusePath(platform::Runtime& runtime) {
  runtime.Screen().PrintLine(kInvalidPath);
  runtime.Beep();
}

OutputFileCheck CheckOutputFile(platform::Runtime& runtime, const std::string& outputPath,
                                const std::string& fileName) {
  if (!platform::FolderExists(outputPath)) {
    RefusePath(runtime);
    return OutputFileCheck::InvalidPath;
  }
  const std::optional<std::string> reason = platform::WhyNotWritable(fileName);
  if (!reason) return OutputFileCheck::Writable;
  RefuseFile(runtime, UnwritableLines(fileName, *reason));
  return OutputFileCheck::Unwritable;
}

OutputFileCheck LockDataFile(platform::Runtime& runtime, const std::string& fileName,
                             platform::FileLock& lock) {
  lock.Release();
  try {
    lock = platform::FileLock(fileName);
    return OutputFileCheck::Writable;
  } catch (const platform::FileLockError& refusal) {
    if (refusal.InUse()) {
      RefuseFile(runtime, InUseLines(fileName, refusal.LockReason()));
      return OutputFileCheck::InUse;
    }
    RefuseFile(runtime, UnwritableLines(fileName, refusal.LockReason()));
    return OutputFileCheck::Unwritable;
  }
}

std::vector<std::string> UnwritableLines(const std::string& fileName, const std::string& reason) {
  return {kFileLineHead + fileName + " cannot be written !", "   " + reason + "."};
}

std::vector<std::string> InUseLines(const std::string& fileName, const std::string& reason) {
  return {kFileLineHead + fileName + " is in use by another program !", "   " + reason + "."};
}

}  // namespace instrument_link
