// The 66-byte record of a measured specimen and its storing in the data
// file.

#include "remanence/remanence_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/testing/fake_machine.h"
#include "platform/testing/faulty_disk.h"
#include "platform/testing/temp_dir.h"

namespace remanence {
namespace {

using platform::testing::FakeMachine;
using platform::testing::TempDir;

// Baseline the tests start from: each field fits its place and the means need no division, so a
// test that changes one field sees only the effect of that change.
RemanenceRecordFields Specimen() {
  RemanenceRecordFields f;
  f.specimenName = "AB12A";
  f.demagnetization = "NRM";
  f.meanX = 12.345f;
  f.meanY = -3.2f;
  f.meanZ = 101.5f;
  f.refExponent = -3;
  f.samplingAzimuth = 120;
  f.samplingDip = 30;
  f.planeAzimuth = 45;
  f.planeDip = 20;
  f.lineTrend = 0;
  f.linePlunge = 0;
  return f;
}

// Pins the fixed layout: 10 + 8 characters of text, three means of 6 and seven whole numbers of 4
// make 64 bytes, and CR LF brings the record to 66. Numbers stand at the right of their field,
// text at the left. Neighbouring fields have no separator, so a change of one width moves
// everything behind it.
TEST(RemanenceRecord, FieldsStandInTheirBytesEndedByCrLf) {
  const std::optional<std::string> record = RemanenceRecord(Specimen());
  ASSERT_TRUE(record);
  EXPECT_EQ(*record,
            "AB12A     "  // 1-10
            "NRM     "    // 11-18
            " 12.35"      // 19-24
            " -3.20"      // 25-30
            "101.50"      // 31-36
            "  -3"        // 37-40
            " 120"        // 41-44
            "  30"        // 45-48
            "  45"        // 49-52
            "  20"        // 53-56
            "   0"        // 57-60
            "   0"        // 61-64
            "\r\n");
  EXPECT_EQ(record->size(), 66u);
}

TEST(RemanenceRecord, TextFieldsAreBlankFilledOrCutToTheirWidth) {
  RemanenceRecordFields f = Specimen();
  f.specimenName = "";
  f.demagnetization = "";
  EXPECT_EQ(RemanenceRecord(f)->substr(0, 18), std::string(18, ' '));
  // Twelve characters are cut to the ten of the name and nine to the eight of the demagnetization,
  // so "AF 100 mT" loses its "T". Text that is too long is shortened silently, whereas a number
  // that is too wide makes the whole record fail.
  f.specimenName = "ABCDEFGHIJKL";
  f.demagnetization = "AF 100 mT";
  EXPECT_EQ(RemanenceRecord(f)->substr(0, 18), "ABCDEFGHIJAF 100 m");
}

// A half goes towards plus infinity, not away from zero. 2.125 and -2.125 are exact in binary and
// so real ties: 212.5 hundredths become 213, but -212.5 become -212. A small negative mean that
// comes out as zero is written without a minus sign.
TEST(RemanenceRecord, MeansAreCutToTwoDecimalsWithHalvesGoingUp) {
  struct Case {
    float mean;
    const char* bytes;
  } cases[] = {
      {12.345f, " 12.35"}, {-3.2f, " -3.20"},   {101.5f, "101.50"},  {0, "  0.00"},
      {-0.004f, "  0.00"}, {0.005f, "  0.01"},  {2.125f, "  2.13"},  {-2.125f, " -2.12"},
      {1.239f, "  1.24"},  {-99.99f, "-99.99"}, {999.99f, "999.99"}, {-0.5f, " -0.50"},
  };
  for (const Case& c : cases) {
    RemanenceRecordFields f = Specimen();
    f.meanX = c.mean;
    const std::optional<std::string> record = RemanenceRecord(f);
    ASSERT_TRUE(record) << c.mean;
    // Offsets in substr count from 0, so 18 is byte 19, the start of the X mean. The limits are
    // uneven because the sign takes a place: 999.99 and -99.99 both fill the six characters.
    EXPECT_EQ(record->substr(18, 6), c.bytes) << c.mean;
    EXPECT_EQ(record->substr(36, 4), "  -3") << c.mean;  // no rescaling needed
  }
}

TEST(RemanenceRecord, MeansTooWideAreDividedByTenWithTheExponentRaised) {
  struct Case {
    float x, y, z, exponent;
    const char* means;          // bytes 19-36
    const char* exponentBytes;  // bytes 37-40
  } cases[] = {
      {1000, 5, -0.25f, -3, "100.00  0.50 -0.02", "  -2"},
      {-100, 1, 2, 0, "-10.00  0.10  0.20", "   1"},
      {999.996f, 0, 0, -4, "100.00  0.00  0.00", "  -3"},  // 1000.00 after the cut
      {3, 4, 99999.99f, 2, "  0.00  0.00100.00", "   5"},
  };
  for (const Case& c : cases) {
    RemanenceRecordFields f = Specimen();
    f.meanX = c.x;
    f.meanY = c.y;
    f.meanZ = c.z;
    f.refExponent = c.exponent;
    const std::optional<std::string> record = RemanenceRecord(f);
    ASSERT_TRUE(record) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(record->substr(18, 18), c.means) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(record->substr(36, 4), c.exponentBytes) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(record->size(), 66u);
  }
}

// Infinity divided by ten stays infinity, so no number of divisions would make it fit; such means
// must be refused rather than scaled. FitMeans gives an empty result for them, and RemanenceRecord
// then gives no record at all, even if only one of the three is bad.
TEST(RemanenceRecord, MeansThatAreNoNumbersAreNotStored) {
  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    RemanenceRecordFields f = Specimen();
    f.meanY = bad;
    EXPECT_FALSE(RemanenceRecord(f)) << bad;
    EXPECT_FALSE(FitMeans(1, bad, 1, 0)) << bad;
  }
  // The largest single still comes down into its field.
  const std::optional<StoredMeans> huge = FitMeans(std::numeric_limits<float>::max(), 0, 0, 0);
  // The largest float is about 3.4028E38. After 35 divisions it would be 3402.82, one character
  // too wide, so it takes 36 to reach 340.28.
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->refExponent, 36);
  EXPECT_FLOAT_EQ(huge->meanX, 340.28f);
}

// Unlike the means, these fields cannot be rescaled, so a value that needs five characters yields
// no record. The width counts after rounding: 9999.4 is stored as 9999, but 9999.5 would be 10000.
// -999.5 is refused too, so the halves-up rule of the means, which would give -999, does not hold
// here. An angle is not wrapped either: 359.5 is stored as 360.
TEST(RemanenceRecord, AnglesAndExponentAreWholeNumbersOfFourPlaces) {
  struct Case {
    float value;
    const char* bytes;  // nullptr: does not fit
  } cases[] = {
      {359.5f, " 360"},   {-0.4f, "   0"},
      {-999, "-999"},     {9999, "9999"},
      {9999.4f, "9999"},  {9999.5f, nullptr},
      {-999.5f, nullptr}, {10000, nullptr},
      {1E9f, nullptr},    {std::numeric_limits<float>::quiet_NaN(), nullptr},
  };
  // Pairs each whole-number field with its offset from 0 in the record, so that every value above
  // is tried in all seven fields and must give the same four bytes in each.
  struct Field {
    float RemanenceRecordFields::*member;
    std::size_t offset;
  } fields[] = {
      {&RemanenceRecordFields::refExponent, 36}, {&RemanenceRecordFields::samplingAzimuth, 40},
      {&RemanenceRecordFields::samplingDip, 44}, {&RemanenceRecordFields::planeAzimuth, 48},
      {&RemanenceRecordFields::planeDip, 52},    {&RemanenceRecordFields::lineTrend, 56},
      {&RemanenceRecordFields::linePlunge, 60},
  };
  for (const Case& c : cases) {
    for (const Field& field : fields) {
      RemanenceRecordFields f = Specimen();
      f.*field.member = c.value;
      const std::optional<std::string> record = RemanenceRecord(f);
      if (c.bytes == nullptr) {
        EXPECT_FALSE(record) << c.value << " at " << field.offset;
      } else {
        ASSERT_TRUE(record) << c.value << " at " << field.offset;
        EXPECT_EQ(record->substr(field.offset, 4), c.bytes) << c.value << " at " << field.offset;
        EXPECT_EQ(record->size(), 66u);
      }
    }
  }
}

// Each test gets its own folder and its own machine. Within a test, both live on through the loop
// over the cases, so beeps add up there and have to be compared with the number before the call.
class WriteRemanenceRecordTest : public ::testing::Test {
 protected:
  std::string Path() const { return dir.File("SITE.MKA"); }
  // A file of `count` stored records, named R1, R2, ...
  void StoreRecords(int count) {
    // Builds the whole file in memory and replaces the old one, so loops can call this again to
    // start from a known state.
    std::string bytes;
    for (int i = 1; i <= count; ++i) {
      RemanenceRecordFields f = Specimen();
      f.specimenName = "R" + std::to_string(i);
      bytes += *RemanenceRecord(f);
    }
    dir.Write("SITE.MKA", bytes);
  }
  // Columns 52 to 80 of row 1, where messages appear. The expected texts are filled with blanks to
  // 29 characters, because the comparison covers the rest of the row as well.
  std::string Row1Message() const { return m.screen.Row(1).substr(51, 29); }

  TempDir dir;
  FakeMachine m;
};

TEST_F(WriteRemanenceRecordTest, RecordsGoBehindTheCountedOnesWithoutALimit) {
  StoreRecords(995);
  platform::RecordFile file(Path(), 66);
  // The count passed in decides where the record goes: with n records stored, the next starts at
  // byte n * 66. Each success raises it by one, so 995 and eleven writes give 1006, past the step
  // from three digits to four.
  int recordCount = 995;
  // An arbitrary cursor position, checked again at the end: storing a record must leave the cursor
  // where the caller had it.
  m.screen.Locate(12, 7);
  for (int i = 1; i <= 11; ++i) {
    RemanenceRecordFields f = Specimen();
    f.specimenName = "N" + std::to_string(i);
    ASSERT_TRUE(WriteRemanenceRecord(m.runtime, file, f, recordCount)) << i;
  }
  EXPECT_EQ(recordCount, 1006);
  const std::string bytes = dir.Read("SITE.MKA");
  ASSERT_EQ(bytes.size(), 1006u * 66);
  EXPECT_EQ(bytes.substr(994 * 66, 10), "R995      ");
  EXPECT_EQ(bytes.substr(995 * 66, 10), "N1        ");
  EXPECT_EQ(bytes.substr(1005 * 66, 10), "N11       ");
  EXPECT_EQ(bytes.substr(1005 * 66 + 10), RemanenceRecord(Specimen())->substr(10));
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(m.speaker.Beeps(), 0);
  EXPECT_EQ(m.screen.CursorRow(), 12);
  EXPECT_EQ(m.screen.CursorColumn(), 7);
}

TEST_F(WriteRemanenceRecordTest, AValueTooWideIsReportedAndNothingIsStored) {
  StoreRecords(2);
  platform::RecordFile file(Path(), 66);
  int recordCount = 2;
  RemanenceRecordFields f = Specimen();
  // Five digits in a field of four. No record can be formed, so the file must keep its two
  // records, and the cursor must return after the message has been written on row 1.
  f.samplingAzimuth = 12345;
  m.screen.Locate(9, 3);

  EXPECT_FALSE(WriteRemanenceRecord(m.runtime, file, f, recordCount));

  EXPECT_EQ(recordCount, 2);
  EXPECT_EQ(dir.Read("SITE.MKA").size(), 2u * 66);
  EXPECT_EQ(Row1Message(), "## Too wide, not stored !    ");
  EXPECT_EQ(m.speaker.Beeps(), 1);
  EXPECT_EQ(m.screen.CursorRow(), 9);
  EXPECT_EQ(m.screen.CursorColumn(), 3);
}

TEST_F(WriteRemanenceRecordTest, AFailedWriteIsReportedAndTheCountStays) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  platform::RecordFile file("/dev/full", 66);  // every write fails: no space
  int recordCount = 0;

  EXPECT_FALSE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));

  EXPECT_EQ(recordCount, 0);
  EXPECT_EQ(Row1Message(), "## Record not stored !       ");
  EXPECT_EQ(m.speaker.Beeps(), 1);
}

TEST_F(WriteRemanenceRecordTest, AWriteThatFailsPartWayLeavesTheFileAsItWasAndTheNextOneAppends) {
  // The number of bytes that still reach the file before the write fails: none, a few, or all but
  // the last. With 62 records the file is 4092 bytes long, so the cut of 4 ends exactly at byte
  // 4096.
  for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{65}}) {
    SCOPED_TRACE(cut);
    StoreRecords(62);
    const std::string before = dir.Read("SITE.MKA");
    platform::RecordFile file(Path(), 66);
    int recordCount = 62;
    platform::testing::FaultyDisk disk;
    disk.FailNextWrite("SITE.MKA", cut);

    EXPECT_FALSE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));
    EXPECT_EQ(recordCount, 62);
    EXPECT_EQ(dir.Read("SITE.MKA"), before) << "no piece of the record stays";
    EXPECT_EQ(Row1Message(), "## Record not stored !       ");

    // Only one write was set to fail, so the same file object and the unchanged count must work
    // for the retry. A leftover piece would shift the new record off its 66-byte place.
    EXPECT_TRUE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));
    EXPECT_EQ(recordCount, 63);
    EXPECT_EQ(dir.Read("SITE.MKA"), before + *RemanenceRecord(Specimen()));
  }
}

TEST_F(WriteRemanenceRecordTest, AFileThatWentAwayIsNotWrittenAgainFromScratch) {
  std::filesystem::create_directory(dir.File("disk"));
  const std::string path = dir.File("disk/SITE.MKA");
  platform::RecordFile file(path, 66);
  int recordCount = 0;
  ASSERT_TRUE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));

  // The folder goes away with the file: the record is written to the open
  // file, but it cannot be opened again afterwards.
  std::filesystem::remove_all(dir.File("disk"));
  // An open file can outlive its name, so the write itself may succeed here; the record counts as
  // stored only once the file has been opened again by its path. The count therefore stays at 1
  // and the file is left closed.
  EXPECT_FALSE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));
  EXPECT_EQ(recordCount, 1);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(Row1Message(), "## Record not stored !       ");

  // The folder is back, empty: a new file would start with a hole where
  // the first record was, so nothing is written.
  std::filesystem::create_directory(dir.File("disk"));
  // With a count of 1 the record would go to byte 66, but the recreated folder has no first record
  // to stand before it.
  EXPECT_FALSE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));
  EXPECT_EQ(recordCount, 1);
  EXPECT_EQ(platform::testing::ReadFileBytes(path), "");
  EXPECT_EQ(m.speaker.Beeps(), 2);
}

// Another writer (one that takes no lock) stored records behind the ones
// the run counted: they are counted again and the specimen goes behind
// them; nothing stored is written over, and the next specimen follows at
// once.
TEST_F(WriteRemanenceRecordTest, RecordsStoredMeanwhileAreCountedAgainAndTheSpecimenGoesBehindThem) {
  RemanenceRecordFields next = Specimen();
  next.specimenName = "NEXT";
  struct Case {
    const char* what;
    int storedElsewhere;  // records R3, R4, ... behind the run's two
    bool ownRecordBehind;  // this specimen stored behind them by an attempt
                           // whose reopening failed (the file closed)
    int storedAs;
  } cases[] = {
      {"one record", 1, false, 4},
      {"three records", 3, false, 6},
      {"this record already behind them", 1, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreRecords(2 + c.storedElsewhere);
    // The specimen's own record, as a failed earlier attempt would leave it. The closed file
    // belongs to that state, so it is closed below for this case only.
    if (c.ownRecordBehind) dir.Write("SITE.MKA", dir.Read("SITE.MKA") + *RemanenceRecord(Specimen()));
    // Leaves out the specimen's own record, so the final comparison proves that it is in the file
    // exactly once.
    const std::string before = dir.Read("SITE.MKA").substr(0, (2 + c.storedElsewhere) * 66);
    platform::RecordFile file(Path(), 66);
    if (c.ownRecordBehind) file.Close();
    int recordCount = 2;
    const int beeps = m.speaker.Beeps();

    EXPECT_TRUE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));
    // In the first case the file holds three records while the run counted two, so the specimen
    // becomes number 4. In the last case number 4 already is this specimen, so the count moves to
    // 4 and not to 5.
    EXPECT_EQ(recordCount, c.storedAs);
    EXPECT_TRUE(WriteRemanenceRecord(m.runtime, file, next, recordCount));
    EXPECT_EQ(recordCount, c.storedAs + 1);

    EXPECT_EQ(dir.Read("SITE.MKA"), before + *RemanenceRecord(Specimen()) + *RemanenceRecord(next));
    EXPECT_EQ(m.speaker.Beeps(), beeps);
  }
}

// What another writer left cannot take a record behind it: nothing is
// written, the count stays, and the operator is told.
TEST_F(WriteRemanenceRecordTest, ARecordThatCannotGoBehindWhatWasStoredMeanwhileIsNotStored) {
  // The first remainder is 15 bytes, not a whole record. The second has a valid length, 10 zero
  // bytes and 56 blanks followed by another 66 bytes, so checking the file size alone would not
  // catch it. The zero bytes need the string constructor, as a literal would end at the first one.
  struct Case {
    const char* what;
    std::string behind;  // behind the run's two records
  } cases[] = {
      {"a piece of a record", std::string("R3        NRM  ")},
      {"data behind a record with an empty name",
       std::string(10, '\0') + std::string(56, ' ') + "R4" + std::string(64, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreRecords(2);
    dir.Write("SITE.MKA", dir.Read("SITE.MKA") + c.behind);
    const std::string before = dir.Read("SITE.MKA");
    platform::RecordFile file(Path(), 66);
    int recordCount = 2;
    const int beeps = m.speaker.Beeps();

    EXPECT_FALSE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));

    EXPECT_EQ(recordCount, 2);
    EXPECT_EQ(dir.Read("SITE.MKA"), before);
    EXPECT_EQ(Row1Message(), "## Record not stored !       ");
    EXPECT_EQ(m.speaker.Beeps(), beeps + 1);
  }
}

TEST_F(WriteRemanenceRecordTest, TheSameRecordIsStoredAgainAfterAFailedReopening) {
  // The first attempt wrote record 3 and then failed to open the file
  // again: the file is closed and record 3 holds this very specimen.
  StoreRecords(2);
  dir.Write("SITE.MKA", dir.Read("SITE.MKA") + *RemanenceRecord(Specimen()));
  platform::RecordFile file(Path(), 66);
  file.Close();
  // The failed attempt did not raise the count, so it is still 2 although three records are in the
  // file. The retry must end with three records, not four, and with the file open again for the
  // next specimen.
  int recordCount = 2;

  EXPECT_TRUE(WriteRemanenceRecord(m.runtime, file, Specimen(), recordCount));

  EXPECT_EQ(recordCount, 3);
  EXPECT_TRUE(file.IsOpen());
  EXPECT_EQ(dir.Read("SITE.MKA").size(), 3u * 66);
  EXPECT_EQ(m.speaker.Beeps(), 0);
}

}  // namespace
}  // namespace remanence
