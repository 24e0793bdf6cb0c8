#include "platform/runtime.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform {

Trap FunctionKeyTrap(int n) { return static_cast<Trap>(static_cast<int>(Trap::F1) + (n - 1) % 12); }

namespace {

// The trap a key raises, if it is one of the trappable keys.
std::optional<Trap> KeyTrap(const Key& key) {
  if (key.code == KeyCode::Esc) return Trap::Esc;
  int n = FunctionKeyNumber(key.code);
  if (n != 0) return FunctionKeyTrap(n);
  return std::nullopt;
}

// Delivery order when several events are pending at one boundary.
constexpr Trap kDeliveryOrder[] = {Trap::F1,  Trap::F2,  Trap::F3,  Trap::F4,  Trap::F5,
                                   Trap::F6,  Trap::F7,  Trap::F8,  Trap::F9,  Trap::F10,
                                   Trap::F11, Trap::F12, Trap::Esc, Trap::Serial, Trap::Timer};

constexpr Millis kBeepMillis = 250;

Millis TicksToMillis(double ticks) { return std::llround(ticks / kTicksPerSecond * 1000.0); }

Millis SecondsToMillis(double seconds) {
  double ms = seconds * 1000.0;
  if (!(ms > 0)) return 0;
  return ms >= 9.0e18 ? kForever : std::llround(ms);
}

// now + ms, where a wait too long to count is a wait without end.
Millis After(Millis now, Millis ms) {
  if (ms <= 0) return now;
  return ms >= kForever - now ? kForever : now + ms;
}

}  // namespace

// Holds a trap for the time its handler runs and ends the hold on every way
// out, a throw included.
class Runtime::HandlerHold {
 public:
  explicit HandlerHold(TrapSlot& slot) : slot_(slot) { slot_.handlerHold = true; }
  ~HandlerHold() { slot_.handlerHold = false; }
  HandlerHold(const HandlerHold&) = delete;
  HandlerHold& operator=(const HandlerHold&) = delete;

 private:
  TrapSlot& slot_;
};

Runtime::Runtime(const Devices& devices) : devices_(devices) {}

Runtime::~Runtime() { CloseSerial(); }

// --- serial channel 1 ---

void Runtime::OpenSerial(const SerialOptions& options) {
  CloseSerial();
  serial_ = devices_.serialOpener.Open(options);
}

void Runtime::CloseSerial() { serial_.reset(); }

// --- traps ---

void Runtime::Bind(Trap trap, std::function<void()> handler) { Slot(trap).handler = std::move(handler); }

void Runtime::SetTrap(Trap trap, TrapState state) {
  TrapSlot& slot = Slot(trap);
  TrapState before = Effective(slot);
  slot.state = state;
  slot.set = true;
  slot.handlerHold = false;
  if (state == TrapState::Off) slot.pending = false;
  if (trap == Trap::Timer && before == TrapState::Off && state != TrapState::Off) {
    nextTick_ = After(Now(), timerPeriod_);
  }
}

TrapState Runtime::State(Trap trap) const { return Effective(Slot(trap)); }

TrapState Runtime::Effective(const TrapSlot& slot) const {
  if (slot.state == TrapState::On && slot.handlerHold) return TrapState::Held;
  return slot.state;
}

void Runtime::SetTimerPeriod(double seconds) {
  timerPeriod_ = SecondsToMillis(seconds);
  nextTick_ = After(Now(), timerPeriod_);
}

Runtime::EventSuspension::EventSuspension(Runtime& runtime) : runtime_(runtime) { ++runtime_.suspended_; }

Runtime::EventSuspension::~EventSuspension() { --runtime_.suspended_; }

void Runtime::UpdateTimer() {
  if (timerPeriod_ <= 0) return;
  Millis now = Now();
  if (now < nextTick_) return;
  TrapSlot& slot = Slot(Trap::Timer);
  if (Effective(slot) != TrapState::Off) slot.pending = true;
  // Ticks that passed unseen are not counted: the next one is due at the
  // first period boundary after now.
  nextTick_ += ((now - nextTick_) / timerPeriod_ + 1) * timerPeriod_;
}

bool Runtime::Deliverable(Trap trap) {
  if (suspended_ > 0) return false;
  TrapSlot& slot = Slot(trap);
  if (Effective(slot) != TrapState::On) return false;
  // The serial event is not latched: it is pending while characters wait.
  // Without a handler nothing would take them, so it is not raised then.
  if (trap == Trap::Serial) return slot.handler && serial_ != nullptr && serial_->Available() > 0;
  return slot.pending;
}

std::optional<Trap> Runtime::NextDeliverable(bool serialAllowed) {
  UpdateTimer();
  for (Trap trap : kDeliveryOrder) {
    if (trap == Trap::Serial && !serialAllowed) continue;
    if (Deliverable(trap)) return trap;
  }
  return std::nullopt;
}

void Runtime::Deliver(Trap trap) {
  TrapSlot& slot = Slot(trap);
  slot.pending = false;
  // A copy: the handler may bind its own trap anew while it runs.
  std::function<void()> handler = slot.handler;
  if (!handler) return;
  HandlerHold hold(slot);
  handler();
}

// --- keys ---

void Runtime::TakeKey(const Key& key) {
  if (std::optional<Trap> trap = KeyTrap(key)) {
    TrapSlot& slot = Slot(*trap);
    if (Effective(slot) != TrapState::Off) {
      slot.pending = true;  // a second press before delivery counts once
      return;
    }
    if (slot.set) return;  // switched off: the press is dropped
  }
  if (keyBuffer_.size() < kKeyBufferSize) keyBuffer_.push_back(key);
}

int Runtime::PumpKeys(bool stopAtEvent) {
  int taken = 0;
  while (std::optional<Key> key = devices_.keyboard.Read()) {
    TakeKey(*key);
    ++taken;
    if (stopAtEvent) {
      std::optional<Trap> trap = KeyTrap(*key);
      if (trap && Deliverable(*trap)) break;
    }
  }
  return taken;
}

std::optional<Key> Runtime::TakeBufferedKey() {
  if (keyBuffer_.empty()) return std::nullopt;
  Key key = keyBuffer_.front();
  keyBuffer_.pop_front();
  return key;
}

Key Runtime::WaitBufferedKey() {
  for (;;) {
    PumpKeys(false);
    if (std::optional<Key> key = TakeBufferedKey()) return *key;
    WaitForInput(kForever, false);
  }
}

// --- steps ---

void Runtime::Step() {
  bool serialDelivered = false;
  for (;;) {
    if (std::optional<Trap> trap = NextDeliverable(!serialDelivered)) {
      if (*trap == Trap::Serial) serialDelivered = true;
      Deliver(*trap);
      continue;
    }
    // Keys one at a time, so that two presses of a key each get their
    // delivery and keys typed after a trapped key stay behind it.
    if (PumpKeys(true) == 0) break;
  }
}

void Runtime::PaintWhenDue() {
  if (Now() >= nextPaint_) Paint();
}

void Runtime::Paint() {
  devices_.screen.Present();
  nextPaint_ = After(Now(), kPaintInterval);
}

bool Runtime::EventPending() {
  PumpKeys(true);
  return NextDeliverable(true).has_value();
}

void Runtime::WaitForInput(Millis deadline, bool withEvents) {
  std::vector<InputSource*> sources{&devices_.keyboard};
  if (withEvents && suspended_ == 0) {
    UpdateTimer();
    const TrapSlot& serialSlot = Slot(Trap::Serial);
    if (serial_ != nullptr && serialSlot.handler && Effective(serialSlot) == TrapState::On) {
      sources.push_back(serial_.get());
    }
    if (timerPeriod_ > 0 && Effective(Slot(Trap::Timer)) != TrapState::Off) {
      deadline = std::min(deadline, nextTick_);
    }
  }
  Paint();
  devices_.clock.WaitUntil(deadline, sources);
}

void Runtime::WaitForSerial(Millis deadline) {
  std::vector<InputSource*> sources{&devices_.keyboard};
  if (serial_ != nullptr) sources.push_back(serial_.get());
  if (suspended_ == 0) {
    UpdateTimer();
    if (timerPeriod_ > 0 && Effective(Slot(Trap::Timer)) != TrapState::Off) {
      deadline = std::min(deadline, nextTick_);
    }
  }
  Paint();
  devices_.clock.WaitUntil(deadline, sources);
}

void Runtime::Idle(Millis timeout) {
  if (!EventPending()) {
    Millis deadline = After(Now(), timeout);
    WaitForInput(deadline, true);
  }
  Step();
}

// --- keyboard input steps ---

Key Runtime::WaitKey() { return WaitBufferedKey(); }

Key Runtime::WaitKeyServingEvents() {
  for (;;) {
    Step();
    if (std::optional<Key> key = TakeBufferedKey()) return *key;
    WaitForInput(kForever, true);
  }
}

std::optional<Key> Runtime::InKey() {
  PumpKeys(false);
  return TakeBufferedKey();
}

void Runtime::FlushKeys() {
  PumpKeys(false);
  keyBuffer_.clear();
}

std::string Runtime::InputLine(std::size_t maxLength) {
  TextScreen& screen = devices_.screen;
  // The operator sees where the typing goes.
  struct CursorShown {
    TextScreen& screen;
    bool was;
    ~CursorShown() { screen.ShowCursor(was); }
  } cursor{screen, screen.CursorVisible()};
  screen.ShowCursor(true);

  // Where each echoed character stands, for Backspace to blank it again.
  struct Place {
    int row;
    int column;
  };
  std::vector<Place> places;
  std::string line;
  for (;;) {
    Key key = WaitBufferedKey();
    switch (key.code) {
      case KeyCode::Enter:
        screen.PrintLine();
        return line;
      case KeyCode::Backspace:
        if (!line.empty()) {
          line.pop_back();
          Place place = places.back();
          places.pop_back();
          screen.Locate(place.row, place.column);
          screen.Print(" ");
          screen.Locate(place.row, place.column);
        }
        break;
      case KeyCode::Char:
        if (key.ch >= 0x20 && key.ch != 0x7f && line.size() < maxLength) {
          char c = static_cast<char>(key.ch);
          int row = screen.CursorRow();
          int column = screen.CursorColumn();
          screen.Print(std::string_view(&c, 1));
          int newRow = screen.CursorRow();
          int newColumn = screen.CursorColumn();
          Place place{row, column};
          if (newColumn == 2 && (column != 1 || newRow != row)) {
            // The character went to the start of the next line; when that
            // scrolled the viewport, the characters before it moved up.
            place = {newRow, 1};
            if (newRow == row) {
              for (Place& p : places) --p.row;
            }
          }
          line.push_back(c);
          places.push_back(place);
        }
        break;
      default:
        break;  // arrows, Tab, untrapped function keys: not part of a line
    }
  }
}

// --- time ---

void Runtime::Sleep(double seconds) {
  Millis deadline = After(Now(), SecondsToMillis(seconds));
  for (;;) {
    if (PumpKeys(true) > 0 || !keyBuffer_.empty() || NextDeliverable(true)) {
      Step();
      return;
    }
    if (Now() >= deadline) return;
    WaitForInput(deadline, true);
  }
}

void Runtime::Pause(Millis ms) {
  Millis deadline = After(Now(), ms);
  devices_.screen.Present();
  while (Now() < deadline) devices_.clock.WaitUntil(deadline, {});
}

// --- sound ---

void Runtime::Beep() {
  devices_.speaker.Beep();
  Pause(kBeepMillis);
}

void Runtime::Tone(float frequency, float ticks) {
  devices_.speaker.Tone(frequency, ticks);
  Pause(TicksToMillis(ticks));
}

void Runtime::Play(std::string_view notes) {
  NoteString parsed = ParseNotes(notes, notes_);
  for (const Note& note : parsed.notes) {
    if (note.frequency > 0) {
      devices_.speaker.Tone(note.frequency, static_cast<float>(note.milliseconds / 1000.0 * kTicksPerSecond));
    }
    if (!parsed.background) Pause(std::llround(note.milliseconds));
  }
}

}  // namespace platform
