#include "anisotropy_measurement/anisotropy_data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/testing/temp_dir.h"

namespace anisotropy {
namespace {

PositionVectors Slots(std::initializer_list<std::pair<int, common::Vector3>> stored) {
  PositionVectors slots;
  for (auto& [slot, v] : stored) slots[static_cast<std::size_t>(slot)] = v;
  return slots;
}

TEST(AnisotropyDataRecord, DesignDLineBeginsWithTheNameAndTheFieldsInTesla) {
  const PositionVectors slots = Slots({{1, {0.0123f, -0.0045f, 0.0321f}},
                                       {3, {0.002f, 0.03f, -0.004f}},
                                       {5, {-0.5f, 0.1f, 0.2f}},
                                       {2, {9, 9, 9}}});
  const std::string line = AnisotropyDataRecord("AB1", 50 * 0.000001f, 20 * 0.001f,
                                                DesignVectors(DesignD(), slots));
  EXPECT_EQ(line,
            "AB1, 500E-07, 200E-04, 12.30E-03,-45.00E-04, 32.10E-03, 20.00E-04, 30.00E-03,"
            "-40.00E-04,-50.00E-02, 10.00E-02, 20.00E-02\r\n");
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 11);
}

TEST(AnisotropyDataRecord, OpposedPairsGiveHalfTheirDifference) {
  const PositionVectors slots = Slots({{1, {2, 0, 0}}, {2, {-2, 0, 0}}, {3, {1, 4, -6}}, {4, {3, 0, 6}}});
  const std::vector<common::Vector3> vectors = DesignVectors(DesignA(), slots);
  ASSERT_EQ(vectors.size(), 6u);
  EXPECT_EQ(vectors[0](1), 2);
  EXPECT_EQ(vectors[0](2), 0);
  EXPECT_EQ(vectors[1](1), -1);
  EXPECT_EQ(vectors[1](2), 2);
  EXPECT_EQ(vectors[1](3), -6);
  const std::string line = AnisotropyDataRecord("A1", 0, 0, vectors);
  EXPECT_EQ(line.substr(0, 48), "A1,   0E+00,   0E+00, 20.00E-01,  0.00E+00,  0.0");
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 20);
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  EXPECT_NE(line[line.size() - 3], ',');
}

TEST(AnisotropyDataRecord, EachDesignTakesItsSlots) {
  PositionVectors slots;
  for (int s = 1; s <= 12; ++s) slots[static_cast<std::size_t>(s)] = {static_cast<float>(s), 0, 0};
  struct Case {
    const MagnetizationDesign& design;
    std::vector<float> xs;
  } cases[] = {
      {DesignA(), {-0.5f, -0.5f, -0.5f, -0.5f, -0.5f, -0.5f}},
      {DesignB(), {1, 3, 5, 7, 9, 11}},
      {DesignC(), {-0.5f, -0.5f, -0.5f}},
      {DesignD(), {1, 3, 5}},
  };
  for (const Case& c : cases) {
    std::vector<float> xs;
    for (const common::Vector3& v : DesignVectors(c.design, slots)) xs.push_back(v(1));
    EXPECT_EQ(xs, c.xs) << c.design.letter;
  }
  EXPECT_EQ(DesignA().positions, 12);
  EXPECT_EQ(DesignB().StorageSlot(2), 3);
  EXPECT_EQ(DesignD().StorageSlot(3), 5);
  EXPECT_EQ(DesignC().StorageSlot(6), 6);
}

TEST(AnisotropyDataRecord, ValuesThroughTheirTemplates) {
  struct Case {
    float value;
    const char* field;
    const char* component;
  } cases[] = {
      {0, "   0E+00", "  0.00E+00"},
      {0.0005f, " 500E-06", " 50.00E-05"},
      {0.1f, " 100E-03", " 10.00E-02"},
      {-0.000123456f, "-123E-06", "-12.35E-05"},
      {123.456f, " 123E+00", " 12.35E+01"},
      {1e-30f, " 100E-32", " 10.00E-31"},
  };
  for (const Case& c : cases) {
    const std::string line = AnisotropyDataRecord("S", c.value, 0, {{c.value, 0, 0}});
    EXPECT_EQ(line.substr(2, 8), c.field) << c.value;
    EXPECT_EQ(line.substr(20, 10), c.component) << c.value;
  }
}

TEST(AnisotropyDataRecord, NamesThatWouldSplitOrEndTheLineAreRefused) {
  EXPECT_TRUE(SpecimenNameAcceptable("AB 1-2/3"));
  EXPECT_FALSE(SpecimenNameAcceptable("A,B"));
  EXPECT_FALSE(SpecimenNameAcceptable("A\rB"));
  EXPECT_FALSE(SpecimenNameAcceptable(std::string("A\0B", 3)));
}

TEST(AnisotropyDataRecord, DesignLettersAreUpperCaseOnly) {
  EXPECT_EQ(DesignOfAnswer("A")->letter, 'A');
  EXPECT_EQ(DesignOfAnswer("D")->positions, 3);
  EXPECT_FALSE(DesignOfAnswer("a"));
  EXPECT_FALSE(DesignOfAnswer("AB"));
  EXPECT_FALSE(DesignOfAnswer(""));
  EXPECT_FALSE(DesignOfAnswer("E"));
}

class AnisotropyDataFileCheck : public ::testing::Test {
 protected:
  DataFileCheck Check(const std::string& bytes, const MagnetizationDesign& design) {
    dir.Write("LOC.DAT", bytes);
    return CheckAnisotropyDataFile(dir.File("LOC.DAT"), design);
  }
  const std::string quick = AnisotropyDataRecord("Q1", 0, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  const std::string standard = AnisotropyDataRecord("S1", 0, 0, std::vector<common::Vector3>(6, {1, 2, 3}));
  platform::testing::TempDir dir;
};

TEST_F(AnisotropyDataFileCheck, RecordsOfTheDesignGroupAreAppendedTo) {
  EXPECT_EQ(Check(quick + quick, DesignC()).status, DataFileStatus::Appendable);
  EXPECT_EQ(Check(quick, DesignD()).status, DataFileStatus::Appendable);
  EXPECT_EQ(Check(standard, DesignA()).status, DataFileStatus::Appendable);
  EXPECT_EQ(Check("", DesignA()).status, DataFileStatus::Appendable);
  EXPECT_EQ(CheckAnisotropyDataFile(dir.File("NEW.DAT"), DesignA()).status, DataFileStatus::Appendable);
  EXPECT_FALSE(std::filesystem::exists(dir.File("NEW.DAT"))) << "the check creates nothing";
}

TEST_F(AnisotropyDataFileCheck, ALineOfTheOtherGroupIsReportedByNumber) {
  const DataFileCheck check = Check(quick + standard, DesignD());
  EXPECT_EQ(check.status, DataFileStatus::OtherValues);
  EXPECT_EQ(check.lineNumber, 2);
  EXPECT_EQ(DataFileRefusalLines(check, DesignD(), "LOC.DAT"),
            (std::vector<std::string>{"=> FILE               LOC.DAT cannot be supplemented !",
                                      "   Its line 2 is not a record of 9 values (design D)."}));
  EXPECT_EQ(Check(quick, DesignB()).status, DataFileStatus::OtherValues);
}

TEST_F(AnisotropyDataFileCheck, ALastLineWithoutItsLineEndIsRefused) {
  const DataFileCheck check = Check(quick + quick.substr(0, quick.size() - 2), DesignD());
  EXPECT_EQ(check.status, DataFileStatus::UnendedLastLine);
  EXPECT_EQ(DataFileRefusalLines(check, DesignD(), "LOC.DAT")[1],
            "   Its last line has no line end: a record was cut short.");
  EXPECT_EQ(Check(quick + "\x1a", DesignD()).status, DataFileStatus::UnendedLastLine)
      << "records behind an end-of-file mark would not be read";
  EXPECT_TRUE(DataFileRefusalLines({}, DesignD(), "LOC.DAT").empty());
}

}  // namespace
}  // namespace anisotropy
