// Whole GO runs compared byte for byte with result files kept from earlier
// runs of the program: the .QRV, the .ASA and SCRATCH.PAD of a standard- and
// a quick-design file, non-oriented and with a geological data file, and a
// run that appends to result files holding results already. Any change in
// how or when the evaluation works must leave every byte as it was, also
// when the disk fails in the middle of a run and GO goes on once it works
// again.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "evaluation/tests/orvan_test_support.h"
#include "platform/testing/faulty_disk.h"

namespace evaluation {
namespace {

using platform::KeyCode;

std::string GoldenPath(const std::string& name) { return std::string(ORVAN_GOLDEN_DIR) + "/" + name; }
std::string Golden(const std::string& name) { return platform::testing::ReadFileBytes(GoldenPath(name)); }

struct GoldenRun {
  const char* name;     // the stem of the expected files
  const char* input;    // the stem of the .DAT (and .GED) among the kept files
  bool quick;           // the settings' system (the file's first line decides)
  bool geoFile;         // orientation from the geological data file
  bool existingResults; // RES.QRV and RES.ASA hold results before the run
};

// A working folder with the kept input files of a run.
class GoldenFolder : public testing::OrvanScenario {
 protected:
  void PrepareFolder(const GoldenRun& run) {
    testing::WriteParamFactorFile(dir.File("PAFA.SAV"), {6, 90, 6, 0, 1, 10}, testing::kFiveFactors);

    EvaluationSettings s = StoredRun();
    s.nonOrientedInput = !run.geoFile;
    s.geoFileInput = run.geoFile;
    s.quickMethod = run.quick;
    s.actualVolume = 9.5f;
    WriteSettings(s);
    dir.Write("SITE.DAT", Golden(std::string(run.input) + ".DAT"));
    if (run.geoFile) dir.Write("SITE.GED", Golden(std::string(run.input) + ".GED"));
    if (run.existingResults) {
      dir.Write("RES.QRV", Golden("existing.QRV"));
      dir.Write("RES.ASA", Golden("existing.ASA"));
    }
  }

  void ExpectSameBytes(const std::string& actual, const std::string& goldenName) {
    const std::string expected = Golden(goldenName);
    ASSERT_EQ(actual.size(), expected.size()) << goldenName;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(actual[i], expected[i]) << goldenName << " differs first at byte " << i;
    }
  }
};

class GoldenResultsTest : public GoldenFolder, public ::testing::WithParamInterface<GoldenRun> {};

TEST_P(GoldenResultsTest, GoRunWritesTheResultFilesAsBefore) {
  const GoldenRun& run = GetParam();
  PrepareFolder(run);
  Start();
  Press(KeyCode::F8);
  if (run.geoFile) Type("n", Later(100));  // the orientation parameters of the file: no changes
  int turns = 0;
  while (program->Flags().inputReady && turns < 1000) {
    ASSERT_TRUE(Turn()) << "the run stopped for a key at turn " << turns;
    ++turns;
  }
  EXPECT_FALSE(program->Flags().inputReady);
  EXPECT_TRUE(program->Notice().empty()) << program->Notice();
  ExpectSameBytes(dir.Read("RES.QRV"), std::string(run.name) + ".QRV");
  ExpectSameBytes(dir.Read("RES.ASA"), std::string(run.name) + ".ASA");
  ExpectSameBytes(dir.Read("SCRATCH.PAD"), std::string(run.name) + ".PAD");
}

INSTANTIATE_TEST_SUITE_P(Runs, GoldenResultsTest,
                         ::testing::Values(GoldenRun{"standard", "standard", false, false, false},
                                           GoldenRun{"quick", "quick", false, false, false},
                                           GoldenRun{"standard_geo", "standard", false, true, false},
                                           GoldenRun{"quick_geo", "quick", true, true, false},
                                           GoldenRun{"appended", "standard", false, false, true}),
                         [](const ::testing::TestParamInfo<GoldenRun>& info) { return std::string(info.param.name); });

// A fault that strikes when four specimens are stored, lasts for a number of
// GOs and then clears.
struct FaultPoint {
  const char* name;
  std::function<void(platform::testing::FaultyDisk&, const std::string& folder)> arm;
  int gosWhileFaulty;  // runs that stop at the same specimen before the fault clears
  // The sheet could not be cut back off at once: it stays, marked, until
  // the next write to the sheets file cuts it off.
  bool sheetCutLater = false;
};

void PrintTo(const FaultPoint& fault, std::ostream* out) { *out << fault.name; }

class FaultedRunTest : public GoldenFolder, public ::testing::WithParamInterface<FaultPoint> {};

TEST_P(FaultedRunTest, EverySpecimenIsStoredOnceAndInOrderWhenGoGoesOnAfterTheFault) {
  const FaultPoint& fault = GetParam();
  PrepareFolder(GoldenRun{"standard", "standard", false, false, false});
  platform::testing::FaultyDisk disk;
  Start();
  Press(KeyCode::F8);
  for (int turns = 0; program->EvaluatedRecords() < 4; ++turns) {
    ASSERT_LT(turns, 100);
    ASSERT_TRUE(Turn());
  }
  const std::string results = dir.Read("RES.QRV");
  const std::string sheets = dir.Read("RES.ASA");
  fault.arm(disk, dir.Path() + "/");
  ASSERT_TRUE(Turn());
  for (int go = 1; go <= fault.gosWhileFaulty; ++go) {
    SCOPED_TRACE("GO " + std::to_string(go) + " under the fault");
    // The run stops at the fifth specimen, with nothing of it in either file.
    EXPECT_FALSE(program->Flags().autoContinue);
    EXPECT_EQ(program->Notice().rfind("GA105 not stored - ", 0), 0u) << program->Notice();
    EXPECT_EQ(program->EvaluatedRecords(), 4);
    disk.Heal();
    EXPECT_EQ(dir.Read("RES.QRV"), results);
    if (fault.sheetCutLater) {
      EXPECT_EQ(dir.Read("RES.ASA").substr(0, sheets.size()), sheets);
    } else {
      EXPECT_EQ(dir.Read("RES.ASA"), sheets);
    }
    if (go < fault.gosWhileFaulty) fault.arm(disk, dir.Path() + "/");
    Press(KeyCode::F8, Later(100));
    ASSERT_TRUE(Turn());
  }
  for (int turns = 0; program->Flags().inputReady; ++turns) {
    ASSERT_LT(turns, 100);
    ASSERT_TRUE(Turn());
  }
  EXPECT_TRUE(program->Notice().empty()) << program->Notice();
  ExpectSameBytes(dir.Read("RES.QRV"), "standard.QRV");
  ExpectSameBytes(dir.Read("RES.ASA"), "standard.ASA");
  ExpectSameBytes(dir.Read("SCRATCH.PAD"), "standard.PAD");
}

using platform::testing::FaultyDisk;
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultedRunTest,
    ::testing::Values(
        FaultPoint{"ResultWrite", [](FaultyDisk& d, const std::string&) { d.FailNextWrite("RES.QRV", 30); }, 1},
        FaultPoint{"SheetWrite", [](FaultyDisk& d, const std::string&) { d.FailNextWrite("RES.ASA", 100); }, 1},
        FaultPoint{"ScratchPadWrite", [](FaultyDisk& d, const std::string&) { d.FailNextWrite("SCRATCH.PAD", 10); },
                   1},
        FaultPoint{"FullDisk",
                   [](FaultyDisk& d, const std::string& folder) {
                     d.FailWrites(folder, ENOSPC);
                     d.FailWrites("SCRATCH.PAD", ENOSPC);
                   },
                   1},
        FaultPoint{"ResultWriteThenTheSheetsCutBack",
                   [](FaultyDisk& d, const std::string&) {
                     d.FailNextWrite("RES.QRV", 0, EIO);
                     d.FailNextTruncate("RES.ASA");
                   },
                   1, true},
        FaultPoint{"LastingResultFaultOverThreeGos",
                   [](FaultyDisk& d, const std::string&) { d.FailWrites("RES.QRV", EIO); }, 3}),
    [](const ::testing::TestParamInfo<FaultPoint>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace evaluation
