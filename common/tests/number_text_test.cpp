#include "common/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace common {
namespace {

TEST(PlainNumber, ShowsASignPlaceTheShortestDecimalTextAndOneBlank) {
  const struct {
    float value;
    const char* expected;
  } rows[] = {
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {6.0f, " 6 "},
      {-1.0f, "-1 "},
      {9.99f, " 9.99 "},
      {100.0f, " 100 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {0.1f, " .1 "},
      {0.1f + 0.2f, " .3 "},
      {1.0f / 3.0f, " .3333333 "},
      {2.0f / 3.0f, " .6666667 "},
      {123456.7f, " 123456.7 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {0.0001f, " .0001 "},
      {0.0001234f, " .0001234 "},
  };
  for (const auto& row : rows) EXPECT_EQ(PlainNumber(row.value), row.expected) << row.value;
}

TEST(PlainNumber, VeryLargeAndVerySmallValuesAreWrittenInExponentForm) {
  const struct {
    float value;
    const char* expected;
  } rows[] = {
      {1E7f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {9999999.6f, " 1E+07 "},
      {-2.5E10f, "-2.5E+10 "},
      {0.00001f, " 1E-05 "},
      {-7.1E-6f, "-7.1E-06 "},
      {1.5E-7f, " 1.5E-07 "},
      {std::numeric_limits<float>::max(), " 3.402823E+38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
  };
  for (const auto& row : rows) EXPECT_EQ(PlainNumber(row.value), row.expected) << row.value;
}

TEST(PlainNumber, InsideAMessageANumberKeepsItsSignPlaceButNoTrailingBlank) {
  EXPECT_EQ(MessageNumber(2.0f), " 2");
  EXPECT_EQ(MessageNumber(-10.0f), "-10");
  EXPECT_EQ("INVALID PARAMETER " + PlainNumber(2.0f) + " !!", "INVALID PARAMETER  2  !!");
}

TEST(PlainNumber, TheBareTextHasNoSignPlace) {
  EXPECT_EQ(NumberText(12.0f), "12");
  EXPECT_EQ(NumberText(-10.0f), "-10");
  EXPECT_EQ(NumberText(0.0f), "0");
  EXPECT_EQ(NumberText(std::numeric_limits<float>::infinity()), "INF");
  EXPECT_EQ(NumberText(-std::numeric_limits<float>::infinity()), "-INF");
  EXPECT_EQ(NumberText(std::numeric_limits<float>::quiet_NaN()), "NAN");
}

TEST(SevenDigits, RoundsTheExactValueToSevenSignificantDigitsHalvesAwayFromZero) {
  // 2.675 is stored as 2.6749999523...
  DecimalDigits d = SevenDigits(2.675f);
  EXPECT_EQ(d.digits, "2675");
  EXPECT_EQ(d.pointPosition, 1);
  EXPECT_FALSE(d.negative);
  // 1234566.5 is exact in a single: a true half goes away from zero.
  d = SevenDigits(-1234566.5f);
  EXPECT_EQ(d.digits, "1234567");
  EXPECT_EQ(d.pointPosition, 7);
  EXPECT_TRUE(d.negative);
  d = SevenDigits(0.00005f);
  EXPECT_EQ(d.digits, "5");
  EXPECT_EQ(d.pointPosition, -4);
  EXPECT_TRUE(SevenDigits(-0.0f).IsZero());
  EXPECT_FALSE(SevenDigits(-0.0f).negative);
}

// The rounding done the long way: every digit of the exact value from the C
// library, cut after the seventh, up when the eighth is 5 or more.
DecimalDigits SevenDigitsTheLongWay(float value) {
  DecimalDigits number;
  if (value == 0) return number;
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%.150e", static_cast<double>(std::fabs(value)));
  std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, std::strchr(buffer, 'e'));
  int point = std::atoi(std::strchr(buffer, 'e') + 1) + 1;
  const bool up = digits[7] >= '5';
  digits.resize(7);
  if (up) {
    int i = 6;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      ++point;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  number.negative = value < 0;
  number.digits = digits;
  number.pointPosition = point;
  return number;
}

TEST(SevenDigits, AgreesWithTheExactValueRoundedTheLongWayAcrossTheRange) {
  std::vector<float> values = {1.0078125f,  -1.0078125f, 2.5f,     0.5f,       0.0078125f, 12.5f,
                               16777215.0f, 16777216.0f, 1E30f,    3.4E38f,    1E-20f,     1E-40f,
                               50E-6f,      9.99f,       2.675f,   -1234566.5f, 360.0f,    0.05f,
                               std::numeric_limits<float>::min(), std::numeric_limits<float>::denorm_min()};
  // Every 32749th bit pattern of the positive finite singles, and its negative.
  for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 32749u) {
    values.push_back(std::bit_cast<float>(bits));
    values.push_back(-std::bit_cast<float>(bits));
  }
  for (float value : values) {
    const DecimalDigits fast = SevenDigits(value);
    const DecimalDigits slow = SevenDigitsTheLongWay(value);
    ASSERT_EQ(fast.digits, slow.digits) << value;
    ASSERT_EQ(fast.pointPosition, slow.pointPosition) << value;
    ASSERT_EQ(fast.negative, slow.negative) << value;
  }
}

TEST(SevenDigits, RoundingCarriesIntoANewLeadingDigit) {
  DecimalDigits d = RoundToPlaces(SevenDigits(9.996f), 2);
  EXPECT_EQ(d.digits, "1");
  EXPECT_EQ(d.pointPosition, 2);
  d = RoundToPlaces(SevenDigits(0.006f), 2);
  EXPECT_EQ(d.digits, "1");
  EXPECT_EQ(d.pointPosition, -1);
  EXPECT_TRUE(RoundToPlaces(SevenDigits(-0.0004f), 2).IsZero());
  EXPECT_FALSE(RoundToPlaces(SevenDigits(-0.0004f), 2).negative);
  d = RoundToSignificant(SevenDigits(999.96f), 4);
  EXPECT_EQ(d.digits, "1");
  EXPECT_EQ(d.pointPosition, 4);
}

TEST(NumberReader, TakesSignDigitsPointAndExponentAndStopsAtTheFirstOtherCharacter) {
  const struct {
    const char* text;
    float value;
    std::size_t end;
    bool digits;
  } rows[] = {
      {"", 0.0f, 0, false},
      {"abc", 0.0f, 0, false},
      {"12", 12.0f, 2, true},
      {"  -12.5xyz", -12.5f, 7, true},
      {"+.5", 0.5f, 3, true},
      {"-.5E1", -5.0f, 5, true},
      {"1.5D2", 150.0f, 5, true},
      {"2.5d-1", 0.25f, 6, true},
      {"1e-3", 0.001f, 4, true},
      {"1E", 1.0f, 2, true},
      {"1E+", 1.0f, 3, true},
      {"2.5.3", 2.5f, 3, true},
      {"--5", 0.0f, 1, false},
      {"12,34", 12.0f, 2, true},
      {"000123", 123.0f, 6, true},
      {"0.00005", 0.00005f, 7, true},
      {"16777217", 16777216.0f, 8, true},
      {"0.1", 0.1f, 3, true},
      {"5\r", 5.0f, 1, true},
      {"\r5", 0.0f, 0, false},
      {"0E99999", 0.0f, 7, true},
      {"1E-50", 0.0f, 5, true},
  };
  for (const auto& row : rows) {
    const NumberScan scan = ScanNumber(row.text);
    EXPECT_EQ(scan.value, row.value) << '"' << row.text << '"';
    EXPECT_EQ(scan.end, row.end) << '"' << row.text << '"';
    EXPECT_EQ(scan.digits, row.digits) << '"' << row.text << '"';
    EXPECT_FALSE(scan.overflow) << '"' << row.text << '"';
  }
}

TEST(NumberReader, SkipsBlanksTabsAndLineFeedsAnywhere) {
  EXPECT_EQ(ReadNumber("1 2 3"), 123.0f);
  EXPECT_EQ(ReadNumber("\t\n 4"), 4.0f);
  EXPECT_EQ(ReadNumber("- 5"), -5.0f);
  EXPECT_EQ(ReadNumber(" 1 . 5 E - 2 "), 0.015f);
  EXPECT_EQ(ReadNumber("1\n2"), 12.0f);
}

TEST(NumberReader, ANumberBeyondTheRangeOfASingleIsMarkedAndGivesTheLargestSingle) {
  for (const char* text : {"1E39", "1E99999999999", "340282357000000000000000000000000000000"}) {
    const NumberScan scan = ScanNumber(text);
    EXPECT_TRUE(scan.overflow) << text;
    EXPECT_EQ(scan.value, std::numeric_limits<float>::max()) << text;
  }
  const NumberScan negative = ScanNumber("-1E39");
  EXPECT_TRUE(negative.overflow);
  EXPECT_EQ(negative.value, -std::numeric_limits<float>::max());
}

TEST(NumberReader, ReadsBackWhatTheTemplatesAndThePlainFormWrite) {
  EXPECT_EQ(ReadNumber(" 500E-07"), 0.00005f);
  EXPECT_EQ(ReadNumber("-20.00E-01"), -2.0f);
  EXPECT_EQ(ReadNumber(" .3333333 "), 0.3333333f);
  EXPECT_EQ(ReadNumber(" 1.234568E+07 "), 12345680.0f);
}

}  // namespace
}  // namespace common
