// The record count of the remanence data file at start-up and the rules
// for appending to it.

#include "remanence/remanence_data_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/temp_dir.h"

namespace remanence {
namespace {

using platform::testing::TempDir;
using ::testing::ElementsAre;

// A stored record: the name blank-filled to ten bytes, then 54 bytes of
// data and CR LF.
std::string Stored(const std::string& name) {
  std::string record = name;
  record.resize(10, ' ');
  record += std::string(54, '1') + "\r\n";
  return record;
}

std::string Records(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += Stored("S" + std::to_string(i));
  return bytes;
}

const std::string kEmptyRecord(66, '\0');

TEST(RemanenceDataFile, RecordsAreCountedUpToTheFirstEmptyNameAndCheckedForAppending) {
  std::string nulNameWithData = kEmptyRecord;
  nulNameWithData[20] = '5';
  std::string partlyNulName = Stored("AB");
  partlyNulName.replace(2, 8, 8, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    RecordCountStatus status;
    int recordCount;
  } cases[] = {
      {"empty file", "", RecordCountStatus::Appendable, 0},
      {"three records", Records(3), RecordCountStatus::Appendable, 3},
      {"999 records", Records(999), RecordCountStatus::Appendable, 999},
      {"1000 records", Records(1000), RecordCountStatus::Full, 1000},
      {"1001 records", Records(1001), RecordCountStatus::Full, 1000},
      {"empty records at the end", Records(3) + kEmptyRecord + kEmptyRecord,
       RecordCountStatus::Appendable, 3},
      {"a name with NUL bytes behind its text", Records(2) + partlyNulName,
       RecordCountStatus::Appendable, 3},
      {"part of a record at the end", Records(3) + "0123456789", RecordCountStatus::PartialRecord,
       0},
      {"a record behind an empty one", Records(1) + kEmptyRecord + Stored("S3"),
       RecordCountStatus::DataBehindEnd, 1},
      {"an empty name with data behind it", Records(3) + nulNameWithData,
       RecordCountStatus::DataBehindEnd, 3},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("SITE.MKA", c.bytes);
    platform::RecordFile file(dir.File("SITE.MKA"), kRemanenceRecordLength);
    const RecordCount count = CountRemanenceRecords(file);
    EXPECT_EQ(count.status, c.status) << c.what;
    EXPECT_EQ(count.recordCount, c.recordCount) << c.what;
    EXPECT_EQ(dir.Read("SITE.MKA"), c.bytes) << c.what;  // counting changes nothing
  }
}

TEST(RemanenceDataFile, ANewFileHoldsNoRecords) {
  TempDir dir;
  platform::RecordFile file(dir.File("NEW.MKA"), kRemanenceRecordLength);
  const RecordCount count = CountRemanenceRecords(file);
  EXPECT_EQ(count.status, RecordCountStatus::Appendable);
  EXPECT_EQ(count.recordCount, 0);
  EXPECT_EQ(dir.Read("NEW.MKA"), "");
}

TEST(RemanenceDataFile, ARefusedFileIsExplainedByName) {
  EXPECT_THAT(RefusalLines({RecordCountStatus::PartialRecord, 0}, "C:\\DATA\\SITE.MKA"),
              ElementsAre("=> FILE               C:\\DATA\\SITE.MKA cannot be supplemented !",
                          "   Its length is not a whole number of 66-byte records."));
  EXPECT_THAT(RefusalLines({RecordCountStatus::DataBehindEnd, 6}, "SITE.MKA"),
              ElementsAre("=> FILE               SITE.MKA cannot be supplemented !",
                          "   Data are stored behind its first empty record (record 7)."));
  EXPECT_TRUE(RefusalLines({RecordCountStatus::Appendable, 6}, "SITE.MKA").empty());
  EXPECT_TRUE(RefusalLines({RecordCountStatus::Full, 1000}, "SITE.MKA").empty());
}

}  // namespace
}  // namespace remanence
