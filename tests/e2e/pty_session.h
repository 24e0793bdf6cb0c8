#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/child_process.h"

struct VTerm;
struct VTermScreen;

namespace e2e {

// Keys as a terminal sends them (xterm sequences, honouring the cursor-key
// mode the program asked for).
enum class TermKey {
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Esc, Enter, Backspace, Tab, Up, Down, Left, Right,
};
TermKey FunctionTermKey(int n);  // n 1-12

// Where bytes hold one that is not ASCII ("byte 0xE2 at offset 118"), or
// empty when all of them are ASCII.
std::string FirstNonAscii(std::string_view bytes);

// One cell of the emulated terminal. Colours are palette indices 0-255, or
// kDefaultColour where the program set none.
struct TermCell {
  static constexpr int kDefaultColour = -1;
  static constexpr int kRgbColour = -2;
  char32_t ch = U' ';
  int foreground = kDefaultColour;
  int background = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// A real program in a new pseudo-terminal, its output fed into a terminal
// emulator whose screen the test reads. Rows and columns count from 1.
// Every wait blocks in poll() on the terminal and the process until its
// deadline; nothing sleeps.
class PtySession {
 public:
  // Starts the program with TERM=xterm-256color, LC_ALL=C.UTF-8 and
  // without LINES and COLUMNS (options.env can override them).
  explicit PtySession(const ProgramOptions& options, int rows = 25, int columns = 80);
  // Kills the program (its whole process group) if it still runs.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t Pid() const { return pid_; }
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

  // --- the screen as it is now (call a Wait first to take in output) ---
  std::string RowText(int row) const;  // UTF-8, one character per cell
  std::vector<std::string> ScreenText() const;
  std::string Dump() const;  // the screen with row numbers, for messages
  bool ScreenContains(std::string_view text) const;
  TermCell Cell(int row, int column) const;
  int CursorRow() const;
  int CursorColumn() const;
  bool CursorVisible() const { return cursorVisible_; }
  bool AltScreen() const { return altScreen_; }
  int Bells() const { return bells_; }
  // Everything the program has written so far.
  const std::string& Output() const { return output_; }

  // --- input ---
  void SendKeys(std::string_view bytes);
  void SendKey(TermKey key);

  // --- waiting ---
  bool WaitUntil(const std::function<bool()>& done, Deadline deadline);
  bool WaitForText(std::string_view text, Deadline deadline);
  // A row once it satisfies match, or as it is when the deadline passes or
  // the program has ended, so that a check of it shows what was there.
  // Read a row only through these: a wait for one row says nothing about
  // another, which the program may draw in a later write.
  std::string WaitForRow(int row, const std::function<bool(const std::string&)>& match,
                         Deadline deadline);
  // The row without its trailing blanks, once that is text.
  std::string WaitForRowText(int row, std::string_view text, Deadline deadline);
  // The row once it begins with prefix.
  std::string WaitForRowStart(int row, std::string_view prefix, Deadline deadline);
  // The exit status, or nothing when the program still runs at the deadline.
  std::optional<ExitStatus> WaitForExit(Deadline deadline);
  bool Exited() const { return status_.has_value(); }

  void Signal(int sig);
  // Closes the terminal, as the operator closing its window or a line that
  // drops does: the program's terminal hangs up. The screen stays as last
  // read; nothing more can be sent.
  void CloseTerminal();
  // Changes the window size, as the operator dragging the window does (the
  // program gets SIGWINCH).
  void Resize(int rows, int columns);
  // The line settings of the terminal now, and as they were before the
  // program started.
  termios TerminalSettings() const;
  const termios& InitialTerminalSettings() const { return initialSettings_; }

 private:
  friend struct VTermCallbacks;
  void Drain();
  void CheckExited();
  void WriteAll(std::string_view bytes);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;  // kept open to read the line settings at any time
  int processFd_ = -1;
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  termios initialSettings_{};
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
  std::string output_;
};

// A helper program running beside the test (the instrument simulator, for
// one), with its standard output and error collected. Standard input is
// /dev/null.
class BackgroundProcess {
 public:
  explicit BackgroundProcess(const ProgramOptions& options);
  // Sends SIGTERM and waits up to two seconds, then kills.
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Output so far (standard output and error, interleaved as written).
  const std::string& Output();
  // The first whole output line (without its line end) that satisfies
  // match, waiting for it until the deadline. Lines already returned are
  // not looked at again.
  std::optional<std::string> WaitForLine(const std::function<bool(const std::string&)>& match,
                                         Deadline deadline);
  std::optional<std::string> WaitForLineContaining(std::string_view text, Deadline deadline);
  void Signal(int sig);
  std::optional<ExitStatus> WaitForExit(Deadline deadline);
  // SIGTERM, then the exit status (nothing if it did not end in time).
  std::optional<ExitStatus> Stop(Deadline deadline);

 private:
  void Drain();
  void CheckExited();
  bool Wait(const std::function<bool()>& done, Deadline deadline);

  pid_t pid_ = -1;
  int output_ = -1;
  int processFd_ = -1;
  std::optional<ExitStatus> status_;
  std::string text_;
  std::size_t scanned_ = 0;  // start of the first line not yet matched
};

}  // namespace e2e
