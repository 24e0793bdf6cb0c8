/*
 * Checks how an evaluated specimen is turned into a 64-byte binary record and how that record, its
 * text sheet and the printed copy are kept consistent with each other. The record tests compare
 * encoded bytes with a literal image of the fixture. The storage tests go through Store, which
 * hands the fixture's open files and fake machine to StoreResults, then read the files back from a
 * temporary directory. Record 1 of the result file is a header whose first two bytes give the next
 * free record, so results start at record 2. Failure tests inject disk or printer errors and
 * compare file contents before and after.
 */
#include "evaluation/result_storage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "evaluation/tests/result_sheet_fixture.h"
#include "platform/files.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/faulty_disk.h"
#include "platform/testing/temp_dir.h"

namespace evaluation {
namespace {

using platform::testing::FakeMachine;
using platform::testing::TempDir;
using testing::EvaluatedFixture;

// Turns pairs of hex digits into raw bytes. Blanks may stand between pairs but not inside one,
// since two characters are always taken together: "5E 01" gives the bytes 0x5E and 0x01. A single
// digit left at the end is dropped by the loop condition.
std::string Hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size();) {
    if (hex[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

// The fixture's result record: name, field code 20.05, mean value 2500, the
// tensor 1.1, 1.0, 0.9, 0, 0, 0, code B0 with 80/0 and 350/0, code 00.
const std::string kFixtureRecordBytes =
    "AB1         " +
    Hex("66 66 A0 41  00 40 1C 45  CD CC 8C 3F  00 00 80 3F  66 66 66 3F  00 00 00 00  00 00 00 00  00 00 00 00") +
    "B0" + Hex("50 00  00 00  5E 01  00 00") + "00" + Hex("00 00  00 00  00 00  00 00");

TEST(ResultRecord, FieldCodeIsMilliteslaPlusMicroteslaPerThousand) {
  // The DC part is rounded to whole microtesla before it is divided by 1000: 0.0000502 T is 50.2
  // microtesla, which counts as 50 and gives 0.05, not 0.0502. In the first case 0.02 T gives 20
  // and 50 microtesla add 0.05, hence 20.05.
  const struct {
    float ac, dc, code;
  } cases[] = {{0.02f, 50E-6f, 20.05f}, {0, 0.0000502f, 0.05f}, {0.1f, 500E-6f, 100.5f}, {0, 0, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(FieldCode(c.ac, c.dc), c.code) << c.ac << " " << c.dc;
}

TEST(ResultRecord, AnglesGoToTheNearestIntegerHalvesToEven) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Besides the rounding, the table fixes what happens outside the 16-bit range: values are
  // clamped to 32767 or -32768 instead of wrapping, and NaN is stored as 0.
  const struct {
    float angle;
    std::int16_t stored;
  } cases[] = {{12.5f, 12}, {13.5f, 14}, {-12.5f, -12}, {-13.6f, -14}, {359.4f, 359},
               {40000, 32767}, {-40000, -32768}, {nan, 0}};
  for (const auto& c : cases) EXPECT_EQ(StoredAngle(c.angle), c.stored) << c.angle;
}

TEST(ResultRecord, FixtureRecordByteByByte) {
  const TensorResultRecord record = MakeTensorResultRecord(EvaluatedFixture());
  const std::string bytes = EncodeTensorResultRecord(record);
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(bytes, kFixtureRecordBytes);
  const TensorResultRecord back = DecodeTensorResultRecord(bytes);
  // Encoding the decoded record again covers every field at once, without comparing floats one by
  // one.
  EXPECT_EQ(EncodeTensorResultRecord(back), bytes);
}

TEST(ResultRecord, LongNameIsCutToTwelveAndNonOrientedSpecimenStoresItsSymbolicCodes) {
  RecordEvaluation e = testing::FixtureRecord();
  // Name and orientation have to be set before EvaluateRecord, because the sheet lines checked
  // below are produced by that call.
  e.record.specimenName = SpecimenNameField("ABCDEFGHIJKLMNOP");
  e.orientation = SpecimenOrientation::NonOriented();
  EvaluateRecord(e, testing::FixtureInputs());
  EXPECT_EQ(e.sheetLines[0].substr(0, 16), "ABCDEFGHIJKLMNOP");  // whole on the sheet
  const std::string bytes = EncodeTensorResultRecord(MakeTensorResultRecord(e));
  EXPECT_EQ(bytes.substr(0, 12), "ABCDEFGHIJKL");
  // Offsets follow from the layout: 12 name bytes and eight 4-byte floats put the first code at
  // 44, its four 16-bit angles at 46, the second code at 54 and its angles at 56. A non-oriented
  // specimen keeps all eight angles at zero.
  EXPECT_EQ(bytes.substr(44, 2), "SS");
  EXPECT_EQ(bytes.substr(54, 2), "00");
  EXPECT_EQ(bytes.substr(46, 8), std::string(8, '\0'));
  EXPECT_EQ(bytes.substr(56, 8), std::string(8, '\0'));
  // The fitted tensor in specimen coordinates.
  EXPECT_EQ(bytes.substr(20, 12), Hex("CD CC 8C 3F  00 00 80 3F  66 66 66 3F"));
}

TEST(ResultRecord, PlaneAzimuthIsStoredAfterItsCorrection) {
  RecordEvaluation e = EvaluatedFixture();
  const TensorResultRecord r = MakeTensorResultRecord(e);
  // 350 + 90 = 440, which wraps to 80. The line trend below stays at 350, so the correction
  // applies to the plane azimuth alone.
  EXPECT_EQ(r.planeAzimuth1, 80);  // typed 350, corrected by 90
  EXPECT_EQ(r.lineTrend1, 350);
}

// Gives each test its own empty pair of output files. Member order matters: dir must exist before
// the files opened in it and outlive them, and files only holds pointers to qrv, asa and
// headerText, so a test can change headerText or replace files before it calls Store.
class ResultFilesTest : public ::testing::Test {
 protected:
  ResultFilesTest()
      : qrv(dir.File("OUT.QRV"), kResultRecordLength),
        asa(dir.File("OUT.ASA"), platform::TextFile::Mode::Append),
        files{&qrv, &asa, &headerText} {}

  StoreOutcome Store(const RecordEvaluation& e, bool toPrinter, bool toDisk) {
    return StoreResults(machine.runtime, files, e, toPrinter, toDisk);
  }

  TempDir dir;
  FakeMachine machine;
  std::string headerText = std::string(kResultHeaderTextLength, '\0');
  platform::RecordFile qrv;
  platform::TextFile asa;
  ResultFiles files;
};

TEST_F(ResultFilesTest, FirstResultInANewFileMakesTheHeaderAndRecordTwo) {
  const StoreOutcome outcome = Store(EvaluatedFixture(), false, true);
  EXPECT_TRUE(outcome.stored);
  EXPECT_EQ(outcome.notStored, "");
  // The header takes record 1, so the first result is record 2 and the count written back is 3,
  // stored low byte first as 03 00.
  EXPECT_EQ(outcome.recordNumber, 2);
  const std::string bytes = dir.Read("OUT.QRV");
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(bytes.substr(0, 64), Hex("03 00") + std::string(62, '\0'));
  EXPECT_EQ(bytes.substr(64), kFixtureRecordBytes);
}

TEST_F(ResultFilesTest, NewFileTakesTheHeaderTextHeldInMemory) {
  headerText = std::string(62, 'h');
  Store(EvaluatedFixture(), false, true);
  EXPECT_EQ(dir.Read("OUT.QRV").substr(0, 64), Hex("03 00") + std::string(62, 'h'));
}

TEST_F(ResultFilesTest, NextRecordNumberComesFromTheFilesOwnHeader) {
  // Five results: the header says 7. Its text stays as it is.
  std::string header = Hex("07 00") + "LAB HEADER" + std::string(52, '\x01');
  // Records 2 to 6 are filled with a letter derived from their number, so record 6 holds 'g' (97 +
  // 6). An overwrite of a neighbouring record would show up in the comparison below.
  qrv.Write(1, header);
  for (int r = 2; r <= 6; ++r) qrv.Write(r, std::string(64, static_cast<char>('a' + r)));
  headerText = std::string(62, 'm');  // not used: the file is not empty
  const StoreOutcome outcome = Store(EvaluatedFixture(), false, true);
  EXPECT_EQ(outcome.recordNumber, 7);
  const std::string bytes = dir.Read("OUT.QRV");
  ASSERT_EQ(bytes.size(), 7u * 64);
  // Only the two count bytes of the header may change, from 7 to 8. The new result starts at byte
  // 384, which is 64 * 6, directly behind record 6.
  EXPECT_EQ(bytes.substr(0, 2), Hex("08 00"));
  EXPECT_EQ(bytes.substr(2, 62), header.substr(2));
  EXPECT_EQ(bytes.substr(64 * 5, 64), std::string(64, 'g'));  // record 6 untouched
  EXPECT_EQ(bytes.substr(64 * 6), kFixtureRecordBytes);
}

TEST_F(ResultFilesTest, DamagedOrFullHeaderStoresNeitherTheResultNorItsSheet) {
  // A valid count is at least 2, as record 1 is the header, so 1, 0 and FF FF (-1 as a signed
  // 16-bit number) are refused as bad. FF 7F is 32767, the largest signed 16-bit value: it is a
  // valid count, but storing there would need 32768 in the header.
  const struct {
    std::string count;
    std::string_view message;
  } cases[] = {{Hex("01 00"), kBadResultHeader},
               {Hex("00 00"), kBadResultHeader},
               {Hex("FF FF"), kBadResultHeader},
               {Hex("FF 7F"), kResultFileFull}};  // 32765 results: the count cannot grow
  for (const auto& [count, message] : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(count[0])));
    const std::string header = count + std::string(62, 'x');
    qrv.Write(1, header);
    qrv.Write(2, std::string(64, 'r'));
    // Printing is requested too, which shows that a result that cannot be stored is not printed
    // either. Nothing is appended in any pass, so the next one can simply rewrite records 1 and 2.
    const StoreOutcome outcome = Store(EvaluatedFixture(), true, true);
    EXPECT_FALSE(outcome.stored);
    EXPECT_EQ(outcome.notStored, "AB1 not stored - OUT.QRV: " + std::string(message));
    EXPECT_FALSE(outcome.printed) << "printed when it is evaluated again";
    EXPECT_EQ(dir.Read("OUT.QRV"), header + std::string(64, 'r'));
    EXPECT_EQ(dir.Read("OUT.ASA"), "");
  }
  EXPECT_EQ(machine.printer.Bytes(), "");
}

TEST_F(ResultFilesTest, SheetsFileHoldsEachSheetFollowedByAFormFeedLine) {
  const RecordEvaluation first = EvaluatedFixture();
  RecordEvaluation second = testing::FixtureRecord();
  second.record.specimenName = SpecimenNameField("AB2");
  EvaluateRecord(second, testing::FixtureInputs());
  Store(first, false, true);
  Store(second, false, true);
  EXPECT_EQ(dir.Read("OUT.ASA"), SheetText(first.sheetLines) + "\f\r\n" + SheetText(second.sheetLines) + "\f\r\n");
  // Each sheet as SCRATCH.PAD holds it.
  WriteScratchPad(dir.File("SCRATCH.PAD"), second.sheetLines);
  const std::string asa = dir.Read("OUT.ASA");
  const std::string pad = dir.Read("SCRATCH.PAD");
  // The 3 skips the form feed, carriage return and line feed that close the last sheet, so the
  // compared part is the second sheet alone.
  EXPECT_EQ(asa.substr(asa.size() - pad.size() - 3, pad.size()), pad);
  EXPECT_EQ(dir.Read("OUT.QRV").size(), 3u * 64);
}

TEST_F(ResultFilesTest, PrinterOnlyPrintsTheSheetFromColumnFourWithAFormFeedAndStoresNothing) {
  // All these traps are switched on first so that the checks after the call can tell which ones
  // printing turns off: F1 to F9 go off, while F10 and F12 stay on.
  for (int key = 1; key <= 10; ++key) machine.runtime.SetTrap(platform::FunctionKeyTrap(key), platform::TrapState::On);
  machine.runtime.SetTrap(platform::Trap::F12, platform::TrapState::On);
  machine.screen.ShowSoftKeys(true);
  const RecordEvaluation e = EvaluatedFixture();
  const StoreOutcome outcome = Store(e, true, false);
  EXPECT_TRUE(outcome.printed);
  std::string expected;
  // Three blanks ahead of every line make the text start in column four. They belong to the
  // printed copy only; the sheets file holds the lines without them.
  for (const std::string& line : e.sheetLines) expected += "   " + line + "\r\n";
  expected += "\f\r\n";
  EXPECT_EQ(machine.printer.Bytes(), expected);
  EXPECT_EQ(dir.Read("OUT.QRV"), "");
  EXPECT_EQ(dir.Read("OUT.ASA"), "");
  for (int key = 1; key <= 9; ++key) {
    EXPECT_EQ(machine.runtime.State(platform::FunctionKeyTrap(key)), platform::TrapState::Off) << key;
  }
  EXPECT_EQ(machine.runtime.State(platform::Trap::F10), platform::TrapState::On);
  EXPECT_EQ(machine.runtime.State(platform::Trap::F12), platform::TrapState::On);
  EXPECT_FALSE(machine.screen.SoftKeysShown());
}

TEST_F(ResultFilesTest, NeitherSettingLeavesBothFilesAndThePrinterUntouched) {
  const StoreOutcome outcome = Store(EvaluatedFixture(), false, false);
  EXPECT_FALSE(outcome.printed || outcome.stored || outcome.printerFailed);
  EXPECT_EQ(outcome.notStored, "");
  EXPECT_EQ(machine.printer.Bytes(), "");
  EXPECT_EQ(dir.Read("OUT.QRV"), "");
  EXPECT_EQ(dir.Read("OUT.ASA"), "");
}

TEST_F(ResultFilesTest, PrinterOffLineIsReportedAndTheResultIsStillStored) {
  // The third write fails, so two go through. The count of 2 checked below also shows that nothing
  // more is sent to the printer after the failure.
  machine.printer.FailAtWrite(3);
  const StoreOutcome outcome = Store(EvaluatedFixture(), true, true);
  EXPECT_FALSE(outcome.printed);
  EXPECT_TRUE(outcome.stored);
  EXPECT_TRUE(outcome.printerFailed);
  EXPECT_EQ(machine.screen.Row(1).substr(0, 19), "Printer is off line");
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  EXPECT_EQ(machine.printer.Writes(), 2);
  EXPECT_EQ(dir.Read("OUT.QRV").size(), 128u);
}

TEST_F(ResultFilesTest, ClosedResultFilesAreReportedNotSilentlySkipped) {
  platform::RecordFile closedQrv;
  platform::TextFile closedAsa;
  files = ResultFiles{&closedQrv, &closedAsa, &headerText};
  const StoreOutcome outcome = Store(EvaluatedFixture(), false, true);
  EXPECT_FALSE(outcome.stored);
  // Both files are closed, yet the message names the sheets file, because the sheet is written
  // ahead of the result record. A file that was never opened has no name, which leaves just the
  // extension.
  EXPECT_EQ(outcome.notStored, "AB1 not stored - .ASA: the file is not open");
}

TEST_F(ResultFilesTest, SheetThatCannotBeWrittenWholeLeavesBothFilesAsTheyWere) {
  const RecordEvaluation first = EvaluatedFixture();
  RecordEvaluation second = testing::FixtureRecord();
  second.record.specimenName = SpecimenNameField("AB2");
  EvaluateRecord(second, testing::FixtureInputs());
  Store(first, false, true);
  const std::string before = dir.Read("OUT.ASA");
  const std::string resultsBefore = dir.Read("OUT.QRV");
  // The 3 added bytes are the form-feed line, so the first fault below, 19 bytes short of the
  // total, strikes inside the sheet text or its ending and leaves a partial sheet that has to be
  // cut off again.
  const std::size_t sheetBytes = SheetText(second.sheetLines).size() + 3;
  struct Case {
    const char* fault;
    std::function<void(platform::testing::FaultyDisk&)> arm;
  };
  const Case cases[] = {
      {"disk full after most of the sheet", [&](auto& disk) { disk.FailNextWrite("OUT.ASA", sheetBytes - 19); }},
      {"disk full before the sheet", [](auto& disk) { disk.FailNextWrite("OUT.ASA", 0); }},
      // A sync that fails is the run's: see the program's tests.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    {
      // The inner block limits the lifetime of the faulty disk, so the checks after it and the
      // next case run on a disk that works normally.
      platform::testing::FaultyDisk disk;
      c.arm(disk);
      const StoreOutcome outcome = Store(second, false, true);
      EXPECT_FALSE(outcome.stored);
      EXPECT_EQ(outcome.notStored, "AB2 not stored - OUT.ASA: " + std::string(std::strerror(ENOSPC)));
    }
    EXPECT_EQ(dir.Read("OUT.ASA"), before);
    EXPECT_EQ(dir.Read("OUT.QRV"), resultsBefore);
  }
  // Once there is room again, the next sheet follows the last form-feed line.
  Store(second, false, true);
  EXPECT_EQ(dir.Read("OUT.ASA"), before + SheetText(second.sheetLines) + "\f\r\n");
}

// Fails the n-th write to the result file from now on, writing nothing.
class FailingResultWrite : public platform::FileHooks {
 public:
  explicit FailingResultWrite(int n) : n_(n), previous_(platform::SetFileHooks(this)) {}
  ~FailingResultWrite() override { platform::SetFileHooks(previous_); }
  int Before(Call& call) override {
    if (call.operation != Operation::Write || !platform::testing::PathMatches(call.path, "OUT.QRV")) return 0;
    if (++writes_ != n_) return 0;
    call.bytes = 0;
    return ENOSPC;
  }

 private:
  int n_;
  int writes_ = 0;
  platform::FileHooks* previous_;
};

TEST_F(ResultFilesTest, ResultOrHeaderThatCannotBeWrittenLeavesTheResultFileAsItWas) {
  // An empty file gets its header, the record and the header again; a file
  // with results the record and the header.
  for (int results : {0, 1}) {
    // An empty file needs three writes and a file with a result two, so each possible point of
    // failure is tried. A failure at the last header write is the hardest case: the record is
    // already in the file and has to be removed again.
    for (int failing = 1; failing <= (results == 0 ? 3 : 2); ++failing) {
      SCOPED_TRACE(std::to_string(results) + " results, write " + std::to_string(failing) + " fails");
      TempDir fresh;
      platform::RecordFile file(fresh.File("OUT.QRV"), kResultRecordLength);
      for (int r = 0; r < results; ++r) WriteTensorResult(file, headerText, MakeTensorResultRecord(EvaluatedFixture()));
      const std::string before = fresh.Read("OUT.QRV");
      {
        FailingResultWrite failure(failing);
        EXPECT_THROW(WriteTensorResult(file, headerText, MakeTensorResultRecord(EvaluatedFixture())), StorageError);
      }
      EXPECT_EQ(fresh.Read("OUT.QRV"), before);
      // The same open file must remain usable after the failure. The retry gets the number the
      // failed attempt would have had: 2 for an empty file, 3 with one result.
      EXPECT_EQ(WriteTensorResult(file, headerText, MakeTensorResultRecord(EvaluatedFixture())), results + 2);
    }
  }
}

TEST_F(ResultFilesTest, ResultThatCannotBeWrittenTakesItsSheetBackOffTheSheetsFile) {
  const RecordEvaluation e = EvaluatedFixture();
  Store(e, false, true);
  const std::string resultsBefore = dir.Read("OUT.QRV");
  const std::string sheetsBefore = dir.Read("OUT.ASA");
  struct Case {
    const char* fault;
    bool sheetCutFails;  // and the sheets file will not be cut back at once
  };
  for (const Case& c : {Case{"the result record", false}, Case{"the result record, then the cut of the sheet", true}}) {
    SCOPED_TRACE(c.fault);
    {
      platform::testing::FaultyDisk disk;
      // Breaks the write after 40 of the record's 64 bytes. By then the sheet has already been
      // appended, so both files need to be taken back.
      disk.FailNextWrite("OUT.QRV", 40);
      if (c.sheetCutFails) disk.FailNextTruncate("OUT.ASA");
      const StoreOutcome outcome = Store(e, true, true);
      EXPECT_FALSE(outcome.stored);
      // The message is the same in both cases: the write error on the result file is reported,
      // even when cutting the sheet back fails afterwards.
      EXPECT_EQ(outcome.notStored, "AB1 not stored - OUT.QRV: " + std::string(std::strerror(ENOSPC)));
      EXPECT_EQ(dir.Read("OUT.QRV"), resultsBefore);
      // When the cut fails as well, the sheet may still be in the file at this point, so its
      // contents are only checked after the next successful store.
      if (!c.sheetCutFails) {
        EXPECT_EQ(dir.Read("OUT.ASA"), sheetsBefore);
      }
    }
    // Once the disk lets it, the next pair follows the last one whole: a
    // sheet left behind by a cut that failed is cut off first.
    const StoreOutcome outcome = Store(e, false, true);
    EXPECT_TRUE(outcome.stored);
    EXPECT_EQ(outcome.recordNumber, 3);
    EXPECT_EQ(dir.Read("OUT.QRV").size(), 3u * 64);
    EXPECT_EQ(dir.Read("OUT.ASA"), sheetsBefore + SheetText(e.sheetLines) + "\f\r\n");
    // Back to one pair for the next case.
    platform::RecordFile(dir.File("OUT.QRV"), kResultRecordLength).Write(1, resultsBefore.substr(0, 64));
    // Rewriting the header resets its count to 3, but the file still has three records. Both files
    // are therefore cut to their earlier lengths as well; otherwise the second case would not
    // start from one matching pair.
    qrv.CutBack(static_cast<std::int64_t>(resultsBefore.size()));
    asa.CutBack(static_cast<std::int64_t>(sheetsBefore.size()));
  }
  // The failed stores asked for printing and the successful ones did not, so an empty printer
  // shows that a sheet is withheld when its result could not be stored.
  EXPECT_EQ(machine.printer.Bytes(), "");
}

TEST(ResultHeader, DecodesCountAndKeepsItsTextBytes) {
  const std::string bytes = Hex("2A 01") + std::string(62, '\x7F');
  const TensorResultHeader header = DecodeTensorResultHeader(bytes);
  // The low byte comes first: 2A 01 is 1 * 256 + 42 = 298. Empty input decodes to a count of 0
  // rather than failing.
  EXPECT_EQ(header.nextFreeRecord, 0x012A);
  EXPECT_EQ(EncodeTensorResultHeader(header), bytes);
  EXPECT_EQ(DecodeTensorResultHeader("").nextFreeRecord, 0);
}

}  // namespace
}  // namespace evaluation
