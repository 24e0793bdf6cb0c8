#include "evaluation/orientation_input.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "common/number_text.h"
#include "common/typed_answer.h"
#include "evaluation/evaluation_control.h"
#include "evaluation/file_selection.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "remanence/geo_file.h"

namespace evaluation {

namespace {

constexpr float kStrikeOffset = 270.0f;

char CodeCharacter(std::string_view code, std::size_t i) { return i < code.size() ? code[i] : ' '; }

char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

void ClearSet(common::TectonicSet& set) { set = common::TectonicSet{}; }

void KeepEnteredPlaneAzimuths(SpecimenOrientation& orientation) {
  for (int t = 1; t <= 2; ++t) orientation.enteredPlaneAzimuth(t) = orientation.tectonicSets(t).planeAzimuth;
}

// The typed entry and its correction, as the missing-file and missing-record
// paths of the lookup take it too.
SpecimenOrientation TypedOrientation(const OrientationContext& context) {
  SpecimenOrientation orientation = MemoBookInput(context.runtime);
  KeepEnteredPlaneAzimuths(orientation);
  PrepareTectonic(orientation, context.P(4));
  return orientation;
}

}  // namespace

float RoundedAzimuth(float degrees) {
  // The default rounding of the machine takes a half to the even neighbour.
  const float rounded = std::nearbyint(degrees);
  return std::fmod(rounded, 360.0f);
}

std::string TypedTectonicCode(std::string_view text) {
  if (text.empty()) return "  ";
  return std::string{Upper(text.front()), Upper(text.back())};
}

int GeoTectonicCount(std::string_view code1, std::string_view code2) {
  const char first1 = CodeCharacter(code1, 0);
  const char first2 = CodeCharacter(code2, 0);
  if (first2 != '0' && first1 != ' ') return 2;
  if (first1 != '0' && first2 != ' ') return 1;
  return 0;
}

void PrepareTectonic(SpecimenOrientation& orientation, float p4) {
  for (int t = 1; t <= orientation.tectonicCount; ++t) {
    common::TectonicSet& set = orientation.tectonicSets(t);
    set.planeAzimuth = RoundedAzimuth(set.planeAzimuth + p4);
    const char first = CodeCharacter(set.tectonicCode, 0);
    const char second = CodeCharacter(set.tectonicCode, 1);
    if (first != '0' && second == '0') {
      set.lineTrend = RoundedAzimuth(set.planeAzimuth + kStrikeOffset);
      set.linePlunge = 0;
    } else if (first == '0') {
      ClearSet(set);
    }
  }
}

bool GeoKeyInName(std::string_view key, std::string_view specimenName) {
  return specimenName.find(key) != std::string_view::npos;
}

SpecimenOrientation MemoBookInput(platform::Runtime& runtime) {
  platform::TextScreen& screen = runtime.Screen();
  SpecimenOrientation orientation;
  orientation.specimenOriented = true;
  screen.PrintLine(kMemoBookTitle);
  screen.PrintLine();
  const std::vector<float> sampling = common::AskNumbers(runtime, kSamplingAnglesPrompt, 2);
  runtime.Step();
  orientation.samplingAzimuth = orientation.enteredSamplingAzimuth = sampling[0];
  orientation.samplingDip = orientation.enteredSamplingDip = sampling[1];

  screen.PrintLine();
  screen.Print(kTectonicCountPrompt);
  int count = -1;
  while (count < 0) {
    const platform::Key key = runtime.WaitKeyServingEvents();
    if (key.code == platform::KeyCode::Char && key.ch >= '0' && key.ch <= '2') count = key.ch - '0';
  }
  screen.PrintLine(std::string(1, static_cast<char>('0' + count)));
  screen.PrintLine();
  orientation.tectonicCount = count;

  const common::AnswerKind kinds[] = {common::AnswerKind::Text, common::AnswerKind::Number,
                                      common::AnswerKind::Number, common::AnswerKind::Number,
                                      common::AnswerKind::Number};
  for (int t = 1; t <= 2; ++t) {
    common::TectonicSet& set = orientation.tectonicSets(t);
    if (t > count) {
      ClearSet(set);
      continue;
    }
    screen.Print(common::PlainNumber(static_cast<float>(t)) + ": ");
    const std::vector<common::AnswerItem> items = common::AskAnswer(runtime, kTectonicSetPrompt, kinds);
    runtime.Step();
    set.tectonicCode = TypedTectonicCode(items[0].text);
    set.planeAzimuth = items[1].number;
    set.planeDip = items[2].number;
    set.lineTrend = items[3].number;
    set.linePlunge = items[4].number;
  }
  return orientation;
}

bool GeoFileCache::Refresh(const std::string& path) {
  const std::optional<platform::FileIdentity> now = platform::IdentifyFile(path);
  if (now && path == path_ && now == identity_) return true;
  identity_.reset();
  header_.clear();
  records_.clear();
  keys_.clear();
  firstWithKey_.clear();
  keyLengths_.fill(false);
  path_ = path;
  // The file is only read: a missing one is not created, and one without a
  // whole header record counts as missing.
  if (!now || now->size < static_cast<std::int64_t>(remanence::kGeoRecordLength)) return false;
  platform::RecordFile file(path, remanence::kGeoRecordLength);
  const std::int64_t count = file.Length() / static_cast<std::int64_t>(remanence::kGeoRecordLength);
  if (count < 1) return false;
  header_ = file.Read(1);
  records_.reserve(static_cast<std::size_t>(count - 1));
  for (std::int64_t r = 2; r <= count; ++r) records_.push_back(file.Read(r));
  Index();
  // Taken before the read: a change made meanwhile is seen at the next one.
  identity_ = now;
  return true;
}

void GeoFileCache::Index() {
  keys_.reserve(records_.size());
  for (const std::string& record : records_) keys_.push_back(remanence::GeoNameKey(record));
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    // The first record with a key wins.
    firstWithKey_.try_emplace(std::string_view(keys_[i]), static_cast<int>(i) + 2);
    keyLengths_[std::min(keys_[i].size(), keyLengths_.size() - 1)] = true;
  }
}

int GeoFileCache::Find(std::string_view specimenName) const {
  int found = 0;
  const auto consider = [&](std::string_view piece) {
    const auto it = firstWithKey_.find(piece);
    if (it != firstWithKey_.end() && (found == 0 || it->second < found)) found = it->second;
  };
  // An empty key (a blank name field) occurs in every name.
  if (keyLengths_[0]) consider({});
  for (std::size_t length = 1; length < keyLengths_.size(); ++length) {
    if (!keyLengths_[length]) continue;
    for (std::size_t start = 0; start + length <= specimenName.size(); ++start) {
      consider(specimenName.substr(start, length));
    }
  }
  return found;
}

SpecimenOrientation LookupGeoRecord(const OrientationContext& context, std::string_view specimenName) {
  platform::TextScreen& screen = context.runtime.Screen();
  const std::string path = context.inputBaseName + std::string(kGeoFileExtension);

  GeoFileCache oneLookup;
  GeoFileCache& geoFile = context.geoFile != nullptr ? *context.geoFile : oneLookup;
  bool present = false;
  try {
    present = geoFile.Refresh(path);
  } catch (const platform::FileError&) {
  }
  if (!present) {
    screen.PrintLine(std::string(kGeoFileLabel) + path + std::string(kNotFound));
    return TypedOrientation(context);
  }

  const common::OrientationParams header = remanence::ParseGeoHeaderRecord(geoFile.HeaderRecord());
  for (int i = 1; i <= 4; ++i) context.P(i) = header(i);
  numerics::EditOrientParams(context.runtime, context.paramFile, context.P, numerics::kSaveParams);
  if (context.geoConfirmPending) {
    numerics::EditOrientParams(context.runtime, context.paramFile, context.P, numerics::kParamsDialog);
    context.geoConfirmPending = false;
  }
  context.runtime.Step();

  std::optional<remanence::GeoRecord> found;
  if (const int r = geoFile.Find(specimenName); r != 0) found = remanence::ParseGeoRecord(geoFile.Record(r));
  if (!found) {
    // The name field is shown whole, its trailing blanks included.
    screen.PrintLine(std::string(kRecordLabel) + std::string(specimenName) + std::string(kNotFound));
    return TypedOrientation(context);
  }

  screen.PrintLine(std::string(kGeoRecordLabel) + found->nameKey + std::string(kFound));
  screen.PrintLine();
  TimedWait(context.runtime, kGeoRecordFoundWait);
  SpecimenOrientation orientation;
  orientation.specimenOriented = true;
  orientation.samplingAzimuth = orientation.enteredSamplingAzimuth = found->samplingAzimuth;
  orientation.samplingDip = orientation.enteredSamplingDip = found->samplingDip;
  orientation.tectonicSets(1) = found->sets[0];
  orientation.tectonicSets(2) = found->sets[1];
  orientation.tectonicCount = GeoTectonicCount(found->sets[0].tectonicCode, found->sets[1].tectonicCode);
  KeepEnteredPlaneAzimuths(orientation);
  PrepareTectonic(orientation, context.P(4));
  return orientation;
}

SpecimenOrientation SelectOrientationSource(const OrientationContext& context, const EvaluationSettings& settings,
                                            std::string_view specimenName) {
  if (settings.memoBookInput) return TypedOrientation(context);
  if (settings.geoFileInput) return LookupGeoRecord(context, specimenName);
  SpecimenOrientation orientation = SpecimenOrientation::NonOriented();
  KeepEnteredPlaneAzimuths(orientation);
  return orientation;
}

}  // namespace evaluation
