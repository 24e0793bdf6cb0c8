// Whole GO runs compared byte for byte with result files kept from earlier
// runs of the program: the .QRV, the .ASA and SCRATCH.PAD of a standard- and
// a quick-design file, non-oriented and with a geological data file, and a
// run that appends to result files holding results already. Any change in
// how or when the evaluation works must leave every byte as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluation/tests/orvan_test_support.h"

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

class GoldenResultsTest : public testing::OrvanScenario, public ::testing::WithParamInterface<GoldenRun> {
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

}  // namespace
}  // namespace evaluation
