#include "remanence/remanence_data_file.h"

#include <algorithm>
#include <cstdint>

#include "common/number_text.h"

namespace remanence {

namespace {

constexpr std::size_t kNameFieldLength = 10;

bool AllNul(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == '\0'; });
}

// The count of CountRemanenceRecords, looking at records 1 to limit for the
// first one with an empty name field (limit 0: as many as the file holds).
RecordCount CountRecords(platform::RecordFile& file, int limit) {
  const auto recordLength = static_cast<std::int64_t>(kRemanenceRecordLength);
  const std::int64_t length = file.Length();
  if (length % recordLength != 0) return {RecordCountStatus::PartialRecord, 0};
  const std::int64_t storedRecords = length / recordLength;
  // The record behind the last one reads as NUL bytes.
  if (limit == 0) limit = static_cast<int>(storedRecords + 1);

  int firstEmpty = 0;
  for (int r = 1; r <= limit; ++r) {
    if (AllNul(file.Read(r).substr(0, kNameFieldLength))) {
      firstEmpty = r;
      break;
    }
  }
  if (firstEmpty == 0) return {RecordCountStatus::Full, limit};

  // The run writes from the first empty record on: everything there must be
  // NUL bytes, or a stored record would be written over.
  const RecordCount appendable{RecordCountStatus::Appendable, firstEmpty - 1};
  for (std::int64_t r = firstEmpty; r <= storedRecords; ++r) {
    if (!AllNul(file.Read(r))) return {RecordCountStatus::DataBehindEnd, appendable.recordCount};
  }
  return appendable;
}

}  // namespace

RecordCount CountRemanenceRecords(platform::RecordFile& file) {
  return CountRecords(file, maxRemanenceRecords);
}

std::optional<std::int64_t> RecountRemanenceRecords(platform::RecordFile& file) {
  const RecordCount count = CountRecords(file, 0);
  if (count.status != RecordCountStatus::Appendable) return std::nullopt;
  return count.recordCount;
}

std::vector<std::string> RefusalLines(const RecordCount& count, const std::string& outputFileName) {
  const std::string head = "=> FILE               " + outputFileName + " cannot be supplemented !";
  switch (count.status) {
    case RecordCountStatus::PartialRecord:
      return {head, "   Its length is not a whole number of 66-byte records."};
    case RecordCountStatus::DataBehindEnd:
      return {head, "   Data are stored behind its first empty record (record" +
                        common::MessageNumber(static_cast<float>(count.recordCount + 1)) + ")."};
    case RecordCountStatus::Appendable:
    case RecordCountStatus::Full:
      break;
  }
  return {};
}

}  // namespace remanence
