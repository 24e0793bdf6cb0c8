#include "evaluation/file_selection.h"

#include <cctype>

#include "common/number_text.h"
#include "common/typed_answer.h"
#include "evaluation/result_sheet.h"
#include "evaluation/result_storage.h"
#include "platform/runtime.h"

namespace evaluation {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Six blanks, the message and six blanks: the whole bar.
std::string PathErrorText() { return "      " + std::string(kIllegalPathname) + "      "; }

}  // namespace

std::string ScratchPadProblem() {
  const std::optional<std::string> why = platform::WhyNotWritable(std::string(kScratchPadName));
  if (!why) return {};
  return std::string(kScratchPadNotWritable) + platform::CurrentDirectory() + ": " + *why;
}

std::string TitleBarText(std::string_view text) {
  const int length = static_cast<int>(text.size());
  const int pad = length >= kTitleBarWidth ? 0 : (kTitleBarWidth - length) / 2;
  std::string bar = std::string(static_cast<std::size_t>(pad), ' ') + std::string(text);
  bar.resize(kTitleBarWidth, ' ');
  return bar;
}

std::string DialogPath(std::string_view typed, std::string_view currentDirectory) {
  std::string path = typed.empty() ? std::string(currentDirectory) : Upper(typed);
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) {
    const bool slashesOnly = path.find('/') != std::string::npos && path.find('\\') == std::string::npos;
    path += slashesOnly ? '/' : '\\';
  }
  return path;
}

std::string DialogName(std::string_view typed) { return Upper(typed); }

bool IllegalBaseName(std::string_view baseName) {
  const std::size_t separator = baseName.find_last_of("\\/");
  const std::string_view name = separator == std::string_view::npos ? baseName : baseName.substr(separator + 1);
  return name.empty() || name.find('.') != std::string_view::npos;
}

FileSelection::FileSelection(platform::Runtime& runtime, EvaluationSettings& settings, ControlFlags& flags,
                             EvaluationFiles& files, numerics::HeaderModeMemory& headerMemory,
                             std::function<void()> saveSettings)
    : runtime_(runtime),
      settings_(settings),
      flags_(flags),
      files_(files),
      headerMemory_(headerMemory),
      saveSettings_(std::move(saveSettings)) {}

void FileSelection::ShowTitleBar(int column, int attribute, std::string_view text) {
  platform::TextScreen& screen = runtime_.Screen();
  numerics::HeaderMode(screen, headerMemory_, 1);
  screen.Color(attribute, kTitleBarBackground);
  screen.PutText(1, column, TitleBarText(text));
  numerics::HeaderMode(screen, headerMemory_, 0);
}

void FileSelection::BlankTitleBar(int column) {
  platform::TextScreen& screen = runtime_.Screen();
  numerics::HeaderMode(screen, headerMemory_, 1);
  screen.Color(7, 0);
  screen.PutText(1, column, std::string(kTitleBarWidth, ' '));
  numerics::HeaderMode(screen, headerMemory_, 0);
}

std::string FileSelection::AskBaseName(std::string_view title, int barColumn) {
  platform::TextScreen& screen = runtime_.Screen();
  screen.Locate(kDialogTitleRow, 1);
  BlankTitleBar(barColumn);
  screen.PrintLine(title);
  screen.PrintLine();

  const int pathRow = screen.CursorRow();
  screen.PutText(pathRow, kHintColumn, kPathHint);
  screen.Locate(pathRow, 1);
  const std::string typedPath = common::AskText(runtime_, kPathPrompt);
  std::string path = DialogPath(typedPath, platform::CurrentDirectory());
  if (typedPath.empty()) {
    const int row = screen.CursorRow();
    const int column = screen.CursorColumn();
    screen.PutText(pathRow, kCurrentPathColumn, path);
    screen.Locate(row, column);
  }

  const int nameRow = screen.CursorRow();
  screen.PutText(nameRow, kHintColumn, kNameHint);
  screen.Locate(nameRow, 1);
  const std::string name = DialogName(common::AskText(runtime_, kNamePrompt));
  return path + name;
}

void FileSelection::InputFileDialog() {
  settings_.inputBaseName = AskBaseName(kInputFileTitle, kInputBarColumn);
  saveSettings_();
  OpenInputFile();
}

void FileSelection::OutputFileDialog() {
  settings_.outputBaseName = AskBaseName(kOutputFilesTitle, kOutputBarColumn);
  saveSettings_();
  OpenOutputFiles();
}

void FileSelection::OpenInputFile() {
  flags_.inputPathError = false;
  flags_.openingInput = true;
  files_.inputFileName = settings_.inputBaseName + std::string(kInputFileExtension);
  files_.reader.Close();
  workFolderProblem_.clear();
  try {
    if (IllegalBaseName(settings_.inputBaseName) || !platform::FileExists(files_.inputFileName)) {
      throw platform::FileError("No such input file: " + files_.inputFileName);
    }
    files_.reader.Open(files_.inputFileName);
    flags_.formatCheckPending = true;
  } catch (const platform::FileError&) {
    FileError();
  }
  runtime_.Screen().Locate(3, 1);
  ShowTitleBar(kInputBarColumn, kInputBarAttribute, files_.inputFileName);
  // The bar may have been hidden by the blinking of an earlier error.
  runtime_.Screen().Palette(kInputBarAttribute, 0);
  flags_.inputReady = true;
  workFolderProblem_ = ScratchPadProblem();
  if (!workFolderProblem_.empty()) return;
  try {
    files_.scratchPad.Claim();
  } catch (const platform::FileError& refusal) {
    workFolderProblem_ = refusal.what();
  }
}

void FileSelection::CloseOutputFiles() {
  files_.resultFile.Close();
  files_.sheetsFile = platform::TextFile();
  files_.resultLock.Release();
  files_.sheetsLock.Release();
}

void FileSelection::OpenOutputFiles() {
  platform::TextScreen& screen = runtime_.Screen();
  flags_.outputPathError = false;
  flags_.openingInput = false;
  outputFilesProblem_.clear();
  const std::string resultName = settings_.outputBaseName + std::string(kResultFileExtension);
  const std::string sheetsName = settings_.outputBaseName + std::string(kResultSheetFileExtension);
  CloseOutputFiles();
  std::int64_t resultLength = 0;
  TensorResultHeader header;
  try {
    if (IllegalBaseName(settings_.outputBaseName)) {
      throw platform::FileError("Not a file name: " + settings_.outputBaseName);
    }
    // Results can be computed again from the data file: the program syncs
    // them once per run, not per record.
    files_.resultFile = platform::RecordFile(resultName, kResultRecordLength, platform::RecordFile::SyncPolicy::OnSync);
    files_.sheetsFile = platform::TextFile(sheetsName, platform::TextFile::Mode::Append);
    files_.resultLock = platform::FileLock(files_.resultFile.Path());
    files_.sheetsLock = platform::FileLock(files_.sheetsFile.Path());
    resultLength = files_.resultFile.Length();
    if (resultLength > 0) header = DecodeTensorResultHeader(files_.resultFile.Read(1));
  } catch (const platform::FileLockError& refusal) {
    CloseOutputFiles();
    outputFilesProblem_ = refusal.what();
    FileError();
  } catch (const platform::FileError&) {
    CloseOutputFiles();
    FileError();
  }

  screen.PrintLine();
  const std::string names = resultName + "    " + sheetsName;
  if (resultLength > 0) {
    files_.resultHeaderText = header.resultHeaderText;
    screen.PrintLine(kEachOfFiles);
    screen.PrintLine();
    screen.PrintLine(names);
    screen.PrintLine();
    screen.PrintLine(std::string(kContains) + common::PlainNumber(static_cast<float>(header.nextFreeRecord - 2)) +
                     std::string(kRecords));
  } else {
    screen.PrintLine(kBothFiles);
    screen.PrintLine();
    screen.PrintLine(names);
    screen.PrintLine();
    screen.PrintLine(kAreEmpty);
  }
  screen.PrintLine();
  screen.PrintLine();
  ShowTitleBar(kOutputBarColumn, kOutputBarAttribute, settings_.outputBaseName + std::string(kOutputTitleSuffix));
  screen.Palette(kOutputBarAttribute, 0);
  flags_.outputReady = true;
}

void FileSelection::FileError() {
  // No event is taken while the error is reported.
  platform::Runtime::EventSuspension suspension(runtime_);
  platform::TextScreen& screen = runtime_.Screen();
  numerics::RisingTone(runtime_);
  screen.Cls();
  int column = kOutputBarColumn;
  int attribute = kOutputBarAttribute;
  if (flags_.openingInput) {
    column = kInputBarColumn;
    attribute = kInputBarAttribute;
    flags_.inputPathError = true;
    flags_.inputReady = false;
  } else {
    flags_.outputPathError = true;
    flags_.outputReady = false;
  }
  numerics::HeaderMode(screen, headerMemory_, 1);
  screen.Color(attribute, kTitleBarBackground);
  screen.PutText(1, column, PathErrorText());
  numerics::HeaderMode(screen, headerMemory_, 0);
  throw ResumeAtMenu{};
}

}  // namespace evaluation
