#include "tests/e2e/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace e2e {
namespace {

// Enough for any screen the tests look at; older output is not kept.
constexpr std::size_t kOutputKept = 1 << 20;

std::string Utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

int ColourIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return TermCell::kDefaultColour;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return TermCell::kRgbColour;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

std::string FirstNonAscii(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) continue;
    char text[64];
    std::snprintf(text, sizeof text, "byte 0x%02X at offset %zu", byte, i);
    return text;
  }
  return {};
}

TermKey FunctionTermKey(int n) {
  return static_cast<TermKey>(static_cast<int>(TermKey::F1) + (n - 1));
}

struct VTermCallbacks {
  static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_ALTSCREEN) session->altScreen_ = value->boolean != 0;
    return 1;
  }
  static int Bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
  static void Output(const char* bytes, std::size_t length, void* user) {
    // The emulator's answers (to status queries) and the keys it encodes.
    static_cast<PtySession*>(user)->WriteAll(std::string_view(bytes, length));
  }
};

namespace {
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                         // damage
    nullptr,                         // moverect
    nullptr,                         // movecursor
    &VTermCallbacks::SetTermProp,    // settermprop
    &VTermCallbacks::Bell,           // bell
    nullptr,                         // resize
    nullptr,                         // sb_pushline
    nullptr,                         // sb_popline
};
}  // namespace

PtySession::PtySession(const ProgramOptions& options, int rows, int columns)
    : rows_(rows), columns_(columns) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) throw std::runtime_error(Errno("posix_openpt"));
  char name[128];
  if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
    close(master_);
    throw std::runtime_error(Errno("pseudo-terminal"));
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
  slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    close(master_);
    throw std::runtime_error(Errno("open pseudo-terminal"));
  }
  tcgetattr(slave_, &initialSettings_);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, &VTermCallbacks::Output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);

  ProgramOptions withTerminal = options;
  std::vector<std::pair<std::string, std::string>> env = {{"TERM", "xterm-256color"},
                                                           {"LC_ALL", "C.UTF-8"}};
  for (const auto& entry : options.env) env.push_back(entry);
  withTerminal.env = env;
  withTerminal.unsetEnv.push_back("LINES");
  withTerminal.unsetEnv.push_back("COLUMNS");
  detail::ChildIo io;
  io.terminalPath = name;
  try {
    pid_ = detail::SpawnChild(withTerminal, io);
  } catch (...) {
    vterm_free(vterm_);
    close(slave_);
    close(master_);
    throw;
  }
  processFd_ = detail::OpenProcessFd(pid_);
}

PtySession::~PtySession() {
  if (!status_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (processFd_ >= 0) close(processFd_);
  close(slave_);
  if (master_ >= 0) close(master_);
  vterm_free(vterm_);
}

void PtySession::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      // The program is not reading: take in its output so it can go on,
      // and wait until the terminal takes more input.
      Drain();
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 1000);
      continue;
    }
    throw std::runtime_error(Errno("write to the pseudo-terminal"));
  }
}

void PtySession::SendKeys(std::string_view bytes) { WriteAll(bytes); }

void PtySession::SendKey(TermKey key) {
  int k = static_cast<int>(key);
  if (k <= static_cast<int>(TermKey::F12)) {
    vterm_keyboard_key(vterm_, static_cast<VTermKey>(VTERM_KEY_FUNCTION(k + 1)), VTERM_MOD_NONE);
    return;
  }
  VTermKey vk = VTERM_KEY_NONE;
  switch (key) {
    case TermKey::Esc: vk = VTERM_KEY_ESCAPE; break;
    case TermKey::Enter: vk = VTERM_KEY_ENTER; break;
    case TermKey::Backspace: vk = VTERM_KEY_BACKSPACE; break;
    case TermKey::Tab: vk = VTERM_KEY_TAB; break;
    case TermKey::Up: vk = VTERM_KEY_UP; break;
    case TermKey::Down: vk = VTERM_KEY_DOWN; break;
    case TermKey::Left: vk = VTERM_KEY_LEFT; break;
    case TermKey::Right: vk = VTERM_KEY_RIGHT; break;
    default: break;
  }
  vterm_keyboard_key(vterm_, vk, VTERM_MOD_NONE);
}

void PtySession::Drain() {
  if (master_ < 0) return;
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      vterm_input_write(vterm_, buffer, static_cast<std::size_t>(n));
      if (output_.size() < kOutputKept) output_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing more now
  }
  vterm_screen_flush_damage(screen_);
}

void PtySession::CheckExited() {
  if (status_) return;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) status_ = DecodeWaitStatus(status);
}

bool PtySession::WaitUntil(const std::function<bool()>& done, Deadline deadline) {
  for (;;) {
    Drain();
    if (done()) return true;
    if (status_) {
      // Nothing more will come from an ended program.
      Drain();
      return done();
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd fds[2] = {{master_, POLLIN, 0}, {processFd_, POLLIN, 0}};
    nfds_t count = processFd_ >= 0 ? 2 : 1;
    // Without a process descriptor the end of the program is looked for
    // every 20 ms.
    int timeout = processFd_ >= 0 ? left : std::min(left, 20);
    int rc = poll(fds, count, timeout);
    if (rc < 0 && errno != EINTR) throw std::runtime_error(Errno("poll"));
    if (processFd_ < 0 || (count == 2 && (fds[1].revents & POLLIN))) {
      Drain();  // what the program wrote before it ended
      CheckExited();
    }
  }
}

bool PtySession::WaitForText(std::string_view text, Deadline deadline) {
  return WaitUntil([&] { return ScreenContains(text); }, deadline);
}

std::string PtySession::WaitForRow(int row, const std::function<bool(const std::string&)>& match,
                                   Deadline deadline) {
  WaitUntil([&] { return match(RowText(row)); }, deadline);
  return RowText(row);
}

std::string PtySession::WaitForRowText(int row, std::string_view text, Deadline deadline) {
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  return trimmed(WaitForRow(row, [&](const std::string& r) { return trimmed(r) == text; }, deadline));
}

std::string PtySession::WaitForRowStart(int row, std::string_view prefix, Deadline deadline) {
  return WaitForRow(row, [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }, deadline);
}

std::optional<ExitStatus> PtySession::WaitForExit(Deadline deadline) {
  WaitUntil([&] { return status_.has_value(); }, deadline);
  return status_;
}

void PtySession::Signal(int sig) {
  if (!status_) kill(pid_, sig);
}

void PtySession::CloseTerminal() {
  Drain();
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void PtySession::Resize(int rows, int columns) {
  Drain();
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

termios PtySession::TerminalSettings() const {
  termios settings{};
  tcgetattr(slave_, &settings);
  return settings;
}

TermCell PtySession::Cell(int row, int column) const {
  VTermScreenCell cell{};
  VTermPos pos{row - 1, column - 1};
  TermCell result;
  if (!vterm_screen_get_cell(screen_, pos, &cell)) return result;
  result.ch = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  result.foreground = ColourIndex(cell.fg, true);
  result.background = ColourIndex(cell.bg, false);
  result.bold = cell.attrs.bold;
  result.blink = cell.attrs.blink;
  result.reverse = cell.attrs.reverse;
  return result;
}

std::string PtySession::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += Utf8(Cell(row, column).ch);
  return text;
}

std::vector<std::string> PtySession::ScreenText() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= rows_; ++row) rows.push_back(RowText(row));
  return rows;
}

std::string PtySession::Dump() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    char label[16];
    std::snprintf(label, sizeof label, "%2d|", row);
    text += label + RowText(row) + "|\n";
  }
  return text;
}

bool PtySession::ScreenContains(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row)
    if (RowText(row).find(text) != std::string::npos) return true;
  return false;
}

int PtySession::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.row + 1;
}

int PtySession::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return pos.col + 1;
}

// --- BackgroundProcess ---

BackgroundProcess::BackgroundProcess(const ProgramOptions& options) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error(Errno("pipe"));
  detail::ChildIo io;
  io.stdoutFd = pipeFds[1];
  io.stderrFd = pipeFds[1];
  try {
    pid_ = detail::SpawnChild(options, io);
  } catch (...) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    throw;
  }
  close(pipeFds[1]);
  output_ = pipeFds[0];
  fcntl(output_, F_SETFL, fcntl(output_, F_GETFL) | O_NONBLOCK);
  processFd_ = detail::OpenProcessFd(pid_);
}

BackgroundProcess::~BackgroundProcess() {
  if (!status_) {
    Stop(After(std::chrono::seconds(2)));
    if (!status_) {
      kill(-pid_, SIGKILL);
      kill(pid_, SIGKILL);
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  if (processFd_ >= 0) close(processFd_);
  close(output_);
}

void BackgroundProcess::Drain() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(output_, buffer, sizeof buffer);
    if (n > 0) {
      text_.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
}

void BackgroundProcess::CheckExited() {
  if (status_) return;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = DecodeWaitStatus(status);
}

bool BackgroundProcess::Wait(const std::function<bool()>& done, Deadline deadline) {
  for (;;) {
    Drain();
    if (done()) return true;
    if (status_) {
      Drain();
      return done();
    }
    int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd fds[2] = {{output_, POLLIN, 0}, {processFd_, POLLIN, 0}};
    nfds_t count = processFd_ >= 0 ? 2 : 1;
    int timeout = processFd_ >= 0 ? left : std::min(left, 20);
    int rc = poll(fds, count, timeout);
    if (rc < 0 && errno != EINTR) throw std::runtime_error(Errno("poll"));
    if (processFd_ < 0 || (count == 2 && (fds[1].revents & POLLIN))) {
      Drain();
      CheckExited();
    }
    // A pipe whose writers are gone stays readable (end of file): from then
    // on only the end of the process is waited for.
    if (fds[0].revents & POLLHUP) {
      pollfd p{processFd_, POLLIN, 0};
      if (processFd_ >= 0) {
        poll(&p, 1, MillisecondsLeft(deadline));
        CheckExited();
      } else {
        CheckExited();
      }
      Drain();
      return done();
    }
  }
}

const std::string& BackgroundProcess::Output() {
  Drain();
  return text_;
}

std::optional<std::string> BackgroundProcess::WaitForLine(
    const std::function<bool(const std::string&)>& match, Deadline deadline) {
  std::optional<std::string> found;
  Wait(
      [&] {
        for (;;) {
          std::size_t end = text_.find('\n', scanned_);
          if (end == std::string::npos) return false;
          std::string line = text_.substr(scanned_, end - scanned_);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          scanned_ = end + 1;
          if (match(line)) {
            found = line;
            return true;
          }
        }
      },
      deadline);
  return found;
}

std::optional<std::string> BackgroundProcess::WaitForLineContaining(std::string_view text,
                                                                    Deadline deadline) {
  return WaitForLine([&](const std::string& line) { return line.find(text) != std::string::npos; },
                     deadline);
}

void BackgroundProcess::Signal(int sig) {
  if (!status_) kill(pid_, sig);
}

std::optional<ExitStatus> BackgroundProcess::WaitForExit(Deadline deadline) {
  Wait([&] { return status_.has_value(); }, deadline);
  return status_;
}

std::optional<ExitStatus> BackgroundProcess::Stop(Deadline deadline) {
  Signal(SIGTERM);
  return WaitForExit(deadline);
}

}  // namespace e2e
