#include "link/data_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "link/line_handler.h"

namespace instrument_link {

static_assert(std::string_view(kRecordNotStored).size() <= kLogWidth);
static_assert(std::string_view(kValueTooWide).size() <= kLogWidth);

void ShowRecordMessage(platform::Runtime& runtime, const char* message) {
  platform::TextScreen& screen = runtime.Screen();
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  instrument_link::ShowInLogColumn(screen, kRecordMessageRow, message);
  screen.Locate(row, column);
  runtime.Beep();
}

namespace {

enum class Place { Free, Taken, Gone };

Place PlaceOf(platform::RecordFile& file, std::int64_t recordNumber, const std::string& record) {
  const auto recordLength = static_cast<std::int64_t>(file.RecordLength());
  if (file.Length() < (recordNumber - 1) * recordLength) return Place::Gone;
  const std::string stored = file.Read(recordNumber);
  const bool free = stored == record ||
                    std::all_of(stored.begin(), stored.end(), [](char c) { return c == '\0'; });
  return free ? Place::Free : Place::Taken;
}

// A missing or empty file counts as ending with one.
bool EndsWithLineEnd(const std::string& path) {
  const std::optional<std::int64_t> length = platform::FileLength(path);
  if (!length || *length == 0) return true;
  return platform::RecordFile(path, 1).Read(*length) == "\n";
}

}  // namespace

bool ResultsFinite(const reduction::MeanResults& results) {
  for (float value :
       {results.meanX, results.meanY, results.meanZ, results.modulus, results.precision}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

std::optional<std::int64_t> StoreRecord(platform::Runtime& runtime, platform::RecordFile& file,
                                        std::size_t recordLength, std::int64_t recordNumber,
                                        const std::string& record,
                                        const RecordCounter& countRecords) {
  try {
    if (!file.IsOpen()) file = platform::RecordFile(file.Path(), recordLength);
    Place place = PlaceOf(file, recordNumber, record);
    if (place == Place::Taken) {
      // A count that does not reach the place means records of the run
      // are gone: nothing is written then.
      const std::optional<std::int64_t> stored = countRecords(file);
      if (stored && *stored >= recordNumber) {
        // The last of them may be this very record, stored by an attempt
        // whose reopening failed.
        recordNumber = file.Read(*stored) == record ? *stored : *stored + 1;
        place = PlaceOf(file, recordNumber, record);
      }
    }
    if (place != Place::Free) {
      ShowRecordMessage(runtime, kRecordNotStored);
      return std::nullopt;
    }
    file.Write(recordNumber, record);
    const std::string path = file.Path();
    file.Close();
    file = platform::RecordFile(path, recordLength);
  } catch (const platform::FileError&) {
    ShowRecordMessage(runtime, kRecordNotStored);
    return std::nullopt;
  }
  return recordNumber;
}

bool AppendDataLine(platform::Runtime& runtime, platform::TextFile& file, const std::string& path,
                    std::string_view line) {
  try {
    if (!file.IsOpen()) {
      if (!EndsWithLineEnd(path)) throw platform::FileError("Cannot append to " + path);
      file = platform::TextFile(path, platform::TextFile::Mode::Append);
    }
    // Each measured specimen is on the disk before the next one is measured.
    file.WriteSynced(line);
  } catch (const platform::FileError&) {
    file = platform::TextFile();
    ShowRecordMessage(runtime, kRecordNotStored);
    return false;
  }
  return true;
}

}  // namespace instrument_link
