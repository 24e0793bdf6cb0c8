#include "remanence/input_way.h"

#include "common/column_line.h"
#include "common/picture_format.h"
#include "common/typed_answer.h"
#include "link/console.h"
#include "link/measuring_shell.h"
#include "remanence/remanence_data_file.h"

namespace remanence {

namespace {

// Waits for one of the keys 1, 2 and 3 (without echo); every other key is
// dropped.
int WaitInputWayKey(platform::Runtime& runtime) {
  for (;;) {
    const platform::Key key = runtime.WaitKey();
    if (key.code == platform::KeyCode::Char && key.ch >= '1' && key.ch <= '3') return key.ch - '0';
  }
}

std::string AskGeoInputName(platform::Runtime& runtime) {
  for (;;) {
    std::string name = common::AskText(runtime, kGeoNamePrompt);
    if (instrument_link::FileNameAcceptable(name)) return name;
  }
}

[[noreturn]] void AbortAfterKey(platform::Runtime& runtime, const char* prompt) {
  runtime.Screen().Print(prompt);
  runtime.WaitKey();
  instrument_link::ExitProgram(runtime);
}

[[noreturn]] void AbortGeoFileMissing(platform::Runtime& runtime, const std::string& line) {
  platform::TextScreen& screen = runtime.Screen();
  screen.PrintLine();
  screen.PrintLine(line);
  screen.PrintLine();
  instrument_link::SoundAlarm(runtime);
  AbortAfterKey(runtime, kAbortKeyPrompt);
}

// "label", then from column 40 the four conventions through " ###".
void PrintParamsLine(platform::TextScreen& screen, const std::string& label,
                     const common::OrientationParams& params) {
  screen.Print(label);
  std::string line = common::MoveToColumn(screen.CursorColumn(), kParamsColumn, "\r\n");
  for (int i = 1; i <= 4; ++i) line += common::PictureFormat(kParamPicture, params(i));
  screen.PrintLine(line);
}

[[noreturn]] void AbortParamsDiffer(platform::Runtime& runtime, const std::string& geoFileName,
                                    const common::OrientationParams& fromFile,
                                    const common::OrientationParams& fromConfig) {
  platform::TextScreen& screen = runtime.Screen();
  screen.PrintLine(kWarningLine);
  screen.PrintLine();
  screen.PrintLine(kParamsDifferLine);
  screen.PrintLine();
  instrument_link::SoundAlarm(runtime);
  PrintParamsLine(screen, geoFileName + " :", fromFile);
  screen.PrintLine();
  PrintParamsLine(screen, kConfigParamsLabel, fromConfig);
  screen.PrintLine();
  AbortAfterKey(runtime, kAbortKeyPromptAfterWarning);
}

void ShowLookupMessage(platform::Runtime& runtime, const char* message) {
  platform::TextScreen& screen = runtime.Screen();
  const int row = screen.CursorRow();
  screen.Locate(kLookupMessageRow, kLookupMessageColumn);
  screen.Print(message);
  screen.Locate(row, 1);
}

}  // namespace

std::string GeoFileName(const std::string& outputPath, const std::string& geoInputName) {
  return outputPath + geoInputName + kGeoFileExtension;
}

std::string GeoNotFoundLine(const std::string& geoInputName) {
  return "Geological data file  " + geoInputName + kGeoFileExtension + "  not found !";
}

std::string GeoUnreadableLine(const std::string& geoInputName) {
  return "Geological data file  " + geoInputName + kGeoFileExtension + "  cannot be read !";
}

InputWayChoice SelectInputWay(platform::Runtime& runtime, const std::string& outputPath,
                              const common::OrientationParams& orientationParams) {
  platform::TextScreen& screen = runtime.Screen();
  screen.PrintLine();
  screen.PrintLine();
  for (const char* line :
       {kSelectInputWayLine, kGeoFileWayLine, kMemoBookWayLine, kNonOrientedWayLine}) {
    screen.PrintLine(line);
  }
  // The first of the four lines, wherever printing them scrolled it to.
  const int questionRow = screen.CursorRow() - 4;
  screen.Locate(questionRow, kInputWayAnswerColumn);

  InputWayChoice choice;
  choice.inputWay = WaitInputWayKey(runtime);
  screen.PrintLine(std::string(1, static_cast<char>('0' + choice.inputWay)));
  for (int i = 0; i < 4; ++i) screen.PrintLine();

  if (choice.inputWay == inputWayNonOriented) {
    choice.nonOriented = -1;  // tectonicFlag stays "N": no tectonic system
    return choice;
  }
  if (choice.inputWay == inputWayMemoBook) return choice;

  choice.geoInputName = AskGeoInputName(runtime);
  const std::string geoFileName = GeoFileName(outputPath, choice.geoInputName);
  switch (choice.geoFile.Open(geoFileName)) {
    case GeoOpenResult::NotFound:
      AbortGeoFileMissing(runtime, GeoNotFoundLine(choice.geoInputName));
    case GeoOpenResult::Unreadable:
      AbortGeoFileMissing(runtime, GeoUnreadableLine(choice.geoInputName));
    case GeoOpenResult::Opened:
      break;
  }
  common::OrientationParams fromFile;
  try {
    fromFile = choice.geoFile.HeaderParams();
  } catch (const platform::FileError&) {
    AbortGeoFileMissing(runtime, GeoUnreadableLine(choice.geoInputName));
  }
  if (FirstDifferentOrientationParam(fromFile, orientationParams) != 0) {
    AbortParamsDiffer(runtime, geoFileName, fromFile, orientationParams);
  }
  choice.geoFileOpen = -1;
  return choice;
}

std::optional<GeoSpecimenAngles> FindGeoRecord(platform::Runtime& runtime, GeoFile& geoFile,
                                               std::string_view specimenName) {
  std::optional<GeoRecord> record;
  try {
    record = geoFile.FindRecord(specimenName);
  } catch (const platform::FileError&) {
    ShowLookupMessage(runtime, kGeoFileReadError);
    instrument_link::SoundAlarm(runtime);
    return std::nullopt;
  }
  if (!record) {
    ShowLookupMessage(runtime, kRecordNotFound);
    instrument_link::SoundAlarm(runtime);
    return std::nullopt;
  }
  ShowLookupMessage(runtime, kRecordFound);
  return SelectGeoAngles(*record);
}

}  // namespace remanence
