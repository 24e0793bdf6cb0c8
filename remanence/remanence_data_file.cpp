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

}  // namespace

RecordCount CountRemanenceRecords(platform::RecordFile& file) {
  const auto recordLength = static_cast<std::int64_t>(kRemanenceRecordLength);
  const std::int64_t length = file.Length();
  if (length % recordLength != 0) return {RecordCountStatus::PartialRecord, 0};
  const std::int64_t storedRecords = length / recordLength;

  int firstEmpty = 0;
  for (int r = 1; r <= maxRemanenceRecords; ++r) {
    if (AllNul(file.Read(r).substr(0, kNameFieldLength))) {
      firstEmpty = r;
      break;
    }
  }
  if (firstEmpty == 0) return {RecordCountStatus::Full, maxRemanenceRecords};

  // The run writes from the first empty record on: everything there must be
  // NUL bytes, or a stored record would be written over.
  const RecordCount appendable{RecordCountStatus::Appendable, firstEmpty - 1};
  for (std::int64_t r = firstEmpty; r <= storedRecords; ++r) {
    if (!AllNul(file.Read(r))) return {RecordCountStatus::DataBehindEnd, appendable.recordCount};
  }
  return appendable;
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
