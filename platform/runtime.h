#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "platform/speaker.h"

namespace platform {

// Thrown to end the program in order: every file closes and the terminal is
// restored by destructors on the way out to main, which returns exitCode.
struct ProgramEnd {
  int exitCode = 0;
};

// The event traps of a program. F1-F12 and Esc are keys; Serial is raised
// while characters wait on the instrument line; Timer ticks at its period.
enum class Trap { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, Esc, Serial, Timer };
inline constexpr int kTrapCount = 15;

// Off: events are dropped. On: events are delivered. Held: one event is
// remembered and delivered when the hold ends.
enum class TrapState { Off, On, Held };

Trap FunctionKeyTrap(int n);  // n 1-12

// The devices a program works with. The real ones talk to the terminal, the
// serial device and the printer; tests hand in fakes.
struct Devices {
  TextScreen& screen;
  Keyboard& keyboard;
  Clock& clock;
  Printer& printer;
  Speaker& speaker;
  ProcessRunner& processes;
  SerialOpener& serialOpener;
};

// The program's run-time: its devices, its serial channel 1 and its event
// traps.
//
// Event model: a pending event is delivered at the next step boundary, that
// is, when the running code calls Step(), Idle() or WaitKeyServingEvents().
// Its handler runs as a subroutine with its own trap held; the handlers of
// other traps can run inside it at its own step boundaries. Switching a trap
// on ends its hold at once, so a key bound anew can run inside its previous
// handler. A step that waits for input (WaitKey, InputLine) finishes before
// any event is delivered. A handler that must abandon work throws; the hold
// it took is released on the way out.
//
// Keys: F1-F12 and Esc whose trap is on or held are events; a press of one
// whose trap was switched off is dropped, so it never answers a later
// question. Every other key, and a function key or Esc whose trap the program
// has never set, goes to the key buffer that WaitKey, InKey and InputLine
// read.
class Runtime {
 public:
  explicit Runtime(const Devices& devices);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  TextScreen& Screen() { return devices_.screen; }
  Clock& GetClock() { return devices_.clock; }
  Printer& GetPrinter() { return devices_.printer; }
  Speaker& GetSpeaker() { return devices_.speaker; }
  ProcessRunner& Processes() { return devices_.processes; }
  Millis Now() const { return devices_.clock.Now(); }

  // --- serial channel 1 ---
  // Opens the port (closing one that is open); throws SerialError.
  void OpenSerial(const SerialOptions& options);
  SerialPort* Serial() { return serial_.get(); }
  void CloseSerial();

  // --- traps ---
  // Binds the handler run when the trap's event is delivered. A handler may
  // bind its own trap anew; the running call is not disturbed.
  void Bind(Trap trap, std::function<void()> handler);
  // On ends any hold at once (a remembered event is then delivered at the
  // next step boundary); Off drops a remembered event; Held remembers one.
  void SetTrap(Trap trap, TrapState state);
  // The state as the program sees it: Held while the trap's handler runs,
  // unless the handler switched the trap on or off.
  TrapState State(Trap trap) const;
  // The timer ticks every period from now on; switching the timer trap on
  // starts a new period. Ticks missed while the program was busy are not
  // counted: one is remembered at most.
  void SetTimerPeriod(double seconds);
  // While one lives, no event is delivered (an error handler is running);
  // events that come meanwhile wait for the next step boundary after it.
  class EventSuspension {
   public:
    explicit EventSuspension(Runtime& runtime);
    ~EventSuspension();
    EventSuspension(const EventSuspension&) = delete;
    EventSuspension& operator=(const EventSuspension&) = delete;

   private:
    Runtime& runtime_;
  };

  // --- steps ---
  // A step boundary: takes the waiting keys and delivers every pending
  // event whose trap is on. The serial handler runs at most once per step,
  // so a handler that leaves characters waiting runs again at the next one.
  void Step();
  // The screen is shown before every wait. A program that is busy for a
  // long time (an evaluation run) also calls this where its screen shows
  // what the operator follows: the screen is then shown when it changed and
  // kPaintInterval has passed on the clock since it was last shown.
  void PaintWhenDue();
  static constexpr Millis kPaintInterval = 100;
  // Waits (in poll, or on the virtual clock) until a key comes, characters
  // wait on a trapped serial line, the timer is due, or timeout passes; then
  // Step(). Returns at once into Step() when an event is already pending.
  void Idle(Millis timeout = 1000);
  // True when an event is waiting to be delivered.
  bool EventPending();
  // Waits until characters wait on channel 1 (whatever its trap's state), a
  // key comes, the timer is due, or the deadline passes; delivers nothing.
  // A reader that takes the line itself waits here and then calls Step(),
  // so the keys stay live while the rest of a line comes.
  void WaitForSerial(Millis deadline);

  // --- keyboard input steps ---
  // Waits for one key that no trap takes, without echo. No event is
  // delivered while it waits.
  Key WaitKey();
  // Waits for one key that no trap takes, delivering events meanwhile at
  // step boundaries (a wait that polls).
  Key WaitKeyServingEvents();
  // Takes one untrapped key without waiting.
  std::optional<Key> InKey();
  // Drops every key typed ahead.
  void FlushKeys();
  // Reads one line at the cursor with echo and editing (printable keys,
  // Backspace); Enter ends it and moves to the next line. The line end is
  // not part of the result; at most maxLength characters are taken. No
  // event is delivered while it waits.
  std::string InputLine(std::size_t maxLength = 255);

  // --- time ---
  // Sleeps up to seconds; a key press or a pending event ends it early. A
  // key stays to be read; pending events are delivered before it returns,
  // so what came during the sleep is handled in the order it came.
  void Sleep(double seconds);
  // Waits ms; nothing ends it early and no event is delivered.
  void Pause(Millis ms);

  // --- sound ---
  void Beep();                        // the bell; lasts a quarter second
  void Tone(float frequency, float ticks);  // lasts ticks / 18.2 s
  void Play(std::string_view notes);  // waits unless background music

  // Keys typed ahead are kept up to this many (a whole typed line, also when
  // pasted); further keys are dropped until the program reads, so that an
  // idle program does not keep waking up for keys nobody takes.
  static constexpr std::size_t kKeyBufferSize = 256;

 private:
  struct TrapSlot {
    TrapState state = TrapState::Off;
    // Set once the program has set the trap's state: from then on a press
    // while it is off is dropped, not kept as a plain key.
    bool set = false;
    // Set while the trap's own handler runs and the handler has not switched
    // the trap on or off since: the trap then counts as held.
    bool handlerHold = false;
    bool pending = false;
    std::function<void()> handler;
  };
  class HandlerHold;
  // Takes waiting keys from the keyboard; with stopAtEvent, stops after the
  // first key that made an event deliverable. Returns the number taken.
  int PumpKeys(bool stopAtEvent);
  void TakeKey(const Key& key);
  void UpdateTimer();
  void Paint();
  TrapState Effective(const TrapSlot& slot) const;
  bool Deliverable(Trap trap);
  std::optional<Trap> NextDeliverable(bool serialAllowed);
  void Deliver(Trap trap);
  // Waits until deadline or until input comes from the keyboard and, with
  // events, from a trapped serial line or the timer's next tick.
  void WaitForInput(Millis deadline, bool withEvents);
  std::optional<Key> TakeBufferedKey();
  Key WaitBufferedKey();
  TrapSlot& Slot(Trap trap) { return traps_[static_cast<int>(trap)]; }
  const TrapSlot& Slot(Trap trap) const { return traps_[static_cast<int>(trap)]; }

  Devices devices_;
  std::unique_ptr<SerialPort> serial_;
  std::array<TrapSlot, kTrapCount> traps_;
  std::deque<Key> keyBuffer_;
  int suspended_ = 0;
  Millis timerPeriod_ = 0;
  Millis nextTick_ = 0;
  Millis nextPaint_ = 0;
  NotePlayerState notes_;
};

}  // namespace platform
