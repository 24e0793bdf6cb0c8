#pragma once

// Reading the anisotropy data file (.DAT) that the anisotropy measuring
// programs append to: one comma-separated line per specimen, holding the
// specimen name, the direct and the alternating field (tesla, in this order)
// and 9 (quick system) or 18 (standard system) remanence components.
//
// The reader keeps no program-level state: the open file and the rest of the
// line being read live in one AnisotropyDataReader, the record in one
// AnisotropyRecord. Abandoning a record (Kill) at any step leaves nothing to
// clean up; the reader stays usable for the next record.

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/arrays.h"
#include "platform/files.h"

namespace platform {
class Runtime;
class TextScreen;
}  // namespace platform

namespace evaluation {

// Values per record of the two evaluation systems.
inline constexpr int kStandardValueCount = 18;
inline constexpr int kQuickValueCount = 9;
// The specimen name as the evaluation holds it: cut to 24 characters or
// filled with blanks on the right.
inline constexpr std::size_t kSpecimenNameWidth = 24;

inline constexpr std::string_view kCorrectedToQuick = "Error: Corrected to QUICK SYSTEM";
inline constexpr std::string_view kCorrectedToStandard = "Error: Corrected to STANDARD SYSTEM";
inline constexpr std::string_view kBadDisketteFormat = "FATAL ERROR - bad diskette format";
inline constexpr std::string_view kSpecimenLabel = "-->  Specimen  ";
inline constexpr std::string_view kAFieldLabel = "     AField   ";
inline constexpr std::string_view kDFieldLabel = "     DField   ";
inline constexpr std::string_view kTeslaUnit = " T";
// Shown when the file ends inside a record (fewer values than the system
// needs): the record is not evaluated.
inline constexpr std::string_view kRecordCutShort = "Record incomplete at the end of the input file - not evaluated";
// A record out of step: "Record <name> (line <n>) not evaluated: <why>",
// or "Record at line <n> not evaluated: <why>" for a record without a name.
inline constexpr std::string_view kRecordWord = "Record ";
inline constexpr std::string_view kAtLine = "at line ";
inline constexpr std::string_view kLine = "line ";
inline constexpr std::string_view kRecordRefused = " not evaluated: ";
inline constexpr std::string_view kNotANumber = " where a number belongs";
inline constexpr std::string_view kValuesExpected = " values, ";
inline constexpr std::string_view kExpected = " expected";
inline constexpr std::string_view kMoreValues = "more than ";
inline constexpr std::string_view kValuesSuffix = " values";

// A record that cannot be evaluated. what() is the line shown to the
// operator; the record is skipped and the run goes on with the next one (the
// program shell catches it around one record). Nothing needs cleaning up.
class RecordNotEvaluated : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One AnisotropyDataRecord as read.
struct AnisotropyRecord {
  std::string specimenName = std::string(kSpecimenNameWidth, ' ');  // always 24 characters
  float directField = 0;       // tesla (DC field; first in the file)
  float alternatingField = 0;  // tesla (AC field)
  int valueCount = kStandardValueCount;
  // Elements 1..valueCount in file order: x, y, z of the first magnetizing
  // direction, then of the second, and so on.
  common::Vector measuredValues{1, kStandardValueCount};
};

// The name cut to 24 characters or filled with blanks on the right.
std::string SpecimenNameField(std::string_view name);

// --- format check of the first line ---

enum class InputFormat { Quick, Standard, Bad };

// What the first line of a file says, compared with the current setting.
struct FormatCheckResult {
  int valuesInLine = 0;  // commas of the line - 2
  InputFormat format = InputFormat::Bad;
  // valueCount and quickMethod as they are to be used from now on (changed
  // only for a Quick or Standard line that disagrees with the setting).
  int valueCount = kStandardValueCount;
  bool quickMethod = false;
  bool corrected = false;  // the setting was changed: save the settings
  // The line to show after the two empty lines: one of the "Error:
  // Corrected ..." texts, kBadDisketteFormat, or empty.
  std::string message;
};

// Pure: the check of one first line (its text without the line end) against
// the current valueCount. 9 values give the quick system, 18 the standard
// system, any other count Bad (valueCount and quickMethod then unchanged).
FormatCheckResult CheckFormatLine(std::string_view firstLine, int valueCount);

// --- the reader ---

// One item of the data file as the free-format reader takes it.
struct DataItem {
  std::string text;         // without the blanks around it (and its quotes)
  bool quoted = false;      // given in double quotes: a text, never a number
  int line = 0;             // the line of the file it stands on, from 1
  bool startsLine = false;  // the first item of its line
  bool endsLine = false;    // no further item follows on its line
};

// The input file on the data channel, read item by item with the
// free-format reader: items are separated by commas or line ends, blanks in
// front of an item are skipped, an unquoted text item ends at the next comma
// or line end, a quoted one at its closing quote; numbers are read by the
// system's number reader. Items may run on over a line end, so a record
// written over two lines reads as one.
class AnisotropyDataReader {
 public:
  AnisotropyDataReader() = default;

  // Opens path for reading (closing what was open) and starts at its first
  // item; throws platform::FileError when it cannot be opened.
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  const std::string& Path() const { return path_; }

  // True when nothing but blanks, empty lines or the end mark is left: no
  // further record can be read. (A file that ends with a line end, or with
  // empty lines, is at its end after its last record.)
  bool AtEnd();

  // The first line of the file, whole, and the reader started again at the
  // first item (the file is reopened, as the format check does). nullopt for
  // an empty file. Throws platform::FileError.
  std::optional<std::string> ReadFirstLineAndRewind();

  // The next item, or nullopt at the end of the file.
  std::optional<DataItem> NextItem();

  // Drops what is left of the current line: the next item is the first of
  // the next line that holds one.
  void SkipRestOfLine();
  // The line of the item just read is read again from its first item.
  void BackToLineStart();
  // The next line that holds an item, whole, without reading from it;
  // nullopt at the end of the file.
  std::optional<std::string> PeekLine();
  // The whole line of the item just read.
  const std::string& CurrentLine() const { return line_; }

 private:
  bool FillLine();  // reads the next line when the current one is used up

  platform::TextFile file_;
  std::string path_;
  std::string line_;        // the line being read
  std::size_t position_ = 0;
  bool lineOpen_ = false;   // line_ still has items (or its empty last item)
  int lineNumber_ = 0;      // the number of line_ in the file
};

// True when the item holds a number as a number field of the data file
// must: digits with an optional sign, decimal point and exponent, and
// nothing else. An empty item reads as 0, as the free-format reader takes
// it, and counts as a number.
bool HoldsNumber(const DataItem& item);

// True when the line holds one whole record of valueCount values: a name
// (whatever it reads as), then the two fields and the values, each holding
// a number.
bool HoldsWholeRecord(std::string_view line, int valueCount);

// Reads the next record with valueCount values into record (specimenName
// padded to 24, the two fields, measuredValues(1..valueCount)). A record is
// taken only when every number field holds a number and its last value ends
// a line; a record may run on over line ends, but never into a line that
// holds a whole record of its own, which begins the next record even when
// its name reads as a number. Otherwise the record is not
// evaluated: record is left as it was and RecordNotEvaluated says which
// record (its name and line) and why, with the reader put back in step at
// the next line that can begin a record. A record that the end of the file
// cuts short throws RecordNotEvaluated(kRecordCutShort). Throws
// platform::FileError on a read error.
void ReadMeasurementRecord(AnisotropyDataReader& reader, int valueCount, AnisotropyRecord& record);

// The lines that show the specimen being evaluated (without line ends):
// "-->  Specimen  " + the 24-character name, the AC field line, the DC field
// line (each FormatEng with 4 digits and " T"), and an empty line.
std::vector<std::string> SpecimenScreenLines(const AnisotropyRecord& record);

// Shows the specimen from row 5, column 1 (SpecimenScreenLines), then the
// line ends of the value printer with format 4 (which shows no values):
// four for 18 values, three for 9.
void ShowSpecimen(platform::TextScreen& screen, const AnisotropyRecord& record);

// The format check as the record road runs it while the check is pending:
// reads the first line and rewinds the reader, writes two empty lines in the
// viewport, then per CheckFormatLine: for a disagreeing line the message,
// sets valueCount and quickMethod, calls saveSettings (which writes
// ORVAN.SAV), waits 2 seconds (a key ends the wait early) and writes an empty
// line; for a bad line a beep and kBadDisketteFormat. An empty file counts as
// agreeing (its end is found before any read). Returns the check's result;
// the caller clears its format-check flag. With InputFormat::Bad the caller
// should not read the file's records (each would be read out of step): end
// the input as at the end of the file.
FormatCheckResult CheckInputFormat(platform::Runtime& runtime, AnisotropyDataReader& reader, int& valueCount,
                                   bool& quickMethod, const std::function<void()>& saveSettings);

}  // namespace evaluation
