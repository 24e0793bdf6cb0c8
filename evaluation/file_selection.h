#pragma once

// The evaluation program's files: the input file (an anisotropy data file,
// .DAT) and the two result files (.QRV and .ASA), their dialogs, their
// openers, the title bars on screen row 1 that name them, and the error
// report of an opening that fails.

#include <functional>
#include <string>
#include <string_view>

#include "evaluation/anisotropy_data_input.h"
#include "evaluation/evaluation_control.h"
#include "evaluation/evaluation_settings.h"
#include "evaluation/result_sheet.h"
#include "numerics/screen_sound.h"
#include "platform/file_lock.h"
#include "platform/files.h"

namespace platform {
class Runtime;
}

namespace evaluation {

inline constexpr std::string_view kInputFileExtension = ".DAT";
inline constexpr std::string_view kGeoFileExtension = ".GED";

inline constexpr std::string_view kInputFileTitle = "INPUT FILE";
inline constexpr std::string_view kOutputFilesTitle = "OUTPUT FILES";
inline constexpr std::string_view kPathHint = "drive:\\dir1\\dir2\\...\\     <CR> ... current";
inline constexpr std::string_view kPathPrompt = "Path         ";
inline constexpr std::string_view kNameHint = "without extension, 8 chars max.";
inline constexpr std::string_view kNamePrompt = "Name of file ";
inline constexpr std::string_view kEachOfFiles = "Each of associated files";
inline constexpr std::string_view kBothFiles = "Both associated files";
inline constexpr std::string_view kContains = "contains ";
inline constexpr std::string_view kRecords = " record(s)";
inline constexpr std::string_view kAreEmpty = "are empty";
inline constexpr std::string_view kIllegalPathname = "Illegal or missing pathname";
// Behind the result file's base name in the output title bar.
inline constexpr std::string_view kOutputTitleSuffix = ".QRV|ASC";

// Shown under the settings panel, with a beep, when the input file has been
// opened but the working folder cannot take the scratch sheet:
// "SCRATCH.PAD cannot be written in <folder>: <reason>".
inline constexpr std::string_view kScratchPadNotWritable = "SCRATCH.PAD cannot be written in ";

// Why the working folder cannot take the scratch sheet SCRATCH.PAD, as the
// message above that names the folder; empty when it can. Tries it for
// real, as a write would.
std::string ScratchPadProblem();

// The title bars of row 1.
inline constexpr int kTitleBarWidth = 39;
inline constexpr int kInputBarColumn = 1;
inline constexpr int kOutputBarColumn = 41;
inline constexpr int kInputBarAttribute = 3;
inline constexpr int kOutputBarAttribute = 4;
inline constexpr int kTitleBarBackground = 7;

// The dialog's rows and columns.
inline constexpr int kDialogTitleRow = 10;
inline constexpr int kHintColumn = 38;
inline constexpr int kCurrentPathColumn = 16;

// The files the program holds open. The files it writes are held locked
// while they are open: one program writes them.
struct EvaluationFiles {
  AnisotropyDataReader reader;     // the input file
  std::string inputFileName;       // inputBaseName + ".DAT"
  platform::FileLock resultLock;
  platform::FileLock sheetsLock;
  platform::RecordFile resultFile; // .QRV, 64-byte records
  platform::TextFile sheetsFile;   // .ASA, appending
  ScratchPad scratchPad;           // the sheet of the last record
  // The 62 bytes behind the record count in record 1 of the last non-empty
  // result file opened in the run (62 zero bytes until then).
  std::string resultHeaderText = std::string(62, '\0');
};

// The text of a 39-character title bar: centred by (39 - length) \ 2 blanks
// in front (none for 39 characters or more), cut to 39 and filled with
// blanks on the right.
std::string TitleBarText(std::string_view text);

// The path as the dialog forms it from the typed answer: an empty answer is
// the current directory (taken as the platform gives it); a typed one is
// turned to upper case, as on the laboratory's disks, where the platform
// finds a folder whatever the case of its letters. A "\" is appended unless
// the path already ends with "\" or "/" ("/" is appended to a path written
// with "/" only).
std::string DialogPath(std::string_view typed, std::string_view currentDirectory);

// The name as the dialog takes it: upper case.
std::string DialogName(std::string_view typed);

// The name part of a base name cannot name a file of its own: empty, or
// holding an extension (a point), which the old disks refused.
bool IllegalBaseName(std::string_view baseName);

class FileSelection {
 public:
  // saveSettings is the program's SaveSettings.
  FileSelection(platform::Runtime& runtime, EvaluationSettings& settings, ControlFlags& flags,
                EvaluationFiles& files, numerics::HeaderModeMemory& headerMemory,
                std::function<void()> saveSettings);

  // Ask for the path and the name, keep them as the base name, save the
  // settings and open the file(s). A failed opening throws ResumeAtMenu.
  void InputFileDialog();
  void OutputFileDialog();
  // Open the files the base names name; a failure throws ResumeAtMenu
  // after the error report. Once the input file is open, the working folder
  // is tried for the scratch sheet that every record writes, and the sheet
  // claimed: what stands in the way (another program holding it, too) is
  // in WorkFolderProblem() (empty when nothing does). Result files that
  // another program holds are a failed opening, and who holds them is in
  // OutputFilesProblem() until the result files are opened again.
  void OpenInputFile();
  const std::string& WorkFolderProblem() const { return workFolderProblem_; }
  void OpenOutputFiles();
  const std::string& OutputFilesProblem() const { return outputFilesProblem_; }

  // Writes text into a title bar (centred, 39 characters) in its attribute
  // on grey, keeping the cursor of the text window where it was.
  void ShowTitleBar(int column, int attribute, std::string_view text);
  // Blanks a title bar (39 blanks, white on black).
  void BlankTitleBar(int column);

 private:
  std::string AskBaseName(std::string_view title, int barColumn);
  // Closes the result files and lets go of their locks.
  void CloseOutputFiles();
  [[noreturn]] void FileError();

  platform::Runtime& runtime_;
  EvaluationSettings& settings_;
  ControlFlags& flags_;
  EvaluationFiles& files_;
  numerics::HeaderModeMemory& headerMemory_;
  std::function<void()> saveSettings_;
  std::string workFolderProblem_;
  std::string outputFilesProblem_;
};

}  // namespace evaluation
