#include "common/picture_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "common/arrays.h"

namespace common {
namespace {

struct OneNumber {
  const char* picture;
  float value;
  const char* expected;
};

void ExpectAll(const std::vector<OneNumber>& rows) {
  for (const OneNumber& row : rows) {
    EXPECT_EQ(PictureFormat(row.picture, row.value), row.expected)
        << "template \"" << row.picture << "\" value " << row.value;
  }
}

TEST(PictureFormat, DigitPlacesRightAlignAndRoundToThePlacesBehindThePoint) {
  ExpectAll({
      {"###.##", 0.0f, "  0.00"},
      {"###.##", -0.0f, "  0.00"},
      {"###.##", 1.5f, "  1.50"},
      {"###.##", 12.345f, " 12.35"},
      {"###.##", 999.99f, "999.99"},
      {"####", 0.0f, "   0"},
      {"####", 7.0f, "   7"},
      {"########", 1234.4f, "    1234"},
      {"#####.##", 10.0f, "   10.00"},
      {"#######.#####", 1234.5678f, "   1234.56800"},
      {"##.", 12.6f, "13."},
  });
}

TEST(PictureFormat, NegativeNumbersPutTheMinusInFrontOfTheFirstDigitInADigitPlace) {
  ExpectAll({
      {"###.##", -1.5f, " -1.50"},
      {"###.##", -99.99f, "-99.99"},
      {"######.##", -0.25f, "    -0.25"},
      {"####", -7.0f, "  -7"},
      {"####", -999.0f, "-999"},
      {"####.###", -999.0f, "-999.000"},
      {"##.##", -2.25f, "-2.25"},
  });
}

TEST(PictureFormat, AValueBelowOneShowsAZeroOnlyWhereAPlaceIsFree) {
  ExpectAll({
      {"###.##", 0.5f, "  0.50"},
      {"###.##", -0.25f, " -0.25"},
      {"#.##", 0.25f, "0.25"},
      {"#.##", -0.25f, "-.25"},
      {".##", 0.25f, ".25"},
      {"##", 0.3f, " 0"},
      {"##.", 0.3f, " 0."},
  });
}

TEST(PictureFormat, HalvesRoundAwayFromZeroOnTheDigitsTheLaboratorySees) {
  ExpectAll({
      {"####", 123.5f, " 124"},
      {"####", -123.5f, "-124"},
      {"####", 2.5f, "   3"},
      {"####", -2.5f, "  -3"},
      {"####", 0.5f, "   1"},
      {"####", -0.5f, "  -1"},
      {"####", 0.4999f, "   0"},
      // Stored as 2.67499995...; seen as 2.675.
      {"#.##", 2.675f, "2.68"},
      {"#.##", -2.675f, "%-2.68"},
      // Stored as 1.00499999...; seen as 1.005.
      {"##.##", 1.005f, " 1.01"},
      {"###.##", 0.005f, "  0.01"},
      {"###.##", -0.005f, " -0.01"},
      {"###.##", 0.0049f, "  0.00"},
  });
}

TEST(PictureFormat, ANumberRoundedToZeroShowsNoMinusSign) {
  ExpectAll({
      {"###.##", -0.004f, "  0.00"},
      {"####", -0.4f, "   0"},
      {"#.#", -0.01f, "0.0"},
  });
}

TEST(PictureFormat, ANumberTooWideIsPrintedWholeBehindAPercentSign) {
  ExpectAll({
      {"##.#", 100.0f, "%100.0"},
      {"##.#", 123.45f, "%123.5"},
      {"####", 10000.0f, "%10000"},
      {"####", -1000.0f, "%-1000"},
      {"###.##", 999.995f, "%1000.00"},
      {"###.##", -100.0f, "%-100.00"},
      {".##", -0.25f, "%-.25"},
      {"#", 10.0f, "%10"},
  });
}

TEST(PictureFormat, SignPlacesShowTheSignWhereTheTemplatePutsIt) {
  ExpectAll({
      {"+###", 5.0f, "  +5"},
      {"+###", -5.0f, "  -5"},
      {"+##.#", 0.25f, " +0.3"},
      {"###-", -5.0f, "  5-"},
      {"###-", 5.0f, "  5 "},
      {"###+", 5.0f, "  5+"},
      {"###+", -5.0f, "  5-"},
      {"+##", 123.0f, "%+123"},
  });
}

TEST(PictureFormat, ExponentFieldsKeepASignPlaceAndChooseTheExponentToFitTheDigits) {
  ExpectAll({
      {"##.###^^^^", 1.234E-5f, " 1.234E-05"},
      {"##.###^^^^", 0.0f, " 0.000E+00"},
      {"##.###^^^^", -47.25f, "-4.725E+01"},
      {"##.###^^^^", 9.9996f, " 1.000E+01"},
      {"##.###^^^^", std::numeric_limits<float>::max(), " 3.403E+38"},
      {"##.###^^^^", std::numeric_limits<float>::denorm_min(), " 1.401E-45"},
      {"####^^^^", 0.00005f, " 500E-07"},
      {"####^^^^", 0.02f, " 200E-04"},
      {"####^^^^", 0.0f, "   0E+00"},
      {"####^^^^", -0.5f, "-500E-03"},
      {"###.##^^^^", 2.0f, " 20.00E-01"},
      {"###.##^^^^", -2.0f, "-20.00E-01"},
      {"###.##^^^^", 0.0f, "  0.00E+00"},
      {"###.##^^^^", 123456.0f, " 12.35E+04"},
      {"##.##^^^^", 2.675f, " 2.68E+00"},
      {"   ##.###^^^^", 1000.0f, "    1.000E+03"},
      {"+##.##^^^^", 5.0f, "+50.00E-01"},
      {"+##.##^^^^", -5.0f, "-50.00E-01"},
      {"##.##^^^^-", -5.0f, "50.00E-01-"},
      {"#.##^^^^", 0.5f, " .50E+00"},
      {"#.##^^^^", -0.5f, "-.50E+00"},
  });
}

TEST(PictureFormat, TextFieldsCutOrFillTheTextToTheirWidth) {
  EXPECT_EQ(PictureFormat("\\        \\", "AB1"), "AB1       ");
  EXPECT_EQ(PictureFormat("\\      \\", "DEMAGNETIZE"), "DEMAGNET");
  EXPECT_EQ(PictureFormat("\\  \\", ""), "    ");
  EXPECT_EQ(PictureFormat("\\\\", "xyz"), "xy");
  EXPECT_EQ(PictureFormat("[\\  \\]", "ab"), "[ab  ]");
}

TEST(PictureFormat, OtherCharactersArePrintedUnchanged) {
  EXPECT_EQ(PictureFormat("E###", -5.0f), "E -5");
  EXPECT_EQ(PictureFormat(" ###", 6.0f), "   6");
  EXPECT_EQ(PictureFormat("Ok/Bad: #### / ####", {12, 3}), "Ok/Bad:   12 /    3");
  EXPECT_EQ(PictureFormat("O.P: ## ## ## ##", {6, 0, 6, 90}), "O.P:  6  0  6 90");
  EXPECT_EQ(PictureFormat("AVR###.##  ##.##", {1.5f, -2.25f}), "AVR  1.50  -2.25");
  EXPECT_EQ(PictureFormat("SIG###.### ##.###", {0.123f, 0.0456f}), "SIG  0.123  0.046");
  EXPECT_EQ(PictureFormat("#                ######.##  ######.##", {2, 1.5f, -0.25f}),
            "2                     1.50      -0.25");
  EXPECT_EQ(PictureFormat("\\x\\ a.b !&*$,_", {}), "\\x\\ a.b !&*$,_");
}

TEST(PictureFormat, AnOverflowWidensItsFieldAndShiftsTheRestOfTheLine) {
  EXPECT_EQ(PictureFormat("Ok/Bad: #### / ####", {10000, 3}), "Ok/Bad: %10000 /    3");
  EXPECT_EQ(PictureFormat("##.# %", 100.0f), "%100.0 %");
}

TEST(PictureFormat, TextAndNumberFieldsTakeTheirItemsInOrder) {
  const std::vector<FormatItem> items = {"AB1", "NRM", 1.5f, -7};
  EXPECT_EQ(PictureFormat("\\        \\\\      \\###.## ####", items),
            "AB1       NRM       1.50   -7");
}

TEST(PictureFormat, MoreItemsThanFieldsStartTheTemplateAgain) {
  EXPECT_EQ(PictureFormat("###", {1, 2, 3}), "  1  2  3");
  EXPECT_EQ(PictureFormat("A##,", {1, 2}), "A 1,A 2,");
  EXPECT_EQ(PictureFormat("## ##|", {1, 2, 3}), " 1  2| 3 ");
}

TEST(PictureFormat, OutputStopsAtTheFirstFieldWithoutAnItem) {
  // A list of one item ({5} alone would pass the single number).
  EXPECT_EQ(PictureFormat("Ok/Bad: #### / ####", {FormatItem(5)}), "Ok/Bad:    5 / ");
  EXPECT_EQ(PictureFormat("Ok/Bad: #### / ####", 5), "Ok/Bad:    5 / ");
  EXPECT_EQ(PictureFormat("Ok/Bad: #### / ####", {}), "Ok/Bad: ");
}

TEST(PictureFormat, AnItemOfTheWrongKindIsATypeMismatch) {
  try {
    PictureFormat("###", "abc");
    FAIL() << "a text went into a number field";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Code(), kTypeMismatch);
  }
  try {
    PictureFormat("\\  \\", 5.0f);
    FAIL() << "a number went into a text field";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Code(), kTypeMismatch);
  }
}

TEST(PictureFormat, ItemsForATemplateWithoutAFieldAreAnIllegalFunctionCall) {
  try {
    PictureFormat("no field", 5.0f);
    FAIL() << "a template without a field took a number";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.Code(), kIllegalFunctionCall);
  }
}

TEST(PictureFormat, AValueThatIsNotFiniteIsMarkedAsOverflow) {
  EXPECT_EQ(PictureFormat("###.##", std::numeric_limits<float>::infinity()), "%INF");
  EXPECT_EQ(PictureFormat("###.##", -std::numeric_limits<float>::infinity()), "%-INF");
  EXPECT_EQ(PictureFormat("##.##^^^^", std::numeric_limits<float>::quiet_NaN()), "%NAN");
}

TEST(PictureFormat, ANumberFitsItsTemplateOnlyFiniteAndWithoutTheOverflowMark) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* picture;
    float number;
    bool fits;
  } cases[] = {
      {"####", 9999, true},        {"####", -999, true},      {"####", 10000, false},
      {"####", -1000, false},      {"####", inf, false},      {"###.##", 999.99f, true},
      {"###.##", -99.99f, true},   {"###.##", 1000, false},   {"###.##^^^^", 3.4e38f, true},
      {"###.##^^^^", 1e-45f, true}, {"###.##^^^^", 0, true},   {"###.##^^^^", -inf, false},
      {"###.##^^^^", std::numeric_limits<float>::quiet_NaN(), false},
      {"####^^^^", 0.0005f, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitsPicture(c.picture, c.number), c.fits) << c.picture << " " << c.number;
  }
}

}  // namespace
}  // namespace common
