// The run-time's keyboard, time, sound and serial-channel steps.

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "platform/testing/fake_machine.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::FakeMachine;
using testing::Sound;

class RuntimeTest : public ::testing::Test {
 protected:
  FakeMachine m;
  Runtime& rt = m.runtime;
};

// --- line input ---

struct LineCase {
  const char* name;
  std::vector<Key> keys;
  std::size_t maxLength;
  std::string line;  // what InputLine gives and what stays on the screen
};

std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) {
    if (c == '\r') keys.push_back({KeyCode::Enter, 0});
    else if (c == '\b') keys.push_back({KeyCode::Backspace, 0});
    else keys.push_back(Key::Char(static_cast<unsigned char>(c)));
  }
  return keys;
}

std::vector<Key> Concat(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class InputLineTest : public RuntimeTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(InputLineTest, EchoesAndEditsTheTypedLine) {
  const LineCase& c = GetParam();
  m.screen.Locate(3, 1);
  m.screen.Print("NAME? ");
  for (const Key& key : c.keys) m.keyboard.Press(key, 0);

  std::string line = rt.InputLine(c.maxLength);

  EXPECT_EQ(line, c.line);
  std::string shown = "NAME? " + c.line;
  EXPECT_EQ(m.screen.Row(3), shown + std::string(80 - shown.size(), ' '));
  EXPECT_EQ(m.screen.CursorRow(), 4);
  EXPECT_EQ(m.screen.CursorColumn(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, InputLineTest,
    ::testing::Values(
        LineCase{"Plain", Keys("AB12\r"), 255, "AB12"},
        LineCase{"Empty", Keys("\r"), 255, ""},
        LineCase{"BackspaceTakesTheLastCharacter", Keys("abx\bc\r"), 255, "abc"},
        LineCase{"BackspaceOnAnEmptyLineDoesNothing", Keys("\b\bx\r"), 255, "x"},
        LineCase{"BackspaceToNothing", Keys("ab\b\b\r"), 255, ""},
        LineCase{"CutAtTheMaximumLength", Keys("abcdef\r"), 3, "abc"},
        LineCase{"RoomAgainAfterBackspace", Keys("abcd\bef\r"), 3, "abe"},
        LineCase{"KeysThatAreNoCharactersAreIgnored",
                 Concat(Keys("a"), {{KeyCode::Up, 0}, {KeyCode::Tab, 0}, {KeyCode::F5, 0},
                                    {KeyCode::Esc, 0}, {KeyCode::Enter, 0}}),
                 255, "a"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST_F(RuntimeTest, BackspaceAcrossTheLineEndGoesBackToThePreviousRow) {
  m.screen.Locate(1, 78);
  m.keyboard.Type("abcd\b\bx\r");

  EXPECT_EQ(rt.InputLine(), "abx");
  EXPECT_EQ(m.screen.Row(1).substr(77), "abx");
  EXPECT_EQ(m.screen.Row(2), std::string(80, ' '));
}

TEST_F(RuntimeTest, BackspaceFindsCharactersThatScrolledUp) {
  int bottom = m.screen.ViewportBottom();
  m.screen.Locate(bottom, 79);
  m.keyboard.Type("abc\b\by\r");

  EXPECT_EQ(rt.InputLine(), "ay");
  EXPECT_EQ(m.screen.Row(bottom - 1).substr(78), "ay");
  EXPECT_EQ(m.screen.Row(bottom), std::string(80, ' '));
}

TEST_F(RuntimeTest, LineInputTakesTrappedKeysAsEventsNotAsText) {
  int escapes = 0;
  rt.Bind(Trap::Esc, [&] { ++escapes; });
  rt.SetTrap(Trap::Esc, TrapState::On);
  m.keyboard.Type("1\x1b" "2\r");

  EXPECT_EQ(rt.InputLine(), "12");
  EXPECT_EQ(escapes, 0);
  rt.Step();
  EXPECT_EQ(escapes, 1);
}

TEST_F(RuntimeTest, LineInputWaitsForEachKeyOnTheClock) {
  m.keyboard.Type("ab", 1000);
  m.keyboard.Type("\r", 4000);

  EXPECT_EQ(rt.InputLine(), "ab");
  EXPECT_EQ(rt.Now(), 4000);
}

// --- single keys ---

TEST_F(RuntimeTest, WaitKeyGivesAnyUntrappedKeyWithoutEcho) {
  m.keyboard.Press(KeyCode::F7, 200);  // its trap is off
  m.keyboard.Press(KeyCode::Up, 300);
  m.keyboard.Type("y", 400);

  EXPECT_EQ(rt.WaitKey(), (Key{KeyCode::F7, 0}));
  EXPECT_EQ(rt.Now(), 200);
  EXPECT_EQ(rt.WaitKey(), (Key{KeyCode::Up, 0}));
  EXPECT_EQ(rt.WaitKey(), Key::Char('y'));
  EXPECT_EQ(m.screen.Row(1), std::string(80, ' '));
}

TEST_F(RuntimeTest, InKeyDoesNotWait) {
  m.keyboard.Type("q", 500);

  EXPECT_EQ(rt.InKey(), std::nullopt);
  EXPECT_EQ(rt.Now(), 0);
  m.clock.Advance(500);
  EXPECT_EQ(rt.InKey(), Key::Char('q'));
  EXPECT_EQ(rt.InKey(), std::nullopt);
}

TEST_F(RuntimeTest, WaitKeyServingEventsRunsHandlersWhileItWaits) {
  std::vector<Millis> ran;
  rt.Bind(Trap::F1, [&] { ran.push_back(rt.Now()); });
  rt.SetTrap(Trap::F1, TrapState::On);
  m.keyboard.Press(KeyCode::F1, 100);
  m.keyboard.Press(KeyCode::F1, 300);
  m.keyboard.Type("n", 800);

  EXPECT_EQ(rt.WaitKeyServingEvents(), Key::Char('n'));
  EXPECT_THAT(ran, ElementsAre(100, 300));
}

TEST_F(RuntimeTest, FlushKeysDropsTheKeysTypedAhead) {
  m.keyboard.Type("abc", 0);
  m.keyboard.Type("d", 100);

  rt.FlushKeys();

  EXPECT_EQ(rt.WaitKey(), Key::Char('d'));
}

TEST_F(RuntimeTest, KeysTypedAheadAreKeptUpToTheBufferSize) {
  m.keyboard.Type(std::string(Runtime::kKeyBufferSize + 5, 'k'), 0);

  rt.Step();
  std::size_t kept = 0;
  while (rt.InKey()) ++kept;

  EXPECT_EQ(kept, Runtime::kKeyBufferSize);
}

// The screen is shown before every wait, so the operator sees the prompt.
class RecordingRenderer : public ScreenRenderer {
 public:
  explicit RecordingRenderer(const Clock& clock) : clock_(clock) {}
  void Render(const TextScreen& screen) override {
    shown.push_back(std::to_string(clock_.Now()) + " " + screen.VisibleRow(1).substr(0, 6));
  }
  void Suspend() override {}
  void Resume() override {}
  std::vector<std::string> shown;

 private:
  const Clock& clock_;
};

TEST_F(RuntimeTest, ScreenIsShownBeforeTheProgramWaits) {
  RecordingRenderer renderer(m.clock);
  m.screen.SetRenderer(&renderer);
  m.keyboard.Type("x", 500);
  m.keyboard.Type("\r", 900);

  m.screen.Print("KEY? ");
  rt.WaitKey();
  m.screen.Locate(1, 1);
  m.screen.Print("LINE? ");
  rt.InputLine();
  m.screen.SetRenderer(nullptr);

  ASSERT_GE(renderer.shown.size(), 2u);
  EXPECT_EQ(renderer.shown[0], "0 KEY?  ");
  EXPECT_EQ(renderer.shown[1], "500 LINE? ");
}

TEST_F(RuntimeTest, BusyProgramIsShownWhereItAsksEveryPaintInterval) {
  RecordingRenderer renderer(m.clock);
  m.screen.SetRenderer(&renderer);
  // Thirty milliseconds of work between two progress points, and no wait.
  for (int i = 0; i <= 10; ++i) {
    m.screen.Locate(1, 1);
    m.screen.Print("ROW" + std::to_string(i));
    m.clock.Advance(30);
    rt.PaintWhenDue();
  }
  // What changed since is shown at the next step that is due; a step with
  // nothing new to show paints nothing.
  for (int i = 0; i < 2; ++i) {
    m.clock.Advance(Runtime::kPaintInterval);
    rt.PaintWhenDue();
  }
  m.screen.SetRenderer(nullptr);
  EXPECT_EQ(renderer.shown, (std::vector<std::string>{"30 ROW0  ", "150 ROW4  ", "270 ROW8  ", "430 ROW10 "}));
}

// --- time ---

TEST_F(RuntimeTest, PauseIsNotEndedByKeysOrEvents) {
  int runs = 0;
  rt.Bind(Trap::F2, [&] { ++runs; });
  rt.SetTrap(Trap::F2, TrapState::On);
  m.keyboard.Press(KeyCode::F2, 100);
  m.keyboard.Type("z", 200);

  rt.Pause(1000);

  EXPECT_EQ(rt.Now(), 1000);
  EXPECT_EQ(runs, 0);
}

// --- sound ---

TEST_F(RuntimeTest, BeepLastsAQuarterSecond) {
  rt.Beep();
  rt.Beep();

  EXPECT_THAT(m.speaker.BeepTimes(), ElementsAre(0, 250));
  EXPECT_EQ(rt.Now(), 500);
}

TEST_F(RuntimeTest, ToneLastsItsTicks) {
  rt.Tone(1200, 10);  // 10 ticks of 1/18.2 s

  EXPECT_THAT(m.speaker.Sounds(), ElementsAre(Sound{Sound::Kind::Tone, 1200, 10, 0}));
  EXPECT_EQ(rt.Now(), 549);
}

TEST_F(RuntimeTest, ForegroundMusicWaitsForItsNotesAndBackgroundMusicDoesNot) {
  NotePlayerState state;
  NoteString expected = ParseNotes("MFT120L4CDP4E", state);
  Millis total = 0;
  std::size_t tones = 0;
  for (const Note& note : expected.notes) {
    total += std::llround(note.milliseconds);
    if (note.frequency > 0) ++tones;
  }
  ASSERT_GT(total, 0);
  ASSERT_EQ(tones, 3u);

  rt.Play("MFT120L4CDP4E");
  EXPECT_EQ(rt.Now(), total);
  EXPECT_EQ(m.speaker.Sounds().size(), tones);  // the rest sounds nothing

  Millis before = rt.Now();
  rt.Play("MBCC");
  EXPECT_EQ(rt.Now(), before);
  EXPECT_EQ(m.speaker.Sounds().size(), tones + 2);
}

// --- serial channel 1 ---

TEST_F(RuntimeTest, SerialChannelOpensThroughTheOpenerAndClosesWithTheRuntime) {
  {
    Runtime own(m.GetDevices());
    own.OpenSerial({2, true});
    ASSERT_NE(own.Serial(), nullptr);
    EXPECT_EQ(m.serialOpener.OpenHandles(), 1);
    ASSERT_EQ(m.serialOpener.Opens().size(), 1u);
    EXPECT_EQ(m.serialOpener.Opens()[0].portDigit, 2);
    EXPECT_TRUE(m.serialOpener.Opens()[0].awaitModemLines);
  }
  EXPECT_EQ(m.serialOpener.OpenHandles(), 0);
}

TEST_F(RuntimeTest, PortThatCannotBeOpenedIsASerialErrorAndLeavesTheChannelClosed) {
  m.serialOpener.Fail("COM1 cannot be opened");

  EXPECT_THROW(rt.OpenSerial({}), SerialError);
  EXPECT_EQ(rt.Serial(), nullptr);
}

TEST_F(RuntimeTest, CloseSerialClosesTheChannel) {
  rt.OpenSerial({});
  rt.CloseSerial();

  EXPECT_EQ(rt.Serial(), nullptr);
  EXPECT_EQ(m.serialOpener.OpenHandles(), 0);
}

}  // namespace
}  // namespace platform
