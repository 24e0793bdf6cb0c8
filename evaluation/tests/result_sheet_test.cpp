#include "evaluation/result_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "evaluation/tests/result_sheet_fixture.h"
#include "numerics/factor_report.h"
#include "platform/file_lock.h"
#include "platform/testing/temp_dir.h"

namespace evaluation {
namespace {

using testing::EvaluatedFixture;
using testing::FixtureInputs;
using testing::FixtureRecord;

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

std::vector<std::string> FactorLines(float k1, float k2, float k3) {
  return numerics::FactorReportLines(FixtureInputs().factors, k1, k2, k3);
}

// Lines 1 to 26 of the fixture's sheet.
std::vector<std::string> FixtureHeaderAndStatistics() {
  return {
      "AB1" + Blanks(21) + "ANISOTROPY OF MAGNETIC REMANENCE" + Blanks(2) + "Program ORVAN",
      "***",
      "Bdc = 50.00E-06 T" + Blanks(4) + "Bac = 20.00E-03 T" + Blanks(4) + "No. of dir.  6    01-02-2024",
      "",
      "Azi     0" + Blanks(6) + "Orpar :   6   0   6  90" + Blanks(16) + "Nom. vol." + Blanks(2) + "10.00",
      "",
      "Dip     0" + Blanks(6) + "Design of  6  measuring directions" + Blanks(5) + "Act. vol." + Blanks(2) + " 9.99",
      "",
      "",
      "T1" + Blanks(10) + "F1" + Blanks(10) + "L1" + Blanks(16) + "T2" + Blanks(10) + "F2" + Blanks(10) + "L2",
      "",
      "B0" + Blanks(7) + " 350/0" + Blanks(6) + " 350/0" + Blanks(15) + "00" + Blanks(7) + "  0/0" + Blanks(7) + "  0/0",
      "",
      "",
      "  Mean remanent" + Blanks(33) + "Tests for anisotropy",
      "  magnetization" + Blanks(32) + "F" + Blanks(8) + "F12" + Blanks(8) + "F23",
      "",
      "  100.0E-03 [A/m]" + Blanks(20) + "       80.0       50.0       50.0",
      "",
      Blanks(51) + "Error angles",
      Blanks(10) + "Normed principal" + Blanks(18) + "[ 95% confidence angles ]",
      Blanks(11) + "   AMR values" + Blanks(20) + "E12" + Blanks(8) + "E23" + Blanks(8) + "E13",
      "",
      "   1.1000      1.0000      0.9000" + Blanks(3) + "        2.9        2.9        1.4",
      "+- 0.0063      0.0063      0.0063" + Blanks(9) + "[ 7.9        7.9        4.0]",
      "",
  };
}

std::vector<std::string> DirectionsTitle() {
  return {"", Blanks(18) + "Principal directions" + Blanks(13) + "Normed tensor", ""};
}

// The two lines and the empty line of a system whose principal directions
// are x, y and z (in this order) of its frame.
std::vector<std::string> AxesSystem(const std::string& label) {
  return {
      label + "  D   " + "       0      90       0" + Blanks(5) + "   1.1000   1.0000   0.9000",
      "system    I   " + std::string("       0       0      90") + Blanks(5) + "   0.0000   0.0000   0.0000",
      "",
  };
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

TEST(ResultSheet, OrientedSpecimenSheetLineByLine) {
  const RecordEvaluation e = EvaluatedFixture();
  std::vector<std::string> expected = FixtureHeaderAndStatistics();
  Append(expected, FactorLines(1.1f, 1.0f, 0.9f));
  Append(expected, DirectionsTitle());
  Append(expected, AxesSystem("Specimen"));
  Append(expected, AxesSystem("Geograph"));
  Append(expected, AxesSystem("Paleo 1 "));
  // The fold axis trend 350 turned to 90: every declination + 100.
  Append(expected, {
                       "Tecto 1   D   " + std::string("     100     190       0") + Blanks(5) +
                           "   1.0030   1.0970   0.9000",
                       "system    I   " + std::string("       0       0      90") + Blanks(5) +
                           "  -0.0171   0.0000   0.0000",
                       "",
                   });
  const std::vector<std::string> actual = e.sheetLines;
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

TEST(ResultSheet, NonOrientedSpecimenListsOnlyItsOwnSystemAndTheSymbolicCode) {
  RecordEvaluation e = FixtureRecord();
  e.orientation = SpecimenOrientation::NonOriented();
  e.orientation.tectonicCount = 2;  // left from an earlier record: not used
  EvaluateRecord(e, FixtureInputs());
  const std::vector<std::string>& lines = e.sheetLines;
  EXPECT_EQ(lines[4].substr(0, 9), "Azi     0");
  EXPECT_EQ(lines[11],
            "SS" + Blanks(7) + "  0/0" + Blanks(7) + "  0/0" + Blanks(16) + "00" + Blanks(7) + "  0/0" + Blanks(7) +
                "  0/0");
  std::vector<std::string> tail = DirectionsTitle();
  // A non-oriented specimen shows its fitted tensor.
  Append(tail, AxesSystem("Specimen"));
  Append(tail, {"", "Non-oriented specimen, symbolic tectonic code SS"});
  ASSERT_GE(lines.size(), tail.size());
  const std::vector<std::string> last(lines.end() - static_cast<long>(tail.size()), lines.end());
  EXPECT_EQ(last, tail);
  ASSERT_EQ(e.systems.systems.size(), 1u);
  EXPECT_EQ(e.systems.geographicTensor, e.fit.fittedTensor);
}

TEST(ResultSheet, QuickDesignShowsThreeDirections) {
  RecordEvaluation e = FixtureRecord();
  e.record.valueCount = 9;
  e.design = LoadDesignMatrices(9);
  e.fit.measuredValues.Redim(1, 9);
  EvaluateRecord(e, FixtureInputs());
  EXPECT_EQ(e.sheetLines[2].substr(42), "No. of dir.  3    01-02-2024");
  EXPECT_EQ(e.sheetLines[6].substr(15, 34), "Design of  3  measuring directions");
}

TEST(ResultSheet, SecondKindLineStandsBetweenTheTwoFactorReportsOnlyWithoutAlternatingField) {
  RecordEvaluation e = EvaluatedFixture();
  EXPECT_FALSE(e.secondKind.evaluated);
  const std::size_t factorsAt = 26;
  const std::vector<std::string> firstKind = FactorLines(1.1f, 1.0f, 0.9f);
  EXPECT_EQ(e.sheetLines[factorsAt + 6], "");  // directions title follows at once
  EXPECT_EQ(e.sheetLines[factorsAt + 7], DirectionsTitle()[1]);

  e.secondKind.evaluated = true;
  e.secondKind.defined = true;
  e.secondKind.secondKindExponent = 0.345f;
  e.secondKind.secondKindMisfit = 0.0123f;
  e.secondKind.secondKindValues = common::Vector3(1.2f, 1.0f, 0.8f);
  const std::vector<std::string> lines = ResultSheetLines(e, FixtureInputs());
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[factorsAt + i], firstKind[i]);
  EXPECT_EQ(lines[factorsAt + 6],
            Blanks(11) + "Remanebility tensor of 2nd kind" + Blanks(5) + "q =0.345" + Blanks(3) + "s = 1.2 %");
  const std::vector<std::string> secondKind = FactorLines(1.2f, 1.0f, 0.8f);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(lines[factorsAt + 7 + i], secondKind[i]);
  EXPECT_EQ(lines[factorsAt + 14], DirectionsTitle()[1]);

  e.secondKind.defined = false;  // a negative principal value
  const std::vector<std::string> undefined = ResultSheetLines(e, FixtureInputs());
  EXPECT_EQ(undefined[factorsAt + 6],
            Blanks(11) + "Remanebility tensor of 2nd kind" + Blanks(5) + std::string(kSecondKindUndefined));
  EXPECT_EQ(undefined[factorsAt + 7], "");
  EXPECT_EQ(undefined[factorsAt + 8], DirectionsTitle()[1]);
}

TEST(ResultSheet, RecordWithoutAlternatingFieldGetsTheSecondKindFromTheRecordRoad) {
  RecordEvaluation e = FixtureRecord();
  e.record.alternatingField = 0;
  for (int d = 1; d <= 6; ++d) {
    const common::Vector3 h = FieldDirection(e.design, d);
    const float k[] = {1.1f, 1.0f, 0.9f};
    for (int c = 1; c <= 3; ++c) e.fit.measuredValues(3 * d - 3 + c) = k[c - 1] * h(c);
  }
  EvaluateRecord(e, FixtureInputs());
  ASSERT_TRUE(e.secondKind.defined);
  EXPECT_EQ(e.sheetLines[32].substr(0, 42), Blanks(11) + "Remanebility tensor of 2nd kind");
}

TEST(ResultSheet, TooWideConfidenceAngleIsPrintedWithPercentAndShiftsTheLine) {
  RecordEvaluation e = EvaluatedFixture();
  e.statistics.confidenceAngles(1) = 100;
  const std::vector<std::string> lines = ResultSheetLines(e, FixtureInputs());
  EXPECT_EQ(lines[24], "+- 0.0063      0.0063      0.0063" + Blanks(9) + "[%100.0        7.9        4.0]");
}

TEST(ResultSheet, TestsTooWideForTheirTemplateArePrintedWholeWithPercent) {
  RecordEvaluation e = EvaluatedFixture();
  e.statistics.fTestAnisotropy = 2.18E10f;
  e.statistics.fTest12 = 4.02E10f;
  e.statistics.fTest23 = 1.159E7f;
  const std::vector<std::string> lines = ResultSheetLines(e, FixtureInputs());
  EXPECT_EQ(lines[17].substr(37), "%21800000000.0%40200000000.0 11590000.0");
}

TEST(ResultSheet, PerfectFitShowsBlankTestsAndAngles) {
  RecordEvaluation e = FixtureRecord();
  e.fit.residualSigma = 0;
  EvaluateRecord(e, FixtureInputs());
  EXPECT_EQ(e.sheetLines[17], "  100.0E-03 [A/m]" + Blanks(20 + 33));
  EXPECT_EQ(e.sheetLines[23], "   1.1000      1.0000      0.9000" + Blanks(3 + 33));
  EXPECT_EQ(e.sheetLines[24], "+- 0.0000      0.0000      0.0000" + Blanks(9) + "[" + Blanks(26) + "]");
}

TEST(ResultSheet, StarsFollowTheNameWithoutItsTrailingBlanks) {
  for (const auto& [name, stars] : {std::pair{"XY12AB", "******"}, std::pair{"", ""},
                                    std::pair{"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "************************"}}) {
    RecordEvaluation e = FixtureRecord();
    e.record.specimenName = SpecimenNameField(name);
    EvaluateRecord(e, FixtureInputs());
    EXPECT_EQ(e.sheetLines[1], stars) << name;
    EXPECT_EQ(e.sheetLines[0].substr(24, 32), kSheetTitle) << name;
  }
}

TEST(AnglePair, CentredInSevenColumns) {
  const struct {
    float a, b;
    const char* text;
  } cases[] = {{0, 0, "  0/0"},       {12, 5, " 12/5"},        {123, 45, "123/45"},
               {-10, 5, " -10/5"},    {350, 12.5f, "350/12.5"}, {1.5f, 0, " 1.5/0"}};
  for (const auto& c : cases) EXPECT_EQ(AnglePair(c.a, c.b), c.text) << c.a << "/" << c.b;
}

// Declinations of the three principal directions in every listed system,
// modulo 180 degrees: a horizontal direction may come out either way round.
std::vector<std::vector<long>> Declinations(const CoordinateSystems& systems) {
  std::vector<std::vector<long>> out;
  const auto axial = [](float d) { return ((std::lround(d) % 180) + 180) % 180; };
  for (const CoordinateSystem& s : systems.systems) {
    out.push_back({axial(s.declinations(1)), axial(s.declinations(2)), axial(s.declinations(3))});
  }
  return out;
}

// A tensor whose directions lie off the frame's axes: k1 at declination 20,
// inclination 0; k2 at 110; k3 vertical.
AnisotropyStatistics TurnedStatistics() {
  RecordEvaluation e = FixtureRecord();
  const float c = std::cos(20 / 57.29578f), s = std::sin(20 / 57.29578f);
  // T = R diag(1.1, 1.0, 0.9) R^T for the turn by 20 degrees about z.
  e.fit.fittedTensor = common::Tensor6(1.1f * c * c + s * s, 1.1f * s * s + c * c, 0.9f, 0.1f * c * s, 0, 0);
  AnisotropyStatistics stats;
  ComputeAnisotropyStatistics(e.fit, e.design, stats);
  return stats;
}

TEST(CoordinateSystems, SamplingAzimuthTurnsTheGeographicDeclinations) {
  SpecimenOrientation o = testing::FixtureOrientation();
  o.samplingAzimuth = 30;
  o.tectonicCount = 0;
  const CoordinateSystems systems =
      ListCoordinateSystems(TurnedStatistics(), FixtureRecord().fit, o, FixtureInputs().orientationParams);
  EXPECT_EQ(Declinations(systems), (std::vector<std::vector<long>>{{20, 110, 0}, {50, 140, 0}}));
  EXPECT_EQ(systems.systems[1].label, "Geograph");
  // The orientation keeps its working angles: the rotation corrects copies.
  EXPECT_EQ(o.samplingAzimuth, 30);
  // The geographic tensor is that of the geographic system.
  const common::Matrix3& g = systems.systems[1].normedTensor;
  EXPECT_EQ(systems.geographicTensor, common::Tensor6(g(1, 1), g(2, 2), g(3, 3), g(1, 2), g(2, 3), g(3, 1)));
}

TEST(CoordinateSystems, TectonicSystemTurnsTheFoldAxisTrendToNinety) {
  struct Case {
    float lineTrend;
    std::vector<long> tecto;
  };
  for (const Case& c : {Case{90, {20, 110, 0}}, Case{0, {110, 20, 0}}, Case{350, {120, 30, 0}}}) {
    SpecimenOrientation o = testing::FixtureOrientation();
    o.tectonicSets(1).lineTrend = c.lineTrend;
    const CoordinateSystems systems =
        ListCoordinateSystems(TurnedStatistics(), FixtureRecord().fit, o, FixtureInputs().orientationParams);
    ASSERT_EQ(systems.systems.size(), 4u);
    EXPECT_EQ(Declinations(systems)[3], c.tecto) << c.lineTrend;
  }
}

TEST(CoordinateSystems, SecondTectonicSystemStartsFromTheGeographicDirections) {
  SpecimenOrientation o = testing::FixtureOrientation();
  o.tectonicCount = 2;
  o.tectonicSets(2) = common::TectonicSet{"B0", 0, 0, 90, 0};
  const CoordinateSystems systems =
      ListCoordinateSystems(TurnedStatistics(), FixtureRecord().fit, o, FixtureInputs().orientationParams);
  std::vector<std::string> labels;
  for (const CoordinateSystem& s : systems.systems) labels.push_back(s.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Specimen", "Geograph", "Paleo 1 ", "Tecto 1 ", "Paleo 2 ", "Tecto 2 "}));
  const auto d = Declinations(systems);
  EXPECT_EQ(d[3], (std::vector<long>{120, 30, 0}));  // Tecto 1
  EXPECT_EQ(d[4], (std::vector<long>{20, 110, 0}));   // Paleo 2: the geographic directions (flat bedding)
  EXPECT_EQ(d[5], (std::vector<long>{20, 110, 0}));   // Tecto 2 with trend 90
}

TEST(CoordinateSystems, TiltCorrectionTakesTheBeddingDipOffADirection) {
  // A direction 40 down to the east under a bed dipping 30 towards east is
  // 10 down once the bed is horizontal.
  SpecimenOrientation o = testing::FixtureOrientation();
  o.tectonicSets(1) = common::TectonicSet{"B0", 90, 30, 0, 0};
  RecordEvaluation e = FixtureRecord();
  const float c = std::cos(40 / 57.29578f), s = std::sin(40 / 57.29578f);
  // k1 along (0, cos 40, sin 40).
  e.fit.fittedTensor = common::Tensor6(1.0f, 1.0f + 0.2f * c * c, 1.0f + 0.2f * s * s, 0, 0.2f * c * s, 0);
  AnisotropyStatistics stats;
  ComputeAnisotropyStatistics(e.fit, e.design, stats);
  const CoordinateSystems systems = ListCoordinateSystems(stats, e.fit, o, FixtureInputs().orientationParams);
  EXPECT_NEAR(systems.systems[1].inclinations(1), 40, 1E-3);
  EXPECT_NEAR(systems.systems[2].inclinations(1), 10, 1E-3);
  EXPECT_NEAR(systems.systems[2].declinations(1), 90, 1E-3);
}

TEST(ScratchPad, HoldsTheSheetWithLineEndsAndIsReplacedByTheNextOne) {
  platform::testing::TempDir dir;
  const std::string path = dir.File("SCRATCH.PAD");
  WriteScratchPad(path, {"first", "", "sheet"});
  EXPECT_EQ(dir.Read("SCRATCH.PAD"), "first\r\n\r\nsheet\r\n");
  const RecordEvaluation e = EvaluatedFixture();
  WriteScratchPad(path, e.sheetLines);
  EXPECT_EQ(dir.Read("SCRATCH.PAD"), SheetText(e.sheetLines));
  EXPECT_EQ(dir.Read("SCRATCH.PAD").substr(0, 6), "AB1   ");
}

// One per working folder: while one program holds it (also while it is
// closed for the help viewer), another cannot write it, and takes it once
// the first has ended.
TEST(ScratchPad, WhileOneProgramHoldsItAnotherCannotWriteIt) {
  platform::testing::TempDir dir;
  const std::string path = dir.File("SCRATCH.PAD");
  auto first = std::make_unique<ScratchPad>(path);
  first->Write({"first"});
  first->Close();

  ScratchPad second(path);
  try {
    second.Write({"second"});
    ADD_FAILURE() << "written by both";
  } catch (const platform::FileLockError& refusal) {
    EXPECT_TRUE(refusal.InUse()) << refusal.what();
    EXPECT_EQ(std::string(refusal.what()).rfind(path + " is in use by another program: Locked by process ", 0), 0u)
        << refusal.what();
  }
  EXPECT_EQ(dir.Read("SCRATCH.PAD"), "first\r\n");

  first.reset();
  second.Write({"second"});
  second.Close();
  EXPECT_EQ(dir.Read("SCRATCH.PAD"), "second\r\n");
}

}  // namespace
}  // namespace evaluation
