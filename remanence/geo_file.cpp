#include "remanence/geo_file.h"

#include "common/number_text.h"

namespace remanence {

namespace {

// The field of `width` bytes from byte `first` (counted from 1); a short
// record gives what it holds of it.
std::string_view Field(std::string_view record, std::size_t first, std::size_t width) {
  if (first > record.size()) return {};
  return record.substr(first - 1, width);
}

float NumberField(std::string_view record, std::size_t first, std::size_t width) {
  return common::ReadNumber(Field(record, first, width));
}

common::TectonicSet ParseTectonicSet(std::string_view record, std::size_t codeByte,
                                     std::size_t anglesByte) {
  common::TectonicSet set;
  set.tectonicCode = std::string(Field(record, codeByte, 2));
  set.planeAzimuth = NumberField(record, anglesByte, 4);
  set.planeDip = NumberField(record, anglesByte + 4, 4);
  set.lineTrend = NumberField(record, anglesByte + 8, 4);
  set.linePlunge = NumberField(record, anglesByte + 12, 4);
  return set;
}

char FirstCodeCharacter(const common::TectonicSet& set) {
  return set.tectonicCode.empty() ? ' ' : set.tectonicCode.front();
}

void TakeSet(const common::TectonicSet& set, GeoSpecimenAngles& angles) {
  angles.planeAzimuth = set.planeAzimuth;
  angles.planeDip = set.planeDip;
  angles.lineTrend = set.lineTrend;
  angles.linePlunge = set.linePlunge;
  angles.tectonicFlag = "Y";
}

}  // namespace

common::OrientationParams ParseGeoHeaderRecord(std::string_view record) {
  return {NumberField(record, 51, 3), NumberField(record, 54, 3), NumberField(record, 57, 3),
          NumberField(record, 60, 3)};
}

int FirstDifferentOrientationParam(const common::OrientationParams& fromFile,
                                   const common::OrientationParams& fromConfig) {
  for (int i = 1; i <= 4; ++i) {
    if (fromFile(i) != fromConfig(i)) return i;
  }
  return 0;
}

std::string GeoNameKey(std::string_view record) {
  std::string key(Field(record, 1, 12));
  while (!key.empty() && key.back() == ' ') key.pop_back();
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

bool GeoKeyMatches(std::string_view key, std::string_view specimenName) {
  return !key.empty() && specimenName.find(key) != std::string_view::npos;
}

GeoRecord ParseGeoRecord(std::string_view record) {
  GeoRecord r;
  r.nameField = std::string(Field(record, 1, 12));
  r.nameKey = GeoNameKey(record);
  r.samplingAzimuth = NumberField(record, 13, 4);
  r.samplingDip = NumberField(record, 17, 4);
  r.sets[0] = ParseTectonicSet(record, 21, 25);
  r.sets[1] = ParseTectonicSet(record, 41, 45);
  return r;
}

GeoSpecimenAngles SelectGeoAngles(const GeoRecord& record) {
  GeoSpecimenAngles angles;
  angles.samplingAzimuth = record.samplingAzimuth;
  angles.samplingDip = record.samplingDip;
  // Set 1 counts only with an upper-case mark; set 2 with either case.
  if (FirstCodeCharacter(record.sets[0]) == 'B') TakeSet(record.sets[0], angles);
  const char second = FirstCodeCharacter(record.sets[1]);
  if (second == 'B' || second == 'b') TakeSet(record.sets[1], angles);
  return angles;
}

GeoOpenResult GeoFile::Open(const std::string& path) {
  file_.Close();
  // The record file creates what is missing: look first, so that a name
  // typed wrong leaves no empty file behind.
  if (!platform::FileExists(path)) return GeoOpenResult::NotFound;
  try {
    platform::RecordFile file(path, kGeoRecordLength);
    if (file.Length() < static_cast<std::int64_t>(kGeoRecordLength)) return GeoOpenResult::NotFound;
    file_ = std::move(file);
  } catch (const platform::FileError&) {
    return GeoOpenResult::Unreadable;
  }
  return GeoOpenResult::Opened;
}

std::int64_t GeoFile::RecordCount() {
  return file_.Length() / static_cast<std::int64_t>(kGeoRecordLength);
}

common::OrientationParams GeoFile::HeaderParams() { return ParseGeoHeaderRecord(file_.Read(1)); }

std::optional<GeoRecord> GeoFile::FindRecord(std::string_view specimenName) {
  const std::int64_t count = RecordCount();
  for (std::int64_t r = 2; r <= count; ++r) {
    const std::string record = file_.Read(r);
    if (GeoKeyMatches(GeoNameKey(record), specimenName)) return ParseGeoRecord(record);
  }
  return std::nullopt;
}

}  // namespace remanence
