#include "link/config_file.h"

#include <gtest/gtest.h>

namespace instrument_link {
namespace {

TEST(ConfigFile, NumbersOnOneLineOrOnePerLineReadAlike) {
  for (const char* text : {"3,90,12,0,2\r\n", "3 90 12 0 2\r\n", "3\r\n90\r\n12\r\n0\r\n2\r\n",
                           "  3, 90 ,12,0,2 and whatever follows\r\n"}) {
    common::ConfigRecord r = ParseConfigRecord(text);
    EXPECT_EQ(r.orientationParams(1), 3) << text;
    EXPECT_EQ(r.orientationParams(2), 90) << text;
    EXPECT_EQ(r.orientationParams(3), 12) << text;
    EXPECT_EQ(r.orientationParams(4), 0) << text;
    EXPECT_EQ(r.comPort, 2) << text;
  }
}

TEST(ConfigFile, TooFewNumbersOrTextIsAnErrorNamingTheFile) {
  for (const char* text : {"", "3,90,12,0\r\n", "3,90,twelve,0,2\r\n", "3,90,12,0,2x\r\n"}) {
    try {
      ParseConfigRecord(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find("TOSK9.FAC"), std::string::npos);
    }
  }
}

TEST(ConfigFile, PortDigitIsTheLastCharacterOfThePortNumber) {
  EXPECT_EQ(PortDigit(1), "1");
  EXPECT_EQ(PortDigit(2), "2");
  EXPECT_EQ(PortDigit(12), "2");
}

TEST(ConfigFile, FirstDisallowedConventionIsReported) {
  struct Case {
    common::OrientationParams params;
    int first;
  } cases[] = {
      {{3, 90, 12, 0}, 0}, {{12, 0, 3, 90}, 0}, {{4, 0, 3, 90}, 1},
      {{6, 45, 5, 0}, 2},  {{6, 0, 3.5f, 0}, 3}, {{6, 0, 9, 1}, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstInvalidOrientationParam(c.params), c.first);
}

TEST(ConfigFile, InvalidParameterMessageUsesThePlainNumberForm) {
  EXPECT_EQ(InvalidParameterLine(1), "INVALID PARAMETER  1  !!");
  EXPECT_EQ(InvalidParameterLine(2), "INVALID PARAMETER  2  !!");
}

}  // namespace
}  // namespace instrument_link
