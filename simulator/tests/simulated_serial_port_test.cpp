#include "simulator/simulated_serial_port.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/virtual_clock.h"
#include "simulator/tests/line_reading.h"

namespace simulator {
namespace {

using platform::Millis;
using testing::Classify;
using testing::LineKind;
using testing::ParseDataLine;

struct Received {
  std::string bytes;
  Millis first = -1;  // when the first byte could be read
  Millis last = -1;   // when the line feed could be read
};

// The instrument on the virtual clock, read as a program reads it: waiting
// on the clock with the port as its source.
class SimulatedPortTest : public ::testing::Test {
 protected:
  static InstrumentConfig Quick() {
    InstrumentConfig config;
    config.measureTime = 1'000'000;
    config.correctionTime = 2'000'000;
    config.holderMoveTime = 500'000;
    config.noise = 0;
    return config;
  }

  void Start(InstrumentConfig config) { port_.emplace(clock_, std::move(config)); }
  SimulatedSerialPort& Port() { return *port_; }

  // Reads up to and including a line feed, or what came before the deadline.
  Received ReadLine(Millis timeout = 60'000) {
    Received r;
    const Millis deadline = clock_.Now() + timeout;
    platform::InputSource* sources[] = {&*port_};
    for (;;) {
      if (auto c = port_->ReadChar()) {
        if (r.bytes.empty()) r.first = clock_.Now();
        r.bytes.push_back(*c);
        if (*c == '\n') {
          r.last = clock_.Now();
          return r;
        }
        continue;
      }
      if (clock_.Now() >= deadline) return r;
      clock_.WaitUntil(deadline, sources);
    }
  }

  std::vector<std::string> ReadLines(std::size_t count) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) lines.push_back(ReadLine().bytes);
    return lines;
  }

  // Lets time pass and collects whatever arrives meanwhile.
  std::string Collect(Millis duration) {
    std::string bytes;
    const Millis deadline = clock_.Now() + duration;
    platform::InputSource* sources[] = {&*port_};
    while (clock_.Now() < deadline) {
      while (auto c = port_->ReadChar()) bytes.push_back(*c);
      clock_.WaitUntil(deadline, sources);
    }
    while (auto c = port_->ReadChar()) bytes.push_back(*c);
    return bytes;
  }

  platform::testing::VirtualClock clock_;
  std::optional<SimulatedSerialPort> port_;
};

std::string Line(std::string_view text) { return MakeLine(text); }

TEST_F(SimulatedPortTest, RemoteCommandIsAnsweredAtTheLinePace) {
  Start(InstrumentConfig{});
  Port().Write("R");
  EXPECT_EQ(Port().Available(), 0u);
  Received r = ReadLine();
  EXPECT_EQ(r.bytes, Line("** REMOTE"));
  // The answer starts 20 ms after the command; each character takes 11 bits
  // at 4800 baud, so the 27th has arrived 61.875 ms after the start.
  EXPECT_EQ(r.first, 23);
  EXPECT_EQ(r.last, 82);
  EXPECT_TRUE(Port().Instrument().RemoteMode());
  EXPECT_EQ(Port().NextReadyTime(), std::nullopt);
}

TEST_F(SimulatedPortTest, WithoutPacingALineArrivesWhole) {
  InstrumentConfig config;
  config.pacing = false;
  Start(config);
  Port().Write("Q");
  Received r = ReadLine();
  EXPECT_EQ(r.bytes, Line("** LOCAL"));
  EXPECT_EQ(r.first, 20);
  EXPECT_EQ(r.last, 20);
  EXPECT_FALSE(Port().Instrument().RemoteMode());
}

TEST_F(SimulatedPortTest, LinesOfTwoCommandsFollowEachOtherWithoutMixing) {
  Start(InstrumentConfig{});
  Port().Write("RS");
  Received first = ReadLine();
  Received second = ReadLine();
  EXPECT_EQ(first.bytes, Line("** REMOTE"));
  EXPECT_EQ(second.bytes, Line("** STOP"));
  // The second line starts when the first has been sent: 20 + 61.875 ms.
  EXPECT_EQ(second.first, 85);   // 81.875 + 2.292
  EXPECT_EQ(second.last, 144);   // 81.875 + 61.875
}

TEST_F(SimulatedPortTest, SimpleCommandsHaveOneAnswerLineEach) {
  struct Case {
    std::string command;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"R", "** REMOTE"},         {"Q", "** LOCAL"},          {"S", "** STOP"},
      {"A", "** AUTO RANGE"},     {"I", "** RANGE E-04L"},    {"K", "** RANGE E-03"},
      {"N", "** RANGE E 00"},     {"P", "** RANGE E 02"},     {"@", "** REPEAT"},
      {"q", "** ILLEGAL COMMAND"}, {"Z", "** ILLEGAL COMMAND"}, {"4", "** ILLEGAL COMMAND"},
  };
  for (const Case& c : cases) {
    Start(Quick());
    Port().Write(c.command);
    EXPECT_EQ(Collect(10'000), Line(c.answer)) << c.command;
  }
}

TEST_F(SimulatedPortTest, LineEndsBlanksFAndXOutsideASeriesAreNotAnswered) {
  Start(Quick());
  Port().Write("\r\n F X");
  EXPECT_EQ(Port().NextReadyTime(), std::nullopt);
  EXPECT_EQ(Collect(10'000), "");
  EXPECT_EQ(Port().ReceivedCommands(), "\r\n F X");
}

TEST_F(SimulatedPortTest, ExecuteMeasuresPositionsOneTwoThreeOfTheAutomaticHolder) {
  InstrumentConfig config = Quick();
  config.specimens = {{0.0123, -0.0045, 0.0321}};
  Start(config);
  Port().Write("E");
  std::vector<Received> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(ReadLine());
  const std::vector<std::pair<double, double>> expected = {
      {0.0123, 0.0321}, {-0.0045, 0.0321}, {0.0123, -0.0045}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(lines[i].bytes);
    auto parsed = ParseDataLine(lines[i].bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->position, i + 1);
    EXPECT_EQ(parsed->rangeText, "E-03 A/m");
    EXPECT_NEAR(parsed->FirstValue(), expected[i].first, 5e-6);
    EXPECT_NEAR(parsed->SecondValue(), expected[i].second, 5e-6);
    // One measuring time per position.
    EXPECT_EQ(lines[i].last, 1000 * (i + 1) + 62);
  }
  EXPECT_FALSE(Port().Instrument().Measuring());
  EXPECT_EQ(Collect(10'000), "");
}

TEST_F(SimulatedPortTest, ReadingsStayWithinTheNoiseBound) {
  InstrumentConfig config = Quick();
  config.noise = 0.01;
  config.seed = 7;
  config.specimens = {{0.0123, -0.0045, 0.0321}};
  Start(config);
  const double modulus = std::sqrt(0.0123 * 0.0123 + 0.0045 * 0.0045 + 0.0321 * 0.0321);
  const double bound = 0.01 * modulus + 0.005e-3;  // noise and rounding
  bool anyOff = false;
  for (int cycle = 0; cycle < 5; ++cycle) {
    Port().Write("E");
    for (const std::string& line : ReadLines(3)) {
      auto parsed = ParseDataLine(line);
      ASSERT_TRUE(parsed) << line;
      auto exact = ReadingsForPosition(HolderKind::Automatic, parsed->position,
                                       config.specimens[0], 0, 0);
      EXPECT_NEAR(parsed->FirstValue(), exact->first, bound) << line;
      EXPECT_NEAR(parsed->SecondValue(), exact->second, bound) << line;
      anyOff = anyOff || std::abs(parsed->FirstValue() - exact->first) > 0.006e-3;
    }
  }
  EXPECT_TRUE(anyOff) << "the noise should show";
}

TEST_F(SimulatedPortTest, SameSeedGivesTheSameReadings) {
  InstrumentConfig config = Quick();
  config.noise = 0.01;
  config.seed = 42;
  Start(config);
  Port().Write("E");
  auto first = ReadLines(3);
  Start(config);
  Port().Write("E");
  EXPECT_EQ(ReadLines(3), first);
}

TEST_F(SimulatedPortTest, StandardHolderReportsTheComponentPairsOfItsSixPositions) {
  InstrumentConfig config = Quick();
  config.holder = HolderKind::Standard;
  config.specimens = {{0.001, 0.002, 0.003}};
  config.offset1 = 0.0001;
  config.offset2 = 0.0002;
  Start(config);
  const std::vector<std::pair<double, double>> expected = {
      {0.0009, 0.0032}, {0.0019, 0.0032}, {0.0011, 0.0028},
      {0.0021, 0.0028}, {0.0011, 0.0018}, {0.0009, 0.0022}};
  for (int p = 1; p <= 6; ++p) {
    Port().Write(std::string(1, static_cast<char>('0' + p)));
    std::string line = ReadLine().bytes;
    auto parsed = ParseDataLine(line);
    ASSERT_TRUE(parsed) << line;
    EXPECT_EQ(parsed->position, p);
    EXPECT_NEAR(parsed->FirstValue(), expected[p - 1].first, 5e-7) << line;
    EXPECT_NEAR(parsed->SecondValue(), expected[p - 1].second, 5e-7) << line;
  }
  Port().Write("E");
  EXPECT_EQ(ReadLine().bytes, Line("** ILLEGAL COMMAND"));
  Port().Write("i");
  EXPECT_EQ(ReadLine().bytes, Line("** ILLEGAL COMMAND"));
}

TEST_F(SimulatedPortTest, SpecimenVectorsChangeWithEachMeasuringCycle) {
  InstrumentConfig config = Quick();
  config.specimens = {{0.01, 0.02, 0.03}, {-0.04, -0.05, -0.06}};
  Start(config);
  auto firstReadingOf = [](const std::string& line) {
    auto parsed = ParseDataLine(line);
    EXPECT_TRUE(parsed) << line;
    return parsed ? parsed->FirstValue() : 0.0;
  };
  std::vector<double> xs;
  for (int cycle = 0; cycle < 3; ++cycle) {
    Port().Write("E");
    xs.push_back(firstReadingOf(ReadLines(3)[0]));
  }
  EXPECT_NEAR(xs[0], 0.01, 1e-6);
  EXPECT_NEAR(xs[1], -0.04, 1e-6);
  EXPECT_NEAR(xs[2], 0.01, 1e-6);  // the list starts again

  // Position 1 measured again and again (a sensitivity series) stays with
  // one specimen; a new cycle starts with position 1 after position 2.
  Port().Write("1");
  EXPECT_NEAR(firstReadingOf(ReadLine().bytes), -0.04, 1e-6);
  Port().Write("1");
  EXPECT_NEAR(firstReadingOf(ReadLine().bytes), -0.04, 1e-6);
  Port().Write("2");
  ReadLine();
  Port().Write("1");
  EXPECT_NEAR(firstReadingOf(ReadLine().bytes), 0.01, 1e-6);
}

TEST_F(SimulatedPortTest, ManualRangeHoldsUntilAutoRange) {
  InstrumentConfig config = Quick();
  config.specimens = {{0.0123, -0.0045, 0.0321}};
  Start(config);
  Port().Write("L");
  EXPECT_EQ(ReadLine().bytes, Line("** RANGE E-02"));
  Port().Write("1");
  EXPECT_EQ(ReadLine().bytes, Line("P1   1.23   3.21 E-02 A/m"));
  Port().Write("J");
  EXPECT_EQ(ReadLine().bytes, Line("** RANGE E-04"));
  Port().Write("1");
  EXPECT_EQ(ReadLine().bytes, Line("P1 OVERFLOW      E-04 A/m"));
  Port().Write("A");
  EXPECT_EQ(ReadLine().bytes, Line("** AUTO RANGE"));
  Port().Write("1");
  EXPECT_EQ(ReadLine().bytes, Line("P1  12.30  32.10 E-03 A/m"));
}

TEST_F(SimulatedPortTest, AutoRangePicksTheExponentOfEachPosition) {
  InstrumentConfig config = Quick();
  // x and z fit E-3 at position 1; y needs E-2 at positions 2 and 3.
  config.specimens = {{0.0123, 0.5, 0.0321}};
  Start(config);
  Port().Write("E");
  auto lines = ReadLines(3);
  EXPECT_EQ(lines[0], Line("P1  12.30  32.10 E-03 A/m"));
  EXPECT_EQ(lines[1], Line("P2  50.00   3.21 E-02 A/m"));
  EXPECT_EQ(lines[2], Line("P3   1.23  50.00 E-02 A/m"));
}

TEST_F(SimulatedPortTest, RepeatSeriesRunsUntilExitAndFinishesTheMeasurementUnderWay) {
  Start(Quick());
  Port().Write("@");
  EXPECT_EQ(ReadLine().bytes, Line("** REPEAT"));
  Port().Write("1");
  for (int i = 0; i < 5; ++i) {
    Received r = ReadLine();
    EXPECT_EQ(Classify(r.bytes), LineKind::Data) << r.bytes;
    EXPECT_EQ(r.bytes.substr(0, 2), "P1");
  }
  // Half way through the sixth measurement.
  clock_.Advance(500);
  Port().Write("X");
  Received last = ReadLine();
  EXPECT_EQ(last.bytes.substr(0, 2), "P1");
  EXPECT_EQ(Collect(10'000), "");
  EXPECT_FALSE(Port().Instrument().Measuring());
}

TEST_F(SimulatedPortTest, RepeatWithExecuteRepeatsEachPositionInTurn) {
  Start(Quick());
  Port().Write("@E");
  EXPECT_EQ(ReadLine().bytes, Line("** REPEAT"));
  std::string positions;
  for (int p = 1; p <= 3; ++p) {
    for (int i = 0; i < 3; ++i) positions += ReadLine().bytes.substr(1, 1);
    Port().Write("X");
    positions += ReadLine().bytes.substr(1, 1);
  }
  EXPECT_EQ(positions, "111122223333");
  EXPECT_EQ(Collect(10'000), "");
}

TEST_F(SimulatedPortTest, StopEndsAMeasurementWithoutItsLines) {
  Start(Quick());
  Port().Write("E");
  EXPECT_EQ(ReadLine().bytes.substr(0, 2), "P1");
  Port().Write("S");
  EXPECT_EQ(ReadLine().bytes, Line("** STOP"));
  EXPECT_EQ(Collect(10'000), "");
  // Also a series, and an armed repeat mode.
  Port().Write("@1");
  EXPECT_EQ(ReadLine().bytes, Line("** REPEAT"));
  ReadLine();
  Port().Write("S");
  EXPECT_EQ(Collect(10'000), Line("** STOP"));
  Port().Write("@S1");
  EXPECT_EQ(ReadLines(3)[2].substr(0, 2), "P1");
  EXPECT_EQ(Collect(10'000), "");
}

TEST_F(SimulatedPortTest, StartsWhileBusyAreRefused) {
  Start(Quick());
  Port().Write("E");
  Port().Write("1");
  Port().Write("@");
  Port().Write("C");
  EXPECT_EQ(ReadLines(3), (std::vector<std::string>{Line("** BUSY"), Line("** BUSY"),
                                                     Line("** BUSY")}));
  // R, A and the ranges are answered in the middle of a measurement.
  Port().Write("R");
  EXPECT_EQ(ReadLine().bytes, Line("** REMOTE"));
  EXPECT_EQ(ReadLine().bytes.substr(0, 2), "P1");
}

TEST_F(SimulatedPortTest, CorrectionOfTheAutomaticHolderReportsH1ThenH3) {
  Start(Quick());
  Port().Write("FC");
  Received h1 = ReadLine();
  EXPECT_EQ(h1.bytes, Line("H1 CORRECTION RUNNING"));
  EXPECT_TRUE(Port().Instrument().CorrectionRunning());
  Port().Write("1");
  EXPECT_EQ(ReadLine().bytes, Line("** BUSY"));
  Port().Write("S");  // a stop leaves the correction running to its end
  EXPECT_EQ(ReadLine().bytes, Line("** STOP"));
  Received h3 = ReadLine();
  EXPECT_EQ(h3.bytes, Line("H3 CORRECTION COMPLETE"));
  EXPECT_EQ(h3.last, 20 + 2000 + 62);
  EXPECT_FALSE(Port().Instrument().CorrectionRunning());
}

TEST_F(SimulatedPortTest, CalibrationOfTheStandardHolderSendsNoHolderStatusLines) {
  InstrumentConfig config = Quick();
  config.holder = HolderKind::Standard;
  Start(config);
  Port().Write("C");
  EXPECT_EQ(Collect(10'000), Line("** CALIBRATION O.K."));
}

// The index-pulse test's cycle: "i", a 2 s pause, "1", 3 s, "S" and one
// block read. The measurement outlasts the pause, so the block after "S" is
// the stop answer and the next "i" is answered by its own line.
TEST_F(SimulatedPortTest, IndexPulseCycleKeepsOneAnswerPerBlockRead) {
  Start(InstrumentConfig{});
  for (int cycle = 0; cycle < 3; ++cycle) {
    Port().Write("i");
    EXPECT_EQ(ReadLine().bytes, "** O.K." + std::string(18, ' ') + "\r\n");
    clock_.Advance(2000);
    Port().Write("1");
    clock_.Advance(3000);
    Port().Write("S");
    EXPECT_EQ(ReadLine().bytes, Line("** STOP"));
    clock_.Advance(1000);
  }
}

TEST_F(SimulatedPortTest, FaultsSpoilTheLinesTheyAreAimedAt) {
  struct Case {
    const char* name;
    Fault fault;
    std::string command;
    std::string expected;  // everything that arrives
  };
  Fault silence{FaultKind::Silence};
  Fault partial{FaultKind::PartialLine};
  Fault overflow{FaultKind::Overflow};
  Fault wrong{FaultKind::WrongPosition};
  wrong.positionChar = '7';
  Fault exponent{FaultKind::Exponent};
  exponent.exponent = "-99";
  Fault dataOnly{FaultKind::PartialLine};
  dataOnly.dataLinesOnly = true;
  Fault skipOne{FaultKind::Silence};
  skipOne.skip = 1;
  Fault every{FaultKind::Silence};
  every.count = Fault::kEveryLine;
  const std::string remote = Line("** REMOTE");
  const std::string p1 = Line("P1  12.30  32.10 E-03 A/m");
  const std::vector<Case> cases = {
      {"silence", silence, "RR", remote},
      {"partial", partial, "R", remote.substr(0, 26)},
      {"overflow passes other lines", overflow, "R1", remote + Line("P1 OVERFLOW      E-03 A/m")},
      {"wrong position", wrong, "1", Line("P7  12.30  32.10 E-03 A/m")},
      {"exponent passes other lines", exponent, "R1", remote + Line("P1  12.30  32.10 E-99 A/m")},
      {"data lines only", dataOnly, "R1", remote + p1.substr(0, 26)},
      {"skip", skipOne, "RRR", remote + remote},
      {"every line", every, "RR1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(Quick());
    Port().InjectFault(c.fault);
    std::string arrived;
    for (char command : c.command) {
      Port().Write(std::string(1, command));
      arrived += Collect(3000);
    }
    EXPECT_EQ(arrived, c.expected);
    // The fault has worn off, but for the one on every line.
    Port().Write("R");
    EXPECT_EQ(Collect(3000), c.fault.count == Fault::kEveryLine ? "" : remote);
  }
}

TEST_F(SimulatedPortTest, GarbageIsAWholeLineOfNoKnownKind) {
  Start(Quick());
  Fault garbage{FaultKind::Garbage};
  garbage.count = 20;
  Port().InjectFault(garbage);
  for (int i = 0; i < 20; ++i) {
    Port().Write("R");
    Received r = ReadLine();
    ASSERT_EQ(r.bytes.size(), kLineLength);
    EXPECT_EQ(r.bytes.substr(25), "\r\n");
    EXPECT_NE(r.bytes, Line("** REMOTE"));
    EXPECT_NE(r.bytes[0], 'P');
    EXPECT_NE(r.bytes[0], 'H');
    for (std::size_t k = 0; k < 25; ++k) {
      EXPECT_GT(r.bytes[k], ' ');
      EXPECT_LT(r.bytes[k], 0x7f);
    }
  }
  Port().Write("R");
  EXPECT_EQ(ReadLine().bytes, Line("** REMOTE"));
}

TEST_F(SimulatedPortTest, SlowCharactersStretchALineBeyondTheLineReadersLimit) {
  Start(InstrumentConfig{});
  Fault slow{FaultKind::SlowCharacters};
  slow.gap = 300'000;
  Port().InjectFault(slow);
  Port().Write("R");
  Received r = ReadLine();
  EXPECT_EQ(r.bytes, Line("** REMOTE"));
  // 26 gaps of 300 ms besides the 27 character times.
  EXPECT_EQ(r.last, 20 + 26 * 300 + 62);
  EXPECT_GT(r.last - r.first, 5000);
}

TEST_F(SimulatedPortTest, TranscriptShowsCommandsAndLinesUpToNow) {
  Start(InstrumentConfig{});
  Port().Write("R");
  clock_.Advance(10);
  ASSERT_EQ(Port().Transcript().size(), 1u);
  ReadLine();
  const auto& transcript = Port().Transcript();
  ASSERT_EQ(transcript.size(), 2u);
  EXPECT_EQ(FormatTranscriptEntry(transcript[0]), "        0 < R");
  EXPECT_EQ(FormatTranscriptEntry(transcript[1]), "       20 > ** REMOTE                \\r\\n");
  EXPECT_EQ(transcript[1].end, 20'000 + 61'875);
  EXPECT_EQ(Port().ReceivedCommands(), "R");
}

TEST(Transcript, EscapesLineEndsAndControlCharacters) {
  EXPECT_EQ(EscapeBytes("a\r\nb\\c\x01\x7f"), "a\\r\\nb\\\\c\\x01\\x7F");
  TranscriptEntry note{TranscriptEntry::Kind::Note, 1'234'567, 1'234'567, "fault: silence"};
  EXPECT_EQ(FormatTranscriptEntry(note), "     1234 # fault: silence");
}

}  // namespace
}  // namespace simulator
