#include "platform/program_main.h"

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
  std::string left;
  try {
    Runtime runtime(machine->Devices());
    try {
      body(runtime);
    } catch (const ProgramEnd& end) {
      status = end.exitCode;
    }
  } catch (const std::exception& error) {
    left = std::string("Program error: ") + error.what() + "\n";
    status = 3;
  }
  std::string screenText = ScreenText(machine->Screen());
  machine.reset();  // restores the terminal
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
