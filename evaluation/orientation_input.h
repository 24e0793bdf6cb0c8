#pragma once

// The orientation of the specimen being evaluated: its two sampling angles
// and up to two tectonic systems, typed from the operator's memo book,
// looked up in the geological data file (inputBaseName + ".GED"), or none
// for a non-oriented specimen. Orientation parameter 4 is then added to the
// plane azimuths, and a plane without a fold line gets its default line
// along the strike.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/records.h"
#include "evaluation/evaluation_settings.h"
#include "evaluation/result_sheet.h"
#include "numerics/orientation_params.h"
#include "numerics/param_factor_file.h"
#include "platform/files.h"

namespace platform {
class Runtime;
}

namespace evaluation {

inline constexpr std::string_view kMemoBookTitle = "MANUAL INPUT FROM MEMO-BOOK";
inline constexpr std::string_view kSamplingAnglesPrompt = "2 sampling angles ";
inline constexpr std::string_view kTectonicCountPrompt = "Number of tectonic systems  (0 TO 2) : ";
inline constexpr std::string_view kTectonicSetPrompt = "Code, 4 tectonic angles ";
inline constexpr std::string_view kGeoFileLabel = "File  ";
inline constexpr std::string_view kNotFound = "  not found";
inline constexpr std::string_view kRecordLabel = "###  Record  ";
inline constexpr std::string_view kGeoRecordLabel = ".... Geological record  ";
inline constexpr std::string_view kFound = "  found";
inline constexpr double kGeoRecordFoundWait = 2.0;  // seconds

// --- pure rules ---

// A number rounded to the nearest whole number (a half to the even one) and
// reduced by 360, the remainder keeping the sign of the rounded value.
float RoundedAzimuth(float degrees);

// The code of a typed tectonic system: the upper-case first and last
// characters of the text (one character gives it twice, an empty text two
// blanks).
std::string TypedTectonicCode(std::string_view text);

// The number of tectonic systems of a geological record from its two codes:
// 2 when code 2 does not begin with "0" and code 1 not with a blank; else 1
// when code 1 does not begin with "0" and code 2 not with a blank; else 0.
int GeoTectonicCount(std::string_view code1, std::string_view code2);

// The correction of sets 1 to tectonicCount: plane azimuth + P4, rounded
// and reduced by 360; a plane without a line ("x0") gets the line trend
// plane azimuth + 270 (rounded and reduced) and plunge 0; a code beginning
// with "0" becomes "00" with four zero angles; other sets are kept.
void PrepareTectonic(SpecimenOrientation& orientation, float p4);

// Whether a geological record with this key belongs to the specimen: the
// key occurs anywhere inside the 24-character name as read (not turned to
// upper case). An empty key, from a name field of blanks, occurs in every
// name.
bool GeoKeyInName(std::string_view key, std::string_view specimenName);

// The geological data file as the lookups hold it in memory: read whole
// when a lookup first needs it, and again only when the file on the disk
// changed (another inode, size or modification time, or no file). A lookup
// then finds the first record whose key occurs inside the specimen's name,
// by the file's match rule, at a cost that does not grow with the file's
// length: every piece of the name as long as some key is looked up in an
// index of the keys.
class GeoFileCache {
 public:
  GeoFileCache() = default;
  // The index points into the records held.
  GeoFileCache(const GeoFileCache&) = delete;
  GeoFileCache& operator=(const GeoFileCache&) = delete;

  // Brings the memory up to date with the file at path. False when there is
  // no such file or it holds no whole header record (the lookup then counts
  // it as missing); throws platform::FileError when it cannot be read.
  bool Refresh(const std::string& path);
  const std::string& HeaderRecord() const { return header_; }
  // The first GeoRecord (numbered from 2, the header being record 1) whose
  // key occurs in specimenName; 0 for none.
  int Find(std::string_view specimenName) const;
  const std::string& Record(int number) const { return records_[static_cast<std::size_t>(number - 2)]; }

 private:
  void Index();

  std::string path_;
  std::optional<platform::FileIdentity> identity_;
  std::string header_;
  std::vector<std::string> records_;
  std::vector<std::string> keys_;  // one per record, as GeoNameKey gives it
  std::unordered_map<std::string_view, int> firstWithKey_;  // key -> record number
  std::array<bool, 13> keyLengths_{};  // some key has this many characters (at most 12)
};

// --- the dialogue ---

// What the orientation input needs from the program.
struct OrientationContext {
  platform::Runtime& runtime;
  numerics::ParamFactorFile& paramFile;
  numerics::OrientationParamRecord& P;
  bool& geoConfirmPending;
  const std::string& inputBaseName;
  // The program's copy of the geological data file; without one, every
  // lookup reads the file.
  GeoFileCache* geoFile = nullptr;
};

// The typed entry from the memo book, written at the cursor: the sampling
// angles, the number of tectonic systems (one key 0, 1 or 2) and each
// system's code and four angles. Sets beyond the number get "00" and zero
// angles. Not yet corrected by PrepareTectonic.
SpecimenOrientation MemoBookInput(platform::Runtime& runtime);

// The lookup in inputBaseName + ".GED": the header's orientation
// parameters are stored as P (shown once per run in the dialog), then the
// first record whose key occurs in the specimen's name gives the angles. A
// missing file or a specimen that it does not hold leads to the memo-book
// entry for this record. Corrected by PrepareTectonic.
SpecimenOrientation LookupGeoRecord(const OrientationContext& context, std::string_view specimenName);

// The orientation of the record as the settings ask: memo book, geological
// data file, or (also with all three choices clear) non-oriented. Every
// source sets enteredPlaneAzimuth from the plane azimuths before they are
// corrected.
SpecimenOrientation SelectOrientationSource(const OrientationContext& context, const EvaluationSettings& settings,
                                            std::string_view specimenName);

}  // namespace evaluation
