// The serial routines of the remanence programs on the virtual clock: the
// flush and drain before the handshake, the handshake and its error page,
// the time-limited line reader and its fatal page, and the reply reads of
// the program end.

#include "link/serial_link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/console.h"
#include "platform/testing/fake_machine.h"

namespace instrument_link {
namespace {

using platform::Millis;
using platform::Trap;
using platform::TrapState;

constexpr const char* kAdvice = "Switch off and on MK-9X and run TOSK9X program again";

// How a routine that may end the program came back.
struct Outcome {
  bool ended = false;  // platform::ProgramEnd was thrown
  int exitCode = 0;
  bool scriptOut = false;  // it waited for more than the test scripted
};

template <typename F>
Outcome RunToEnd(F&& routine) {
  try {
    routine();
  } catch (const platform::ProgramEnd& end) {
    return {true, end.exitCode, false};
  } catch (const platform::testing::ScriptExhausted&) {
    return {false, 0, true};
  }
  return {};
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Padded(const std::string& visible) {
  std::string line = visible;
  line.resize(25, ' ');
  return line;
}

class SerialLinkTest : public ::testing::Test {
 protected:
  HandshakeSettings Settings(Millis timeout = 10000) { return {"1", timeout, kAdvice, false}; }

  Millis RemoteSentAt() const {
    for (const auto& w : m.serial.Written()) {
      if (w.byte == 'R') return w.at;
    }
    return -1;
  }
  std::string Text(int row) { return Trimmed(m.screen.VisibleRow(row)); }

  platform::testing::FakeMachine m;
};

// --- the handshake ---

TEST_F(SerialLinkTest, AnyTextEndingInALineFeedAnswersTheHandshake) {
  const std::vector<std::string> answers = {
      "** REMOTE                \r\n",
      "** ILLEGAL COMMAND       \r\n",  // not the remote reply: still an answer
      "x\n",
      "\n",
  };
  for (const std::string& answer : answers) {
    platform::testing::FakeMachine fresh;
    fresh.serial.OnWrite([&](std::string_view bytes) {
      if (bytes == "R") fresh.serial.Send(answer, fresh.clock.Now() + 20);
    });
    Outcome outcome = RunToEnd([&] { StartUpHandshake(fresh.runtime, Settings()); });
    EXPECT_FALSE(outcome.ended) << answer;
    EXPECT_FALSE(outcome.scriptOut) << answer;
    EXPECT_EQ(fresh.serial.WrittenText(), "R") << answer;
    EXPECT_EQ(fresh.serialOpener.OpenHandles(), 1) << "the line stays open";
    ASSERT_EQ(fresh.serialOpener.Opens().size(), 1u);
    EXPECT_EQ(fresh.serialOpener.Opens()[0].portDigit, 1);
    EXPECT_FALSE(fresh.serialOpener.Opens()[0].awaitModemLines);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(Trimmed(fresh.screen.VisibleRow(row)), "") << "nothing shown, row " << row;
    }
  }
}

TEST_F(SerialLinkTest, AnswerWhoseLineFeedComesJustWithinTheTimeOutIsAccepted) {
  m.serial.OnWrite([this](std::string_view bytes) {
    if (bytes != "R") return;
    m.serial.Send("** REM", m.clock.Now() + 20);
    m.serial.Arrive("\n", m.clock.Now() + 9990);
  });
  Outcome outcome = RunToEnd([&] { StartUpHandshake(m.runtime, Settings()); });
  EXPECT_FALSE(outcome.ended);
  EXPECT_EQ(m.clock.Now(), RemoteSentAt() + 9990);
  EXPECT_EQ(m.speaker.Beeps(), 0);
}

// The collected text, the time-out and the restart advice of the page.
struct TimeOutCase {
  Millis timeout;
  std::string early;  // arrives 20 ms after "R"
  std::string late;   // arrives 50 ms after the time-out
  std::string advice;
  std::string shown;  // row 2 of the page
};

TEST_F(SerialLinkTest, NoAnswerLineWithinTheTimeOutGivesTheErrorPageAndEndsAfterAKey) {
  const std::vector<TimeOutCase> cases = {
      {10000, "** REM", "OTE\r\n", kAdvice, "** REM"},
      {10000, "", "", kAdvice, ""},
      {3000, "** REMOTE  ", "\r\n", "Switch off and on MK-9 and run TOSK9 program again",
       "** REMOTE"},
  };
  for (const TimeOutCase& c : cases) {
    platform::testing::FakeMachine f;
    f.screen.SetSoftKeyLabel(1, "REMOTE");
    f.screen.ShowSoftKeys(true);
    f.serial.OnWrite([&](std::string_view bytes) {
      if (bytes != "R") return;
      if (!c.early.empty()) f.serial.Send(c.early, f.clock.Now() + 20);
      if (!c.late.empty()) f.serial.Send(c.late, f.clock.Now() + c.timeout + 50);
    });
    f.keyboard.Press(platform::Key::Char('y'), 30000);
    HandshakeSettings settings{"1", c.timeout, c.advice, false};

    Outcome outcome = RunToEnd([&] { StartUpHandshake(f.runtime, settings); });

    EXPECT_TRUE(outcome.ended) << c.timeout;
    EXPECT_EQ(outcome.exitCode, kFatalExitCode);
    const Millis sent = f.serial.Written().at(0).at;
    const std::vector<std::string> page = {
        "####  RS-232  COMMUNICATION  ERROR",
        c.shown,
        "Current communication  port : COM1",
        "For change edit the file TOSK9.FAC",
        "",
        c.advice,
        "",
        "Press any key to abort program",
    };
    for (std::size_t i = 0; i < page.size(); ++i) {
      EXPECT_EQ(Trimmed(f.screen.Row(static_cast<int>(i) + 1)), page[i]) << "row " << i + 1;
    }
    std::vector<Millis> beeps = f.speaker.BeepTimes();
    ASSERT_EQ(beeps.size(), 3u);
    EXPECT_GT(beeps[0], sent + c.timeout) << "not before the time-out";
    EXPECT_LE(beeps[0], sent + c.timeout + 5);
    EXPECT_EQ(f.clock.Now(), 30000) << "the page waits for the key";
    EXPECT_EQ(f.serialOpener.OpenHandles(), 0);
    EXPECT_FALSE(f.screen.SoftKeysShown());
  }
}

TEST_F(SerialLinkTest, ErrorPageWaitsForAKeyBeforeTheEnd) {
  Outcome outcome = RunToEnd([&] { StartUpHandshake(m.runtime, Settings()); });
  EXPECT_TRUE(outcome.scriptOut) << "ended without a key";
  EXPECT_EQ(Text(1), "####  RS-232  COMMUNICATION  ERROR");
}

TEST_F(SerialLinkTest, PortThatCannotBeOpenedGivesTheErrorPageWithTheReason) {
  m.serialOpener.Fail("COM1: no such device");
  m.keyboard.Press(platform::Key::Char(' '), 100);
  Outcome outcome = RunToEnd([&] { StartUpHandshake(m.runtime, Settings()); });
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.exitCode, kFatalExitCode);
  EXPECT_EQ(Text(1), "####  RS-232  COMMUNICATION  ERROR");
  EXPECT_EQ(Text(2), "COM1: no such device");
  EXPECT_EQ(Text(3), "Current communication  port : COM1");
}

// --- flush and drain ---

TEST_F(SerialLinkTest, LineWaitingBeforeTheHandshakeIsNotTakenAsTheAnswer) {
  // The instrument was switched on talking.
  const Millis lastChar = m.serial.SendLine(Padded("** REMOTE"), 0);
  m.keyboard.Press(platform::Key::Char(' '), 30000);
  Outcome outcome = RunToEnd([&] { StartUpHandshake(m.runtime, Settings()); });
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(RemoteSentAt(), lastChar + 101) << "sent once the line had been quiet";
  EXPECT_EQ(Text(1), "####  RS-232  COMMUNICATION  ERROR");
  EXPECT_EQ(Text(2), "") << "nothing came after the command";
}

struct ChatterCase {
  const char* what;
  std::vector<Millis> chatter;  // arrival times of the characters sent before "R"
  Millis remoteAt;              // when "R" goes out
};

std::vector<Millis> Every(Millis gap, Millis last) {
  std::vector<Millis> times;
  for (Millis t = 0; t <= last; t += gap) times.push_back(t);
  return times;
}

TEST_F(SerialLinkTest, DrainLastsWhileTheInstrumentTalksAndEndsATenthOfASecondAfter) {
  std::vector<Millis> withPause = Every(100, 200);
  withPause.push_back(350);  // after the drain: taken as the answer's start
  const std::vector<ChatterCase> cases = {
      {"a quiet line: just over 0.1 s", {}, flushPause + 101},
      {"gaps of exactly 0.1 s", Every(100, 3000), 3101},
      {"gaps of 50 ms", Every(50, 2000), 2101},
      {"a gap of 0.15 s", withPause, 301},
  };
  for (const ChatterCase& c : cases) {
    platform::testing::FakeMachine f;
    for (Millis t : c.chatter) f.serial.Arrive("x", t);
    f.serial.OnWrite([&](std::string_view bytes) {
      if (bytes == "R") f.serial.SendLine(Padded("** REMOTE"), f.clock.Now() + 20);
    });
    Outcome outcome = RunToEnd([&] { StartUpHandshake(f.runtime, Settings()); });
    EXPECT_FALSE(outcome.ended) << c.what;
    ASSERT_EQ(f.serial.Written().size(), 1u) << c.what;
    EXPECT_EQ(f.serial.Written()[0].at, c.remoteAt) << c.what;
  }
}

TEST_F(SerialLinkTest, FlushDiscardsWhatIsWaitingAfterItsPause) {
  m.runtime.OpenSerial({1, false});
  m.serial.Arrive("abc", 0);
  m.serial.Arrive("d", flushPause);
  m.serial.Arrive("e", flushPause + 1);
  FlushSerialInput(m.runtime);
  EXPECT_EQ(m.clock.Now(), flushPause);
  EXPECT_EQ(m.serial.Scheduled(), 1u) << "only what came later is left";
}

// --- the time-limited line reader ---

// The characters of a whole instrument line, one every gap ms from start.
void Trickle(platform::testing::FakeSerialPort& port, const std::string& visible, Millis start,
             Millis gap) {
  std::string line = Padded(visible) + "\r\n";
  for (std::size_t i = 0; i < line.size(); ++i) {
    port.Arrive(line.substr(i, 1), start + static_cast<Millis>(i + 1) * gap);
  }
}

// The line open and a menu on the soft-key line, as when the line handler
// reads.
void PrepareReader(platform::testing::FakeMachine& f) {
  f.runtime.OpenSerial({1, false});
  for (int key = 1; key <= 10; ++key) f.screen.SetSoftKeyLabel(key, "KEY" + std::to_string(key));
  f.screen.ShowSoftKeys(true);
}

class LineReaderTest : public SerialLinkTest {
 protected:
  LineReaderTest() { PrepareReader(m); }
};

TEST_F(LineReaderTest, LineArrivingSlowlyWithinFiveSecondsIsAccepted) {
  Trickle(m.serial, "P1   1.00   2.00 E-03 A/m", 0, 185);  // the line feed at 4995 ms
  std::string line;
  Outcome outcome = RunToEnd([&] { line = ReadInstrumentLine(m.runtime); });
  EXPECT_FALSE(outcome.ended);
  EXPECT_EQ(line, "P1   1.00   2.00 E-03 A/m\r\n");
  EXPECT_EQ(m.clock.Now(), 27 * 185);
  EXPECT_EQ(m.speaker.Beeps(), 0);
}

TEST_F(LineReaderTest, OnlyTheCharactersUpToTheFirstLineFeedAreTaken) {
  m.serial.Send("** STOP\r\nP1");
  std::string line;
  RunToEnd([&] { line = ReadInstrumentLine(m.runtime); });
  EXPECT_EQ(line, "** STOP\r\n");
  EXPECT_EQ(m.serial.Scheduled(), 2u);
}

TEST_F(LineReaderTest, AStreamWithoutALineEndIsKeptWithinTheBoundOfOneLine) {
  // A million characters at once, then a line feed: only the first
  // characters of the line are kept while the rest is read and dropped.
  m.serial.Arrive("P1   1.00   2.00 E-03 A/m" + std::string(1000000, 'x') + "\r\n", 0);
  std::string line;
  RunToEnd([&] { line = ReadInstrumentLine(m.runtime); });
  EXPECT_EQ(line, "P1   1.00   2.00 E-03 A/mxx");
  EXPECT_EQ(line.size(), kLineCapacity);
  EXPECT_EQ(m.serial.Scheduled(), 0u);

  // The block reader keeps the last 27, so the line that ends the stream
  // is read whole; the reply reader keeps the first characters.
  m.serial.Arrive(std::string(1000000, 'x') + "P1   1.00   2.00 E-03 A/m\r\n", m.clock.Now());
  ReceivedLine block;
  RunToEnd([&] { block = ReadInstrumentBlock(m.runtime, lineTimeout); });
  EXPECT_EQ(block.text, "P1   1.00   2.00 E-03 A/m\r\n");
  EXPECT_TRUE(block.whole);
  m.serial.Arrive("** LOCAL" + std::string(1000000, 'x') + "\r\n", m.clock.Now());
  std::string item;
  RunToEnd([&] { item = ReadReplyItem(m.runtime, m.clock.Now() + lineTimeout); });
  EXPECT_EQ(item, "** LOCAL" + std::string(kLineCapacity - 8, 'x'));
}

TEST_F(LineReaderTest, FiveSecondsCountFromTheStartOfTheReadNotFromTheLastCharacter) {
  struct Case {
    const char* what;
    Millis gap;  // 0: nothing comes
  } cases[] = {{"a line still coming in steadily", 190}, {"a silent line", 0}};
  for (const Case& c : cases) {
    platform::testing::FakeMachine f;
    PrepareReader(f);
    for (int row = 1; row <= 24; ++row) f.screen.PutText(row, 1, std::string(80, '#'));
    if (c.gap > 0) Trickle(f.serial, "P1   1.00   2.00 E-03 A/m", 0, c.gap);
    f.keyboard.Press(platform::Key::Char('\r'), 20000);

    Outcome outcome = RunToEnd([&] { ReadInstrumentLine(f.runtime); });

    EXPECT_TRUE(outcome.ended) << c.what;
    EXPECT_EQ(outcome.exitCode, kFatalExitCode) << c.what;
    std::vector<Millis> beeps = f.speaker.BeepTimes();
    ASSERT_EQ(beeps.size(), 3u) << c.what;
    EXPECT_GT(beeps[0], lineTimeout) << c.what;
    EXPECT_LE(beeps[0], lineTimeout + 5) << c.what;
    std::string row1 = f.screen.Row(1);
    EXPECT_EQ(Trimmed(row1.substr(0, 54)), "No message received") << c.what;
    EXPECT_EQ(Trimmed(row1.substr(54)), "< CR > abort program") << c.what;
    EXPECT_EQ(Trimmed(f.screen.Row(2)), "F A T A L  E R R O R") << c.what;
    EXPECT_EQ(f.screen.PageCell(0, 1, 1).foreground, 15) << "bright white";
    EXPECT_EQ(f.screen.PageCell(0, 2, 1).foreground, 15);
    EXPECT_EQ(f.screen.PageCell(0, 1, 55).foreground, 7);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(Trimmed(f.screen.Row(row)), "") << row;
    EXPECT_EQ(f.clock.Now(), 20000) << "ends with the key";
    EXPECT_EQ(f.serialOpener.OpenHandles(), 0);
    // This end leaves the soft-key line as it was.
    EXPECT_TRUE(f.screen.SoftKeysShown());
    EXPECT_EQ(f.screen.SoftKeyLabel(1), "KEY1");
  }
}

TEST_F(LineReaderTest, KeysAreServedPromptlyWhileTheRestOfALineIsAwaited) {
  std::vector<Millis> stops;
  m.runtime.Bind(Trap::F9, [&] { stops.push_back(m.clock.Now()); });
  m.runtime.SetTrap(Trap::F9, TrapState::On);
  m.serial.Send("P1   1.0");
  m.serial.Send("0   2.00 E-03 A/m\r\n", 3000);
  m.keyboard.Press(platform::KeyCode::F9, 100);
  std::string line;
  RunToEnd([&] { line = ReadInstrumentLine(m.runtime); });
  EXPECT_EQ(line, "P1   1.00   2.00 E-03 A/m\r\n");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_LE(stops[0], 105) << "STOP pressed at 100 ms waited for the instrument";
}

// --- the reply reads of the program end ---

TEST_F(SerialLinkTest, ReplyItemRunsFromItsFirstCharacterToTheCarriageReturn) {
  struct Case {
    const char* arriving;
    const char* item;
    Millis endsAt;  // -1: as soon as it is read
  } cases[] = {
      {"** LOCAL                \r\n", "** LOCAL                ", -1},
      {"   ** STOP\r\n", "** STOP", -1},
      {"\n** LOCAL\r\n", "** LOCAL", -1},  // the line feed left by the reply before
      {"RANGE E-03,A/m\r\n", "RANGE E-03", -1},
      {"\r\n", "", -1},
      {"** LOC", "** LOC", 5000},  // what came by the deadline
      {"", "", 5000},
  };
  for (const Case& c : cases) {
    platform::testing::FakeMachine f;
    f.runtime.OpenSerial({1, false});
    f.serial.Arrive(c.arriving, 10);
    std::string item;
    Outcome outcome = RunToEnd([&] { item = ReadReplyItem(f.runtime, 5000); });
    EXPECT_FALSE(outcome.scriptOut) << c.arriving;
    EXPECT_EQ(item, c.item) << c.arriving;
    EXPECT_EQ(f.clock.Now(), c.endsAt < 0 ? 10 : c.endsAt) << c.arriving;
  }
}

}  // namespace
}  // namespace instrument_link
