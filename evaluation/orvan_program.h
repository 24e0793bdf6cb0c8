#pragma once

// The anisotropy evaluation program ORVAN: its start-up, the function-key
// menu, the record loop that evaluates the input file record by record, and
// the handlers of the function keys, the shell key and the one-second timer.
//
// The record loop is the one place that catches the ways of abandoning
// work: the Kill key (RecordKilled) and a failed file opening
// (ResumeAtMenu) both come back to it and go on at the menu. Handlers never
// call the menu they return to.

#include <optional>
#include <string>

#include "evaluation/anisotropy_data_input.h"
#include "evaluation/evaluation_control.h"
#include "evaluation/evaluation_settings.h"
#include "evaluation/file_selection.h"
#include "evaluation/orientation_input.h"
#include "evaluation/result_sheet.h"
#include "evaluation/settings_panel.h"
#include "numerics/factor_selection.h"
#include "numerics/orientation_params.h"
#include "numerics/param_factor_file.h"
#include "numerics/screen_sound.h"

namespace platform {
class Runtime;
}

namespace evaluation {

// Seconds the title screen, the end of the input and a record's message
// stay (a key ends each wait early).
inline constexpr double kTitleScreenWait = 2.0;
inline constexpr double kEndOfInputWait = 3.0;
inline constexpr double kRecordMessageWait = 3.0;
inline constexpr int kNoticeRow = 24;

// What stops an automatic run, shown under the settings panel while the
// menu waits.
inline constexpr std::string_view kInputReadFailed = "Input file could not be read - evaluation stopped: ";
inline constexpr std::string_view kRecordFault = "Record not evaluated: ";
inline constexpr std::string_view kBadInputFile = "Input file not evaluated, define new input file";
inline constexpr std::string_view kResultsNotOnDisk = "Results could not be written to the disk: ";

class OrvanProgram {
 public:
  explicit OrvanProgram(platform::Runtime& runtime);
  OrvanProgram(const OrvanProgram&) = delete;
  OrvanProgram& operator=(const OrvanProgram&) = delete;

  // Runs the program until the Exit key ends it (platform::ProgramEnd).
  [[noreturn]] void Run();

  // --- the pieces, for tests ---
  void Startup();
  // One turn of the record loop: the menu, then the next record (or the
  // end of the input), with Kill and a failed opening caught.
  void RecordLoopTurn();

  const EvaluationSettings& Settings() const { return settings_; }
  const ControlFlags& Flags() const { return flags_; }
  const EvaluationFiles& Files() const { return files_; }
  const RecordEvaluation& LastRecord() const { return record_; }
  // Records evaluated and delivered (stored, as the settings ask) in this
  // run; a specimen evaluated again after it could not be stored counts
  // once.
  int EvaluatedRecords() const { return evaluatedRecords_; }
  const std::string& Notice() const { return notice_; }

 private:
  // The menu loop: waits for the operator unless an automatic run goes on.
  void EvaluationMenu();
  void PrepareEvaluation();
  // False when the record was read but not evaluated because the result
  // file is full; it is then held for the next run. A record that cannot be
  // stored is held too, and reported (SpecimenNotStored).
  bool EvaluateRecord();
  // Puts what the run wrote to the result files and SCRATCH.PAD on the disk;
  // a failure is shown and kept as the notice.
  void SyncResults();
  // The end of an automatic run with a full result file.
  void StopResultFileFull();
  void NextRecord();
  void EndOfInput();
  void StopBadInputFile();
  // Arms the title blinking and the shell key for the record.
  void ArmRecordEvents();
  // A record's failure: the message with a beep, a wait, and (stop) the end
  // of an automatic run with the message kept under the panel.
  void ReportRecordFailure(const std::string& message, bool stop);
  // After the input file was opened: when the working folder cannot take
  // the scratch sheet, says so with a beep and keeps the message under the
  // panel.
  void NoteWorkFolder();

  void LoadSettings();
  void SaveSettings();
  // The settings panel, shown only, with the notice of what stopped a run.
  void ShowPanel();
  void BindKeys();

  // Handlers.
  void ViewHelpFile();
  void ChangeFactors();
  void ChangeOrientParams();
  void EditSettings();
  void ChangeInputFile();
  void ChangeOutputFiles();
  void StartEvaluation();
  [[noreturn]] void KillRecord();
  [[noreturn]] void ExitEvaluation();
  void DosShell();
  void CloseScratchPad();

  numerics::ParamFactorFile& ParamFile();

  platform::Runtime& runtime_;
  ControlFlags flags_;
  SettingsStore settingsStore_;
  EvaluationSettings settings_;
  SettingsColours colours_;
  numerics::HeaderModeMemory headerMemory_;
  EvaluationFiles files_;
  FileSelection fileSelection_;
  SettingsPanel panel_;
  std::optional<numerics::ParamFactorFile> paramFile_;
  numerics::OrientationParamRecord P_;
  numerics::FactorSelection factors_;
  int valueCount_ = 18;
  RecordEvaluation record_;
  GeoFileCache geoFile_;
  // Written to the result files or SCRATCH.PAD since the last sync.
  bool resultsUnsynced_ = false;
  // A record read but not evaluated (the result file was full), or
  // evaluated but not stored (a file could not be written): the next record
  // of the run.
  std::optional<AnisotropyRecord> heldRecord_;
  int evaluatedRecords_ = 0;
  std::string notice_;
};

}  // namespace evaluation
