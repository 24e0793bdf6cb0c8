#include "evaluation/orientation_input.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "evaluation/tests/orvan_test_support.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/temp_dir.h"

namespace evaluation {
namespace {

using testing::GeoHeaderText;
using testing::GeoRecordText;

TEST(OrientationRules, PlaneAzimuthIsRoundedHalfToEvenAndReducedKeepingItsSign) {
  struct Case {
    float degrees;
    float result;
  } cases[] = {{440, 80}, {-10, -10}, {12.5f, 12}, {13.5f, 14}, {370, 10}, {-370, -10}, {359.6f, 0}, {720, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundedAzimuth(c.degrees), c.result) << c.degrees;
}

TEST(OrientationRules, TypedCodeIsTheFirstAndLastCharacterInUpperCase) {
  struct Case {
    std::string typed;
    std::string code;
  } cases[] = {{"b", "BB"}, {"B0", "B0"}, {"0", "00"}, {"", "  "}, {"bx1", "B1"}, {"f2", "F2"}};
  for (const Case& c : cases) EXPECT_EQ(TypedTectonicCode(c.typed), c.code) << c.typed;
}

TEST(OrientationRules, GeologicalCodesGiveTheNumberOfTectonicSystems) {
  struct Case {
    std::string code1, code2;
    int count;
  } cases[] = {{"B1", "00", 1}, {"00", "B1", 2}, {"  ", "  ", 0}, {"B1", "F2", 2},
               {"B1", "  ", 2}, {"  ", "F2", 1}, {"00", "00", 0}};
  for (const Case& c : cases) EXPECT_EQ(GeoTectonicCount(c.code1, c.code2), c.count) << c.code1 << "/" << c.code2;
}

TEST(OrientationRules, PrepareTectonicCorrectsOnlyTheCountedSets) {
  SpecimenOrientation o;
  o.tectonicCount = 2;
  o.tectonicSets(1) = {"B0", 350, 30, 5, 5};   // a plane without a line
  o.tectonicSets(2) = {"0X", 100, 20, 30, 40};  // no system
  PrepareTectonic(o, 90);
  EXPECT_EQ(o.tectonicSets(1).tectonicCode, "B0");
  EXPECT_EQ(o.tectonicSets(1).planeAzimuth, 80);
  EXPECT_EQ(o.tectonicSets(1).planeDip, 30);
  EXPECT_EQ(o.tectonicSets(1).lineTrend, 350);  // 80 + 270
  EXPECT_EQ(o.tectonicSets(1).linePlunge, 0);
  EXPECT_EQ(o.tectonicSets(2).tectonicCode, "00");
  EXPECT_EQ(o.tectonicSets(2).planeAzimuth, 0);
  EXPECT_EQ(o.tectonicSets(2).lineTrend, 0);

  SpecimenOrientation one;
  one.tectonicCount = 1;
  one.tectonicSets(1) = {"F2", 10.4f, 30, 100, 12};
  one.tectonicSets(2) = {"F2", 10.4f, 30, 100, 12};
  PrepareTectonic(one, 0);
  EXPECT_EQ(one.tectonicSets(1).planeAzimuth, 10);
  EXPECT_EQ(one.tectonicSets(1).lineTrend, 100);
  EXPECT_EQ(one.tectonicSets(2).planeAzimuth, 10.4f);  // not counted: untouched
}

TEST(OrientationRules, GeologicalKeyOccursAnywhereInTheNameAsRead) {
  EXPECT_TRUE(GeoKeyInName("AB", "AB1                     "));
  EXPECT_TRUE(GeoKeyInName("AB", "XAB                     "));
  EXPECT_TRUE(GeoKeyInName("AB", "AB                      "));
  EXPECT_FALSE(GeoKeyInName("AB", "ab1                     "));
  EXPECT_TRUE(GeoKeyInName("", "ANY                     "));
}

class OrientationInputTest : public ::testing::Test {
 protected:
  OrientationInputTest() : cwd(dir.Path()) {
    testing::WriteParamFactorFile(dir.File("PAFA.SAV"), {6, 90, 6, 0, 1, 10});
    paramFile.emplace(dir.File("PAFA.SAV"));
    machine.screen.SetViewport(3, 24);
  }
  OrientationContext Context() { return {machine.runtime, *paramFile, P, geoConfirmPending, baseName}; }
  void WriteGeo(const std::vector<std::string>& records) {
    std::string text;
    for (const std::string& r : records) text += r;
    dir.Write("SITE.GED", text);
  }
  bool Shows(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (machine.screen.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Name(const std::string& name) { return name + std::string(24 - name.size(), ' '); }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine machine;
  std::optional<numerics::ParamFactorFile> paramFile;
  numerics::OrientationParamRecord P{6, 90, 6, 0, 1, 10};
  bool geoConfirmPending = true;
  std::string baseName = "SITE";
  EvaluationSettings settings;
};

TEST_F(OrientationInputTest, MemoBookEntryTakesTheAnglesAndCompletesTheSetsNotTyped) {
  settings.memoBookInput = true;
  P(4) = 90;
  machine.keyboard.Type("12,45\r");
  machine.keyboard.Type("71");  // only 0, 1 or 2 are taken
  machine.keyboard.Type("b0,350,30,7,8\r");
  const SpecimenOrientation o = SelectOrientationSource(Context(), settings, Name("S1"));
  EXPECT_TRUE(o.specimenOriented);
  EXPECT_EQ(o.enteredSamplingAzimuth, 12);
  EXPECT_EQ(o.samplingAzimuth, 12);
  EXPECT_EQ(o.enteredSamplingDip, 45);
  EXPECT_EQ(o.tectonicCount, 1);
  EXPECT_EQ(o.enteredPlaneAzimuth(1), 350);
  EXPECT_EQ(o.tectonicSets(1).tectonicCode, "B0");
  EXPECT_EQ(o.tectonicSets(1).planeAzimuth, 80);
  EXPECT_EQ(o.tectonicSets(1).lineTrend, 350);
  EXPECT_EQ(o.tectonicSets(1).linePlunge, 0);
  EXPECT_EQ(o.tectonicSets(2).tectonicCode, "00");
  EXPECT_EQ(o.tectonicSets(2).planeAzimuth, 0);
  EXPECT_EQ(o.tectonicSets(2).planeDip, 0);
  EXPECT_TRUE(Shows("MANUAL INPUT FROM MEMO-BOOK"));
  EXPECT_TRUE(Shows("2 sampling angles ? 12,45"));
  EXPECT_TRUE(Shows("Number of tectonic systems  (0 TO 2) : 1"));
  EXPECT_TRUE(Shows(" 1 : Code, 4 tectonic angles ? b0,350,30,7,8"));
}

TEST_F(OrientationInputTest, NonOrientedSpecimenHasCodeSSAndZeroAngles) {
  for (bool nonOriented : {true, false}) {  // all three choices clear count as none
    settings.nonOrientedInput = nonOriented;
    const SpecimenOrientation o = SelectOrientationSource(Context(), settings, Name("S1"));
    EXPECT_FALSE(o.specimenOriented);
    EXPECT_EQ(o.tectonicSets(1).tectonicCode, "SS");
    EXPECT_EQ(o.tectonicSets(2).tectonicCode, "00");
    EXPECT_EQ(o.enteredSamplingAzimuth, 0);
    EXPECT_EQ(o.enteredPlaneAzimuth(1), 0);
  }
}

TEST_F(OrientationInputTest, GeologicalRecordGivesTheAnglesAndTheHeaderTheParameters) {
  settings.geoFileInput = true;
  WriteGeo({GeoHeaderText(12, 0, 3, 90), GeoRecordText("XY", 1, 2, "B1", {3, 4, 5, 6}, "00", {0, 0, 0, 0}),
            GeoRecordText("ab", 120, 35, "B1", {300, 20, 15, 3}, "F2", {40, 50, 60, 7})});
  machine.keyboard.Type("n");  // the orientation parameters shown once: no changes
  const SpecimenOrientation o = SelectOrientationSource(Context(), settings, Name("SAB7"));
  EXPECT_FALSE(geoConfirmPending);
  EXPECT_EQ(P(1), 12);
  EXPECT_EQ(P(2), 0);
  EXPECT_EQ(P(3), 3);
  EXPECT_EQ(P(4), 90);
  // Stored in PAFA.SAV.
  EXPECT_EQ(paramFile->Read(1), "      12");
  EXPECT_EQ(paramFile->Read(4), "      90");
  EXPECT_EQ(o.enteredSamplingAzimuth, 120);
  EXPECT_EQ(o.enteredSamplingDip, 35);
  EXPECT_EQ(o.tectonicCount, 2);
  EXPECT_EQ(o.enteredPlaneAzimuth(1), 300);
  EXPECT_EQ(o.tectonicSets(1).planeAzimuth, 30);  // 300 + 90, reduced
  EXPECT_EQ(o.tectonicSets(1).lineTrend, 15);
  EXPECT_EQ(o.tectonicSets(2).tectonicCode, "F2");
  EXPECT_EQ(o.tectonicSets(2).planeAzimuth, 130);
  EXPECT_EQ(o.tectonicSets(2).linePlunge, 7);
  EXPECT_TRUE(Shows(".... Geological record  AB  found"));
  EXPECT_EQ(machine.clock.Now(), 2000);  // the wait after the message

  // The next record: no dialog (no key is needed), the file read again.
  const SpecimenOrientation again = SelectOrientationSource(Context(), settings, Name("XY"));
  EXPECT_EQ(again.enteredSamplingAzimuth, 1);
  EXPECT_EQ(again.tectonicCount, 1);
}

TEST_F(OrientationInputTest, GeologicalCodesZeroFirstStillCountTwoAndClearSetOne) {
  settings.geoFileInput = true;
  geoConfirmPending = false;
  WriteGeo({GeoHeaderText(6, 90, 6, 0), GeoRecordText("S1", 10, 20, "00", {30, 40, 50, 60}, "B1", {70, 80, 90, 10})});
  const SpecimenOrientation o = SelectOrientationSource(Context(), settings, Name("S1"));
  EXPECT_EQ(o.tectonicCount, 2);
  EXPECT_EQ(o.tectonicSets(1).tectonicCode, "00");
  EXPECT_EQ(o.tectonicSets(1).planeAzimuth, 0);
  EXPECT_EQ(o.tectonicSets(1).linePlunge, 0);
  EXPECT_EQ(o.tectonicSets(2).planeAzimuth, 70);
}

TEST_F(OrientationInputTest, BlankNamedGeologicalRecordMatchesEverySpecimen) {
  settings.geoFileInput = true;
  geoConfirmPending = false;
  WriteGeo({GeoHeaderText(6, 90, 6, 0), GeoRecordText("", 11, 22, "  ", {0, 0, 0, 0}, "  ", {0, 0, 0, 0}),
            GeoRecordText("S1", 10, 20, "B1", {30, 40, 50, 60}, "00", {0, 0, 0, 0})});
  const SpecimenOrientation o = SelectOrientationSource(Context(), settings, Name("S1"));
  EXPECT_EQ(o.enteredSamplingAzimuth, 11);
  EXPECT_EQ(o.tectonicCount, 0);
  EXPECT_TRUE(Shows(".... Geological record    found"));
}

TEST_F(OrientationInputTest, GeologicalFileInMemoryFindsTheFirstRecordWhoseKeyOccursInTheName) {
  auto record = [](const std::string& name) {
    return GeoRecordText(name, 1, 2, "  ", {0, 0, 0, 0}, "  ", {0, 0, 0, 0});
  };
  WriteGeo({GeoHeaderText(6, 90, 6, 0), record("AB12"), record("B1"), record("ab"), record(" Q7"),
            record("A B"), record("LONGNAME1234"), record("B1"), record(""), record("Z9")});
  GeoFileCache geo;
  ASSERT_TRUE(geo.Refresh(dir.File("SITE.GED")));
  const struct {
    const char* name;
    int record;
  } cases[] = {
      {"AB12", 2},          // the whole key
      {"XAB123", 2},        // inside the name; B1 (record 3) comes later in the file
      {"B1", 3},            // the first of two records with the same key
      {"AB", 4},            // a key read in upper case
      {"ab", 9},            // names are not: only the blank record matches
      {"X Q7", 5},          // a leading blank belongs to the key
      {"A B", 6},
      {"123LONGNAME1234", 7},
      {"Z9", 9},            // the blank record comes before it
  };
  for (const auto& c : cases) EXPECT_EQ(geo.Find(Name(c.name)), c.record) << c.name;
  EXPECT_EQ(geo.Record(3).substr(0, 2), "B1");

  WriteGeo({GeoHeaderText(6, 90, 6, 0), record("AB12")});
  EXPECT_TRUE(geo.Refresh(dir.File("SITE.GED")));  // another size: read again
  EXPECT_EQ(geo.Find(Name("Z9")), 0);
  std::filesystem::remove(dir.File("SITE.GED"));
  EXPECT_FALSE(geo.Refresh(dir.File("SITE.GED")));
  EXPECT_FALSE(platform::FileExists(dir.File("SITE.GED")));  // not created by the lookup
}

TEST_F(OrientationInputTest, MissingFileOrSpecimenLeadsToTheMemoBookForThisRecord) {
  settings.geoFileInput = true;
  machine.keyboard.Type("5,6\r0");
  SpecimenOrientation o = SelectOrientationSource(Context(), settings, Name("S1"));
  EXPECT_TRUE(Shows("File  SITE.GED  not found"));
  EXPECT_EQ(o.enteredSamplingAzimuth, 5);
  EXPECT_EQ(o.tectonicCount, 0);
  EXPECT_FALSE(dir.File("SITE.GED").empty());
  EXPECT_FALSE(platform::FileExists("SITE.GED"));  // nothing is created
  EXPECT_TRUE(geoConfirmPending);

  geoConfirmPending = false;
  WriteGeo({GeoHeaderText(6, 90, 6, 0), GeoRecordText("XY", 1, 2, "B1", {3, 4, 5, 6}, "00", {0, 0, 0, 0})});
  machine.keyboard.Type("7,8\r0");
  o = SelectOrientationSource(Context(), settings, Name("s1 lower"));
  // The 24-character name field with its trailing blanks.
  EXPECT_TRUE(Shows("###  Record  s1 lower                  not found"));
  EXPECT_EQ(o.enteredSamplingAzimuth, 7);
}

}  // namespace
}  // namespace evaluation
