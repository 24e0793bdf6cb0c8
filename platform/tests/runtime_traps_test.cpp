// The event traps: holding, dropping, nesting, re-entry through a key bound
// anew, delivery at step boundaries only, the serial and timer events,
// suspension and abandoning work by a throw.

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/runtime.h"
#include "platform/testing/fake_machine.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::FakeMachine;

class TrapTest : public ::testing::Test {
 protected:
  // Runs the program's idle loop until the clock reaches t.
  void IdleUntil(Millis t) {
    while (rt.Now() < t) rt.Idle(t - rt.Now());
    rt.Step();
  }
  void Note(const std::string& what) { log.push_back(what + " " + std::to_string(rt.Now())); }
  // A handler that only notes that it ran.
  void Logger(Trap trap, const std::string& name) {
    rt.Bind(trap, [this, name] { Note(name); });
    rt.SetTrap(trap, TrapState::On);
  }

  FakeMachine m;
  Runtime& rt = m.runtime;
  std::vector<std::string> log;
};

// --- holding ---

TEST_F(TrapTest, SecondPressDuringTheHandlerIsDeliveredAfterItReturns) {
  rt.OpenSerial({});
  rt.Bind(Trap::F9, [&] {
    Note("stop");
    rt.Serial()->Write("S");
    rt.Pause(300);  // the second F9 comes meanwhile
    rt.Step();      // a boundary inside the handler: F9 is held here
    EXPECT_EQ(rt.State(Trap::F9), TrapState::Held);
    Note("end");
  });
  rt.SetTrap(Trap::F9, TrapState::On);
  m.keyboard.Press(KeyCode::F9, 0);
  m.keyboard.Press(KeyCode::F9, 100);

  IdleUntil(1000);

  EXPECT_EQ(m.serial.WrittenText(), "SS");
  EXPECT_THAT(log, ElementsAre("stop 0", "end 300", "stop 300", "end 600"));
  EXPECT_EQ(rt.State(Trap::F9), TrapState::On);
}

TEST_F(TrapTest, TwoPressesWaitingAtOneBoundaryRunTheHandlerTwice) {
  rt.OpenSerial({});
  rt.Bind(Trap::F9, [&] { rt.Serial()->Write("S"); });
  rt.SetTrap(Trap::F9, TrapState::On);
  m.keyboard.Press(KeyCode::F9, 0);
  m.keyboard.Press(KeyCode::F9, 0);

  rt.Step();

  EXPECT_EQ(m.serial.WrittenText(), "SS");
}

TEST_F(TrapTest, HeldTrapRemembersOnePressAndDeliversItWhenSwitchedOn) {
  Logger(Trap::F5, "F5");
  rt.SetTrap(Trap::F5, TrapState::Held);
  m.keyboard.Press(KeyCode::F5, 0);
  m.keyboard.Press(KeyCode::F5, 0);

  rt.Step();
  EXPECT_THAT(log, IsEmpty());
  EXPECT_TRUE(rt.InKey() == std::nullopt);  // taken as an event, not a key

  rt.SetTrap(Trap::F5, TrapState::On);
  rt.Step();
  EXPECT_THAT(log, ElementsAre("F5 0"));
}

// --- dropping ---

TEST_F(TrapTest, PressBeforeTheProgramSetsTheTrapIsNoEventAndReadsAsAPlainKey) {
  int runs = 0;
  rt.Bind(Trap::F3, [&] { ++runs; });
  m.keyboard.Press(KeyCode::F3, 0);

  rt.Step();
  rt.SetTrap(Trap::F3, TrapState::On);
  rt.Step();

  EXPECT_EQ(runs, 0);
  EXPECT_EQ(rt.InKey(), (Key{KeyCode::F3, 0}));
}

// A press of a key switched off (a blank soft key, every key during a
// dialogue) is lost: it never answers the next single-key question. A key
// whose trap the program never set is an ordinary key.
TEST_F(TrapTest, PressOfAKeySwitchedOffIsLostAndNeverAnswersALaterRead) {
  for (Trap trap : {Trap::F6, Trap::Esc}) {
    rt.SetTrap(trap, TrapState::On);
    rt.SetTrap(trap, TrapState::Off);
  }
  m.keyboard.Press(KeyCode::F6, 0);
  m.keyboard.Press(KeyCode::Esc, 0);
  m.keyboard.Press(KeyCode::F11, 0);
  m.keyboard.Type("n", 1000);

  rt.Step();
  EXPECT_EQ(rt.InKey(), (Key{KeyCode::F11, 0})) << "never set: a plain key";
  EXPECT_EQ(rt.WaitKey(), Key::Char('n'));
  EXPECT_EQ(rt.Now(), 1000);

  m.keyboard.Press(KeyCode::F6, 1100);
  m.keyboard.Type("y", 1200);
  EXPECT_EQ(rt.WaitKeyServingEvents(), Key::Char('y'));
}

TEST_F(TrapTest, SwitchingOffDropsTheRememberedEvent) {
  Logger(Trap::F5, "F5");
  rt.SetTrap(Trap::F5, TrapState::Held);
  m.keyboard.Press(KeyCode::F5, 0);
  rt.Step();

  rt.SetTrap(Trap::F5, TrapState::Off);
  rt.SetTrap(Trap::F5, TrapState::On);
  rt.Step();

  EXPECT_THAT(log, IsEmpty());
}

TEST_F(TrapTest, HandlerThatSwitchesItsTrapOffLosesThePressesMeanwhile) {
  int runs = 0;
  rt.Bind(Trap::F9, [&] {
    ++runs;
    rt.SetTrap(Trap::F9, TrapState::Off);
    rt.Pause(300);
    rt.Step();
  });
  rt.SetTrap(Trap::F9, TrapState::On);
  m.keyboard.Press(KeyCode::F9, 0);
  m.keyboard.Press(KeyCode::F9, 100);

  IdleUntil(1000);

  EXPECT_EQ(runs, 1);
  EXPECT_EQ(rt.State(Trap::F9), TrapState::Off);
}

// --- nesting ---

// The anisotropy MEAS handler waits until Cont, run inside it, marks the
// specimen stored; MPos runs inside it too. A MEAS press meanwhile is held.
TEST_F(TrapTest, OtherHandlersRunInsideAWaitingHandlerAndItsOwnKeyIsHeld) {
  bool stored = false;
  rt.Bind(Trap::F4, [&] {
    Note("meas");
    stored = false;
    while (!stored) rt.Idle();
    Note("meas end");
  });
  rt.Bind(Trap::F7, [&] {
    Note("cont");
    stored = true;
  });
  rt.SetTrap(Trap::F4, TrapState::On);
  rt.SetTrap(Trap::F7, TrapState::On);
  Logger(Trap::F5, "mpos");
  m.keyboard.Press(KeyCode::F4, 0);
  m.keyboard.Press(KeyCode::F5, 500);
  m.keyboard.Press(KeyCode::F4, 700);
  m.keyboard.Press(KeyCode::F7, 1000);
  m.keyboard.Press(KeyCode::F7, 1500);

  IdleUntil(2000);

  EXPECT_THAT(log, ElementsAre("meas 0", "mpos 500", "cont 1000", "meas end 1000", "meas 1000",
                               "cont 1500", "meas end 1500"));
}

TEST_F(TrapTest, HandlersNestSeveralDeep) {
  int depth = 0;
  std::vector<int> depths;
  auto nesting = [&](Trap trap) {
    rt.Bind(trap, [&] {
      ++depth;
      depths.push_back(depth);
      rt.Pause(100);
      rt.Step();
      --depth;
    });
    rt.SetTrap(trap, TrapState::On);
  };
  nesting(Trap::F1);
  nesting(Trap::F2);
  nesting(Trap::F3);
  m.keyboard.Press(KeyCode::F1, 0);
  m.keyboard.Press(KeyCode::F2, 50);
  m.keyboard.Press(KeyCode::F3, 150);

  IdleUntil(1000);

  EXPECT_THAT(depths, ElementsAre(1, 2, 3));
}

// --- re-entry through a key bound anew ---

TEST_F(TrapTest, KeyBoundAnewAndSwitchedOnRunsInsideItsOldHandler) {
  bool done = false;
  rt.Bind(Trap::F4, [&] {
    Note("menu F4");
    rt.Bind(Trap::F4, [&] {
      Note("submenu F4");
      done = true;
    });
    rt.SetTrap(Trap::F4, TrapState::On);  // ends the hold at once
    EXPECT_EQ(rt.State(Trap::F4), TrapState::On);
    while (!done) rt.Idle();
    Note("menu F4 end");
  });
  rt.SetTrap(Trap::F4, TrapState::On);
  m.keyboard.Press(KeyCode::F4, 0);
  m.keyboard.Press(KeyCode::F4, 1000);

  IdleUntil(2000);

  EXPECT_THAT(log, ElementsAre("menu F4 0", "submenu F4 1000", "menu F4 end 1000"));
  EXPECT_EQ(rt.State(Trap::F4), TrapState::On);
}

TEST_F(TrapTest, KeyBoundAnewWithoutSwitchingOnStaysHeldUntilTheOldHandlerReturns) {
  rt.Bind(Trap::F4, [&] {
    Note("menu F4");
    rt.Bind(Trap::F4, [&] { Note("submenu F4"); });
    for (int i = 0; i < 3; ++i) rt.Idle(1000);
    Note("menu F4 end");
  });
  rt.SetTrap(Trap::F4, TrapState::On);
  m.keyboard.Press(KeyCode::F4, 0);
  m.keyboard.Press(KeyCode::F4, 1000);

  IdleUntil(5000);

  EXPECT_THAT(log, ElementsAre("menu F4 0", "menu F4 end 3000", "submenu F4 3000"));
}

// --- delivery at step boundaries only ---

TEST_F(TrapTest, EventsWaitWhileAKeyIsAwaitedAndComeAtTheNextStep) {
  Logger(Trap::F2, "F2");
  m.keyboard.Press(KeyCode::F2, 100);
  m.keyboard.Type("a", 300);

  Key key = rt.WaitKey();

  EXPECT_EQ(key, Key::Char('a'));
  EXPECT_EQ(rt.Now(), 300);
  EXPECT_THAT(log, IsEmpty());
  rt.Step();
  EXPECT_THAT(log, ElementsAre("F2 300"));
}

TEST_F(TrapTest, EventsWaitWhileALineIsTypedAndComeAtTheNextStep) {
  rt.OpenSerial({});
  Logger(Trap::F2, "F2");
  rt.Bind(Trap::Serial, [&] {
    Note("line " + rt.Serial()->ReadAll().substr(0, 2));
  });
  rt.SetTrap(Trap::Serial, TrapState::On);
  m.keyboard.Type("12", 0);
  m.keyboard.Press(KeyCode::F2, 100);
  m.serial.SendLine("P1", 150);
  m.keyboard.Type("3\r", 400);

  std::string line = rt.InputLine();

  EXPECT_EQ(line, "123");
  EXPECT_THAT(log, IsEmpty());
  rt.Step();
  EXPECT_THAT(log, ElementsAre("F2 400", "line P1 400"));
}

// --- the serial event ---

TEST_F(TrapTest, SerialEventIsRedeliveredWhileCharactersStillWait) {
  rt.OpenSerial({});
  std::string got;
  rt.Bind(Trap::Serial, [&] { got += rt.Serial()->ReadChar().value_or('?'); });
  rt.SetTrap(Trap::Serial, TrapState::On);
  m.serial.Arrive("ABC", 100);

  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    rt.Idle(1000);
    seen.push_back(got + " " + std::to_string(rt.Now()));
  }

  EXPECT_THAT(seen, ElementsAre("A 100", "AB 100", "ABC 100", "ABC 1100"));
}

TEST_F(TrapTest, CharactersThatCameWhileTheSerialTrapWasOffRaiseItWhenSwitchedOn) {
  rt.OpenSerial({});
  rt.Bind(Trap::Serial, [&] { Note("line " + rt.Serial()->ReadAll()); });
  m.serial.Arrive("R", 100);

  rt.Idle(1000);  // the line does not wake a program whose trap is off
  EXPECT_EQ(rt.Now(), 1000);
  EXPECT_THAT(log, IsEmpty());

  rt.SetTrap(Trap::Serial, TrapState::On);
  rt.Step();
  EXPECT_THAT(log, ElementsAre("line R 1000"));
}

// The line handler switches its trap off while it reads: characters coming
// meanwhile are read by it, not by a second handler.
TEST_F(TrapTest, SerialHandlerThatSwitchesItselfOffIsNotStartedAgainInside) {
  rt.OpenSerial({});
  int depth = 0;
  int deepest = 0;
  rt.Bind(Trap::Serial, [&] {
    deepest = std::max(deepest, ++depth);
    rt.SetTrap(Trap::Serial, TrapState::Off);
    std::string text = rt.Serial()->ReadAll();
    rt.Pause(100);
    rt.Step();
    text += rt.Serial()->ReadAll();
    Note(text);
    rt.SetTrap(Trap::Serial, TrapState::On);
    --depth;
  });
  rt.SetTrap(Trap::Serial, TrapState::On);
  m.serial.Arrive("AB", 0);
  m.serial.Arrive("CD", 50);
  m.serial.Arrive("EF", 500);

  IdleUntil(1000);

  EXPECT_THAT(log, ElementsAre("ABCD 100", "EF 600"));
  EXPECT_EQ(deepest, 1);
}

// --- the timer ---

TEST_F(TrapTest, TimerTicksAtItsPeriod) {
  Logger(Trap::Timer, "tick");
  rt.SetTimerPeriod(1.0);

  IdleUntil(3500);

  EXPECT_THAT(log, ElementsAre("tick 1000", "tick 2000", "tick 3000"));
}

TEST_F(TrapTest, TimerTicksMissedWhileBusyAreNotCounted) {
  bool first = true;
  rt.Bind(Trap::Timer, [&] {
    Note("tick");
    if (first) rt.Pause(3500);
    first = false;
  });
  rt.SetTrap(Trap::Timer, TrapState::On);
  rt.SetTimerPeriod(1.0);

  IdleUntil(5500);

  // Three ticks passed during the long handler; one is remembered.
  EXPECT_THAT(log, ElementsAre("tick 1000", "tick 4500", "tick 5000"));
}

TEST_F(TrapTest, TimerOffTicksNothingAndSwitchingItOnStartsANewPeriod) {
  rt.Bind(Trap::Timer, [&] { Note("tick"); });
  rt.SetTimerPeriod(1.0);
  IdleUntil(2500);
  EXPECT_THAT(log, IsEmpty());

  rt.SetTrap(Trap::Timer, TrapState::On);
  IdleUntil(4000);
  EXPECT_THAT(log, ElementsAre("tick 3500"));
}

// --- suspension ---

TEST_F(TrapTest, NoEventIsDeliveredWhileASuspensionLives) {
  rt.OpenSerial({});
  Logger(Trap::F5, "F5");
  rt.Bind(Trap::Serial, [&] { Note("line " + rt.Serial()->ReadAll()); });
  rt.SetTrap(Trap::Serial, TrapState::On);
  m.keyboard.Press(KeyCode::F5, 100);
  m.serial.Arrive("X", 200);
  {
    Runtime::EventSuspension suspension(rt);
    IdleUntil(1000);
    EXPECT_THAT(log, IsEmpty());
    EXPECT_FALSE(rt.EventPending());
    EXPECT_LE(m.clock.Waits(), 3);  // waiting, not spinning
  }
  EXPECT_TRUE(rt.EventPending());
  rt.Step();
  EXPECT_THAT(log, ElementsAre("F5 1000", "line X 1000"));
}

// --- abandoning work ---

struct AbandonRecord {};

TEST_F(TrapTest, HandlerThatThrowsUnwindsEveryHandlerToTheCatcherAndTrapsStayUsable) {
  rt.Bind(Trap::F6, [&] {
    Note("dialog");
    for (;;) rt.Idle();
  });
  rt.Bind(Trap::F2, [&] {
    Note("factors");
    for (;;) rt.Idle();
  });
  rt.Bind(Trap::F9, [&] {
    Note("kill");
    throw AbandonRecord{};
  });
  for (Trap t : {Trap::F6, Trap::F2, Trap::F9}) rt.SetTrap(t, TrapState::On);
  m.keyboard.Press(KeyCode::F6, 0);
  m.keyboard.Press(KeyCode::F2, 200);
  m.keyboard.Press(KeyCode::F9, 500);

  EXPECT_THROW(IdleUntil(1000), AbandonRecord);

  EXPECT_THAT(log, ElementsAre("dialog 0", "factors 200", "kill 500"));
  for (Trap t : {Trap::F6, Trap::F2, Trap::F9}) EXPECT_EQ(rt.State(t), TrapState::On);
  log.clear();
  Logger(Trap::F6, "F6");
  Logger(Trap::F2, "F2");
  m.keyboard.Press(KeyCode::F6, 600);
  m.keyboard.Press(KeyCode::F2, 600);
  IdleUntil(1000);
  EXPECT_THAT(log, ElementsAre("F6 600", "F2 600"));
}

TEST_F(TrapTest, SuspensionEndsWhenWorkIsAbandonedThroughIt) {
  Logger(Trap::F5, "F5");
  rt.Bind(Trap::F9, [&] {
    Runtime::EventSuspension suspension(rt);
    throw AbandonRecord{};
  });
  rt.SetTrap(Trap::F9, TrapState::On);
  m.keyboard.Press(KeyCode::F9, 0);
  EXPECT_THROW(rt.Step(), AbandonRecord);

  m.keyboard.Press(KeyCode::F5, 100);
  IdleUntil(500);
  EXPECT_THAT(log, ElementsAre("F5 100"));
}

// --- sleeping and idling ---

TEST_F(TrapTest, SleepEndsAtAKeyPressAndTheKeyStaysToBeRead) {
  m.keyboard.Type("x", 1200);

  rt.Sleep(5);

  EXPECT_EQ(rt.Now(), 1200);
  EXPECT_EQ(rt.InKey(), Key::Char('x'));
}

TEST_F(TrapTest, SleepEndsWhenAnEventIsPendingAndDeliversItBeforeReturning) {
  Logger(Trap::F3, "F3");
  m.keyboard.Press(KeyCode::F3, 700);

  rt.Sleep(5);

  EXPECT_EQ(rt.Now(), 700);
  EXPECT_THAT(log, ElementsAre("F3 700"));
}

TEST_F(TrapTest, SleepEndedByAnInstrumentLineHandsTheLineToItsHandler) {
  rt.OpenSerial({});
  rt.Bind(Trap::Serial, [&] {
    rt.Serial()->ReadChar();
    Note("line");
  });
  rt.SetTrap(Trap::Serial, TrapState::On);
  m.serial.Send("*", 20);

  rt.Sleep(1);

  ASSERT_EQ(log.size(), 1u);
  EXPECT_LT(rt.Now(), 100) << "the line's first character ended the sleep";
}

TEST_F(TrapTest, SleepEndsAtATimerTick) {
  Logger(Trap::Timer, "tick");
  rt.SetTimerPeriod(1.0);

  rt.Sleep(5);

  EXPECT_EQ(rt.Now(), 1000);
}

TEST_F(TrapTest, SleepLastsItsTimeWhenNothingComes) {
  rt.Sleep(2);
  EXPECT_EQ(rt.Now(), 2000);
  EXPECT_EQ(m.clock.Waits(), 1);
}

TEST_F(TrapTest, IdleLoopBlocksForAnHourInASingleWait) {
  bool quit = false;
  rt.Bind(Trap::F10, [&] { quit = true; });
  rt.SetTrap(Trap::F10, TrapState::On);
  m.keyboard.Press(KeyCode::F10, 3'600'000);

  while (!quit) rt.Idle(kForever);

  EXPECT_EQ(rt.Now(), 3'600'000);
  EXPECT_EQ(m.clock.Waits(), 1);
}

TEST_F(TrapTest, IdleWakesOncePerTimeoutOrTick) {
  int ticks = 0;
  rt.Bind(Trap::Timer, [&] { ++ticks; });
  rt.SetTrap(Trap::Timer, TrapState::On);
  rt.SetTimerPeriod(1.0);

  while (ticks < 60) rt.Idle(kForever);
  EXPECT_EQ(rt.Now(), 60'000);
  EXPECT_EQ(m.clock.Waits(), 60);

  rt.SetTrap(Trap::Timer, TrapState::Off);
  for (int i = 0; i < 10; ++i) rt.Idle(500);
  EXPECT_EQ(rt.Now(), 65'000);
  EXPECT_EQ(m.clock.Waits(), 70);
}

TEST_F(TrapTest, IdleWithNothingToWaitForEndsTheScript) {
  EXPECT_THROW(rt.Idle(kForever), testing::ScriptExhausted);
}

}  // namespace
}  // namespace platform
