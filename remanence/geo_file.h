#pragma once

// The geological data file (.GED): the field data of the specimens of one
// locality, written by the geologists' own tools and only read here. Fixed
// 64-byte records with nothing between them, every field text: record 1 is
// the header, which names the orientation conventions the data were taken
// with; records 2 to N hold one specimen each. An incomplete record at the
// end of the file is never read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/records.h"
#include "platform/files.h"

namespace remanence {

inline constexpr std::size_t kGeoRecordLength = 64;
inline constexpr const char* kGeoFileExtension = ".GED";

// The orientation conventions 1 to 4 of the header record: the numbers in
// bytes 51-53, 54-56, 57-59 and 60-62 (a field of blanks counts as 0).
common::OrientationParams ParseGeoHeaderRecord(std::string_view record);

// Convention number (1-4) of the first one that differs, compared exactly,
// or 0 when all four agree.
int FirstDifferentOrientationParam(const common::OrientationParams& fromFile,
                                   const common::OrientationParams& fromConfig);

// One specimen's record as stored. Angles in degrees.
struct GeoRecord {
  std::string nameField;      // bytes 1-12 as stored
  std::string nameKey;        // the lookup key, see GeoNameKey
  float samplingAzimuth = 0;  // bytes 13-16
  float samplingDip = 0;      // bytes 17-20
  // Set 1: code bytes 21-22, angles bytes 25-40; set 2: code bytes 41-42,
  // angles bytes 45-60. The codes are kept as stored (two characters).
  std::array<common::TectonicSet, 2> sets;
};

GeoRecord ParseGeoRecord(std::string_view record);

// The lookup key of a record: bytes 1-12 without their trailing blanks, the
// letters a to z in upper case.
std::string GeoNameKey(std::string_view record);

// Whether a record with this key belongs to the specimen: the key occurs
// anywhere inside the name as the operator typed it (the name is not turned
// into upper case, so a typed "ab12" finds no record "AB12"). A blank key
// belongs to no specimen.
bool GeoKeyMatches(std::string_view key, std::string_view specimenName);

// What the remanence programs take from a specimen's record.
struct GeoSpecimenAngles {
  float samplingAzimuth = 0;
  float samplingDip = 0;
  float planeAzimuth = 0;
  float planeDip = 0;
  float lineTrend = 0;
  float linePlunge = 0;
  std::string tectonicFlag = "N";  // "Y" when a tectonic set was taken
};

// The sampling angles, and the tectonic angles of the marked set: set 1 is
// marked by an upper-case "B" as the first character of its code, set 2 by
// a "B" of either case, and set 2 wins when both are marked. Without a
// marked set the tectonic angles are 0 and the flag "N".
GeoSpecimenAngles SelectGeoAngles(const GeoRecord& record);

// How an attempt to open the file ended.
enum class GeoOpenResult {
  Opened,
  NotFound,    // no such file, or not even a whole header record in it
  Unreadable,  // the file is there but cannot be opened or read
};

// The geological data file, open for reading for the whole run. It is never
// created, written or deleted.
class GeoFile {
 public:
  GeoFile() = default;

  GeoOpenResult Open(const std::string& path);
  bool IsOpen() const { return file_.IsOpen(); }
  void Close() { file_.Close(); }

  // The number of whole records, taken from the file's length each time.
  // Throws platform::FileError.
  std::int64_t RecordCount();
  // The orientation conventions of the header record. Throws
  // platform::FileError.
  common::OrientationParams HeaderParams();
  // The first record, from record 2 on, whose key belongs to the specimen.
  // Throws platform::FileError.
  std::optional<GeoRecord> FindRecord(std::string_view specimenName);

 private:
  platform::RecordFile file_;
};

}  // namespace remanence
