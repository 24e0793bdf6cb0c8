#pragma once

// The remanence data file (.MKA) as the start-up finds it: how many
// specimens it already holds, and whether the run may append to it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace remanence {

inline constexpr std::size_t kRemanenceRecordLength = 66;
inline constexpr const char* kRemanenceFileExtension = ".MKA";
// The most records the start-up counts; a file that holds this many is
// refused.
inline constexpr int maxRemanenceRecords = 1000;

inline constexpr const char* kDiskErrorLine = "*****  DISK ERROR";

enum class RecordCountStatus {
  // recordCount records are stored, and nothing is stored behind them.
  Appendable,
  // None of records 1 to maxRemanenceRecords has an empty name field.
  Full,
  // The length is not a whole number of records: part of a record is
  // stored at the end.
  PartialRecord,
  // Something is stored from the first record with an empty (all-NUL) name
  // field on: appending would write over it.
  DataBehindEnd,
};

struct RecordCount {
  RecordCountStatus status = RecordCountStatus::Appendable;
  // The records in front of the first one whose name field is ten NUL
  // bytes (a record beyond the end of the file reads as NUL bytes).
  int recordCount = 0;
};

// Counts the records of the open file (66-byte records), reading record by
// record up to the first one with an all-NUL name field, and checks that a
// new record can go behind them without writing over anything. Throws
// platform::FileError when the file cannot be read.
RecordCount CountRemanenceRecords(platform::RecordFile& file);

// The records of the open file counted again while the run writes to it (a
// record's place was found taken by another writer): as the start-up counts
// them, but without its limit, since the run appends without one. nullopt
// when a record cannot go behind them without writing over something.
// Throws platform::FileError when the file cannot be read.
std::optional<std::int64_t> RecountRemanenceRecords(platform::RecordFile& file);

// The lines that tell the operator why a file is not appended to
// (PartialRecord and DataBehindEnd); empty for the other outcomes.
std::vector<std::string> RefusalLines(const RecordCount& count, const std::string& outputFileName);

}  // namespace remanence
