#include "anisotropy_measurement/anisotropy_program.h"

#include <cmath>

#include "anisotropy_measurement/anisotropy_screen.h"
#include "common/typed_answer.h"
#include "link/console.h"
#include "link/instrument_protocol.h"
#include "link/measurement_menu.h"
#include "link/config_file.h"
#include "link/data_output.h"
#include "link/measuring_shell.h"
#include "reduction/directions.h"
#include "reduction/standard_holder_fit.h"
#include "reduction/standard_holder_screen.h"

namespace anisotropy {

using instrument_link::SoftKeyMenu;

namespace {

constexpr const char* kDesignPrompt = "Enter (A, B, C or D) ";
constexpr const char* kLocalityPrompt = "Enter name of LOCALITY (name of file), max. 8 chars ";
constexpr const char* kDataPathPrompt = "DATA OUTPUT PATH  (drive:\\dir1\\dir2\\...)  [CR]=current  ";
constexpr const char* kSpecimenPrompt = "SPECIMEN NAME (max.10 chars) ";
constexpr const char* kAlternatingFieldPrompt = "Alternating Field  (0...100 mT) ";
constexpr const char* kDirectFieldPrompt = "Direct Field       (0...500 uT) ";
constexpr const char* kBlankLabel = "      ";

constexpr float kMaxAlternatingField = 100;  // mT
constexpr float kMaxDirectField = 500;       // uT
constexpr float kTeslaPerMilliTesla = 0.001f;
constexpr float kTeslaPerMicroTesla = 0.000001f;

// Pitches and lengths (clock ticks of 1/18.2 s) of the sound cues.
constexpr float kPositionTone = 1200;
constexpr float kPositionToneTicks = 10;
constexpr float kDeleteToneHigh = 1700;
constexpr float kDeleteToneLowTicks = 7;
constexpr float kDeleteToneHighTicks = 4;
constexpr double kDeletePauseSeconds = 1;
constexpr double kSavedPauseSeconds = 2;

// A program waiting for its operator wakes up this seldom when nothing happens.
constexpr platform::Millis kIdleWait = 60000;

constexpr int kMessageRow = 1;

bool IsYes(unsigned char key) { return key == 'Y' || key == 'y'; }

bool VectorFits(const common::Vector3& v) {
  return DataRecordValuesFit(0, 0, {v});
}

}  // namespace

AnisotropyProfile AutomaticHolderProfile() {
  AnisotropyProfile profile;
  profile.programName = "VIRD9X";
  profile.description = {
      "The program VIRD9X processes  MK-9X  spinner  magnetometer measurement",
      "of remanent  magnetization  of rock specimens  using  automatic holder",
      "and stores  data  file  for  AIRM  evaluation by  ORVAN program.",
  };
  profile.standardHolder = false;
  profile.measurementTitle = "*****   Automatic holder measurement routine    *****";
  profile.helpMeasLine = "MEAS        automatic measurement routine";
  profile.helpStartLine = "EXEC        execute automatic measurement routine";
  profile.meanBlockRow = reduction::kMeanBlockRow;
  return profile;
}

AnisotropyProfile StandardHolderProfile() {
  AnisotropyProfile profile;
  profile.programName = "VIRD9";
  profile.description = {
      "The program   VIRD9   processes  MK-9  spinner  magnetometer",
      "measurement  of remanent  magnetization  of  rock  specimens",
      "and stores data file for  AIRM evaluation using ORVAN program.",
  };
  profile.standardHolder = true;
  profile.measurementTitle = "*****   Measurement routine in four positions    *****";
  profile.helpMeasLine = "MEAS        four position measurement routine";
  profile.helpStartLine = "P1 ... P4   start measurement in current position";
  // Below the fourth position line.
  profile.meanBlockRow = 15;
  return profile;
}

int RunAnisotropyProgram(const AnisotropyProfile& profile) {
  return instrument_link::RunMeasuringProgram(
      [&](platform::Runtime& runtime, const common::ConfigRecord& config) {
        AnisotropyProgram program(runtime, profile, config);
        program.Run();
      });
}

AnisotropyProgram::AnisotropyProgram(platform::Runtime& runtime, const AnisotropyProfile& profile,
                                     const common::ConfigRecord& config)
    : runtime_(runtime),
      profile_(profile),
      config_(config),
      portDigit_(instrument_link::PortDigit(config.comPort)) {
  state_.maxRepetitions = 10;
  state_.tectonicFlag = "N";
  instrument_link::ReductionHooks hooks{
      [this](int position) { ShowPositionLine(position); },
      [this] { ComputeMean(); },
      [this] { ComputeSpecimenDirections(); },
  };
  instrument_link::ConsoleProfile console = instrument_link::MeasuringConsoleProfile(
      instrument_link::Role::Anisotropy, profile_.standardHolder, portDigit_);
  console.helpPage = HelpPage();
  console_ = std::make_unique<instrument_link::InstrumentConsole>(runtime_, state_, console, hooks);
}

void AnisotropyProgram::Run() {
  instrument_link::RunMeasuringSession(runtime_, *console_, [this] { StartUpDialogue(); },
                                 [this] { return MainMenu(); });
}

void AnisotropyProgram::StartUpDialogue() {
  platform::TextScreen& screen = runtime_.Screen();
  instrument_link::ShowStartUpBanner(runtime_, state_, "***  " + profile_.programName + "  ***",
                               profile_.description, portDigit_);

  state_.maxRepetitions = 10;
  state_.repetitionCount = 0;
  state_.tectonicFlag = "N";
  magnetizationPosition_ = 1;
  cubicSpecimen_ = false;

  if (!profile_.standardHolder) {
    screen.Print("Do you wish to measure cubic specimen [Y/N] ? ");
    const unsigned char shape = instrument_link::WaitKeyCharacter(runtime_);
    screen.PrintLine();
    if (IsYes(shape)) {
      cubicSpecimen_ = true;
      screen.PrintLine("--> Automatic holder for cubic specimen is selected.");
      screen.PrintLine("    Proper position is arrow to the left and up.");
      screen.PrintLine("    Do not care the components on MK-9X display.");
      screen.PrintLine("    Check the instrument specimen type adjustment.");
      screen.PrintLine("    If you wish to return to cylinder specimen run VIRD9X again.");
    } else {
      screen.PrintLine("--> Automatic holder for cylinder specimen is selected.");
      screen.PrintLine("    Check also the instrument specimen type adjustment.");
    }
    screen.PrintLine();
  }

  positionDoneMarks_.fill(0);
  screen.PrintLine("Select KRV-7 magnetization design :");
  for (const MagnetizationDesign* design : {&DesignA(), &DesignB(), &DesignC(), &DesignD()}) {
    screen.PrintLine(design->menuLine);
  }
  screen.PrintLine();
  while (true) {
    if (std::optional<MagnetizationDesign> design = DesignOfAnswer(common::AskText(runtime_, kDesignPrompt))) {
      design_ = *design;
      break;
    }
  }

  AskDataFile();

  screen.PrintLine();
  screen.PrintLine("=> POWER ON the MK-9");
  screen.PrintLine();
  screen.PrintLine();
  screen.PrintLine();
  screen.PrintLine("Press any key to continue ");
  runtime_.WaitKey();
}

// The locality (the data file's name) and the folder; the file is opened for
// appending. A file that the run cannot append to without spoiling it
// (records of the other design group, a last record cut short) is refused
// and the locality asked again: nothing stored is written over or joined.
void AnisotropyProgram::AskDataFile() {
  platform::TextScreen& screen = runtime_.Screen();
  while (true) {
    localityName_ = instrument_link::AskFileName(runtime_, kLocalityPrompt);

    DataFileCheck check;
    instrument_link::OutputFileCheck writable = instrument_link::OutputFileCheck::InvalidPath;
    while (true) {
      outputPath_ = instrument_link::AskOutputPath(runtime_, kDataPathPrompt);
      dataFileName_ = outputPath_ + localityName_ + kDataFileExtension;
      writable = instrument_link::CheckOutputFile(runtime_, outputPath_, dataFileName_);
      if (writable == instrument_link::OutputFileCheck::InvalidPath) continue;
      if (writable != instrument_link::OutputFileCheck::Writable) break;
      if (OpenDataFile()) {
        // Taken before the file is checked: no other program appends to it
        // afterwards.
        writable = instrument_link::LockDataFile(runtime_, dataFileName_, dataFileLock_);
        if (writable != instrument_link::OutputFileCheck::Writable) {
          dataFile_ = platform::TextFile();
          break;
        }
        try {
          check = CheckAnisotropyDataFile(dataFileName_, design_);
          break;
        } catch (const platform::FileError&) {
          LetGoOfDataFile();
        }
      }
      instrument_link::RefusePath(runtime_);
    }
    if (writable != instrument_link::OutputFileCheck::Writable) continue;
    if (check.status == DataFileStatus::Appendable) return;
    LetGoOfDataFile();
    for (const std::string& line : DataFileRefusalLines(check, design_, dataFileName_)) {
      screen.PrintLine(line);
    }
    runtime_.Beep();
    screen.PrintLine();
  }
}

void AnisotropyProgram::LetGoOfDataFile() {
  dataFile_ = platform::TextFile();
  dataFileLock_.Release();
}

bool AnisotropyProgram::OpenDataFile() {
  try {
    dataFile_ = platform::TextFile(dataFileName_, platform::TextFile::Mode::Append);
    return true;
  } catch (const platform::FileError&) {
    return false;
  }
}

std::vector<std::string> AnisotropyProgram::HelpPage() const {
  const std::string separator = instrument_link::kHelpSeparator;
  return {
      instrument_link::HelpTitleLine(),
      separator,
      "REMOTE      set instrument to remote mode",
      "C/C         calibration or correction",
      profile_.helpMeasLine,
      "AUTO        set instrument to auto range mode",
      "RANGE       set manual range",
      "LOCAL       set instrument to local mode",
      "HELP        print this screen",
      "STOP        stop measurement",
      "QUIT        quit program",
      separator,
      "                M E A S U R E M E N T  submenu  ",
      separator,
      profile_.helpStartLine,
      "Cont        continue with next (de)magnetization step",
      "DEL         delete All mag.positions, return to main menu",
      separator,
      "\t\t\tR A N G E  submenu  ",
      separator,
      "E-4 .. E 2  set manual range from E-4 to E+2 A/m",
  };
}

SoftKeyMenu AnisotropyProgram::MainMenu() {
  deleteRequested_ = 0;
  positionDoneMarks_.fill(0);
  instrument_link::InstrumentConsole& c = *console_;
  return SoftKeyMenu{{
      {"REMOTE", [&c] { c.SendRemoteCommand(); }},
      {"  C/C ", [&c] { c.SendCalibrationCommand(); }},
      {kBlankLabel, nullptr},
      {" MEAS ", [this] { StartAnisotropyMeasurement(); }},
      {" AUTO ", [&c] { c.SendAutoRangeCommand(); }},
      {" RANGE", [&c] { c.ShowRangeMenu(); }},
      {" LOCAL", [&c] { c.SendLocalCommand(); }},
      {" HELP ", [&c] { c.ShowHelpPage(); }},
      {" STOP ", [&c] { c.SendStopCommand(); }},
      {" QUIT ", [&c] { c.QuitProgram(); }},
  }};
}

SoftKeyMenu AnisotropyProgram::MeasurementKeys() {
  SoftKeyMenu menu;
  for (instrument_link::SoftKey& key : menu) key = {kBlankLabel, nullptr};
  if (profile_.standardHolder) {
    for (int p = 1; p <= 4; ++p) {
      menu[p - 1] = {"  P " + std::to_string(p) + " ", [this, p] { SelectStandardHolderPosition(p); }};
    }
  } else {
    menu[0] = {" EXEC ", [this] { StartAutoHolder(); }};
  }
  menu[4] = {" MPos ", [this] { NextMagnetizationPosition(); }};
  menu[6] = {" Cont ", [this] { ContinueNextPosition(); }};
  menu[8] = {" STOP ", [this] { console_->SendStopCommand(); }};
  menu[9] = {" DEL  ", [this] { DeleteMagnetizationPositions(); }};
  return menu;
}

void AnisotropyProgram::ShowMessage(const std::string& text) {
  instrument_link::ShowInLogColumn(runtime_.Screen(), kMessageRow, text);
}

void AnisotropyProgram::ShowHeader() {
  AnisotropyHeader header;
  header.localityName = localityName_;
  header.specimenName = specimenName_;
  header.date = runtime_.GetClock().DateText();
  header.designLetter = design_.letter;
  header.magnetizationPosition = magnetizationPosition_;
  ShowAnisotropyHeader(runtime_.Screen(), header);
}

// The MEAS key: the specimen's questions, then the submenu until every
// magnetization position is stored or DEL is confirmed. The other keys,
// Esc and the instrument's lines are served inside this handler meanwhile.
void AnisotropyProgram::StartAnisotropyMeasurement() {
  if (!profile_.standardHolder && state_.correctionRunning != 0) {
    runtime_.Screen().Locate(1, 1);
    runtime_.Beep();
    runtime_.Screen().PutText(1, 1, instrument_link::kCorrectionIncomplete);
    return;
  }
  if (state_.remoteMode == 0) console_->SendRemoteCommand();
  recordPending_ = false;
  while (EnterSpecimen()) {
  }
  runtime_.Screen().Cls();
  ShowHeader();
  instrument_link::EnableSoftKeys(runtime_);
  console_->SetMenu(MeasurementKeys());
  while (allPositionsDone_ != 1 && deleteRequested_ != 1) runtime_.Idle(kIdleWait);
  // Saved or deleted: the main menu comes back, whatever lines came since.
  state_.measurementState = instrument_link::stateRebuildMenu;
}

// The specimen's questions; true when the operator discards the answers.
bool AnisotropyProgram::EnterSpecimen() {
  platform::TextScreen& screen = runtime_.Screen();
  instrument_link::DisableSoftKeys(runtime_);
  state_.ClearReadings();
  screen.Cls();
  completePositions_ = 0;
  state_.messageRow = 1;
  allPositionsDone_ = 0;
  screen.PrintLine(profile_.measurementTitle);
  screen.PrintLine();
  screen.PrintLine();
  screen.PrintLine();

  // A comma or a line end in the name would split the data line.
  do {
    specimenName_ = common::AskText(runtime_, kSpecimenPrompt);
  } while (specimenName_.empty() || specimenName_.size() > 10 ||
           !SpecimenNameAcceptable(specimenName_));
  positionDoneMarks_.fill(0);
  float field;
  do {
    field = common::AskNumber(runtime_, kAlternatingFieldPrompt);
  } while (!(field >= 0 && field <= kMaxAlternatingField));
  alternatingField_ = field * kTeslaPerMilliTesla;
  do {
    field = common::AskNumber(runtime_, kDirectFieldPrompt);
  } while (!(field >= 0 && field <= kMaxDirectField));
  directField_ = field * kTeslaPerMicroTesla;
  return instrument_link::AskKillData(runtime_);
}

// EXEC measures the magnetization position afresh: its vector is made of
// the new cycle's positions only, complete when all of them have come.
void AnisotropyProgram::StartAutoHolder() {
  state_.ClearReadings();
  completePositions_ = 0;
  console_->Send(instrument_link::cmdExecute);
  ShowMessage(instrument_link::kAutoHolderRunning);
}

void AnisotropyProgram::SelectStandardHolderPosition(int position) {
  state_.currentPosition = position;
  if (position != 1 && state_.refExponent == common::notMeasured) {
    runtime_.Beep();
    ShowMessage(instrument_link::kStartPositionOne);
    return;
  }
  console_->Send(instrument_link::CmdStartPosition(position));
  ShowMessage(instrument_link::PositionRunningMessage(position));
}

void AnisotropyProgram::NextMagnetizationPosition() {
  magnetizationPosition_ += 1;
  if (magnetizationPosition_ > design_.positions) magnetizationPosition_ = 1;
  runtime_.Screen().Locate(kMagnetizationPositionRow, 1);
  runtime_.Tone(kPositionTone, kPositionToneTicks);
  runtime_.Screen().PutText(kMagnetizationPositionRow, 1,
                            MagnetizationPositionText(design_.letter, magnetizationPosition_));
}

void AnisotropyProgram::ContinueNextPosition() {
  if (state_.measurementState != instrument_link::stateComplete) {
    // Every position is stored already: Cont stores the specimen's line
    // that could not be written before.
    if (recordPending_) {
      if (WriteAnisotropyRecord()) FinishSpecimen();
      return;
    }
    runtime_.Beep();
    ShowMessage(instrument_link::kMissingPosition);
    return;
  }
  // The mean of the magnetization position in A/m: stored only when it is a
  // number that the data line can hold.
  const float scale = std::pow(10.0f, state_.refExponent);
  const common::Vector3 vector(scale * results_.meanX, scale * results_.meanY,
                               scale * results_.meanZ);
  if (!instrument_link::ResultsFinite(results_) || !VectorFits(vector)) {
    instrument_link::ShowRecordMessage(runtime_, instrument_link::kValueTooWide);
    return;
  }
  StorePositionVector(vector);
  if (allPositionsDone_ == 1) {
    if (WriteAnisotropyRecord()) {
      FinishSpecimen();
      return;
    }
    // Not stored: the specimen stays with every position, and Cont tries
    // again.
    allPositionsDone_ = 0;
    recordPending_ = true;
    ShowHeader();
    return;
  }
  ShowHeader();
  NextMagnetizationPosition();
}

void AnisotropyProgram::StorePositionVector(const common::Vector3& vector) {
  state_.measurementState = instrument_link::stateRebuildMenu;
  state_.repeatRoutine = 0;
  positionDoneMarks_[static_cast<std::size_t>(magnetizationPosition_)] = 1;
  allPositionsDone_ = 1;
  for (int p = 1; p <= design_.positions; ++p) {
    if (positionDoneMarks_[static_cast<std::size_t>(p)] == 0) allPositionsDone_ = 0;
  }
  const int slot = design_.StorageSlot(magnetizationPosition_);
  positionVectors_[static_cast<std::size_t>(slot)] = vector;
  state_.ClearReadings();
  runtime_.Screen().Cls();
  completePositions_ = 0;
  state_.messageRow = 1;
}

// Appends the specimen's line and leaves it on the disk. When it cannot be
// written, "## Record not stored !" shows at row 1, column 52 with a beep,
// the file keeps what it held before, and Cont tries again.
bool AnisotropyProgram::WriteAnisotropyRecord() {
  const std::vector<common::Vector3> vectors = DesignVectors(design_, positionVectors_);
  if (!DataRecordValuesFit(directField_, alternatingField_, vectors)) {
    instrument_link::ShowRecordMessage(runtime_, instrument_link::kValueTooWide);
    return false;
  }
  const std::string record =
      AnisotropyDataRecord(specimenName_, directField_, alternatingField_, vectors);
  return instrument_link::AppendDataLine(runtime_, dataFile_, dataFileName_, record);
}

void AnisotropyProgram::FinishSpecimen() {
  recordPending_ = false;
  allPositionsDone_ = 1;
  magnetizationPosition_ = 1;
  runtime_.Screen().Cls();
  ShowMessage(kSpecimenSaved);
  for (int i = 0; i < 3; ++i) runtime_.Beep();
  runtime_.Sleep(kSavedPauseSeconds);
}

void AnisotropyProgram::DeleteMagnetizationPositions() {
  platform::TextScreen& screen = runtime_.Screen();
  screen.Cls();
  console_->SendStopCommand();
  runtime_.Sleep(kDeletePauseSeconds);
  screen.PutText(1, kDeleteQuestionColumn, kDeleteQuestion);
  runtime_.Tone(kPositionTone, kDeleteToneLowTicks);
  runtime_.Tone(kDeleteToneHigh, kDeleteToneHighTicks);
  if (IsYes(instrument_link::WaitKeyCharacter(runtime_))) {
    state_.measurementState = instrument_link::stateRebuildMenu;
    state_.repeatRoutine = 0;
    positionDoneMarks_.fill(0);
    recordPending_ = false;
    deleteRequested_ = 1;
    return;
  }
  screen.PutText(1, 1, std::string(platform::kScreenColumns, ' '));
  ShowHeader();
}

void AnisotropyProgram::ShowPositionLine(int position) {
  instrument_link::ShowHolderPositionLine(runtime_.Screen(), position, state_.positionValues,
                                    profile_.standardHolder, cubicSpecimen_, turned_);
}

void AnisotropyProgram::ComputeMean() {
  const bool complete =
      profile_.standardHolder
          ? reduction::FitFourStandardHolderPositions(state_.positionValues, completePositions_, results_)
          : reduction::ComputeMeanAndPrecision(state_.positionValues, cubicSpecimen_,
                                               completePositions_, results_);
  if (complete) state_.measurementState = instrument_link::stateComplete;
}

// The specimens have no sampling or tectonic angles: only the direction in
// the specimen system is shown.
void AnisotropyProgram::ComputeSpecimenDirections() {
  platform::TextScreen& screen = runtime_.Screen();
  const reduction::DirectionResults directions = reduction::ComputeSpecimenDirections(
      results_, reduction::WorkingAngles{}, common::TectonicSet{}, state_.tectonicFlag);
  reduction::UpdateShownDirections(directions, 0, 0, state_.tectonicFlag, shownDirections_);
  reduction::ShowMeanBlock(screen, results_, state_.refExponent, state_.unitText,
                           profile_.meanBlockRow);
  reduction::ShowDirections(screen, shownDirections_, profile_.meanBlockRow + 3);
}

}  // namespace anisotropy
