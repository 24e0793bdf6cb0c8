#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace platform {

// The message with which Start() refuses a terminal that is too small.
std::string TerminalTooSmallMessage(int columns, int rows);

// The real console: shows the screen model on the terminal through
// ncursesw and reads the keyboard from it.
//
// Keys: F1-F12, Esc, the arrows, Enter (CR or LF), Backspace (DEL or BS),
// Tab and printable characters (typed Unicode taken back to code page 437;
// characters the code page lacks are dropped). A function key always
// arrives as one Key: an escape sequence that is not one of these keys
// (shifted or other modified keys, editing keys, Alt with a key) is dropped
// whole, never delivered as its bytes. Ctrl-C, Ctrl-Z and Ctrl-S are plain
// keys here (the terminal is in raw mode) and are dropped, so a slip of the
// hand cannot stop a measurement. Once the terminal has gone (end of file,
// an error or a hang-up on standard input), Read() and Ready() throw
// TerminalHangUp, whatever the program does with SIGHUP.
//
// The terminal is restored (main screen, cursor shown, attributes and line
// settings as before) on every way out: the destructor, exit(), an
// uncaught exception, SIGINT, SIGTERM, SIGHUP, SIGQUIT and the fatal
// signals SIGSEGV, SIGABRT, SIGBUS, SIGFPE and SIGILL. After restoring, a
// signal takes the action it had before Start().
//
// A terminal that shrinks below 80x25 while the program runs keeps it
// running: what fits is shown, and everything is redrawn when the window
// grows again.
//
// The character set of the user's locale (LC_CTYPE) decides how code page
// characters are drawn: under UTF-8 each is its own glyph; otherwise a
// glyph the character set lacks is drawn with the terminal's line-drawing
// set (terminfo acsc: single lines for double ones, the checker board for
// the shades), and where the terminal has none with an ASCII stand-in.
class Terminal : public ScreenRenderer, public Keyboard {
 public:
  // Takes over the terminal on standard input and output. Throws
  // std::runtime_error with a message for the operator, leaving the
  // terminal as it was, when they are not a terminal, the terminal type is
  // unknown or cannot place the cursor (such as "dumb"), or the terminal
  // has fewer than 80 columns or 25 rows. Only one Terminal can exist at a
  // time.
  static std::unique_ptr<Terminal> Start();
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // ScreenRenderer: draws the visible page with the palette applied, the
  // soft-key line and the cursor of the shown page.
  void Render(const TextScreen& screen) override;
  // Hands the terminal to another program (line mode, main screen) and
  // takes it back, redrawing what was shown. While it is lent out, SIGINT
  // and SIGQUIT from the keyboard belong to the other program.
  void Suspend() override;
  void Resume() override;

  // Keyboard.
  std::optional<Key> Read() override;
  bool Ready() override;
  // Readable when a key or a change of the window size waits.
  int PollFd() const override { return pollFd_; }

  // Rings the terminal bell.
  void Bell();

  // The terminal's present size.
  int Rows() const;
  int Columns() const;

 private:
  struct Drawn {
    unsigned char ch = ' ';
    unsigned char foreground = 7;  // displayed colour 0-15
    unsigned char background = 0;  // displayed colour 0-15
    bool blink = false;
  };

  Terminal() = default;
  void Open();
  void ChooseGlyphs();
  void Shutdown();
  void Paint();
  void HandleResize(bool force);
  std::optional<Key> ReadFromTerminal();
  [[noreturn]] void HangUp();
  std::optional<Key> ReadEscape();
  short PairFor(int foreground, int background, unsigned& extraAttributes);

  static void RestoreAtExit();

  bool open_ = false;
  bool suspended_ = false;
  std::array<TerminalGlyph, 256> glyphs_{};  // how each code page byte is drawn
  void* screen_ = nullptr;  // the curses SCREEN
  int pollFd_ = -1;
  int colours_ = 0;
  int colourPairs_ = 0;
  short nextPair_ = 1;
  std::array<short, 256> pairOf_{};  // terminal colour pair by fg * 16 + bg
  std::array<Drawn, kScreenRows * kScreenColumns> frame_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  std::deque<Key> pending_;
  bool hungUp_ = false;
};

// --- key decoding, shared by the terminal and its tests ---

// True when the bytes that followed an Esc form a whole control sequence
// (or are a single character after Esc, which is Alt with that key).
bool EscapeSequenceComplete(std::string_view afterEsc);
// The key of a whole control sequence ("OP" F1, "[15~" F5, "[A" up, the
// console's "[[A" F1, keypad "Op" 0 and "OM" Enter), or nothing for a key
// the programs do not take (modified keys, editing keys, Alt with a key).
std::optional<Key> DecodeEscapeSequence(std::string_view afterEsc);
// The key of a character read from the terminal: CR and LF are Enter, DEL
// and BS Backspace, HT Tab; other control characters and characters
// outside code page 437 give nothing.
std::optional<Key> KeyFromCharacter(char32_t c);
// The key of a curses key code (function keys 1-12, arrows, keypad Enter,
// Backspace), or nothing.
std::optional<Key> KeyFromCursesCode(int code);

}  // namespace platform
