#pragma once

// The anisotropy data file (.DAT): one text line per saved specimen, in the
// order saved, each ended by CR LF, nothing else. A line holds, separated by
// single commas with nothing around them: the specimen name as typed, the
// direct field and the alternating field in tesla (in that order) through
// "####^^^^", and the design's remanence vectors in A/m, x, y and z of each
// in turn, through "###.##^^^^". Designs A and B give 18 values (20 commas
// in a line), C and D give 9 (11 commas); the evaluation tells the two kinds
// apart by that count, taken from the first line of the file.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "anisotropy_measurement/magnetization_design.h"
#include "common/arrays.h"
#include "platform/files.h"

namespace anisotropy {

inline constexpr const char* kDataFileExtension = ".DAT";
inline constexpr const char* kFieldPicture = "####^^^^";
inline constexpr const char* kComponentPicture = "###.##^^^^";

// The remanence stored for each magnetization position of a specimen, in
// slots 1 to 12 (element 0 unused); x, y, z in the specimen system, A/m.
using PositionVectors = std::array<common::Vector3, 13>;

// The vectors the data line holds for the design: slot 2k-1 as stored (B,
// D), or half the difference of slots 2k-1 and 2k component by component
// (A, C), for k = 1 to the design's vector count.
std::vector<common::Vector3> DesignVectors(const MagnetizationDesign& design,
                                           const PositionVectors& slots);

// Whether every value of the data line fits its template (finite numbers
// only); a line with one that does not is never written.
bool DataRecordValuesFit(float directField, float alternatingField,
                         const std::vector<common::Vector3>& vectors);

// The specimen's data line, CR LF included.
std::string AnisotropyDataRecord(std::string_view specimenName, float directField,
                                 float alternatingField, const std::vector<common::Vector3>& vectors);

// Whether a typed specimen name can stand in a data line: a comma would
// split it for the reader, and a line end would end the record.
bool SpecimenNameAcceptable(std::string_view name);

// What an existing data file holds, before a run appends to it.
enum class DataFileStatus {
  Appendable,      // empty, or every line a record of the design's group
  OtherValues,     // a line that is not a record of the design's value count
  UnendedLastLine, // the last line has no line end: a record cut short
};
struct DataFileCheck {
  DataFileStatus status = DataFileStatus::Appendable;
  int lineNumber = 0;  // the first line that is not such a record
};

// Reads the file at path line by line (a missing or empty file is
// appendable). Throws
// platform::FileError when it cannot be read.
DataFileCheck CheckAnisotropyDataFile(const std::string& path, const MagnetizationDesign& design);

// Why the file is not appended to; empty when it is appendable.
std::vector<std::string> DataFileRefusalLines(const DataFileCheck& check,
                                              const MagnetizationDesign& design,
                                              const std::string& fileName);

}  // namespace anisotropy
