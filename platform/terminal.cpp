#include "platform/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/cp437.h"

// Last, and without its function-like macros (clear(), erase(), move() ...),
// which would otherwise rewrite member calls of the standard library.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace platform {

std::string TerminalTooSmallMessage(int columns, int rows) {
  return "The terminal must be at least " + std::to_string(kScreenColumns) + " columns by " +
         std::to_string(kScreenRows) + " rows (this one has " + std::to_string(columns) + " by " +
         std::to_string(rows) + ")";
}

namespace {

constexpr int kEscapeDelayMs = 25;
// How long the rest of a control sequence may take once it has begun.
constexpr int kSequenceGapMs = 50;
constexpr std::size_t kLongestSequence = 16;

// --- state the signal handlers use: plain data, set up before they run ---

Terminal* g_active = nullptr;
volatile sig_atomic_t g_restorePending = 0;  // curses owns the terminal
volatile sig_atomic_t g_suspended = 0;       // another program has it
int g_ttyFd = -1;
termios g_savedTermios{};
char g_resetSequence[256];
std::size_t g_resetLength = 0;
int g_resizePipe[2] = {-1, -1};

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFaultSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
struct sigaction g_previous[NSIG];
bool g_installed[NSIG];

void RestoreFromSignal() {
  if (!g_restorePending) return;
  g_restorePending = 0;
  std::size_t done = 0;
  while (done < g_resetLength) {
    ssize_t n = write(g_ttyFd, g_resetSequence + done, g_resetLength - done);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
}

bool IsFault(int sig, const siginfo_t* info) {
  // A fault raised by the processor (not sent by kill) happens again when
  // the handler returns, and then meets the previous action.
  return (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL) && info != nullptr &&
         info->si_code > 0;
}

extern "C" void OnEndSignal(int sig, siginfo_t* info, void*) {
  int savedErrno = errno;
  if (g_suspended && (sig == SIGINT || sig == SIGQUIT)) {
    errno = savedErrno;
    return;  // typed for the program that has the terminal now
  }
  RestoreFromSignal();
  sigaction(sig, &g_previous[sig], nullptr);
  if (!IsFault(sig, info)) raise(sig);  // delivered with the previous action on return
  errno = savedErrno;
}

extern "C" void OnResize(int) {
  int savedErrno = errno;
  if (g_resizePipe[1] >= 0) {
    char c = 1;
    ssize_t ignored = write(g_resizePipe[1], &c, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

void Install(int sig, void (*handler)(int, siginfo_t*, void*), bool keepIgnored) {
  struct sigaction previous{};
  if (sigaction(sig, nullptr, &previous) != 0) return;
  if (keepIgnored && !(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
  struct sigaction action{};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  g_previous[sig] = previous;
  if (sigaction(sig, &action, nullptr) == 0) g_installed[sig] = true;
}

void InstallHandlers() {
  for (int sig : kEndSignals) Install(sig, OnEndSignal, true);
  for (int sig : kFaultSignals) Install(sig, OnEndSignal, false);
  struct sigaction previous{};
  if (sigaction(SIGWINCH, nullptr, &previous) == 0) {
    struct sigaction action{};
    action.sa_handler = OnResize;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    g_previous[SIGWINCH] = previous;
    if (sigaction(SIGWINCH, &action, nullptr) == 0) g_installed[SIGWINCH] = true;
  }
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_installed[sig]) continue;
    sigaction(sig, &g_previous[sig], nullptr);
    g_installed[sig] = false;
  }
}

// Appends a terminfo string without its padding marks ("$<5>").
void AppendCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (g_resetLength + 1 < sizeof g_resetSequence) g_resetSequence[g_resetLength++] = *p;
  }
}

void BuildResetSequence() {
  g_resetLength = 0;
  AppendCapability("sgr0");
  AppendCapability("rmkx");
  AppendCapability("cnorm");
  AppendCapability("rmcup");
}

// The character set of the user's locale decides how the screen is drawn,
// so LC_CTYPE comes from the environment; the other categories stay "C",
// so that numbers are written and read with a decimal point whatever the
// locale says. A locale that is named but not installed on this computer
// leaves the C library with ASCII; when its name says UTF-8, that is still
// the character set the terminal shows, and C.UTF-8 has it.
void UseTheUsersCharacterSet() {
  if (std::setlocale(LC_CTYPE, "") != nullptr) return;
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(variable);
    if (name != nullptr && *name != '\0') break;
  }
  if (name == nullptr) return;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("utf-8") == std::string::npos && lower.find("utf8") == std::string::npos) return;
  for (const char* utf8 : {"C.UTF-8", "C.utf8"})
    if (std::setlocale(LC_CTYPE, utf8) != nullptr) return;
}

// PC colour numbers (blue 1, red 4) to the terminal's (red 1, blue 4).
int TerminalColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

bool TooSmall(int rows, int columns) { return rows < kScreenRows || columns < kScreenColumns; }

// What the terminal description for TERM allows (defined at the end of
// this file, where the terminfo header cannot disturb other code). The
// screens need cursor addressing: without it curses can only write line
// after line.
enum class TerminalType { Unknown, CannotPlaceTheCursor, Usable };
TerminalType CheckTerminalType(int fd);

bool HasCapability(const char* value) { return value != nullptr && value != reinterpret_cast<char*>(-1); }

// True when the terminal's line-drawing set (terminfo acsc: pairs of the
// letter and the terminal's own character, switched on with smacs) has the
// character of that letter. Asked once curses is set up.
bool TerminalHasLineDrawing(char letter) {
  const char* pairs = tigetstr("acsc");
  if (!HasCapability(tigetstr("smacs")) || !HasCapability(pairs)) return false;
  for (std::size_t i = 0; pairs[i] != '\0' && pairs[i + 1] != '\0'; i += 2)
    if (pairs[i] == letter) return true;
  return false;
}

}  // namespace

// --- key decoding ---

bool EscapeSequenceComplete(std::string_view s) {
  if (s.empty()) return false;
  if (s[0] == '[') {
    if (s.size() >= 2 && s[1] == '[') return s.size() >= 3;  // console F1-F5
    for (std::size_t i = 1; i < s.size(); ++i) {
      auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7E) return true;
      if (c < 0x20 || c > 0x3F) return true;  // broken; ends here
    }
    return false;
  }
  if (s[0] == 'O') {
    for (std::size_t i = 1; i < s.size(); ++i) {
      char c = s[i];
      if (!(c >= '0' && c <= '9') && c != ';') return true;
    }
    return false;
  }
  return true;
}

std::optional<Key> DecodeEscapeSequence(std::string_view s) {
  if (!EscapeSequenceComplete(s)) return std::nullopt;
  auto plain = [](KeyCode code) { return std::optional<Key>(Key{code, 0}); };
  if (s.size() == 3 && s[0] == '[' && s[1] == '[') {
    if (s[2] >= 'A' && s[2] <= 'E') return plain(FunctionKey(s[2] - 'A' + 1));
    return std::nullopt;
  }
  if (s.size() < 2) return std::nullopt;  // Alt with a key
  char final = s.back();
  std::string_view params = s.substr(1, s.size() - 2);
  if (s[0] == 'O') {
    if (!params.empty()) return std::nullopt;  // a modified key
    switch (final) {
      case 'A': return plain(KeyCode::Up);
      case 'B': return plain(KeyCode::Down);
      case 'C': return plain(KeyCode::Right);
      case 'D': return plain(KeyCode::Left);
      case 'P': return plain(KeyCode::F1);
      case 'Q': return plain(KeyCode::F2);
      case 'R': return plain(KeyCode::F3);
      case 'S': return plain(KeyCode::F4);
      case 'M': return plain(KeyCode::Enter);
      case 'j': return Key::Char('*');
      case 'k': return Key::Char('+');
      case 'l': return Key::Char(',');
      case 'm': return Key::Char('-');
      case 'n': return Key::Char('.');
      case 'o': return Key::Char('/');
      case 'X': return Key::Char('=');
      default:
        if (final >= 'p' && final <= 'y') return Key::Char(static_cast<unsigned char>('0' + (final - 'p')));
        return std::nullopt;
    }
  }
  // CSI: numbers separated by ';', then the final byte.
  int numbers[2] = {-1, -1};
  int count = 0;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value * 10) + (c - '0');
      if (value > 1000) return std::nullopt;
    } else if (c == ';') {
      if (count >= 2) return std::nullopt;
      numbers[count++] = value;
      value = -1;
    } else {
      return std::nullopt;  // private or intermediate bytes: not a key here
    }
  }
  if (count >= 2) return std::nullopt;
  numbers[count++] = value;
  bool modified = count == 2 && numbers[1] != 1 && numbers[1] != -1;
  if (modified) return std::nullopt;
  if (final == '~') {
    switch (numbers[0]) {
      case 11: return plain(KeyCode::F1);
      case 12: return plain(KeyCode::F2);
      case 13: return plain(KeyCode::F3);
      case 14: return plain(KeyCode::F4);
      case 15: return plain(KeyCode::F5);
      case 17: return plain(KeyCode::F6);
      case 18: return plain(KeyCode::F7);
      case 19: return plain(KeyCode::F8);
      case 20: return plain(KeyCode::F9);
      case 21: return plain(KeyCode::F10);
      case 23: return plain(KeyCode::F11);
      case 24: return plain(KeyCode::F12);
      default: return std::nullopt;
    }
  }
  if (numbers[0] != -1 && numbers[0] != 1) return std::nullopt;
  switch (final) {
    case 'A': return plain(KeyCode::Up);
    case 'B': return plain(KeyCode::Down);
    case 'C': return plain(KeyCode::Right);
    case 'D': return plain(KeyCode::Left);
    case 'P': return plain(KeyCode::F1);
    case 'Q': return plain(KeyCode::F2);
    case 'R': return plain(KeyCode::F3);
    case 'S': return plain(KeyCode::F4);
    default: return std::nullopt;
  }
}

std::optional<Key> KeyFromCharacter(char32_t c) {
  switch (c) {
    case U'\r':
    case U'\n': return Key{KeyCode::Enter, 0};
    case 0x08:
    case 0x7F: return Key{KeyCode::Backspace, 0};
    case U'\t': return Key{KeyCode::Tab, 0};
    case 0x1B: return Key{KeyCode::Esc, 0};
    default: break;
  }
  if (c < 0x20 || (c >= 0x80 && c < 0xA0)) return std::nullopt;
  std::optional<unsigned char> byte = UnicodeToCp437(c);
  if (!byte) return std::nullopt;
  return Key::Char(*byte);
}

std::optional<Key> KeyFromCursesCode(int code) {
  for (int n = 1; n <= 12; ++n)
    if (code == KEY_F(n)) return Key{FunctionKey(n), 0};
  switch (code) {
    case KEY_UP: return Key{KeyCode::Up, 0};
    case KEY_DOWN: return Key{KeyCode::Down, 0};
    case KEY_LEFT: return Key{KeyCode::Left, 0};
    case KEY_RIGHT: return Key{KeyCode::Right, 0};
    case KEY_ENTER: return Key{KeyCode::Enter, 0};
    case KEY_BACKSPACE: return Key{KeyCode::Backspace, 0};
    default: return std::nullopt;
  }
}

// --- the terminal ---

std::unique_ptr<Terminal> Terminal::Start() {
  if (g_active != nullptr) throw std::logic_error("the terminal is already in use");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("Standard input and output must be a terminal");
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      TooSmall(size.ws_row, size.ws_col))
    throw std::runtime_error(TerminalTooSmallMessage(size.ws_col, size.ws_row));
  std::unique_ptr<Terminal> terminal(new Terminal());
  terminal->Open();
  return terminal;
}

void Terminal::RestoreAtExit() {
  if (g_active != nullptr) g_active->Shutdown();
}

void Terminal::Open() {
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(RestoreAtExit);
    atExitRegistered = true;
  }
  UseTheUsersCharacterSet();
  g_ttyFd = STDOUT_FILENO;
  if (tcgetattr(g_ttyFd, &g_savedTermios) != 0)
    throw std::runtime_error(std::string("Cannot read the terminal settings: ") + std::strerror(errno));
  if (pipe2(g_resizePipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("Cannot watch the terminal size: ") + std::strerror(errno));
  pollFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (pollFd_ < 0) {
    Shutdown();
    throw std::runtime_error(std::string("Cannot watch the keyboard: ") + std::strerror(errno));
  }
  for (int fd : {STDIN_FILENO, g_resizePipe[0]}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &event);
  }

  // Looked up first: curses, refused a terminal type, keeps memory it took.
  if (TerminalType type = CheckTerminalType(STDOUT_FILENO); type != TerminalType::Usable) {
    const char* name = std::getenv("TERM");
    Shutdown();
    throw std::runtime_error(std::string("The terminal type \"") + (name ? name : "") + "\" " +
                             (type == TerminalType::Unknown ? "is not known on this computer"
                                                            : "cannot place the cursor, which the screens need"));
  }
  // Ours before curses starts, so that curses leaves these signals to us.
  InstallHandlers();
  use_tioctl(TRUE);
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    Shutdown();
    throw std::runtime_error("The terminal cannot be set up for the screen");
  }
  screen_ = screen;
  open_ = true;
  g_active = this;
  BuildResetSequence();
  g_restorePending = 1;

  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  if (has_colors()) {
    start_color();
    colours_ = COLORS;
    colourPairs_ = COLOR_PAIRS;
  }
  if (TooSmall(LINES, COLS)) {
    int rows = LINES;
    int columns = COLS;
    Shutdown();
    throw std::runtime_error(TerminalTooSmallMessage(columns, rows));
  }
  ChooseGlyphs();
  def_prog_mode();
  Paint();
}

// Under a UTF-8 locale every byte is its code page glyph. Otherwise a
// glyph the locale's character set lacks is drawn with the terminal's
// line-drawing set, or else its ASCII stand-in.
void Terminal::ChooseGlyphs() {
  bool utf8 = LocaleIsUtf8();
  for (int c = 0; c < 256; ++c) {
    auto byte = static_cast<unsigned char>(c);
    glyphs_[byte] = utf8 ? TerminalGlyph{Cp437ToUnicode(byte), false}
                         : ChooseTerminalGlyph(byte, LocaleHas, TerminalHasLineDrawing);
  }
}

Terminal::~Terminal() { Shutdown(); }

void Terminal::Shutdown() {
  if (open_) {
    if (!suspended_) {
      curs_set(1);
      endwin();
    }
    g_restorePending = 0;
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    open_ = false;
    // The line settings exactly as they were before the program started.
    tcsetattr(g_ttyFd, TCSANOW, &g_savedTermios);
  }
  RemoveHandlers();
  g_suspended = 0;
  suspended_ = false;
  if (pollFd_ >= 0) close(pollFd_);
  pollFd_ = -1;
  for (int& fd : g_resizePipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  if (g_active == this) g_active = nullptr;
}

int Terminal::Rows() const { return open_ ? LINES : 0; }
int Terminal::Columns() const { return open_ ? COLS : 0; }

short Terminal::PairFor(int foreground, int background, unsigned& extra) {
  if (colours_ < 8) {
    // A terminal without colours: light backgrounds in reverse video.
    if (background == 7 || background >= 8) extra |= A_REVERSE;
    if (foreground >= 8) extra |= A_BOLD;
    return 0;
  }
  int fg;
  int bg;
  if (colours_ >= 16) {
    fg = TerminalColour(foreground);
    bg = TerminalColour(background);
  } else {
    fg = TerminalColour(foreground & 7);
    bg = TerminalColour(background & 7);
    if (foreground >= 8) extra |= A_BOLD;
  }
  short& pair = pairOf_[fg * 16 + bg];
  if (pair == 0 && nextPair_ < colourPairs_ && nextPair_ < 32767) {
    if (init_pair(nextPair_, static_cast<short>(fg), static_cast<short>(bg)) == OK) pair = nextPair_++;
  }
  return pair;
}

void Terminal::Render(const TextScreen& screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      Cell cell = screen.VisibleCell(row, column);
      Drawn& drawn = frame_[(row - 1) * kScreenColumns + (column - 1)];
      drawn.ch = cell.ch;
      drawn.foreground = static_cast<unsigned char>(screen.PaletteColour(cell.foreground & 15));
      drawn.background = static_cast<unsigned char>(screen.PaletteColour(cell.background & 15));
      drawn.blink = cell.foreground >= 16;
    }
  }
  cursorRow_ = screen.VisibleCursorRow();
  cursorColumn_ = screen.VisibleCursorColumn();
  cursorVisible_ = screen.CursorVisible();
  if (open_ && !suspended_) Paint();
}

void Terminal::Paint() {
  if (!open_ || suspended_) return;
  for (int row = 0; row < kScreenRows && row < LINES; ++row) {
    for (int column = 0; column < kScreenColumns && column < COLS; ++column) {
      const Drawn& drawn = frame_[row * kScreenColumns + column];
      const TerminalGlyph& shown = glyphs_[drawn.ch];
      unsigned attributes = drawn.blink ? A_BLINK : A_NORMAL;
      if (shown.lineDrawing) attributes |= A_ALTCHARSET;
      short pair = PairFor(drawn.foreground, drawn.background, attributes);
      wchar_t text[2] = {static_cast<wchar_t>(shown.ch), L'\0'};
      cchar_t glyph;
      setcchar(&glyph, text, attributes, pair, nullptr);
      // The bottom right cell reports an error (the cursor cannot move on)
      // but is drawn all the same.
      mvwadd_wch(stdscr, row, column, &glyph);
    }
  }
  bool cursorFits = cursorRow_ <= LINES && cursorColumn_ <= COLS;
  curs_set(cursorVisible_ && cursorFits ? 1 : 0);
  if (cursorFits) wmove(stdscr, cursorRow_ - 1, cursorColumn_ - 1);
  wnoutrefresh(stdscr);
  doupdate();
}

void Terminal::HandleResize(bool force) {
  bool changed = force;
  char buffer[64];
  while (g_resizePipe[0] >= 0 && read(g_resizePipe[0], buffer, sizeof buffer) > 0) changed = true;
  if (!changed || !open_ || suspended_) return;
  winsize size{};
  if (ioctl(g_ttyFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  clearok(curscr, TRUE);
  Paint();
}

void Terminal::Suspend() {
  if (!open_ || suspended_) return;
  def_prog_mode();
  endwin();
  g_restorePending = 0;
  g_suspended = 1;
  suspended_ = true;
}

void Terminal::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  g_suspended = 0;
  reset_prog_mode();
  g_restorePending = 1;
  keypad(stdscr, TRUE);
  HandleResize(true);
}

void Terminal::Bell() {
  if (open_ && !suspended_) beep();
}

bool Terminal::Ready() {
  if (!pending_.empty()) return true;
  std::optional<Key> key = ReadFromTerminal();
  if (!key) return false;
  pending_.push_back(*key);
  return true;
}

std::optional<Key> Terminal::Read() {
  if (!pending_.empty()) {
    Key key = pending_.front();
    pending_.pop_front();
    return key;
  }
  return ReadFromTerminal();
}

namespace {

// True when the terminal on fd has gone: hung up or failed, or readable
// with nothing to read (end of file). Asked when a read took no character.
bool TerminalGone(int fd) {
  pollfd p{fd, POLLIN, 0};
  int rc;
  do {
    rc = poll(&p, 1, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc <= 0) return false;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  int waiting = 0;
  return (p.revents & POLLIN) != 0 && (ioctl(fd, FIONREAD, &waiting) != 0 || waiting == 0);
}

}  // namespace

void Terminal::HangUp() {
  hungUp_ = true;
  // The descriptor would wake every wait at once from now on.
  if (pollFd_ >= 0) epoll_ctl(pollFd_, EPOLL_CTL_DEL, STDIN_FILENO, nullptr);
  throw TerminalHangUp{};
}

std::optional<Key> Terminal::ReadFromTerminal() {
  if (hungUp_) throw TerminalHangUp{};
  HandleResize(false);
  if (!open_ || suspended_) return std::nullopt;
  for (;;) {
    wint_t c = 0;
    int rc = wget_wch(stdscr, &c);
    if (rc == ERR) {
      if (TerminalGone(STDIN_FILENO)) HangUp();
      return std::nullopt;
    }
    if (rc == KEY_CODE_YES) {
      if (c == KEY_RESIZE) {
        HandleResize(true);
        continue;
      }
      if (std::optional<Key> key = KeyFromCursesCode(static_cast<int>(c))) return key;
      continue;
    }
    if (c == 0x1B) {
      if (std::optional<Key> key = ReadEscape()) return key;
      continue;
    }
    if (std::optional<Key> key = KeyFromCharacter(static_cast<char32_t>(c))) return key;
  }
}

// An Esc that curses did not take as the start of a key it knows: either a
// plain Esc, or a control sequence curses's tables lack, or Alt with a key.
std::optional<Key> Terminal::ReadEscape() {
  wint_t c = 0;
  int rc = wget_wch(stdscr, &c);
  if (rc == ERR) return Key{KeyCode::Esc, 0};
  if (rc == KEY_CODE_YES) {
    if (c == KEY_RESIZE) HandleResize(true);
    return std::nullopt;  // Alt with a special key
  }
  if (c == 0x1B) {
    unget_wch(c);
    return Key{KeyCode::Esc, 0};
  }
  if (c != '[' && c != 'O') return std::nullopt;  // Alt with a character
  std::string sequence(1, static_cast<char>(c));
  wtimeout(stdscr, kSequenceGapMs);
  while (!EscapeSequenceComplete(sequence) && sequence.size() < kLongestSequence) {
    rc = wget_wch(stdscr, &c);
    if (rc != OK || c >= 0x80) break;
    sequence.push_back(static_cast<char>(c));
  }
  wtimeout(stdscr, 0);
  return DecodeEscapeSequence(sequence);
}

}  // namespace platform

// The terminfo header defines a macro for every capability name ("lines",
// "columns", "bell"), so it comes only here, after all other code.
#include <term.h>

namespace platform {
namespace {

TerminalType CheckTerminalType(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return TerminalType::Unknown;
  bool addressing = HasCapability(cursor_address);
  del_curterm(cur_term);
  return addressing ? TerminalType::Usable : TerminalType::CannotPlaceTheCursor;
}

}  // namespace
}  // namespace platform
