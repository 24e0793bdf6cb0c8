#include "platform/program_main.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/real_machine.h"

namespace platform {

namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The visible rows of the screen, trailing blanks and trailing blank rows
// dropped, code page 437 characters in the locale's character set.
std::string ScreenText(const TextScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string bytes = screen.VisibleRow(row);
    while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.pop_back();
    rows.push_back(Cp437ToLocaleText(bytes));
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (const std::string& row : rows) out += row + "\n";
  return out;
}

// Ends the process as the hang-up signal ends it where nothing catches it,
// also when the program was started with the signal ignored or blocked.
[[noreturn]] void EndAsHangUp() {
  struct sigaction standard{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGHUP, &standard, nullptr);
  raise(SIGHUP);  // waits while the signal is blocked
  sigset_t hangUp;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  sigprocmask(SIG_UNBLOCK, &hangUp, nullptr);
  _exit(128 + SIGHUP);  // not reached
}

}  // namespace

int RunProgram(const std::function<void(Runtime&)>& body) {
  std::optional<RealMachine> machine;
  try {
    machine.emplace();
  } catch (const std::exception& error) {
    ReportBeforeScreen(error.what());
    return 2;
  }
  int status = 0;
  bool hungUp = false;
  std::string left;
  try {
    Runtime runtime(machine->Devices());
    try {
      body(runtime);
    } catch (const ProgramEnd& end) {
      status = end.exitCode;
    }
  } catch (const TerminalHangUp&) {
    hungUp = true;
  } catch (const std::exception& error) {
    left = std::string("Program error: ") + error.what() + "\n";
    status = 3;
  }
  std::string screenText = ScreenText(machine->Screen());
  machine.reset();  // restores the terminal
  // The files are closed and the instrument line is let go; there is no
  // one to show the screen to.
  if (hungUp) EndAsHangUp();
  WriteAll(STDOUT_FILENO, screenText);
  if (!left.empty()) WriteAll(STDERR_FILENO, left);
  return status;
}

void ReportBeforeScreen(std::string_view text) {
  std::string line(text);
  line += "\n";
  WriteAll(STDERR_FILENO, line);
}

void BellBeforeScreen() { WriteAll(STDERR_FILENO, "\a"); }

}  // namespace platform
