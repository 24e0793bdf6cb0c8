#include "evaluation/result_storage.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/files.h"
#include "platform/printer.h"
#include "platform/runtime.h"
#include "platform/screen.h"

namespace evaluation {

namespace {

constexpr std::size_t kResultNameWidth = 12;
constexpr std::string_view kPrinterMargin = "   ";  // the sheet starts in printer column 4
constexpr double kMessageSeconds = 2;

void PutInt16(std::string& out, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  out.push_back(static_cast<char>(bits & 0xFF));
  out.push_back(static_cast<char>(bits >> 8));
}

void PutSingle(std::string& out, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

void PutText(std::string& out, std::string_view text, std::size_t width) {
  std::string field(text.substr(0, std::min(text.size(), width)));
  field.resize(width, ' ');
  out += field;
}

// Bytes from offset of data, zero where data is shorter.
unsigned Byte(std::string_view data, std::size_t offset) {
  return offset < data.size() ? static_cast<unsigned char>(data[offset]) : 0u;
}

std::int16_t GetInt16(std::string_view data, std::size_t offset) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(Byte(data, offset) | (Byte(data, offset + 1) << 8)));
}

float GetSingle(std::string_view data, std::size_t offset) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = (bits << 8) | Byte(data, offset + static_cast<std::size_t>(i));
  return std::bit_cast<float>(bits);
}

std::string GetText(std::string_view data, std::size_t offset, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < width; ++i) text.push_back(static_cast<char>(Byte(data, offset + i)));
  return text;
}

// The 62 bytes behind the count, cut or filled with zero bytes.
std::string HeaderText(std::string_view text) {
  std::string bytes(text.substr(0, std::min(text.size(), kResultHeaderTextLength)));
  bytes.resize(kResultHeaderTextLength, '\0');
  return bytes;
}

// The name of a file for the operator, also of one that is not open.
std::string NameOf(const std::string& path, std::string_view extension) {
  return path.empty() ? std::string(extension) : FileNameOf(path);
}

}  // namespace

std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string NotStoredMessage(std::string_view specimenName, std::string_view file, std::string_view reason) {
  std::string_view name = specimenName;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name) + std::string(kNotStored) + std::string(file) + ": " + std::string(reason);
}

float FieldCode(float alternatingField, float directField) {
  const float millitesla = std::floor(alternatingField * 1000.0f + 0.5f);
  const float microtesla = std::floor(directField * 1E6f + 0.5f);
  return millitesla + microtesla / 1000.0f;
}

std::int16_t StoredAngle(float angle) {
  if (std::isnan(angle)) return 0;
  const double nearest = std::nearbyint(static_cast<double>(angle));  // a half to the even neighbour
  if (nearest >= std::numeric_limits<std::int16_t>::max()) return std::numeric_limits<std::int16_t>::max();
  if (nearest <= std::numeric_limits<std::int16_t>::min()) return std::numeric_limits<std::int16_t>::min();
  return static_cast<std::int16_t>(nearest);
}

TensorResultRecord MakeTensorResultRecord(const RecordEvaluation& evaluation) {
  TensorResultRecord result;
  const SpecimenOrientation& orientation = evaluation.orientation;
  result.specimenName = SpecimenNameField(evaluation.record.specimenName).substr(0, kResultNameWidth);
  result.fieldCode = FieldCode(evaluation.record.alternatingField, evaluation.record.directField);
  result.meanValue = evaluation.fit.meanPerField * 1E6f;
  result.geographicTensor = evaluation.systems.geographicTensor;
  const common::TectonicSet& s1 = orientation.tectonicSets(1);
  const common::TectonicSet& s2 = orientation.tectonicSets(2);
  result.tectonicCode1 = s1.tectonicCode;
  result.planeAzimuth1 = StoredAngle(s1.planeAzimuth);
  result.planeDip1 = StoredAngle(s1.planeDip);
  result.lineTrend1 = StoredAngle(s1.lineTrend);
  result.linePlunge1 = StoredAngle(s1.linePlunge);
  result.tectonicCode2 = s2.tectonicCode;
  result.planeAzimuth2 = StoredAngle(s2.planeAzimuth);
  result.planeDip2 = StoredAngle(s2.planeDip);
  result.lineTrend2 = StoredAngle(s2.lineTrend);
  result.linePlunge2 = StoredAngle(s2.linePlunge);
  return result;
}

std::string EncodeTensorResultRecord(const TensorResultRecord& record) {
  std::string out;
  out.reserve(kResultRecordLength);
  PutText(out, record.specimenName, kResultNameWidth);
  PutSingle(out, record.fieldCode);
  PutSingle(out, record.meanValue);
  for (int i = 1; i <= 6; ++i) PutSingle(out, record.geographicTensor(i));
  PutText(out, record.tectonicCode1, 2);
  for (std::int16_t angle : {record.planeAzimuth1, record.planeDip1, record.lineTrend1, record.linePlunge1}) {
    PutInt16(out, angle);
  }
  PutText(out, record.tectonicCode2, 2);
  for (std::int16_t angle : {record.planeAzimuth2, record.planeDip2, record.lineTrend2, record.linePlunge2}) {
    PutInt16(out, angle);
  }
  return out;
}

std::string EncodeTensorResultHeader(const TensorResultHeader& header) {
  std::string out;
  out.reserve(kResultRecordLength);
  PutInt16(out, header.nextFreeRecord);
  out += HeaderText(header.resultHeaderText);
  return out;
}

TensorResultHeader DecodeTensorResultHeader(std::string_view bytes) {
  TensorResultHeader header;
  header.nextFreeRecord = GetInt16(bytes, 0);
  header.resultHeaderText = GetText(bytes, 2, kResultHeaderTextLength);
  return header;
}

TensorResultRecord DecodeTensorResultRecord(std::string_view bytes) {
  TensorResultRecord record;
  record.specimenName = GetText(bytes, 0, kResultNameWidth);
  record.fieldCode = GetSingle(bytes, 12);
  record.meanValue = GetSingle(bytes, 16);
  for (int i = 1; i <= 6; ++i) record.geographicTensor(i) = GetSingle(bytes, 20 + 4 * static_cast<std::size_t>(i - 1));
  record.tectonicCode1 = GetText(bytes, 44, 2);
  record.planeAzimuth1 = GetInt16(bytes, 46);
  record.planeDip1 = GetInt16(bytes, 48);
  record.lineTrend1 = GetInt16(bytes, 50);
  record.linePlunge1 = GetInt16(bytes, 52);
  record.tectonicCode2 = GetText(bytes, 54, 2);
  record.planeAzimuth2 = GetInt16(bytes, 56);
  record.planeDip2 = GetInt16(bytes, 58);
  record.lineTrend2 = GetInt16(bytes, 60);
  record.linePlunge2 = GetInt16(bytes, 62);
  return record;
}

int WriteTensorResult(platform::RecordFile& resultFile, const std::string& resultHeaderText,
                      const TensorResultRecord& record) {
  const std::string file = NameOf(resultFile.Path(), kResultFileExtension);
  if (!resultFile.IsOpen()) throw StorageError(file, std::string(kFileNotOpen));
  // The header and the record are one change: when a later write of the two
  // fails, what an earlier one added is cut back off.
  std::int64_t lengthBefore = -1;
  try {
    lengthBefore = resultFile.Length();
    if (lengthBefore == 0) {
      TensorResultHeader fresh;
      fresh.resultHeaderText = HeaderText(resultHeaderText);
      resultFile.Write(1, EncodeTensorResultHeader(fresh));
    }
    TensorResultHeader header = DecodeTensorResultHeader(resultFile.Read(1));
    const int n = header.nextFreeRecord;
    // Below 2 the result would overwrite the header; at the largest count the
    // next number cannot be held.
    if (n < 2) throw StorageError(file, std::string(kBadResultHeader));
    if (n == kFullResultFileRecord) throw StorageError(file, std::string(kResultFileFull));
    resultFile.Write(n, EncodeTensorResultRecord(record));
    header.nextFreeRecord = static_cast<std::int16_t>(n + 1);
    resultFile.Write(1, EncodeTensorResultHeader(header));
    return n;
  } catch (const platform::FileError& failure) {
    try {
      if (lengthBefore >= 0) resultFile.CutBack(lengthBefore);
    } catch (const platform::FileError&) {
      // What failed first is what the operator is told; the file stays
      // marked and is cut before it is used again.
    }
    throw StorageError(file, failure.Reason());
  }
}

void AppendSheet(platform::TextFile& sheetsFile, const std::vector<std::string>& lines) {
  const std::string file = NameOf(sheetsFile.Path(), kResultSheetFileExtension);
  try {
    if (!sheetsFile.IsOpen()) throw StorageError(file, std::string(kFileNotOpen));
    std::string text = SheetText(lines);
    text += kFormFeedLine;
    text += "\r\n";
    // Whole or not at all: a sheet that cannot be written is cut back off
    // the file, so the next sheet follows the last form-feed line. The file
    // reaches the disk when the run ends.
    sheetsFile.Write(text);
  } catch (const platform::FileError& failure) {
    throw StorageError(file, failure.Reason());
  }
}

bool ResultFileFull(platform::RecordFile& resultFile) {
  try {
    // An empty file reads as zero bytes: a count of 0.
    return DecodeTensorResultHeader(resultFile.Read(1)).nextFreeRecord == kFullResultFileRecord;
  } catch (const platform::FileError&) {
    return false;
  }
}

std::string ResultFileFullMessage(std::string_view fileName, std::string_view specimenName) {
  std::string_view name = specimenName;
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return "Not evaluated from " + std::string(name) + " on: " + std::string(fileName) + " full, " +
         std::to_string(kResultFileCapacity) + " results";
}

void PrintSheet(platform::Printer& printer, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) printer.WriteLine(std::string(kPrinterMargin) + line);
  printer.WriteLine(kFormFeedLine);
}

StoreOutcome StoreResults(platform::Runtime& runtime, const ResultFiles& files, const RecordEvaluation& evaluation,
                          bool toPrinter, bool toDisk) {
  StoreOutcome outcome;
  // The result and its sheet go to the disk before the printer is written
  // to: a printer that stalls, and whatever key the operator presses
  // meanwhile, cannot cost the record.
  if (toDisk) {
    const std::string& name = evaluation.record.specimenName;
    if (files.resultFile == nullptr || files.sheetsFile == nullptr) {
      outcome.notStored = NotStoredMessage(name, files.resultFile == nullptr ? kResultFileExtension
                                                                             : kResultSheetFileExtension,
                                           kFileNotOpen);
      return outcome;
    }
    platform::TextFile& sheetsFile = *files.sheetsFile;
    // The sheet first: an append is undone by one cut, so a result that
    // then fails takes its sheet back with it.
    std::int64_t sheetsBefore = -1;
    try {
      if (sheetsFile.IsOpen()) sheetsBefore = sheetsFile.Length();
      AppendSheet(sheetsFile, evaluation.sheetLines);
    } catch (const platform::FileError& failure) {
      outcome.notStored = NotStoredMessage(name, NameOf(sheetsFile.Path(), kResultSheetFileExtension),
                                           failure.Reason());
      return outcome;
    } catch (const StorageError& error) {
      outcome.notStored = NotStoredMessage(name, error.File(), error.Reason());
      return outcome;
    }
    try {
      static const std::string kNoHeaderText(kResultHeaderTextLength, '\0');
      const std::string& headerText = files.resultHeaderText != nullptr ? *files.resultHeaderText : kNoHeaderText;
      outcome.recordNumber = WriteTensorResult(*files.resultFile, headerText, MakeTensorResultRecord(evaluation));
    } catch (const StorageError& error) {
      try {
        sheetsFile.CutBack(sheetsBefore);
      } catch (const platform::FileError&) {
        // The sheets file stays marked: its next write cuts the sheet off
        // first, and refuses while it cannot.
      }
      outcome.notStored = NotStoredMessage(name, error.File(), error.Reason());
      return outcome;
    }
    outcome.stored = true;
  }
  if (toPrinter) {
    // F1 to F9 stay off while the sheet is printed, until the menu switches
    // them on again; F10 and F12 stay live. The screen is brought up to date
    // first: a printer write can keep the program waiting, and the hidden
    // soft-key line shows the operator that it is printing.
    for (int key = 1; key <= 9; ++key) runtime.SetTrap(platform::FunctionKeyTrap(key), platform::TrapState::Off);
    runtime.Screen().ShowSoftKeys(false);
    runtime.Screen().Present();
    try {
      PrintSheet(runtime.GetPrinter(), evaluation.sheetLines);
      outcome.printed = true;
    } catch (const platform::PrinterError&) {
      outcome.printerFailed = true;
      runtime.Screen().PrintLine(kPrinterOffLine);
      runtime.Beep();
      runtime.Sleep(kMessageSeconds);
    }
  }
  return outcome;
}

}  // namespace evaluation
