#pragma once

// The result files of the evaluation and the printed sheet: the result file
// (.QRV, fixed 64-byte records after a header record), the result sheets
// file (.ASA, the sheets one after another, each followed by a form-feed
// line) and the printer.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/arrays.h"
#include "evaluation/result_sheet.h"

namespace platform {
class Printer;
class RecordFile;
class Runtime;
class TextFile;
}  // namespace platform

namespace evaluation {

inline constexpr std::size_t kResultRecordLength = 64;
inline constexpr std::size_t kResultHeaderTextLength = 62;
inline constexpr std::string_view kResultFileExtension = ".QRV";
inline constexpr std::string_view kResultSheetFileExtension = ".ASA";
// The line after every sheet in the result sheets file and on the printer.
inline constexpr std::string_view kFormFeedLine = "\f";

// Shown with a beep when the printer does not take a sheet; the result is
// stored all the same.
inline constexpr std::string_view kPrinterOffLine = "Printer is off line";
// A specimen that could not be stored: "<name> not stored - <file>: <why>",
// with the file's name (no folder) and the system's reason, or one of the
// reasons below.
inline constexpr std::string_view kNotStored = " not stored - ";
inline constexpr std::string_view kBadResultHeader = "header is damaged";
inline constexpr std::string_view kResultFileFull = "full";
inline constexpr std::string_view kFileNotOpen = "the file is not open";

// The header's count is a 16-bit integer: once it names this record, no
// further result can be added, and the file holds kResultFileCapacity
// results.
inline constexpr int kFullResultFileRecord = 32767;
inline constexpr int kResultFileCapacity = kFullResultFileRecord - 2;

// Record 1 of the result file.
struct TensorResultHeader {
  std::int16_t nextFreeRecord = 2;  // number of results + 2
  std::string resultHeaderText = std::string(kResultHeaderTextLength, '\0');  // 62 bytes, never interpreted
};

// Records 2 onwards.
struct TensorResultRecord {
  std::string specimenName;  // the first 12 characters of the 24-character name
  float fieldCode = 0;       // AC field in mT + DC field in uT / 1000
  float meanValue = 0;       // meanPerField x 1E6
  common::Tensor6 geographicTensor;
  std::string tectonicCode1 = "00";
  std::int16_t planeAzimuth1 = 0, planeDip1 = 0, lineTrend1 = 0, linePlunge1 = 0;
  std::string tectonicCode2 = "00";
  std::int16_t planeAzimuth2 = 0, planeDip2 = 0, lineTrend2 = 0, linePlunge2 = 0;
};

// floor(AF x 1000 + 0.5) + floor(DF x 1E6 + 0.5) / 1000, fields in tesla,
// single precision.
float FieldCode(float alternatingField, float directField);
// An angle as stored: the nearest integer (a half to the even one); values
// beyond the 16-bit range are held at -32768 or 32767, a value that is not a
// number is stored as 0.
std::int16_t StoredAngle(float angle);

// Pure: the result record of an evaluated record (name, field code, mean
// value, the geographic tensor of its coordinate systems and the two
// tectonic sets as the sheet used them).
TensorResultRecord MakeTensorResultRecord(const RecordEvaluation& evaluation);

// The 64 bytes of a record and of the header, little-endian.
std::string EncodeTensorResultRecord(const TensorResultRecord& record);
std::string EncodeTensorResultHeader(const TensorResultHeader& header);
// The header from the 64 bytes of record 1 (shorter data counts as zero
// bytes).
TensorResultHeader DecodeTensorResultHeader(std::string_view bytes);
TensorResultRecord DecodeTensorResultRecord(std::string_view bytes);

// A result or sheet that could not be stored: the file's name (without its
// folder) and why; what() is "<file>: <why>".
class StorageError : public std::runtime_error {
 public:
  StorageError(std::string file, std::string reason)
      : std::runtime_error(file + ": " + reason), file_(std::move(file)), reason_(std::move(reason)) {}
  const std::string& File() const { return file_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string file_;
  std::string reason_;
};

// The last component of a path: the name the operator knows a file by.
std::string FileNameOf(std::string_view path);
// "<name> not stored - <file>: <reason>", the name without trailing blanks.
std::string NotStoredMessage(std::string_view specimenName, std::string_view file, std::string_view reason);

// Adds the record to the open result file: an empty file first gets record
// 1 (nextFreeRecord 2, resultHeaderText as held in memory); then the number
// n is read from record 1, the record written as record n and record 1
// written back with n + 1 and its 62 bytes as read. A header with a number
// below 2 (the record would overwrite the header) writes nothing and throws
// StorageError (kBadResultHeader), one of kFullResultFileRecord (the next
// number cannot be held) StorageError (kResultFileFull); a failed read or
// write throws StorageError with the system's reason and leaves the file as
// it was. Returns n.
int WriteTensorResult(platform::RecordFile& resultFile, const std::string& resultHeaderText,
                      const TensorResultRecord& record);

// Appends the sheet's lines and the form-feed line, each with CR LF; a sheet
// that cannot be written whole leaves the file as it was and throws
// StorageError. The sheets reach the disk when the program syncs the file at
// the end of the run.
void AppendSheet(platform::TextFile& sheetsFile, const std::vector<std::string>& lines);

// True when the result file's header names kFullResultFileRecord: no
// further result fits. An empty file is not full, nor one whose header
// cannot be read (the write then reports it).
bool ResultFileFull(platform::RecordFile& resultFile);
// The message when the result file is full: the first specimen that was not
// evaluated (the name without trailing blanks), the file's name (without
// its folder) and its count. It fits one screen row for every name of 24
// characters and every 8.3 file name.
std::string ResultFileFullMessage(std::string_view fileName, std::string_view specimenName);

// Prints the sheet: each line with three blanks in front (printer column 4)
// and CR LF, then the form-feed line. Throws platform::PrinterError when the
// printer does not take it.
void PrintSheet(platform::Printer& printer, const std::vector<std::string>& lines);

// The result files as the program shell holds them open.
struct ResultFiles {
  platform::RecordFile* resultFile = nullptr;      // .QRV, 64-byte records
  platform::TextFile* sheetsFile = nullptr;        // .ASA, appending
  const std::string* resultHeaderText = nullptr;   // 62 bytes held in memory
};

// What StoreResults did.
struct StoreOutcome {
  // toDisk: the result is in the result file and the sheet in the result
  // sheets file, both.
  bool stored = false;
  // toDisk and not stored: what stood in the way (NotStoredMessage). Neither
  // file holds anything of the specimen; it is to be evaluated again. Not
  // shown yet: the caller holds the specimen first, then reports it.
  std::string notStored;
  bool printed = false;
  int recordNumber = 0;  // the result's record number in the .QRV file
  // The printer did not take the sheet (kPrinterOffLine, already shown in
  // the viewport with a beep and a wait of 2 seconds that a key ends
  // early): the shell should end an automatic run, so that no further
  // sheet goes unprinted unseen. The result is stored; GO goes on with the
  // next record.
  bool printerFailed = false;
};

// Delivers a complete sheet as the settings ask. With toDisk the result and
// its sheet are stored as one: the sheet is appended to the result sheets
// file, then the result written to the result file; when the result cannot
// be written, the sheet is cut back off again, so each specimen has both or
// neither (a cut-back that the disk refuses leaves the file marked, and its
// next write cuts first). Then, only when nothing stands in the way, with
// toPrinter, PrintSheet, after F1 to F9 are switched off and the soft-key
// line hidden on the screen (the menu switches them on again). The disk
// comes first, so that nothing that happens while the printer stalls loses
// the record; a specimen not stored is not printed, as it will be evaluated
// and printed again. Nothing throws.
StoreOutcome StoreResults(platform::Runtime& runtime, const ResultFiles& files, const RecordEvaluation& evaluation,
                          bool toPrinter, bool toDisk);

}  // namespace evaluation
