// A GO run as the disk sees it: the result files reach the disk once per
// run and at every way out, a failed write never leaves the header counting
// a result that is not there, the settings files are read again only when
// they changed, and a result file whose count cannot grow stops the run in
// order.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "evaluation/evaluation_menu.h"
#include "evaluation/result_storage.h"
#include "evaluation/tests/orvan_test_support.h"
#include "platform/testing/faulty_disk.h"

namespace evaluation {
namespace {

using platform::KeyCode;
using platform::testing::FaultyDisk;
using Operation = platform::FileHooks::Operation;

class OrvanRunTest : public testing::OrvanScenario {
 protected:
  std::vector<std::string> Lines(int count, const std::string& stem = "S") {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back(testing::StandardLine(stem + std::to_string(i)));
    return lines;
  }
  // Runs while the automatic run goes on: to the end of the input, or to
  // a stop that leaves the menu waiting.
  void RunToEnd() {
    for (int turn = 0; turn < 200; ++turn) {
      if (!Turn() || !program->Flags().inputReady || !program->Flags().autoContinue) return;
    }
  }
  // Replaces a file of the folder by a new one (another inode), as a copy
  // made from the shell would.
  void Replace(const std::string& name, const std::string& bytes) {
    dir.Write(name + ".NEW", bytes);
    std::filesystem::rename(dir.File(name + ".NEW"), dir.File(name));
  }
  std::string SheetLine(const std::string& start) {
    const std::string pad = dir.Read("SCRATCH.PAD");
    const std::size_t at = pad.find(start);
    return at == std::string::npos ? "" : pad.substr(at, pad.find("\r\n", at) - at);
  }
  TensorResultHeader Header(const std::string& name = "RES.QRV") {
    return DecodeTensorResultHeader(dir.Read(name).substr(0, 64));
  }
};

TEST_F(OrvanRunTest, ResultFilesReachTheDiskOnceAtTheEndOfARun) {
  WriteSettings(StoredRun());
  WriteData(Lines(5));
  FaultyDisk disk;
  Start();
  Press(KeyCode::F8);
  RunToEnd();
  EXPECT_EQ(StoredResults(), 5);
  for (const char* file : {"RES.QRV", "RES.ASA", "SCRATCH.PAD"}) {
    EXPECT_EQ(disk.Count(Operation::Sync, file), 1) << file;
  }
  // The menu that then waits has nothing more to put on the disk.
  ExitAt(Later(3000));
  EXPECT_EQ(disk.Count(Operation::Sync, "RES.QRV"), 1);
}

TEST_F(OrvanRunTest, SyncThatFailsAtTheEndOfARunIsReportedAndTriedAgain) {
  WriteSettings(StoredRun());
  WriteData(Lines(3));
  FaultyDisk disk;
  Start();
  disk.FailNextSync("RES.ASA");
  Press(KeyCode::F8);
  RunToEnd();
  EXPECT_EQ(StoredResults(), 3);
  EXPECT_EQ(program->Notice().rfind(kResultsNotOnDisk, 0), 0u) << program->Notice();
  EXPECT_FALSE(program->Flags().autoContinue);
  EXPECT_EQ(Row(kEndOfInputRow + 1).rfind(kResultsNotOnDisk, 0), 0u);  // under "Results saved"
  // Not counted as done: the menu's wait tries again, and then it holds.
  const int syncs = disk.Count(Operation::Sync, "RES.ASA");
  ExitAt(Later(3000));
  EXPECT_EQ(disk.Count(Operation::Sync, "RES.ASA"), syncs + 1);
}

struct WayOut {
  KeyCode key;
  int syncsAtTheEnd;  // the key's and, after Kill, the run's own
  int stored;
};

class OrvanWayOutTest : public OrvanRunTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(OrvanWayOutTest, KillAndExitPutWhatWasStoredOnTheDisk) {
  const WayOut& c = GetParam();
  EvaluationSettings s = StoredRun();
  s.nonOrientedInput = false;
  s.geoFileInput = true;
  WriteSettings(s);
  WriteData(Lines(5));
  std::string ged = testing::GeoHeaderText(6, 90, 6, 0);
  for (int i = 1; i <= 5; ++i) {
    ged += testing::GeoRecordText("S" + std::to_string(i), 10, 20, "B1", {30, 40, 50, 60}, "00", {0, 0, 0, 0});
  }
  dir.Write("SITE.GED", ged);
  FaultyDisk disk;
  Start();
  Press(KeyCode::F8);
  Type("n", Later(100));  // the parameters of the file: no changes
  // The lookup shows each record found for two seconds: the key comes
  // while the third record is evaluated.
  Press(c.key, Later(5000));
  try {
    RunToEnd();
  } catch (const platform::ProgramEnd&) {
  }
  EXPECT_EQ(StoredResults(), c.stored);
  EXPECT_EQ(disk.Count(Operation::Sync, "RES.QRV"), c.syncsAtTheEnd);
  EXPECT_EQ(disk.Count(Operation::Sync, "RES.ASA"), c.syncsAtTheEnd);
}

INSTANTIATE_TEST_SUITE_P(Keys, OrvanWayOutTest,
                         ::testing::Values(WayOut{KeyCode::F9, 2, 4}, WayOut{KeyCode::F10, 1, 2}));

class OrvanFailedWriteTest : public OrvanRunTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OrvanFailedWriteTest, ResultWriteThatFailsAtAnyByteLeavesTheHeaderCountingWhatIsThere) {
  // One result already there, so that the first write of the run is the
  // record.
  TensorResultHeader header;
  header.nextFreeRecord = 3;
  dir.Write("RES.QRV", EncodeTensorResultHeader(header) + std::string(64, 'r'));
  WriteSettings(StoredRun());
  WriteData(Lines(2));
  FaultyDisk disk;
  Start();
  disk.FailNextWrite("RES.QRV", GetParam());
  Press(KeyCode::F8);
  RunToEnd();
  EXPECT_EQ(program->Notice(), "S1 not stored - RES.QRV: " + std::string(std::strerror(ENOSPC)));
  EXPECT_EQ(dir.Read("RES.QRV"), EncodeTensorResultHeader(header) + std::string(64, 'r'));
}

INSTANTIATE_TEST_SUITE_P(Cuts, OrvanFailedWriteTest, ::testing::Values(0, 1, 30, 63));

TEST_F(OrvanRunTest, UnchangedSettingsFilesAreNotReadAgainAndAChangedOneIsSeenAtTheNextRecord) {
  WriteSettings(StoredRun());
  WriteData(Lines(5));
  Start();
  FaultyDisk disk;
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  ASSERT_TRUE(Turn());
  // Two records after the start-up had read both files: no open, no read.
  EXPECT_EQ(disk.Count(Operation::Open, "PAFA.SAV"), 0);
  EXPECT_EQ(disk.Count(Operation::Read, "PAFA.SAV"), 0);
  EXPECT_EQ(disk.Count(Operation::Open, "ORVAN.SAV"), 0);
  EXPECT_EQ(disk.Count(Operation::Read, "ORVAN.SAV"), 0);
  EXPECT_EQ(SheetLine("Orpar"), "Orpar :   6  90   6   0                Nom. vol.  10.00");

  // Changed from the shell between two records: P1 and the actual volume.
  std::string pafa = dir.Read("PAFA.SAV");
  pafa.replace(0, 8, "      12");
  Replace("PAFA.SAV", pafa);
  EvaluationSettings s = StoredRun();
  s.actualVolume = 5;
  Replace("ORVAN.SAV", SettingsFileText(s));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(SheetLine("Orpar"), "Orpar :  12  90   6   0                Nom. vol.  10.00");
  EXPECT_EQ(SheetLine("Design of").substr(39), "Act. vol.   5.00");
  // Each read once: its records and lines, not three times per record.
  EXPECT_EQ(disk.Count(Operation::Read, "PAFA.SAV"), 25);
  const int settingsReads = disk.Count(Operation::Read, "ORVAN.SAV");
  EXPECT_GE(settingsReads, 11);
  const int pafaOpens = disk.Count(Operation::Open, "PAFA.SAV");
  const int settingsOpens = disk.Count(Operation::Open, "ORVAN.SAV");
  EXPECT_GT(pafaOpens, 0);
  EXPECT_GT(settingsOpens, 0);
  ASSERT_TRUE(Turn());
  EXPECT_EQ(disk.Count(Operation::Open, "PAFA.SAV"), pafaOpens);
  EXPECT_EQ(disk.Count(Operation::Open, "ORVAN.SAV"), settingsOpens);
  EXPECT_EQ(disk.Count(Operation::Read, "PAFA.SAV"), 25);

  EXPECT_EQ(disk.Count(Operation::Read, "ORVAN.SAV"), settingsReads);

  // A settings file that is gone gives the defaults, as before: the next
  // record is not stored.
  std::filesystem::remove(dir.File("ORVAN.SAV"));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 5);
  EXPECT_EQ(StoredResults(), 4);
  EXPECT_EQ(program->Settings().actualVolume, kDefaultVolume);
}

TEST_F(OrvanRunTest, GeologicalFileIsReadOnceAndAgainOnlyWhenItChanged) {
  EvaluationSettings s = StoredRun();
  s.nonOrientedInput = false;
  s.geoFileInput = true;
  WriteSettings(s);
  WriteData(Lines(4));
  auto geoFile = [](int azimuthOfS3) {
    std::string ged = testing::GeoHeaderText(6, 90, 6, 0);
    for (int i = 1; i <= 4; ++i) {
      ged += testing::GeoRecordText("S" + std::to_string(i), i == 3 ? azimuthOfS3 : 10 * i, 20, "B1",
                                    {30, 40, 50, 60}, "00", {0, 0, 0, 0});
    }
    return ged;
  };
  dir.Write("SITE.GED", geoFile(30));
  Start();
  FaultyDisk disk;
  Press(KeyCode::F8);
  Type("n", Later(100));  // the parameters of the file: no changes
  ASSERT_TRUE(Turn());
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->LastRecord().orientation.enteredSamplingAzimuth, 20);
  EXPECT_EQ(disk.Count(Operation::Read, "SITE.GED"), 5);  // the header and four records, once

  Replace("SITE.GED", geoFile(77));
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->LastRecord().orientation.enteredSamplingAzimuth, 77);
  EXPECT_EQ(disk.Count(Operation::Read, "SITE.GED"), 10);
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->LastRecord().orientation.enteredSamplingAzimuth, 40);
  EXPECT_EQ(disk.Count(Operation::Read, "SITE.GED"), 10);
  EXPECT_EQ(StoredResults(), 4);
}

TEST_F(OrvanRunTest, FullResultFileStopsTheRunInOrderAndANewOneGoesOnFromThere) {
  // One result still fits: the header names the record before the last.
  TensorResultHeader header;
  header.nextFreeRecord = kFullResultFileRecord - 1;
  header.resultHeaderText = "SITE 4" + std::string(56, '\0');
  dir.Write("RES.QRV", EncodeTensorResultHeader(header));
  WriteSettings(StoredRun());
  WriteData(Lines(3));
  FaultyDisk disk;
  Start();
  Press(KeyCode::F8);
  ASSERT_TRUE(Turn());
  ASSERT_TRUE(Turn());
  EXPECT_EQ(program->EvaluatedRecords(), 1);
  EXPECT_FALSE(program->Flags().autoContinue);
  EXPECT_TRUE(program->Flags().inputReady);
  const std::string message = "Not evaluated from S2 on: RES.QRV full, 32765 results";
  EXPECT_EQ(program->Notice(), message);
  // Stored and on the disk, and the header reads as the format has it.
  EXPECT_EQ(StoredResults(), kResultFileCapacity);
  EXPECT_EQ(Header().nextFreeRecord, kFullResultFileRecord);
  EXPECT_EQ(Header().resultHeaderText, header.resultHeaderText);
  EXPECT_EQ(dir.Read("RES.QRV").size(), static_cast<std::size_t>(kFullResultFileRecord - 1) * 64);
  EXPECT_EQ(dir.Read("RES.QRV").substr((kFullResultFileRecord - 2) * 64, 12), "S1          ");
  EXPECT_EQ(disk.Count(Operation::Sync, "RES.QRV"), 1);

  // The menu waits with the message under the panel; a new result file and
  // GO go on with the specimen that was not evaluated.
  // The message stays whole under the panel, also once the new result file
  // is chosen (the help key looks at the screen while the menu waits).
  std::vector<std::string> noticeRows;
  machine.processes.OnRun([&](const platform::testing::ProcessCall&) {
    noticeRows.push_back(Row(kNoticeRow));
    return 0;
  });
  Press(KeyCode::F1, Later(50));
  Press(KeyCode::F7, Later(100));
  Type("\r", Later(200));
  Type("res2\r", Later(300));
  Press(KeyCode::F1, Later(350));
  Press(KeyCode::F8, Later(400));
  RunToEnd();
  const std::string row = message + std::string(80 - message.size(), ' ');
  EXPECT_EQ(noticeRows, (std::vector<std::string>{row, row}));
  EXPECT_EQ(StoredResults(), kResultFileCapacity);
  const std::string second = dir.Read("RES2.QRV");
  ASSERT_EQ(second.size(), 3u * 64);
  EXPECT_EQ(second.substr(64, 12), "S2          ");
  EXPECT_EQ(second.substr(128, 12), "S3          ");
}


// A clock on which the program's own work takes time: every reading of it
// moves the virtual time on by one millisecond.
class BusyClock : public platform::Clock {
 public:
  explicit BusyClock(platform::testing::VirtualClock& clock) : clock_(clock) {}
  platform::Millis Now() const override {
    clock_.Advance(1);
    return clock_.Now();
  }
  std::string DateText() const override { return clock_.DateText(); }
  void WaitUntil(platform::Millis deadline, std::span<platform::InputSource* const> sources) override {
    clock_.WaitUntil(deadline, sources);
  }

 private:
  platform::testing::VirtualClock& clock_;
};

// What the operator's terminal showed, and when.
class SpecimenRowRecorder : public platform::ScreenRenderer {
 public:
  explicit SpecimenRowRecorder(platform::testing::VirtualClock& clock) : clock_(clock) {}
  void Render(const platform::TextScreen& screen) override {
    std::string specimen;
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      const std::string text = screen.VisibleRow(row);
      if (text.rfind(kSpecimenLabel, 0) == 0) specimen = text.substr(kSpecimenLabel.size(), 6);
    }
    shown.push_back({clock_.Now(), specimen});
  }
  void Suspend() override {}
  void Resume() override {}
  struct Shown {
    platform::Millis at;
    std::string specimen;
  };
  std::vector<Shown> shown;

 private:
  platform::testing::VirtualClock& clock_;
};

TEST(OrvanProgress, TheSpecimenBeingEvaluatedIsShownSeveralTimesASecondWithoutAKey) {
  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd(dir.Path());
  testing::WriteParamFactorFile(dir.File("PAFA.SAV"));
  dir.Write("ORVAN.SAV", SettingsFileText(testing::StoredRunSettings(dir)));
  std::string data;
  for (int i = 1; i <= 300; ++i) data += testing::StandardLine("P" + std::to_string(1000 + i)) + "\r\n";
  dir.Write("SITE.DAT", data);

  platform::testing::FakeMachine machine;
  BusyClock clock(machine.clock);
  platform::Devices devices = machine.GetDevices();
  platform::Devices busy{devices.screen, devices.keyboard, clock,
                         devices.printer, devices.speaker, devices.processes, devices.serialOpener};
  platform::Runtime runtime(busy);
  OrvanProgram program(runtime);
  program.Startup();
  SpecimenRowRecorder terminal(machine.clock);
  machine.screen.SetRenderer(&terminal);
  machine.keyboard.Press(platform::KeyCode::F8);
  const platform::Millis start = machine.clock.Now();
  program.RecordLoopTurn();  // GO and the first record
  while (program.Flags().autoContinue) program.RecordLoopTurn();
  const platform::Millis end = machine.clock.Now();
  machine.screen.SetRenderer(nullptr);
  ASSERT_EQ(program.EvaluatedRecords(), 300);

  // Shown on the clock all through the run, each time with the specimen of
  // the moment, later ones later.
  std::vector<SpecimenRowRecorder::Shown> during;
  for (const auto& shown : terminal.shown) {
    if (shown.at > start && shown.at < end && !shown.specimen.empty()) during.push_back(shown);
  }
  ASSERT_GE(during.size(), static_cast<std::size_t>((end - start) / 200));
  for (std::size_t i = 1; i < during.size(); ++i) {
    EXPECT_LE(during[i].at - during[i - 1].at, 200) << i;
    EXPECT_GT(during[i].specimen, during[i - 1].specimen) << i;
  }
}

}  // namespace
}  // namespace evaluation
