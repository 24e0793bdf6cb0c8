/*
 * Exercises the reading side of the evaluation: the comma count that decides between the 18-value
 * and the 9-value system, the record reader, and the lines that show a specimen. The file tests
 * write generated data lines to a temporary file, open it with an AnisotropyDataReader and pull
 * records until the reader reports its end. CheckInputFormat has to come before the first record
 * is read, because it may change the value count that each later read is given. Screen, clock and
 * speaker are fakes, so waits, beeps and cursor rows can be compared exactly. The longest tests
 * follow how the reader gets back in step after it refuses a record.
 */
#include "evaluation/anisotropy_data_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/picture_format.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/temp_dir.h"

namespace evaluation {
namespace {

using platform::testing::FakeMachine;
using platform::testing::TempDir;

// A data line as the anisotropy measuring programs write it: the name, the
// two fields through "####^^^^" and the values through "###.##^^^^".
std::string DataLine(const std::string& name, float directField, float alternatingField,
                     const std::vector<float>& values) {
  // Two commas stand before the values, and each value brings one in front of itself, so a line
  // with n values holds n + 2 commas: 20 for the standard system, 11 for the quick one.
  std::string line = name + "," + common::PictureFormat("####^^^^", directField) + "," +
                     common::PictureFormat("####^^^^", alternatingField);
  for (float v : values) line += "," + common::PictureFormat("###.##^^^^", v);
  return line;
}

// Runs from -2.5 in steps of 0.5, so the values cover both signs and a zero at i = 6; the 18th is
// 6.0. Each value is different, which shows up one read into the wrong place.
std::vector<float> Ramp(int n) {
  std::vector<float> values;
  for (int i = 1; i <= n; ++i) values.push_back(0.5f * static_cast<float>(i) - 3);
  return values;
}

std::string QuickLineNamed(const std::string& name) { return DataLine(name, 50E-6f, 0.02f, Ramp(9)); }

// A line with nothing but a name and commas is enough for the format check, which goes by the
// number of commas and not by what stands between them.
std::string Commas(int n) { return "AB1" + std::string(static_cast<std::size_t>(n), ','); }

// The two commas around the fields are taken off the count: 20 commas give 18 values, 11 give 9,
// and none gives -2, which is bad like any count other than 9 or 18. A bad line leaves the value
// count as it was passed in, and the quick flag then follows that old count: true for 9, false for
// 18.
TEST(FormatCheck, CountOfTheFirstLineDecidesTheSystem) {
  struct Case {
    int commas;
    int valueCount;
    InputFormat format;
    int valueCountAfter;
    bool quickAfter;
    bool corrected;
    std::string message;
  };
  const Case cases[] = {
      {20, 9, InputFormat::Standard, 18, false, true, "Error: Corrected to STANDARD SYSTEM"},
      {20, 18, InputFormat::Standard, 18, false, false, ""},
      {11, 18, InputFormat::Quick, 9, true, true, "Error: Corrected to QUICK SYSTEM"},
      {11, 9, InputFormat::Quick, 9, true, false, ""},
      {15, 18, InputFormat::Bad, 18, false, false, "FATAL ERROR - bad diskette format"},
      {0, 9, InputFormat::Bad, 9, true, false, "FATAL ERROR - bad diskette format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commas);
    const FormatCheckResult result = CheckFormatLine(Commas(c.commas), c.valueCount);
    EXPECT_EQ(result.valuesInLine, c.commas - 2);
    EXPECT_EQ(result.format, c.format);
    EXPECT_EQ(result.valueCount, c.valueCountAfter);
    EXPECT_EQ(result.quickMethod, c.quickAfter);
    EXPECT_EQ(result.corrected, c.corrected);
    EXPECT_EQ(result.message, c.message);
  }
}

TEST(FormatCheck, CommaInsideTheNameCountsAndSplitsTheName) {
  const std::string line = DataLine("A,B", 50E-6f, 0.02f, Ramp(9));
  EXPECT_EQ(CheckFormatLine(line, 9).format, InputFormat::Bad);  // 12 commas: 10 values
}

// Each test gets its own directory and machine, so the clock starts at 0 and the screen is blank.
// Every Write goes to the same SITE.DAT and replaces what an earlier call in the same test put
// there.
class DataFile : public ::testing::Test {
 protected:
  std::string Write(const std::string& bytes) {
    dir.Write("SITE.DAT", bytes);
    return dir.File("SITE.DAT");
  }
  TempDir dir;
  FakeMachine machine;
};

TEST_F(DataFile, StandardLineUnderQuickSettingIsCorrectedSavedAndReadWithEighteenValues) {
  const std::vector<float> first = Ramp(18);
  const std::string path = Write(DataLine("AB1", 50E-6f, 0.02f, first) + "\r\n" +
                                 DataLine("AB2", 40E-6f, 0.0f, Ramp(18)) + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  int valueCount = 9;
  bool quick = true;
  int saves = 0;
  int valueCountAtSave = 0;
  // The callback reads valueCount through its reference at the moment it is called. That shows the
  // order inside the check: the setting is corrected first and saved afterwards.
  const FormatCheckResult result = CheckInputFormat(machine.runtime, reader, valueCount, quick, [&] {
    ++saves;
    valueCountAtSave = valueCount;
  });
  EXPECT_EQ(result.format, InputFormat::Standard);
  EXPECT_EQ(valueCount, 18);
  EXPECT_FALSE(quick);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(valueCountAtSave, 18);  // the corrected setting is what is saved
  EXPECT_EQ(machine.clock.Now(), 2000);  // the message stands 2 seconds
  // Two empty lines, the message, then an empty line after the wait.
  EXPECT_EQ(machine.screen.Row(3).substr(0, 35), "Error: Corrected to STANDARD SYSTEM");
  // Rows 1 and 2 are the empty lines, row 3 the message and row 4 the line after the wait, which
  // leaves the cursor on row 5.
  EXPECT_EQ(machine.screen.CursorRow(), 5);

  // The check rewound the file: the first record comes first.
  AnisotropyRecord record;
  ReadMeasurementRecord(reader, valueCount, record);
  EXPECT_EQ(record.specimenName, "AB1" + std::string(21, ' '));
  // Index 17 of the vector is value 18 of the record, whose values count from 1. Reading it
  // correctly proves that the corrected count, not the 9 set before, was used.
  EXPECT_FLOAT_EQ(record.measuredValues(18), first[17]);
  ReadMeasurementRecord(reader, valueCount, record);
  EXPECT_EQ(record.specimenName.substr(0, 3), "AB2");
  EXPECT_TRUE(reader.AtEnd());
}

// When line and setting agree nothing is saved and there is no wait: the clock stays at 0, and the
// cursor stands on row 3 below the two empty lines.
TEST_F(DataFile, AgreeingQuickLineOnlyWritesTwoEmptyLines) {
  const std::string path = Write(DataLine("AB1", 50E-6f, 0.02f, Ramp(9)) + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  int valueCount = 9;
  bool quick = true;
  int saves = 0;
  const FormatCheckResult result = CheckInputFormat(machine.runtime, reader, valueCount, quick, [&] { ++saves; });
  EXPECT_TRUE(result.message.empty());
  EXPECT_EQ(saves, 0);
  EXPECT_EQ(machine.clock.Now(), 0);
  EXPECT_EQ(machine.screen.CursorRow(), 3);
  EXPECT_EQ(machine.screen.Row(1), std::string(80, ' '));
  EXPECT_EQ(machine.screen.Row(2), std::string(80, ' '));
}

// Twelve values make 14 commas, which fits neither system. The setting must stay at 18, since
// there is nothing to correct it to.
TEST_F(DataFile, BadFirstLineBeepsAndReportsTheFatalFormat) {
  const std::string path = Write(DataLine("AB1", 50E-6f, 0.02f, Ramp(12)) + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  int valueCount = 18;
  bool quick = false;
  const FormatCheckResult result = CheckInputFormat(machine.runtime, reader, valueCount, quick, [] {});
  EXPECT_EQ(result.format, InputFormat::Bad);
  EXPECT_EQ(valueCount, 18);
  EXPECT_EQ(machine.speaker.Beeps(), 1);
  EXPECT_EQ(machine.screen.Row(3).substr(0, 33), "FATAL ERROR - bad diskette format");
}

TEST_F(DataFile, RecordWrittenOverTwoLinesReadsAsOne) {
  const std::vector<float> values = Ramp(9);
  std::string line = DataLine("XAB", 50E-6f, 0.02f, values);
  // Position 60 lies beyond the name and the two fields, so the line is broken between two values.
  // Replacing the comma keeps the number of items the same, because the line end separates them in
  // its place.
  const std::size_t cut = line.find(',', 60);
  line.replace(cut, 1, "\r\n");  // the line end takes the place of a comma
  const std::string path = Write(line + "\r\n" + DataLine("N2", 1E-6f, 0, Ramp(9)) + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  AnisotropyRecord record;
  ReadMeasurementRecord(reader, 9, record);
  for (int i = 1; i <= 9; ++i) EXPECT_FLOAT_EQ(record.measuredValues(i), values[static_cast<std::size_t>(i - 1)]);
  // Reading a second record shows that the reader stopped exactly at the end of the split one. An
  // item too many or too few would turn up here as a wrong name.
  ReadMeasurementRecord(reader, 9, record);
  EXPECT_EQ(record.specimenName.substr(0, 2), "N2");
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(DataFile, FieldsAndValuesReadFromTheirTemplates) {
  // After the name and the two fields come three written values, then a bare 1 as the fourth. Each
  // of the five closing commas opens an empty item, which brings the record to its nine values.
  const std::string path = Write("AB1, 50.0E-06, 20.0E-03, 20.00E-01,-12.34E+02, 0.00E+00" + std::string(",1") +
                                 std::string(5, ',') + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  AnisotropyRecord record;
  ReadMeasurementRecord(reader, 9, record);
  EXPECT_FLOAT_EQ(record.directField, 50E-6f);
  EXPECT_FLOAT_EQ(record.alternatingField, 0.02f);
  EXPECT_FLOAT_EQ(record.measuredValues(1), 2.0f);
  EXPECT_FLOAT_EQ(record.measuredValues(2), -1234.0f);
  EXPECT_FLOAT_EQ(record.measuredValues(3), 0.0f);
  EXPECT_FLOAT_EQ(record.measuredValues(4), 1.0f);
  for (int i = 5; i <= 9; ++i) EXPECT_EQ(record.measuredValues(i), 0.0f) << i;  // empty items read as 0
  EXPECT_TRUE(reader.AtEnd());
}

// The long name has 28 characters and loses its last four. The quoted one has two blanks before
// its opening quote; these and the quotes are dropped, and the three characters left are padded
// with 21 blanks.
TEST_F(DataFile, SpecimenNameIsCutOrPaddedToTwentyFourCharacters) {
  const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ12";
  const std::string path =
      Write(DataLine(longName, 0, 0, Ramp(9)) + "\r\n" + DataLine("  \"Q,1\"", 0, 0, Ramp(9)) + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  AnisotropyRecord record;
  ReadMeasurementRecord(reader, 9, record);
  EXPECT_EQ(record.specimenName, longName.substr(0, 24));
  ReadMeasurementRecord(reader, 9, record);
  EXPECT_EQ(record.specimenName, "Q,1" + std::string(21, ' '));  // a quoted name keeps its comma
}

TEST_F(DataFile, RecordCutShortByTheEndOfTheFileIsNotEvaluated) {
  std::vector<float> values = Ramp(18);
  const std::string good = DataLine("AB1", 50E-6f, 0.02f, values);
  // The second record keeps 10 of its 18 values, and the file ends where the reader still wants
  // eight more.
  values.resize(10);
  const std::string path = Write(good + "\r\n" + DataLine("AB2", 50E-6f, 0.02f, values) + "\r\n");
  AnisotropyDataReader reader;
  reader.Open(path);
  AnisotropyRecord record;
  ReadMeasurementRecord(reader, 18, record);
  const AnisotropyRecord before = record;
  EXPECT_FALSE(reader.AtEnd());
  try {
    ReadMeasurementRecord(reader, 18, record);
    FAIL() << "a short record was read";
  } catch (const RecordNotEvaluated& error) {
    EXPECT_EQ(std::string(error.what()), kRecordCutShort);
  }
  // The record passed in must still hold the first specimen, so a caller never sees a mixture of
  // two records. The reader is at its end all the same, which lets a reading loop finish.
  EXPECT_EQ(record.specimenName, before.specimenName);
  EXPECT_EQ(record.measuredValues, before.measuredValues);
  EXPECT_TRUE(reader.AtEnd());
}

// Reads a file to its end as the record loop does: the name of each record
// taken, or "!" and the message of each record refused.
std::vector<std::string> ReadAll(AnisotropyDataReader& reader, int valueCount) {
  std::vector<std::string> seen;
  // The loop ends only because a refused read also moves the reader forward. A refusal that left
  // the reader where it was would repeat here without end.
  while (!reader.AtEnd()) {
    AnisotropyRecord record;
    try {
      ReadMeasurementRecord(reader, valueCount, record);
      // Cuts off the padding. For a name of blanks alone the search gives npos, and npos + 1 wraps
      // to 0, so the result is an empty string.
      seen.push_back(record.specimenName.substr(0, record.specimenName.find_last_not_of(' ') + 1));
    } catch (const RecordNotEvaluated& refused) {
      seen.push_back(std::string("!") + refused.what());
    }
  }
  return seen;
}

TEST_F(DataFile, RecordOutOfStepIsRefusedAndTheReaderFindsItsStepAgain) {
  const std::string a1 = DataLine("A1", 50E-6f, 0.02f, Ramp(18));
  const std::string a2 = DataLine("A2", 50E-6f, 0.02f, Ramp(18));
  const std::string a3 = DataLine("A3", 50E-6f, 0.02f, Ramp(18));
  const std::string q1 = DataLine("Q1", 50E-6f, 0.02f, Ramp(9));
  std::string split = DataLine("S1", 50E-6f, 0.02f, Ramp(18));
  // The search starts far enough into the line to land among the values, so the name and both
  // fields stay on the first line and the second begins with a number.
  split.replace(split.find(',', 80), 1, "\r\n");
  std::string textValue = DataLine("T1", 50E-6f, 0.02f, Ramp(18));
  // The ten characters put in replace one value of ten characters, so the comma after it stays and
  // the item count is still right. Only the text itself can cause the refusal.
  textValue.replace(textValue.find(',', 40) + 1, 10, "  abc     ");
  // Drops the last value with its comma, which leaves 17 of 18.
  std::string cut = a3.substr(0, a3.rfind(','));
  struct Case {
    std::string name;
    int valueCount;
    std::vector<std::string> lines;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"quick record among standard ones",
       18,
       {a1, q1, a2, a3},
       {"A1", "!Record Q1 (line 2) not evaluated: 9 values, 18 expected", "A2", "A3"}},
      {"standard record among quick ones",
       9,
       {QuickLineNamed("B1"), a1, QuickLineNamed("B2")},
       {"B1", "!Record A1 (line 2) not evaluated: more than 9 values", "B2"}},
      {"record split over two lines", 18, {a1, split, a2}, {"A1", "S1", "A2"}},
      {"unquoted comma in a later name",
       18,
       {a1, DataLine("X,Y", 50E-6f, 0.02f, Ramp(18)), a2},
       {"A1", "!Record X (line 2) not evaluated: \"Y\" where a number belongs", "A2"}},
      {"text where a number stands",
       18,
       {a1, textValue, a2},
       {"A1", "!Record T1 (line 2) not evaluated: \"abc\" where a number belongs", "A2"}},
      {"split record refused on its first line: its second line is passed over",
       18,
       {"S1,50.0E-06,xx" + split.substr(split.find(',', 30)), a2},
       {"!Record S1 (line 1) not evaluated: \"xx\" where a number belongs", "A2"}},
      {"short last record", 18, {a1, cut}, {"A1", "!" + std::string(kRecordCutShort)}},
      {"numbers as names on whole lines stay names",
       9,
       {QuickLineNamed("B1") + ",1", QuickLineNamed("1001"), QuickLineNamed("1002")},
       {"!Record B1 (line 1) not evaluated: more than 9 values", "1001", "1002"}},
      {"record without a name is named by its line",
       18,
       {a1, "", DataLine("", 50E-6f, 0.02f, Ramp(18)) + ",1", a2},
       {"A1", "!Record at line 3 not evaluated: more than 18 values", "A2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    for (const std::string& line : c.lines) text += line + "\r\n";
    AnisotropyDataReader reader;
    reader.Open(Write(text));
    EXPECT_EQ(ReadAll(reader, c.valueCount), c.seen);
  }
}

// After a short record, the next line could be its continuation or a new record. A first item that
// reads as a number does not settle this, so a complete record must be recognised as one even when
// it is named 123 or 12E.
TEST_F(DataFile, WholeRecordAfterAShortOneIsReadUnderItsOwnNameWhateverTheNameReadsAs) {
  const std::string a1 = DataLine("A1", 50E-6f, 0.02f, Ramp(18));
  const std::string a3 = DataLine("A3", 50E-6f, 0.02f, Ramp(18));
  const std::string q1 = DataLine("Q1", 50E-6f, 0.02f, Ramp(9));
  // Names that the number reader takes as numbers (an exponent letter
  // without digits, a blank inside, digits alone), and an ordinary one.
  for (const char* name : {"12E", "3D", "10e", "7 1", "123", "B2"}) {
    SCOPED_TRACE(name);
    AnisotropyDataReader reader;
    reader.Open(Write(a1 + "\r\n" + q1 + "\r\n" + DataLine(name, 50E-6f, 0.02f, Ramp(18)) + "\r\n" + a3 + "\r\n"));
    EXPECT_EQ(ReadAll(reader, 18), (std::vector<std::string>{"A1", "!Record Q1 (line 2) not evaluated: 9 values, 18 expected",
                                                             name, "A3"}));
  }
  // Records really split over two lines, named by numbers, still read as
  // one record each.
  std::vector<std::string> split;
  for (const char* name : {"123", "124"}) {
    std::string line = DataLine(name, 50E-6f, 0.02f, Ramp(18));
    // Here the continuation lines really do belong to the record before them, and the names are
    // numbers as well. Both must hold together: the halves are joined, and the next name is not
    // swallowed as a value.
    line.replace(line.find(',', 80), 1, "\r\n");
    split.push_back(line);
  }
  AnisotropyDataReader reader;
  reader.Open(Write(split[0] + "\r\n" + split[1] + "\r\n" + a3 + "\r\n"));
  EXPECT_EQ(ReadAll(reader, 18), (std::vector<std::string>{"123", "124", "A3"}));
}

TEST_F(DataFile, RefusedRecordLeavesTheLastRecordAsItWas) {
  AnisotropyDataReader reader;
  reader.Open(Write(DataLine("A1", 50E-6f, 0.02f, Ramp(9)) + "\r\n" + DataLine("A2", 1E-6f, 0, Ramp(18)) + "\r\n"));
  AnisotropyRecord record;
  ReadMeasurementRecord(reader, 9, record);
  const AnisotropyRecord before = record;
  // The second record has 18 values where 9 are expected, so it is refused for being too long and
  // not for ending early. The fields are compared as well as the name, since they come before the
  // surplus values in the line.
  EXPECT_THROW(ReadMeasurementRecord(reader, 9, record), RecordNotEvaluated);
  EXPECT_EQ(record.specimenName, before.specimenName);
  EXPECT_EQ(record.directField, before.directField);
  EXPECT_EQ(record.measuredValues, before.measuredValues);
  EXPECT_TRUE(reader.AtEnd());
}

// An empty item counts as a number because it reads as 0, and D is accepted as an exponent letter
// beside E. A sign or an exponent without digits is refused, as is text after the digits. Quotes
// make even a 5 into text.
TEST(DataItems, NumberFieldHoldsOnlyANumber) {
  struct Case {
    std::string text;
    bool quoted;
    bool number;
  };
  const Case cases[] = {
      {"20.00E-01", false, true}, {"-12.34E+02", false, true}, {"5", false, true},  {".5", false, true},
      {"", false, true},          {"1d3", false, true},        {"abc", false, false}, {"12abc", false, false},
      {"E5", false, false},       {"-", false, false},         {"5", true, false},    {"86.03E-04x", false, false},
  };
  for (const Case& c : cases) {
    DataItem item;
    item.text = c.text;
    item.quoted = c.quoted;
    EXPECT_EQ(HoldsNumber(item), c.number) << c.text;
  }
}

// A line of blanks counts as empty, so the end is reported right after the last record and a
// reading loop does not try for one more. Opening again on the same reader starts afresh with the
// new file, and an empty file has no first line to return.
TEST_F(DataFile, EndIsFoundBeforeTrailingEmptyLinesAndInAnEmptyFile) {
  AnisotropyDataReader reader;
  reader.Open(Write(DataLine("AB1", 0, 0, Ramp(9)) + "\r\n\r\n  \r\n"));
  AnisotropyRecord record;
  EXPECT_FALSE(reader.AtEnd());
  ReadMeasurementRecord(reader, 9, record);
  EXPECT_TRUE(reader.AtEnd());

  reader.Open(Write(""));
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.ReadFirstLineAndRewind().has_value());
}

TEST_F(DataFile, OpeningAMissingFileFails) {
  AnisotropyDataReader reader;
  EXPECT_THROW(reader.Open(dir.File("NONE.DAT")), platform::FileError);
  EXPECT_FALSE(reader.IsOpen());
}

// The alternating field is shown first although the direct field comes first in a data line. The
// fourth entry is an empty line, and the size is asserted before the entries are indexed.
TEST(SpecimenScreen, ShowsNameThenACFieldAboveDCField) {
  AnisotropyRecord record;
  record.specimenName = SpecimenNameField("AB1");
  record.directField = 50E-6f;
  record.alternatingField = 0.02f;
  const std::vector<std::string> lines = SpecimenScreenLines(record);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "-->  Specimen  AB1" + std::string(21, ' '));
  EXPECT_EQ(lines[1], "     AField    20.00E-03 T");
  EXPECT_EQ(lines[2], "     DField    50.00E-06 T");
  EXPECT_EQ(lines[3], "");
}

// The specimen line stands on row 5 and the four specimen lines fill rows 5 to 8. From row 9, four
// line ends lead to row 13 and three to row 12.
TEST(SpecimenScreen, ValuePrinterAddsFourLineEndsForEighteenValuesAndThreeForNine) {
  for (const auto& [count, endRow] : {std::pair{18, 13}, std::pair{9, 12}}) {
    FakeMachine machine;
    machine.screen.SetViewport(3, 24);
    AnisotropyRecord record;
    record.valueCount = count;
    record.measuredValues.Redim(1, count);
    ShowSpecimen(machine.screen, record);
    EXPECT_EQ(machine.screen.Row(5).substr(0, 18), "-->  Specimen     ") << count;
    EXPECT_EQ(machine.screen.CursorRow(), endRow) << count;
  }
}

}  // namespace
}  // namespace evaluation
