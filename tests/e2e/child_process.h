#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// A deadline the given time from now.
Deadline After(std::chrono::milliseconds wait);
// Milliseconds left until deadline (0 when it has passed), for poll().
int MillisecondsLeft(Deadline deadline);

// Reads the whole file at path until done(contents) holds or the deadline
// passes, and gives the contents last read (empty while there is no file).
// Waits in poll() for changes in the file's folder, never in a sleep.
std::string WaitForFileContents(const std::string& path,
                                const std::function<bool(const std::string&)>& done,
                                Deadline deadline);

// A program to start: an argument vector (never a shell command line).
struct ProgramOptions {
  // argv[0] is the program: a path, or a name searched on PATH.
  std::vector<std::string> argv;
  // Variables added to (or replacing those of) the test's environment; of
  // a variable named twice the last value counts.
  std::vector<std::pair<std::string, std::string>> env;
  // Variables taken out of the environment.
  std::vector<std::string> unsetEnv;
  // Where the program starts; empty: the test's own directory.
  std::string workingDirectory;
  // Signals the program starts with ignored (as nohup starts it) or blocked.
  std::vector<int> ignoredSignals = {};
  std::vector<int> blockedSignals = {};
};

// How a program ended.
struct ExitStatus {
  bool exited = false;  // true: ended by exit with code; false: by signal
  int code = 0;
  int signal = 0;
  bool ExitedWith(int c) const { return exited && code == c; }
  bool KilledBy(int s) const { return !exited && signal == s; }
  std::string Describe() const;
};

ExitStatus DecodeWaitStatus(int status);

namespace detail {

// Where the child's standard streams go.
struct ChildIo {
  // A terminal device: the child starts a new session and takes it as its
  // controlling terminal and as standard input, output and error.
  std::string terminalPath;
  // Otherwise these descriptors (or /dev/null for -1).
  int stdinFd = -1;
  int stdoutFd = -1;
  int stderrFd = -1;
};

// Starts the program; throws std::runtime_error when it cannot be started.
// The child runs in a session (and process group) of its own, with default
// signal dispositions and no signal blocked (but for those the options
// ignore or block) and no core files.
pid_t SpawnChild(const ProgramOptions& options, const ChildIo& io);

// A descriptor that becomes readable when the process ends (pidfd), or -1.
int OpenProcessFd(pid_t pid);

}  // namespace detail
}  // namespace e2e
