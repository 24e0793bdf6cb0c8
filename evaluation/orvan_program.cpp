#include "evaluation/orvan_program.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "common/arrays.h"
#include "evaluation/anisotropy_data_input.h"
#include "evaluation/evaluation_menu.h"
#include "evaluation/orientation_input.h"
#include "evaluation/result_storage.h"
#include "evaluation/tensor_fit.h"
#include "platform/runtime.h"

namespace evaluation {

namespace {

constexpr int kTextTop = 3;
constexpr int kTextBottom = 24;
constexpr int kStartupTextBottom = 23;

// A specimen that could not be stored (its scratch sheet, its result or its
// sheet could not be written); what() is the message for the operator. The
// specimen is held, and the next GO evaluates it again.
class SpecimenNotStored : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace

OrvanProgram::OrvanProgram(platform::Runtime& runtime)
    : runtime_(runtime),
      fileSelection_(runtime, settings_, flags_, files_, headerMemory_, [this] { SaveSettings(); }),
      panel_(runtime, settings_, colours_, [this] { LoadSettings(); }, [this] { SaveSettings(); }) {}

numerics::ParamFactorFile& OrvanProgram::ParamFile() {
  if (!paramFile_) paramFile_.emplace(std::string(numerics::kParamFactorFileName));
  return *paramFile_;
}

// --- settings ---

void OrvanProgram::LoadSettings() { settingsStore_.Load(settings_); }

void OrvanProgram::SaveSettings() {
  platform::TextScreen& screen = runtime_.Screen();
  if (!settingsStore_.Save(settings_)) {
    runtime_.Beep();
    screen.Color(7, 0);
    screen.PutText(kNoticeRow, 1, kSettingsNotWritten);
  }
  screen.Color(7, 0);
}

void OrvanProgram::ShowPanel() {
  platform::TextScreen& screen = runtime_.Screen();
  // A handler can draw the panel while a record is evaluated: its text goes
  // on where it stood.
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  panel_.Run(PanelMode::Show);
  // Result files refused stand in the way until others are opened.
  const std::string& refusal = fileSelection_.OutputFilesProblem();
  const std::string& notice = refusal.empty() ? notice_ : refusal;
  if (!notice.empty()) {
    screen.Color(7, 0);
    screen.PutText(kNoticeRow, 1, std::string(platform::kScreenColumns, ' '));
    screen.PutText(kNoticeRow, 1, notice);
  }
  screen.Locate(row, column);
}

// --- start-up and the record loop ---

void OrvanProgram::BindKeys() {
  runtime_.Bind(platform::Trap::F1, [this] { ViewHelpFile(); });
  runtime_.Bind(platform::Trap::F2, [this] { ChangeFactors(); });
  runtime_.Bind(platform::Trap::F3, [this] { ChangeOrientParams(); });
  runtime_.Bind(platform::Trap::F4, [this] { EditSettings(); });
  runtime_.Bind(platform::Trap::F6, [this] { ChangeInputFile(); });
  runtime_.Bind(platform::Trap::F7, [this] { ChangeOutputFiles(); });
  runtime_.Bind(platform::Trap::F8, [this] { StartEvaluation(); });
  runtime_.Bind(platform::Trap::F9, [this] { KillRecord(); });
  runtime_.Bind(platform::Trap::F10, [this] { ExitEvaluation(); });
}

void OrvanProgram::Startup() {
  platform::TextScreen& screen = runtime_.Screen();
  flags_.formatCheckPending = true;
  flags_.geoConfirmPending = true;

  // The title screen on page 0.
  screen.Cls();
  LoadSettings();
  colours_ = SetColours(settings_);
  screen.Color(colours_.titleForeground, colours_.titleBackground);
  screen.Cls();
  screen.PutText(kProgramTitleRow, kProgramTitleColumn, kProgramTitle);
  TimedWait(runtime_, kTitleScreenWait);

  screen.Color(7, 0);
  screen.Cls();
  screen.SetActivePage(kProgramPage);
  screen.SetVisualPage(kProgramPage);
  ParamFile();
  screen.Color(7, 0);
  screen.Cls();
  screen.Locate(2, 1);
  screen.SetViewport(kTextTop, kStartupTextBottom);

  BindKeys();
  SetMenuKey(runtime_, 10, kExitLabel, true);
  SetMenuKey(runtime_, 9, kKillLabel, true);
  screen.ShowSoftKeys(true);
  screen.Palette(kInputBarAttribute, 0);
  screen.Palette(kOutputBarAttribute, 0);

  // A failing input file goes on at the menu at once: the result files then
  // stay closed until they are chosen.
  fileSelection_.OpenInputFile();
  NoteWorkFolder();
  SaveSettings();
  fileSelection_.OpenOutputFiles();
  SaveSettings();
  panel_.AskOutOfRange();
  ShowPanel();
}

void OrvanProgram::Run() {
  try {
    Startup();
  } catch (const RecordKilled&) {
    ShowPanel();
  } catch (const ResumeAtMenu&) {
  }
  for (;;) RecordLoopTurn();
}

void OrvanProgram::RecordLoopTurn() {
  try {
    EvaluationMenu();
    PrepareEvaluation();
  } catch (const RecordKilled&) {
    // Whatever was in progress has been left; a record that had been read
    // is skipped, and an automatic run goes on with the next one.
    SyncResults();
    ShowPanel();
  } catch (const ResumeAtMenu&) {
  }
}

void OrvanProgram::EvaluationMenu() {
  platform::TextScreen& screen = runtime_.Screen();
  ShowPanel();
  flags_.menuDone = false;
  runtime_.SetTrap(platform::Trap::Timer, platform::TrapState::On);
  for (;;) {
    screen.SetViewport(kTextTop, kTextBottom);
    const bool ready = flags_.inputReady && flags_.outputReady;
    if (ready && flags_.autoContinue) flags_.menuDone = true;
    ShowMenuKeys(runtime_, ready);
    runtime_.Step();
    if (flags_.menuDone) break;
    // What the run stored goes to the disk before the program waits.
    SyncResults();
    // The operator's turn: the wait ends at a key or at the timer's tick.
    runtime_.Idle(platform::kForever);
    // Keys that no menu key took have no one to read them.
    runtime_.FlushKeys();
  }
  runtime_.SetTrap(platform::Trap::Timer, platform::TrapState::Off);
  screen.SetViewport(kTextTop, kTextBottom);
  HideMenuOnlyKeys(runtime_);
}

void OrvanProgram::PrepareEvaluation() {
  platform::TextScreen& screen = runtime_.Screen();
  notice_.clear();
  try {
    if (!heldRecord_ && files_.reader.AtEnd()) {
      EndOfInput();
      return;
    }
    numerics::EditOrientParams(runtime_, ParamFile(), P_, numerics::kLoadParams);
    numerics::SelectFactors(runtime_, ParamFile(), factors_, numerics::kLoadFactors);
    LoadSettings();
    if (panel_.AskOutOfRange()) {
      screen.Cls();
      screen.Locate(kTextTop, 1);
    }
    runtime_.Step();
    valueCount_ = settings_.quickMethod ? kQuickValueCount : kStandardValueCount;
    if (flags_.formatCheckPending) {
      const FormatCheckResult check = CheckInputFormat(runtime_, files_.reader, valueCount_, settings_.quickMethod,
                                                       [this] { SaveSettings(); });
      flags_.formatCheckPending = false;
      if (check.format == InputFormat::Bad) {
        StopBadInputFile();
        return;
      }
    }
    if (!EvaluateRecord()) {
      StopResultFileFull();
      return;
    }
  } catch (const RecordNotEvaluated& failure) {
    ReportRecordFailure(failure.what(), false);
  } catch (const common::RunTimeError& failure) {
    ReportRecordFailure(std::string(kRecordFault) + failure.what(), false);
  } catch (const SpecimenNotStored& failure) {
    ReportRecordFailure(failure.what(), true);
    return;
  } catch (const platform::FileError& failure) {
    ReportRecordFailure(std::string(kInputReadFailed) + failure.what(), true);
    return;
  }
  try {
    NextRecord();
  } catch (const platform::FileError& failure) {
    ReportRecordFailure(std::string(kInputReadFailed) + failure.what(), true);
  }
}

void OrvanProgram::ArmRecordEvents() {
  platform::TextScreen& screen = runtime_.Screen();
  BlinkTitles(screen, flags_);
  runtime_.Bind(platform::Trap::Timer, [this] { BlinkTitles(runtime_.Screen(), flags_); });
  runtime_.SetTimerPeriod(1.0);
  runtime_.Bind(platform::Trap::F12, [this] { DosShell(); });
  runtime_.SetTrap(platform::Trap::F12, platform::TrapState::On);
}

bool OrvanProgram::EvaluateRecord() {
  platform::TextScreen& screen = runtime_.Screen();
  record_ = RecordEvaluation{};
  // A record held from a run that stopped at a full result file comes
  // first, with the system it was read in.
  if (heldRecord_) valueCount_ = heldRecord_->valueCount;
  record_.design = LoadDesignMatrices(valueCount_);
  ArmRecordEvents();
  runtime_.Step();
  if (heldRecord_) {
    record_.record = *heldRecord_;
    heldRecord_.reset();
  } else {
    ReadMeasurementRecord(files_.reader, valueCount_, record_.record);
  }
  ShowSpecimen(screen, record_.record);
  // The run goes on without waiting: the terminal follows it here, on the
  // clock, with the specimen being evaluated.
  runtime_.PaintWhenDue();
  runtime_.Step();
  if (settings_.toDisk && files_.resultFile.IsOpen() && ResultFileFull(files_.resultFile)) {
    heldRecord_ = record_.record;
    return false;
  }
  FitTensor(record_.design, record_.record, record_.fit);
  NormaliseTensor(record_.record, settings_.actualVolume, settings_.nominalVolume, record_.fit);
  screen.PrintLine();
  screen.PrintLine();
  runtime_.Step();

  const OrientationContext context{runtime_, ParamFile(), P_, flags_.geoConfirmPending, settings_.inputBaseName,
                                   &geoFile_};
  record_.orientation = SelectOrientationSource(context, settings_, record_.record.specimenName);
  runtime_.Step();

  // The head of the sheet reloads the orientation parameters (clearing the
  // text window, as every call of the dialog does).
  numerics::EditOrientParams(runtime_, ParamFile(), P_, numerics::kLoadParams);
  runtime_.Step();
  SheetInputs inputs;
  inputs.orientationParams = P_;
  inputs.factors = factors_;
  inputs.actualVolume = settings_.actualVolume;
  inputs.nominalVolume = settings_.nominalVolume;
  inputs.date = runtime_.GetClock().DateText();
  evaluation::EvaluateRecord(record_, inputs);
  runtime_.Step();
  resultsUnsynced_ = true;
  // A specimen that cannot be stored is held before anything is shown, so
  // that no key pressed meanwhile can lose it: the next GO evaluates it
  // again, whatever else the operator does first (but choose another input
  // file).
  try {
    files_.scratchPad.Write(record_.sheetLines);
  } catch (const platform::FileError& failure) {
    heldRecord_ = record_.record;
    throw SpecimenNotStored(NotStoredMessage(record_.record.specimenName, kScratchPadName,
                                             failure.Reason()));
  }
  runtime_.Step();

  const ResultFiles files{&files_.resultFile, &files_.sheetsFile, &files_.resultHeaderText};
  const StoreOutcome outcome = StoreResults(runtime_, files, record_, settings_.toPrinter, settings_.toDisk);
  if (!outcome.notStored.empty()) {
    heldRecord_ = record_.record;
    throw SpecimenNotStored(outcome.notStored);
  }
  ++evaluatedRecords_;
  if (outcome.printerFailed) {
    // The run stops, so that no further sheet goes unprinted unseen; the
    // message stays under the panel while the menu waits.
    flags_.autoContinue = false;
    notice_ = std::string(kPrinterOffLine);
  }
  runtime_.Step();
  return true;
}

void OrvanProgram::SyncResults() {
  if (!resultsUnsynced_) return;
  try {
    files_.resultFile.Sync();
    files_.sheetsFile.Sync();
    files_.scratchPad.Sync();
    resultsUnsynced_ = false;
  } catch (const platform::FileError& failure) {
    // Kept unsynced: the next way out tries again.
    flags_.autoContinue = false;
    notice_ = std::string(kResultsNotOnDisk) + failure.what();
    runtime_.Beep();
    runtime_.Screen().Color(7, 0);
    runtime_.Screen().PrintLine(notice_);
  }
}

void OrvanProgram::StopResultFileFull() {
  // Everything evaluated so far is stored: the run ends in order, and goes
  // on with the held record once another result file is defined.
  SyncResults();
  const std::string message =
      ResultFileFullMessage(FileNameOf(settings_.outputBaseName) + std::string(kResultFileExtension),
                            heldRecord_->specimenName);
  flags_.autoContinue = false;
  runtime_.Beep();
  runtime_.Screen().Color(7, 0);
  runtime_.Screen().PrintLine(message);
  if (notice_.empty()) notice_ = message;
  TimedWait(runtime_, kRecordMessageWait);
}

void OrvanProgram::NoteWorkFolder() {
  const std::string& problem = fileSelection_.WorkFolderProblem();
  if (problem.empty()) return;
  runtime_.Beep();
  notice_ = problem;
}

void OrvanProgram::ReportRecordFailure(const std::string& message, bool stop) {
  runtime_.Beep();
  runtime_.Screen().Color(7, 0);
  runtime_.Screen().PrintLine(message);
  if (stop) {
    flags_.autoContinue = false;
    notice_ = message;
  }
  TimedWait(runtime_, kRecordMessageWait);
}

void OrvanProgram::NextRecord() {
  if (files_.reader.AtEnd()) EndOfInput();
}

void OrvanProgram::EndOfInput() {
  platform::TextScreen& screen = runtime_.Screen();
  screen.Cls();
  flags_.inputReady = false;
  fileSelection_.BlankTitleBar(kInputBarColumn);
  screen.Locate(kEndOfInputRow, 1);
  screen.PrintLine(kEndOfInput);
  // The run's results go to the disk now; a failure is shown below.
  SyncResults();
  flags_.autoContinue = false;
  TimedWait(runtime_, kEndOfInputWait);
}

void OrvanProgram::StopBadInputFile() {
  // Every record of such a file would be read out of step: the file is not
  // evaluated, and GO waits for another input file.
  platform::TextScreen& screen = runtime_.Screen();
  flags_.inputReady = false;
  flags_.autoContinue = false;
  files_.reader.Close();
  fileSelection_.BlankTitleBar(kInputBarColumn);
  screen.PrintLine(kBadInputFile);
  notice_ = std::string(kBadDisketteFormat);
  TimedWait(runtime_, kEndOfInputWait);
}

// --- handlers ---

void OrvanProgram::ViewHelpFile() {
  ClearKeys(runtime_);
  // The sheet is written and copied in one go; SCRATCH.PAD is closed (and
  // so on the disk) while another program runs.
  CloseScratchPad();
  platform::ProcessRunner& processes = runtime_.Processes();
  const std::vector<std::string> arguments{std::string(kHelpFile)};
  if (processes.Run(std::string(kHelpViewer), arguments) < 0) {
    processes.Run(std::string(kFallbackViewer), arguments);
  }
  platform::TextScreen& screen = runtime_.Screen();
  screen.SetActivePage(kProgramPage);
  screen.SetVisualPage(kProgramPage);
  screen.Invalidate();
  ShowPanel();
}

void OrvanProgram::ChangeFactors() {
  platform::TextScreen& screen = runtime_.Screen();
  screen.ShowSoftKeys(false);
  screen.SetViewport(1, platform::kScreenRows);
  numerics::SelectFactors(runtime_, ParamFile(), factors_, numerics::kFactorsDialog);
  screen.ShowSoftKeys(true);
  screen.SetViewport(kTextTop, kTextBottom);
  ShowPanel();
}

void OrvanProgram::ChangeOrientParams() {
  numerics::EditOrientParams(runtime_, ParamFile(), P_, numerics::kParamsDialog);
  ShowPanel();
}

void OrvanProgram::EditSettings() {
  ClearKeys(runtime_);
  panel_.Run(PanelMode::Edit);
  colours_ = SetColours(settings_);
  ShowPanel();
}

void OrvanProgram::ChangeInputFile() {
  platform::TextScreen& screen = runtime_.Screen();
  // A record held from a full result file belongs to the file left.
  heldRecord_.reset();
  screen.Color(7, 0);
  screen.Cls();
  ClearKeys(runtime_);
  fileSelection_.InputFileDialog();
  NoteWorkFolder();
  ShowPanel();
}

void OrvanProgram::ChangeOutputFiles() {
  platform::TextScreen& screen = runtime_.Screen();
  SyncResults();
  screen.Color(7, 0);
  screen.Cls();
  ClearKeys(runtime_);
  fileSelection_.OutputFileDialog();
  ShowPanel();
}

void OrvanProgram::StartEvaluation() {
  flags_.menuDone = true;
  flags_.autoContinue = true;
}

void OrvanProgram::KillRecord() {
  ClearKeys(runtime_);
  throw RecordKilled{};
}

void OrvanProgram::ExitEvaluation() {
  platform::TextScreen& screen = runtime_.Screen();
  ClearKeys(runtime_);
  screen.Color(7, 0);
  screen.SetViewport(1, platform::kScreenRows);
  screen.Cls();
  SyncResults();
  // The files close as the program object goes.
  throw platform::ProgramEnd{0};
}

void OrvanProgram::CloseScratchPad() {
  try {
    files_.scratchPad.Close();
  } catch (const platform::FileError&) {
    // The sheet has gone to the result sheets file already; the next sheet
    // writes SCRATCH.PAD afresh.
  }
}

void OrvanProgram::DosShell() {
  platform::TextScreen& screen = runtime_.Screen();
  CloseScratchPad();
  screen.SetActivePage(kShellPage);
  screen.SetVisualPage(kShellPage);
  screen.Cls();
  runtime_.Processes().RunShell();
  screen.SetActivePage(kProgramPage);
  screen.SetVisualPage(kProgramPage);
  screen.Invalidate();
}

}  // namespace evaluation
