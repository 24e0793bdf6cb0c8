#include "simulator/mk9sim_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace simulator {
namespace {

TEST(Mk9SimOptions, DefaultsStandForAnAutomaticHolderInAutoRange) {
  Mk9SimParse parse = ParseMk9SimOptions({});
  ASSERT_EQ(parse.error, "");
  const InstrumentConfig& c = parse.options.instrument;
  EXPECT_EQ(c.holder, HolderKind::Automatic);
  EXPECT_FALSE(c.range);
  EXPECT_TRUE(c.pacing);
  EXPECT_EQ(c.measureTime, 4'000'000);
  ASSERT_EQ(c.specimens.size(), 1u);
  EXPECT_TRUE(parse.options.linkPath.empty());
  EXPECT_TRUE(parse.options.transcriptPath.empty());
  EXPECT_FALSE(parse.options.help);
}

TEST(Mk9SimOptions, EveryOptionSetsItsPart) {
  Mk9SimParse parse = ParseMk9SimOptions(
      {"--link", "/tmp/mk9", "--transcript", "/tmp/t.log", "--holder", "standard", "--specimen",
       "1,-2,3e-3", "--specimen", "0.5,0,0", "--range", "E-4L", "--seed", "99", "--noise", "0",
       "--offsets", "0.1,-0.2", "--measure-ms", "150", "--reply-ms", "5", "--correction-ms",
       "700", "--move-ms", "30", "--pacing", "off", "--digits", "zero", "--fault",
       "slow,gap=50", "--fault", "overflow,skip=2,count=all"});
  ASSERT_EQ(parse.error, "");
  const Mk9SimOptions& o = parse.options;
  const InstrumentConfig& c = o.instrument;
  EXPECT_EQ(o.linkPath, "/tmp/mk9");
  EXPECT_EQ(o.transcriptPath, "/tmp/t.log");
  EXPECT_EQ(c.holder, HolderKind::Standard);
  ASSERT_EQ(c.specimens.size(), 2u);
  EXPECT_EQ(c.specimens[0].x, 1);
  EXPECT_EQ(c.specimens[0].y, -2);
  EXPECT_EQ(c.specimens[0].z, 3e-3);
  EXPECT_EQ(c.specimens[1].x, 0.5);
  ASSERT_TRUE(c.range);
  EXPECT_EQ(c.range->command, 'I');
  EXPECT_EQ(c.seed, 99u);
  EXPECT_EQ(c.noise, 0);
  EXPECT_EQ(c.offset1, 0.1);
  EXPECT_EQ(c.offset2, -0.2);
  EXPECT_EQ(c.measureTime, 150'000);
  EXPECT_EQ(c.replyDelay, 5'000);
  EXPECT_EQ(c.correctionTime, 700'000);
  EXPECT_EQ(c.holderMoveTime, 30'000);
  EXPECT_FALSE(c.pacing);
  EXPECT_EQ(c.digits, DigitStyle::ZeroPadded);
  ASSERT_EQ(c.faults.size(), 2u);
  EXPECT_EQ(c.faults[0].kind, FaultKind::SlowCharacters);
  EXPECT_EQ(c.faults[0].gap, 50'000);
  EXPECT_EQ(c.faults[1].kind, FaultKind::Overflow);
  EXPECT_EQ(c.faults[1].skip, 2);
  EXPECT_EQ(c.faults[1].count, Fault::kEveryLine);
}

TEST(Mk9SimOptions, RangesByNameOrCommandLetter) {
  struct Case {
    const char* text;
    char command;  // 0 for auto range
  };
  const std::vector<Case> cases = {{"auto", 0},  {"E-4L", 'I'}, {"E-4", 'J'}, {"E-3", 'K'},
                                   {"E+0", 'N'}, {"E+2", 'P'},  {"M", 'M'}};
  for (const Case& c : cases) {
    Mk9SimParse parse = ParseMk9SimOptions({"--range", c.text});
    ASSERT_EQ(parse.error, "") << c.text;
    if (c.command == 0) {
      EXPECT_FALSE(parse.options.instrument.range) << c.text;
    } else {
      ASSERT_TRUE(parse.options.instrument.range) << c.text;
      EXPECT_EQ(parse.options.instrument.range->command, c.command) << c.text;
    }
  }
}

TEST(Mk9SimOptions, FaultDescriptionsReadEverySetting) {
  Fault f;
  EXPECT_EQ(ParseFault("wrong-position,data,char=9,skip=3,count=2", f), "");
  EXPECT_EQ(f.kind, FaultKind::WrongPosition);
  EXPECT_TRUE(f.dataLinesOnly);
  EXPECT_EQ(f.positionChar, '9');
  EXPECT_EQ(f.skip, 3);
  EXPECT_EQ(f.count, 2);
  Fault e;
  EXPECT_EQ(ParseFault("exponent,exp=-99,skip=1", e), "");
  EXPECT_EQ(e.kind, FaultKind::Exponent);
  EXPECT_EQ(e.exponent, "-99");
  EXPECT_EQ(e.skip, 1);
  for (const char* bad : {"exponent,exp=99", "exponent,exp=+9", "exponent,exp=+9x"}) {
    Fault b;
    EXPECT_EQ(ParseFault(bad, b), "exp needs a sign and two digits") << bad;
  }
  Fault p;
  EXPECT_EQ(ParseFault("partial,keep=10", p), "");
  EXPECT_EQ(p.kind, FaultKind::PartialLine);
  EXPECT_EQ(p.keep, 10u);
  Fault s;
  EXPECT_EQ(ParseFault("silence,count=all", s), "");
  EXPECT_EQ(s.kind, FaultKind::Silence);
  EXPECT_EQ(s.count, Fault::kEveryLine);
  Fault g;
  EXPECT_EQ(ParseFault("garbage", g), "");
  EXPECT_EQ(g.kind, FaultKind::Garbage);
  EXPECT_EQ(g.count, 1);
}

TEST(Mk9SimOptions, WrongCommandLinesAreRefusedWithAReason) {
  const std::vector<std::vector<std::string>> cases = {
      {"--holder", "sideways"},
      {"--specimen", "1,2"},
      {"--specimen", "1,2,x"},
      {"--range", "E-5"},
      {"--seed", "-1"},
      {"--noise", "-0.1"},
      {"--measure-ms", "1.5"},
      {"--pacing", "maybe"},
      {"--digits", "roman"},
      {"--fault", "flood"},
      {"--fault", "partial,keep=27"},
      {"--fault", "silence,count=0"},
      {"--fault", "silence,loud"},
      {"--transcript"},
      {"--bogus", "1"},
      {"stray"},
  };
  for (const auto& arguments : cases) {
    Mk9SimParse parse = ParseMk9SimOptions(arguments);
    EXPECT_NE(parse.error, "") << arguments[0];
  }
}

TEST(Mk9SimOptions, HelpIsRecognisedAndNamesEveryOption) {
  EXPECT_TRUE(ParseMk9SimOptions({"--help"}).options.help);
  std::string help = kMk9SimHelp;
  for (const char* option :
       {"--link", "--transcript", "--holder", "--specimen", "--range", "--seed", "--noise",
        "--offsets", "--measure-ms", "--reply-ms", "--correction-ms", "--move-ms", "--pacing",
        "--digits", "--fault", "--help"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace simulator
