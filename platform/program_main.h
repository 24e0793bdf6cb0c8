#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime.h"

namespace platform {

// Runs a program on the real machine: takes over the terminal, runs body
// with a run-time on the real devices, and returns the exit status that
// its ProgramEnd carries. The terminal is restored on every way out; then
// the screen the program left is written to standard output, as it stayed
// on the laboratory's screens after a program ended. A terminal that cannot
// be used is reported on standard error (status 2). A terminal that goes
// away (TerminalHangUp) ends the program in order too, and then the process
// as the hang-up signal ends it, even when the signal is ignored or blocked.
int RunProgram(const std::function<void(Runtime&)>& body);

// A message for the operator before the screen is set up (standard error).
void ReportBeforeScreen(std::string_view text);
// The terminal bell, before the screen is set up.
void BellBeforeScreen();

}  // namespace platform
