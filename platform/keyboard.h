#pragma once

#include <optional>

#include "platform/clock.h"

namespace platform {

enum class KeyCode {
  Char,  // a printable character in Key::ch (code page 437 byte)
  Enter,
  Backspace,
  Esc,
  Tab,
  Up,
  Down,
  Left,
  Right,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

struct Key {
  KeyCode code = KeyCode::Char;
  unsigned char ch = 0;  // set for KeyCode::Char

  static Key Char(unsigned char c) { return Key{KeyCode::Char, c}; }
  friend bool operator==(const Key&, const Key&) = default;
};

// Function key n (1-12) as a KeyCode.
KeyCode FunctionKey(int n);
// 1-12 for a function key, else 0.
int FunctionKeyNumber(KeyCode code);

// Thrown by a keyboard whose terminal has gone (end of file, an error or a
// hang-up on it), from every read and every look for a key. Like
// ProgramEnd it ends the program in order, every file closing on the way
// out to main; the process then ends as the hang-up signal ends it.
struct TerminalHangUp {};

// The keyboard. A function key always arrives as one Key, never as the
// bytes of a terminal escape sequence.
class Keyboard : public InputSource {
 public:
  // Takes the next key without waiting.
  virtual std::optional<Key> Read() = 0;
};

}  // namespace platform
