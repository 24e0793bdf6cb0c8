#include "remanence/remanence_program.h"

#include <algorithm>

#include "common/column_line.h"
#include "common/number_text.h"
#include "common/typed_answer.h"
#include "link/console.h"
#include "link/config_file.h"
#include "link/data_output.h"
#include "link/measuring_shell.h"
#include "reduction/specimen_report.h"
#include "reduction/standard_holder_fit.h"
#include "reduction/standard_holder_screen.h"
#include "remanence/remanence_data_file.h"
#include "remanence/remanence_record.h"

namespace remanence {

using instrument_link::SoftKey;
using instrument_link::SoftKeyMenu;

namespace {

constexpr const char* kOutputNamePrompt = "Enter name of TOSK data output file - max. 8 chars ";
constexpr const char* kOutputPathPrompt = "OUTPUT PATH  (drive:\\dir1\\dir2\\...)  [CR]=current  ";

bool IsEnter(const platform::Key& key) { return key.code == platform::KeyCode::Enter; }

// Every angle is stored as a whole number of four places: an answer holding
// one that its field cannot take is asked again.
std::vector<float> AskAngles(platform::Runtime& runtime, std::string_view prompt,
                             std::size_t count) {
  while (true) {
    std::vector<float> angles = common::AskNumbers(runtime, prompt, count);
    if (std::all_of(angles.begin(), angles.end(), FitsWholeNumberField)) return angles;
  }
}

}  // namespace

RemanenceProfile AutomaticHolderProfile() {
  RemanenceProfile profile;
  profile.programName = "TOSK9X";
  profile.instrumentName = "MK-9X";
  profile.version = "3.8";
  profile.handshakeTimeout = 10000;
  profile.maxRepetitions = 7;
  profile.banner = {
      "The program TOSK9X processes MK-9X spinner magnetometer measurement",
      "of remanent  magnetization of rock specimen using  automatic holder.",
      "The geological data file can be optionally used to input field data.",
  };
  profile.measurementTitle = "*** Automatic holder measurement routine   ";
  return profile;
}

RemanenceProfile StandardHolderProfile() {
  RemanenceProfile profile;
  profile.programName = "TOSK9";
  profile.instrumentName = "MK-9";
  profile.version = "3.8";
  profile.handshakeTimeout = 3000;
  profile.maxRepetitions = 10;
  profile.standardHolder = true;
  profile.banner = {
      "The program  TOSK9  processes MK-9 spinner magnetometer measurement",
      "of remanent magnetization  of rock specimen using  standard  holder.",
      "The geological data file can be optionally used to input field data.",
  };
  profile.measurementTitle = "***  Measurement routine in 4 / 6 positions   ";
  return profile;
}

std::vector<std::string> StandardHolderHelpPage() {
  const std::string separator = instrument_link::kHelpSeparator;
  return {
      instrument_link::HelpTitleLine(),
      separator,
      "REMOTE      set instrument to remote mode",
      "C/C         calibration or correction",
      "REPEAT      4 / 6  position measurement routine with repetition",
      "MEAS        4 / 6  position measurement routine",
      "AUTO        set instrument to auto range mode",
      "RANGE       set manual range",
      "LOCAL       set instrument to local mode",
      "HELP        print this screen",
      "STOP        stop measurement",
      "QUIT        quit program",
      separator,
      "               R E P E A T  and  M E A S  submenu  ",
      separator,
      "P1 ... P6   start measurement in current position",
      "QUIT        quit 4 / 6 measurement routine, return to main menu",
      "QPRINT      quit measurement, print results on printer",
      "KILL        cancel measurement routine, return to main manu",
      separator,
      "\t\t\tR A N G E  submenu  ",
      separator,
      "E-4 .. E 2  set manual range from E-4 to E+2 A/m",
  };
}

std::vector<std::string> AutomaticHolderHelpPage(const std::string& holderMode) {
  const std::string separator = instrument_link::kHelpSeparator;
  return {
      instrument_link::HelpTitleLine(),
      separator,
      "REMOTE      set instrument to remote mode",
      "C/C         calibration or correction",
      "REPEAT      automatic measurement routine with repetition",
      "MEAS        automatic measurement routine",
      "AUTO        set instrument to auto range mode",
      "RANGE       set manual range",
      "LOCAL       set instrument to local mode",
      "STOP        stop measurement",
      "QUIT        quit program",
      separator,
      "               R E P E A T  and  M E A S  submenu  ",
      separator,
      holderMode == "M" ? "P1 P2 P3    start measurement in current position"
                        : "EXEC        execute automatic measurement routine",
      "QUIT        quit measurement routine, return to main menu",
      "QPRINT      quit measurement, print results on printer",
      "KILL        cancel measurement, return to main manu",
      separator,
      "                    R A N G E  submenu  ",
      separator,
      "E-4 .. E+2  set manual range from E-4 to E+2 A/m",
  };
}

RemanenceProgram::RemanenceProgram(platform::Runtime& runtime, const RemanenceProfile& profile,
                                   const common::ConfigRecord& config)
    : runtime_(runtime),
      profile_(profile),
      config_(config),
      portDigit_(instrument_link::PortDigit(config.comPort)) {
  state_.maxRepetitions = profile_.maxRepetitions;
  instrument_link::ReductionHooks hooks{
      [this](int position) { ShowPositionLine(position); },
      [this] { ComputeMeanAndPrecision(); },
      [this] { ComputeSpecimenDirections(); },
  };
  instrument_link::ConsoleProfile console = instrument_link::MeasuringConsoleProfile(
      instrument_link::Role::Remanence, profile_.standardHolder, portDigit_);
  console.handshake.handshakeTimeout = profile_.handshakeTimeout;
  console.handshake.restartAdvice = "Switch off and on " + profile_.instrumentName + " and run " +
                                    profile_.programName + " program again";
  console.finishPrinting = [this] { reduction::FeedLastReportPage(runtime_, state_.printedReports); };
  instrument_link::MeasurementMenuProfile menu;
  if (profile_.standardHolder) {
    menu.standardHolder = true;
    menu.manualPositions = 6;
    menu.correctionCheck = false;
    menu.endRepetitionsOnExit = false;
  }
  console_ = std::make_unique<instrument_link::InstrumentConsole>(runtime_, state_, console, hooks);
  measurementMenu_ = std::make_unique<instrument_link::MeasurementMenu>(
      *console_, menu,
      instrument_link::MeasurementHooks{[this] { EnterSpecimenData(); },
                                        [this] { return WriteRecord(); },
                                        [this] { PrintReport(); },
                                        [this] { completePositions_ = 0; }});
}

void RemanenceProgram::Run() {
  instrument_link::RunMeasuringSession(runtime_, *console_, [this] { StartUpDialogue(); },
                                 [this] { return MainMenu(); });
}

void RemanenceProgram::StartUpDialogue() {
  platform::TextScreen& screen = runtime_.Screen();
  instrument_link::ShowStartUpBanner(
      runtime_, state_, "***  " + profile_.programName + "  ver. " + profile_.version + "  ***",
      profile_.banner, portDigit_);

  state_.printedReports = 0;
  state_.repetitionCount = 0;
  state_.maxRepetitions = profile_.maxRepetitions;
  cubicSpecimen_ = false;

  if (!profile_.standardHolder) AskHolderAndShape();

  AskOutputFile();

  inputWay_ = SelectInputWay(runtime_, outputPath_, config_.orientationParams);
  if (inputWay_.nonOriented != 0) state_.tectonicFlag = inputWay_.tectonicFlag;
  screen.PrintLine();
  ShowReadyLine(outputFileName_, " ready for output");
  if (inputWay_.geoFileOpen != 0) {
    ShowReadyLine(GeoFileName(outputPath_, inputWay_.geoInputName), " ready for input");
  }
  screen.PrintLine();
  screen.PrintLine();
  screen.PrintLine("=> POWER ON the " + profile_.instrumentName + " if necessary");
  runtime_.Beep();
  screen.PrintLine();
  screen.PrintLine("   Press any key to continue ");
  runtime_.WaitKey();
}

// The two questions of the automatic holder: how the holder is run and
// what shape the specimens have.
void RemanenceProgram::AskHolderAndShape() {
  platform::TextScreen& screen = runtime_.Screen();
  screen.PrintLine("Select mode :");
  screen.Print("Holder operated automatically or manually [A/M] ?  <CR> --> A");
  platform::Key mode = runtime_.WaitKey();
  screen.PrintLine();
  if (IsEnter(mode) || (mode.code == platform::KeyCode::Char && (mode.ch == 'a' || mode.ch == 'A'))) {
    state_.holderMode = "A";
    screen.PrintLine("--> Automatic holder mode selected.");
  } else {
    state_.holderMode = "M";
    runtime_.Beep();
    screen.PrintLine("--> Automatic holder operated manually mode selected.");
  }
  screen.PrintLine();

  screen.Print("Do you wish to measure cubic specimen [Y/N] ?      <CR> --> N ");
  unsigned char shape = instrument_link::WaitKeyCharacter(runtime_);
  screen.PrintLine();
  if (shape == 'y' || shape == 'Y') {
    cubicSpecimen_ = true;
    runtime_.Beep();
    screen.PrintLine("--> Measuring routine for automatic cubic holder is selected now.");
    screen.PrintLine("    Proper position is arrow oriented diagonally  to the left-up.");
    screen.PrintLine("    Do not care  the displayed  components  on  MK-9X  display.");
    screen.PrintLine("    If you wish to measure cylinder specimen run program again.");
  } else {
    screen.PrintLine("--> Measuring routine for automatic cylinder holder is selected now.");
    screen.PrintLine("    If you wish to measure cubic specimen run program  TOSK9X again.");
  }
  screen.PrintLine();
  screen.PrintLine("--> Be sure the measuring MODE and specimen TYPE is set properly on MK-9X.");
  screen.PrintLine();
}

void RemanenceProgram::ShowReadyLine(const std::string& fileName, const std::string& what) {
  common::ColumnLine line("\n", platform::kScreenColumns);
  std::string text = line.Text("--> File : " + fileName);
  text += line.At(25, what);
  runtime_.Screen().PrintLine(text);
}

// Steps 9 to 14 of the start-up: the name and folder of the data file, its
// opening and record count, and the question whether to append to it.
void RemanenceProgram::AskOutputFile() {
  platform::TextScreen& screen = runtime_.Screen();
  while (true) {
    outputName_ = instrument_link::AskFileName(runtime_, kOutputNamePrompt);

    remanence::RecordCount count;
    instrument_link::OutputFileCheck check = instrument_link::OutputFileCheck::InvalidPath;
    while (true) {
      outputPath_ = instrument_link::AskOutputPath(runtime_, kOutputPathPrompt);
      outputFileName_ = outputPath_ + outputName_ + kRemanenceFileExtension;
      check = instrument_link::CheckOutputFile(runtime_, outputPath_, outputFileName_);
      if (check == instrument_link::OutputFileCheck::InvalidPath) continue;
      if (check != instrument_link::OutputFileCheck::Writable) break;
      if (!OpenOutputFile()) {
        instrument_link::RefusePath(runtime_);
        continue;
      }
      // Taken before the records are counted: no other program stores one
      // behind them afterwards.
      check = instrument_link::LockDataFile(runtime_, outputFileName_, dataFileLock_);
      if (check != instrument_link::OutputFileCheck::Writable) {
        dataFile_.Close();
        break;
      }
      try {
        count = CountRemanenceRecords(dataFile_);
      } catch (const platform::FileError&) {
        LetGoOfOutputFile();
        instrument_link::RefusePath(runtime_);
        continue;
      }
      break;
    }
    if (check != instrument_link::OutputFileCheck::Writable) continue;
    if (count.status == RecordCountStatus::Full) {
      screen.PrintLine(kDiskErrorLine);
      LetGoOfOutputFile();
      throw platform::ProgramEnd{instrument_link::kFatalExitCode};
    }
    if (count.status != RecordCountStatus::Appendable) {
      // Nothing stored is ever written over: the operator chooses another file.
      LetGoOfOutputFile();
      for (const std::string& line : RefusalLines(count, outputFileName_)) screen.PrintLine(line);
      runtime_.Beep();
      screen.PrintLine();
      continue;
    }
    recordCount_ = count.recordCount;
    if (recordCount_ == 0) return;

    screen.Print("\n");
    screen.PrintLine();
    screen.PrintLine("=> FILE               " + outputFileName_ + " already exist");
    screen.PrintLine();
    screen.Print("SUPPLEMENT TO FILE    " + outputFileName_ + "  [Y/N] ? ");
    while (true) {
      unsigned char answer = instrument_link::WaitKeyCharacter(runtime_);
      if (answer == 'Y' || answer == 'y') return;
      if (answer == 'N' || answer == 'n') break;
    }
    LetGoOfOutputFile();
    screen.PrintLine();
    screen.PrintLine();
  }
}

void RemanenceProgram::LetGoOfOutputFile() {
  dataFile_.Close();
  dataFileLock_.Release();
}

bool RemanenceProgram::OpenOutputFile() {
  try {
    dataFile_ = platform::RecordFile(platform::ResolvePath(outputFileName_), kRemanenceRecordLength);
    return true;
  } catch (const platform::FileError&) {
    return false;
  }
}

SoftKeyMenu RemanenceProgram::MainMenu() {
  instrument_link::InstrumentConsole& c = *console_;
  instrument_link::MeasurementMenu& m = *measurementMenu_;
  return SoftKeyMenu{{
      {"REMOTE", [&c] { c.SendRemoteCommand(); }},
      {"  C/C ", [&c] { c.SendCalibrationCommand(); }},
      {"REPEAT", [&m] { m.StartMeasurementRoutineRepeat(); }},
      {" MEAS ", [&m] { m.StartMeasurementRoutine(); }},
      {" AUTO ", [&c] { c.SendAutoRangeCommand(); }},
      {" RANGE", [&c] { c.ShowRangeMenu(); }},
      {" LOCAL", [&c] { c.SendLocalCommand(); }},
      {" HELP ", [this, &c] {
         c.SetHelpPage(profile_.standardHolder ? StandardHolderHelpPage()
                                               : AutomaticHolderHelpPage(state_.holderMode));
         c.ShowHelpPage();
       }},
      {" STOP ", [&c] { c.SendStopCommand(); }},
      {" QUIT ", [&c] { c.QuitProgram(); }},
  }};
}

void RemanenceProgram::EnterSpecimenData() {
  platform::TextScreen& screen = runtime_.Screen();
  instrument_link::DisableSoftKeys(runtime_);
  while (true) {
    state_.ClearReadings();
    screen.Cls();
    completePositions_ = 0;
    if (profile_.standardHolder) state_.messageRow = 1;
    screen.PrintLine(profile_.measurementTitle);
    screen.PrintLine();
    if (profile_.standardHolder) screen.PrintLine();
    if (state_.repeatRoutine == 1) {
      screen.PrintLine("-->  To finish repetition in current position press ESC key");
      screen.PrintLine("     otherwise the measurement is repeated" +
                       common::MessageNumber(static_cast<float>(state_.maxRepetitions)) + " times.");
    }
    screen.PrintLine();
    screen.PrintLine("Enter data :");
    do {
      screen.PrintLine("SPECIMEN  - max.10 chars: " + specimenName_);
      std::string answer = common::AskText(runtime_, "");
      if (!answer.empty()) specimenName_ = answer;
    } while (specimenName_.empty() || specimenName_.size() > 10);
    do {
      screen.PrintLine("DEMAGNETIZATION - max. 8 chars: " + demagnetization_);
      std::string answer = common::AskText(runtime_, "");
      if (!answer.empty()) demagnetization_ = answer;
    } while (demagnetization_.size() > 8);

    if (inputWay_.inputWay == inputWayGeoFile) {
      if (std::optional<GeoSpecimenAngles> found =
              FindGeoRecord(runtime_, inputWay_.geoFile, specimenName_)) {
        TakeGeoAngles(*found);
        ShowHeader();
        return;
      }
    }
    if (inputWay_.inputWay != inputWayNonOriented) TypeAngles();
    if (instrument_link::AskKillData(runtime_)) continue;
    work_ = reduction::WorkingCopies(samplingAzimuth_, samplingDip_, tectonics_.lineTrend);
    reduction::ApplyOrientationParams(config_.orientationParams, inputWay_.nonOriented != 0,
                                      state_.tectonicFlag, tectonics_, work_);
    screen.Cls();
    ShowHeader();
    return;
  }
}

void RemanenceProgram::TakeGeoAngles(const GeoSpecimenAngles& angles) {
  samplingAzimuth_ = angles.samplingAzimuth;
  samplingDip_ = angles.samplingDip;
  tectonics_.planeAzimuth = angles.planeAzimuth;
  tectonics_.planeDip = angles.planeDip;
  tectonics_.lineTrend = angles.lineTrend;
  tectonics_.linePlunge = angles.linePlunge;
  state_.tectonicFlag = angles.tectonicFlag;
  work_ = reduction::WorkingCopies(samplingAzimuth_, samplingDip_, tectonics_.lineTrend);
  reduction::ApplyOrientationParams(config_.orientationParams, false, state_.tectonicFlag,
                                    tectonics_, work_);
}

void RemanenceProgram::TypeAngles() {
  platform::TextScreen& screen = runtime_.Screen();
  std::vector<float> sampling = AskAngles(runtime_, "SAMPLING ANGLES - azimuth,  dip", 2);
  samplingAzimuth_ = sampling[0];
  samplingDip_ = sampling[1];
  tectonics_ = common::TectonicSet{};
  screen.Print("TECTONIC ANGLES  [Y/N] ? ");
  while (true) {
    unsigned char key = instrument_link::WaitKeyCharacter(runtime_);
    if (key == 'y' || key == 'Y') {
      state_.tectonicFlag = "Y";
      break;
    }
    if (key == 'n' || key == 'N') {
      state_.tectonicFlag = "N";
      break;
    }
  }
  if (state_.tectonicFlag == "Y") {
    screen.PrintLine();
    std::vector<float> t =
        AskAngles(runtime_, "ENTER TECTONIC ANGLES - azimuth , dip , trend , plunge ", 4);
    tectonics_.planeAzimuth = t[0];
    tectonics_.planeDip = t[1];
    tectonics_.lineTrend = t[2];
    tectonics_.linePlunge = t[3];
  }
}

void RemanenceProgram::ShowHeader() {
  reduction::MeasurementHeader header;
  header.repeatRoutine = state_.repeatRoutine == 1;
  header.outputName = outputName_;
  header.specimenName = specimenName_;
  header.demagnetization = demagnetization_;
  header.date = runtime_.GetClock().DateText();
  header.samplingAzimuth = samplingAzimuth_;
  header.samplingDip = samplingDip_;
  header.tectonicAngles = state_.tectonicFlag == "Y";
  header.tectonic = ShownTectonics();
  reduction::ShowMeasurementHeader(runtime_.Screen(), header);
  instrument_link::EnableSoftKeys(runtime_);
}

common::TectonicSet RemanenceProgram::ShownTectonics() const {
  common::TectonicSet shown = tectonics_;
  if (profile_.standardHolder) shown.lineTrend = work_.workLineTrend;
  return shown;
}

void RemanenceProgram::ShowPositionLine(int position) {
  instrument_link::ShowHolderPositionLine(runtime_.Screen(), position, state_.positionValues,
                                    profile_.standardHolder, cubicSpecimen_, turned_);
}

void RemanenceProgram::ComputeMeanAndPrecision() {
  const bool complete =
      profile_.standardHolder
          ? reduction::FitStandardHolderPositions(state_.positionValues, completePositions_, results_)
          : reduction::ComputeMeanAndPrecision(state_.positionValues, cubicSpecimen_,
                                               completePositions_, results_);
  if (complete) state_.measurementState = instrument_link::stateComplete;
}

void RemanenceProgram::ComputeSpecimenDirections() {
  platform::TextScreen& screen = runtime_.Screen();
  // The standard holder's six position lines push the block three rows down.
  const int meanRow =
      profile_.standardHolder ? reduction::kStandardHolderMeanRow : reduction::kMeanBlockRow;
  reduction::ShowMeanBlock(screen, results_, state_.refExponent, state_.unitText, meanRow);
  reduction::DirectionResults directions =
      reduction::ComputeSpecimenDirections(results_, work_, tectonics_, state_.tectonicFlag);
  reduction::UpdateShownDirections(directions, samplingAzimuth_, samplingDip_, state_.tectonicFlag,
                                   shownDirections_);
  reduction::ShowDirections(screen, shownDirections_, meanRow + 3);
}

bool RemanenceProgram::WriteRecord() {
  if (!instrument_link::ResultsFinite(results_)) {
    instrument_link::ShowRecordMessage(runtime_, instrument_link::kValueTooWide);
    return false;
  }
  RemanenceRecordFields fields;
  fields.specimenName = specimenName_;
  fields.demagnetization = demagnetization_;
  fields.meanX = results_.meanX;
  fields.meanY = results_.meanY;
  fields.meanZ = results_.meanZ;
  fields.refExponent = state_.refExponent;
  fields.samplingAzimuth = samplingAzimuth_;
  fields.samplingDip = samplingDip_;
  fields.planeAzimuth = tectonics_.planeAzimuth;
  fields.planeDip = tectonics_.planeDip;
  fields.lineTrend = tectonics_.lineTrend;
  fields.linePlunge = tectonics_.linePlunge;
  return WriteRemanenceRecord(runtime_, dataFile_, fields, recordCount_);
}

void RemanenceProgram::PrintReport() {
  reduction::SpecimenReport report;
  report.outputName = outputName_;
  report.specimenName = specimenName_;
  report.demagnetization = demagnetization_;
  report.date = runtime_.GetClock().DateText();
  report.samplingAzimuth = samplingAzimuth_;
  report.samplingDip = samplingDip_;
  report.tectonic = ShownTectonics();
  report.tectonicFlag = state_.tectonicFlag;
  report.refExponent = state_.refExponent;
  report.positionLines =
      profile_.standardHolder
          ? reduction::StandardHolderPositionLines(state_.positionValues)
          : reduction::AutomaticHolderPositionLines(state_.positionValues, cubicSpecimen_);
  if (profile_.standardHolder) report.closingEmptyLines = 5;
  report.means = results_;
  report.unitText = state_.unitText;
  report.orientationParams = config_.orientationParams;
  report.directions = shownDirections_;
  reduction::PrintSpecimenReport(runtime_, report, state_.printedReports);
}

int RunRemanenceProgram(const RemanenceProfile& profile) {
  return instrument_link::RunMeasuringProgram(
      [&](platform::Runtime& runtime, const common::ConfigRecord& config) {
        RemanenceProgram program(runtime, profile, config);
        program.Run();
      });
}

}  // namespace remanence
