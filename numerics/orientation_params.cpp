#include "numerics/orientation_params.h"

#include <algorithm>
#include <string>

#include "common/number_text.h"
#include "common/picture_format.h"
#include "common/typed_answer.h"
#include "numerics/screen_text.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace numerics {

namespace {

constexpr int kParamColumn = 20;
constexpr int kEntryRow = 15;
constexpr int kReasonRow = 13;
constexpr int kWindowTop = 3;

// The prompt of the parameter questions: two blanks, no question mark.
constexpr std::string_view kTwoBlanks = "  ";

bool ShowsVolume(int kind) { return kind >= 20; }

bool ClockPosition(float p) { return p == 3 || p == 6 || p == 9 || p == 12; }
bool RightAngle(float p) { return p == 0 || p == 90; }

void LoadParams(const ParamFactorFile& file, OrientationParamRecord& P) {
  for (int i = 1; i <= 6; ++i) P(i) = common::ReadNumber(file.Read(i));
}

// Writes the group; a save that did not reach the disk is reported with a
// beep and the message, and false.
bool Save(platform::Runtime& runtime, ParamFactorFile& file, const OrientationParamRecord& P) {
  SaveOrientParams(file, P);
  try {
    file.Commit();
    return true;
  } catch (const platform::FileError&) {
    runtime.Beep();
    runtime.Screen().PrintLine(kSettingsNotSaved);
    return false;
  }
}

void Display(platform::Runtime& runtime, const OrientationParamRecord& P, int kind) {
  platform::TextScreen& screen = runtime.Screen();
  screen.Cls();
  screen.PrintLine();
  screen.PrintLine();
  screen.PrintLine(kOrientationParamsTitle);
  screen.PrintLine();
  for (int i = 1; i <= 4; ++i) {
    TabTo(screen, kParamColumn);
    screen.PrintLine("P" + common::PictureFormat("#", static_cast<float>(i)) + " =" +
                     common::PictureFormat("###", P(i)));
  }
  screen.PrintLine();
  if (ShowsVolume(kind)) {
    screen.PrintLine(std::string(kUsingDemagFactor) + " " + (P(5) != 0 ? "Y" : "N"));
    screen.PrintLine(std::string(kNominalVolumeShown) + common::PictureFormat("###.##", P(6)));
  }
}

void AskDemagFactor(platform::Runtime& runtime, OrientationParamRecord& P) {
  platform::TextScreen& screen = runtime.Screen();
  screen.Print(kDemagFactorQuestion);
  const std::optional<char> key = UpperKeyChar(runtime.WaitKeyServingEvents());
  if (key && *key >= ' ') screen.Print(std::string(1, *key));
  screen.PrintLine();
  P(5) = (key == 'Y') ? 1.0f : 0.0f;
}

void AskNominalVolume(platform::Runtime& runtime, OrientationParamRecord& P) {
  platform::TextScreen& screen = runtime.Screen();
  for (;;) {
    screen.Print(kNominalVolumeQuestion);
    const float volume = common::AskNumber(runtime, kTwoBlanks);
    if (volume == 10 || volume == 65) {
      P(6) = volume;
      return;
    }
    runtime.Beep();
    screen.PrintLine(kIllegalParameter);
  }
}

// The entry of every field (fields empty), or of the fields given: those of
// a stored group that are out of range, shown first; the others keep their
// stored values.
void Entry(platform::Runtime& runtime, OrientationParamRecord& P, int kind, const std::vector<int>& fields) {
  platform::TextScreen& screen = runtime.Screen();
  const auto asks = [&](int i) { return fields.empty() || std::find(fields.begin(), fields.end(), i) != fields.end(); };
  if (!fields.empty()) {
    std::string line(kStoredOutOfRange);
    for (int i : fields) line += "  P" + std::to_string(i) + " =" + common::MessageNumber(P(i));
    screen.Locate(kReasonRow, 1);
    screen.PrintLine(line);
  }
  screen.Locate(kEntryRow, 1);
  screen.PrintLine(kSetOrientationParams);
  screen.PrintLine();
  for (int i = 1; i <= 4; ++i) {
    if (!asks(i)) continue;
    for (;;) {
      TabTo(screen, kParamColumn);
      screen.Print("P" + common::PictureFormat("#", static_cast<float>(i)));
      const float value = common::AskNumber(runtime, kTwoBlanks, common::PromptMark::None);
      const bool valid = (i % 2 == 1) ? ClockPosition(value) : RightAngle(value);
      if (valid) {
        P(i) = value;
        break;
      }
      runtime.Beep();
      screen.PrintLine(kIllegalParameter);
    }
  }
  screen.PrintLine();
  if (ShowsVolume(kind)) {
    if (asks(5)) AskDemagFactor(runtime, P);
    if (asks(6)) AskNominalVolume(runtime, P);
  } else {
    P(5) = 0;
    P(6) = 0;
  }
}

}  // namespace

std::vector<int> OutOfRangeParams(const OrientationParamRecord& P) {
  std::vector<int> fields;
  for (int i = 1; i <= 4; ++i) {
    if (!((i % 2 == 1) ? ClockPosition(P(i)) : RightAngle(P(i)))) fields.push_back(i);
  }
  if (P(5) != 0 && P(5) != 1) fields.push_back(5);
  if (P(6) != 0 && P(6) != 10 && P(6) != 65) fields.push_back(6);
  return fields;
}

void SaveOrientParams(ParamFactorFile& file, const OrientationParamRecord& P) {
  for (int i = 1; i <= 5; ++i) file.Write(i, common::PictureFormat("########", P(i)));
  file.Write(6, common::PictureFormat("#####.##", P(6)));
  file.Write(kParamMarkerRecord, kValidityMarker);
}

void EditOrientParams(platform::Runtime& runtime, ParamFactorFile& file, OrientationParamRecord& P,
                      int kind) {
  platform::TextScreen& screen = runtime.Screen();
  screen.Cls();
  file.Reload();
  bool stored = file.HoldsMarker(kParamMarkerRecord);
  // A stored value that the entry would refuse counts as missing. (A silent
  // save replaces the stored values with the caller's.)
  std::vector<int> refused;
  if (stored && kind != kSaveParams) {
    OrientationParamRecord storedP;
    LoadParams(file, storedP);
    refused = OutOfRangeParams(storedP);
    if (!refused.empty()) {
      P = storedP;
      stored = false;
    }
  }
  if ((kind == 10 || kind == kLoadParams) && stored) {
    LoadParams(file, P);
    screen.Locate(kWindowTop, 1);
    return;
  }
  if (kind == kSaveParams && stored) {
    Save(runtime, file, P);
    return;
  }
  bool saveFailed = false;
  for (;;) {
    if (stored) {
      LoadParams(file, P);
      Display(runtime, P, kind);
      // The display cleared the report of a failed save: it stands again
      // under the values it concerns.
      if (saveFailed) screen.PrintLine(kSettingsNotSaved);
      screen.PrintLine();
      screen.Print(kAnyChanges);
      const std::optional<char> key = UpperKeyChar(runtime.WaitKeyServingEvents());
      const bool change = key == 'Y';
      screen.PrintLine(change ? "Y" : "N");
      if (!change) {
        screen.PrintLine();
        screen.PrintLine(kParametersSaved);
        screen.Cls();
        screen.Locate(kWindowTop, 1);
        return;
      }
    }
    Entry(runtime, P, kind, refused);
    refused.clear();
    saveFailed = !Save(runtime, file, P);
    stored = true;
  }
}

}  // namespace numerics
