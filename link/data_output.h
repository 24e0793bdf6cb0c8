#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/runtime.h"
#include "reduction/mean_precision.h"

// The writing of the measuring programs' data: the record of a remanence
// specimen (.MKA) and the line of an anisotropy specimen (.DAT).
namespace instrument_link {

// Messages of the record writers, at row 1 of the log column (each fits
// its 25 columns).
inline constexpr int kRecordMessageRow = 1;
inline constexpr const char* kRecordNotStored = "## Record not stored !";
inline constexpr const char* kValueTooWide = "## Too wide, not stored !";

// Shows message at row 1, column 52 with a beep; the cursor stays where it
// was.
void ShowRecordMessage(platform::Runtime& runtime, const char* message);

// Whether every result of a measured specimen (means, modulus, precision)
// is a finite number: a specimen with one that is not is never stored.
bool ResultsFinite(const reduction::MeanResults& results);

// The records of a file counted again when a record's place has been found
// taken: how many are stored, when a record can go behind them without
// writing over anything; nullopt when none can.
using RecordCounter = std::function<std::optional<std::int64_t>(platform::RecordFile& file)>;

// Stores record as record recordNumber of the file of records of
// recordLength bytes, whole and on the disk, then closes the file and opens
// it again, so that a disk that went away shows before the next specimen is
// measured; the file is opened first when it is closed. The place is free
// when it holds nothing but NUL bytes or this very record (stored by an
// attempt whose reopening failed). When another record is there (a writer
// that took no lock stored it meanwhile), the records are counted again
// with countRecords and the record goes behind them, so that this and every
// later record is stored. Nothing is written when they cannot be counted
// so, or when the file no longer reaches the records before the place (it
// was cut short or replaced). Returns the number the record was stored as;
// on failure "## Record not stored !" is shown with a beep and nullopt is
// returned.
std::optional<std::int64_t> StoreRecord(platform::Runtime& runtime, platform::RecordFile& file,
                                        std::size_t recordLength, std::int64_t recordNumber,
                                        const std::string& record,
                                        const RecordCounter& countRecords);

// Appends line (its CR LF included) to the data file at path, whole and on
// the disk, or not at all: a line that cannot be written whole leaves the
// file at its length before the write. The file is opened for appending
// when it is not open; a file that then does not end with a line end (a
// piece of a line that the disk would not let go) is not appended to, so
// no line is ever joined to it. On failure the file is let go (the next
// call opens it again), "## Record not stored !" is shown with a beep, and
// false is returned.
bool AppendDataLine(platform::Runtime& runtime, platform::TextFile& file, const std::string& path,
                    std::string_view line);

}  // namespace instrument_link
