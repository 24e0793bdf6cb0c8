#include "tests/e2e/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace e2e {

Deadline After(std::chrono::milliseconds wait) { return Clock::now() + wait; }

int MillisecondsLeft(Deadline deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, INT_MAX));
}

std::string WaitForFileContents(const std::string& path,
                                const std::function<bool(const std::string&)>& done,
                                Deadline deadline) {
  auto read = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  // The folder, not the file: the file may not be there yet.
  if (inotify_add_watch(watch, folder.c_str(), IN_MODIFY | IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    int error = errno;
    close(watch);
    throw std::runtime_error("inotify_add_watch " + folder + ": " + std::strerror(error));
  }
  std::string contents;
  for (;;) {
    contents = read();
    if (done(contents)) break;
    int left = MillisecondsLeft(deadline);
    if (left == 0) break;
    pollfd fd{watch, POLLIN, 0};
    if (poll(&fd, 1, left) < 0 && errno != EINTR) break;
    char events[4096];
    while (::read(watch, events, sizeof events) > 0) {
    }
  }
  close(watch);
  return contents;
}

std::string ExitStatus::Describe() const {
  if (exited) return "exit code " + std::to_string(code);
  return std::string("signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

ExitStatus DecodeWaitStatus(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.exited = true;
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

namespace detail {
namespace {

std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return name;
}

std::vector<std::string> ChildEnvironment(const ProgramOptions& options) {
  std::vector<std::string> result;
  auto keyOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  auto dropped = [&](const std::string& key) {
    if (std::find(options.unsetEnv.begin(), options.unsetEnv.end(), key) != options.unsetEnv.end())
      return true;
    for (const auto& [k, v] : options.env)
      if (k == key) return true;
    return false;
  };
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry = *e;
    if (!dropped(keyOf(entry))) result.push_back(entry);
  }
  // A variable named twice takes its last value.
  for (std::size_t i = 0; i < options.env.size(); ++i) {
    bool later = false;
    for (std::size_t j = i + 1; j < options.env.size(); ++j)
      if (options.env[j].first == options.env[i].first) later = true;
    if (!later) result.push_back(options.env[i].first + "=" + options.env[i].second);
  }
  return result;
}

[[noreturn]] void ChildFailed(int reportFd, int error) {
  ssize_t ignored = write(reportFd, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

}  // namespace

pid_t SpawnChild(const ProgramOptions& options, const ChildIo& io) {
  if (options.argv.empty()) throw std::invalid_argument("no program to start");
  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are made.
  std::string program = FindProgram(options.argv[0]);
  std::vector<std::string> environment = ChildEnvironment(options);
  std::vector<char*> argv;
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* terminal = io.terminalPath.empty() ? nullptr : io.terminalPath.c_str();
  const char* directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : options.blockedSignals) sigaddset(&blocked, sig);
  const std::vector<int>& ignored = options.ignoredSignals;

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("pipe: " + std::string(strerror(errno)));

  pid_t pid = fork();
  if (pid < 0) {
    int error = errno;
    close(report[0]);
    close(report[1]);
    throw std::runtime_error("fork: " + std::string(strerror(error)));
  }
  if (pid == 0) {
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    for (int sig : ignored) signal(sig, SIG_IGN);
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (setsid() < 0) ChildFailed(report[1], errno);
    if (terminal != nullptr) {
      int fd = open(terminal, O_RDWR);  // the first terminal a session leader opens is its own
      if (fd < 0) ChildFailed(report[1], errno);
      ioctl(fd, TIOCSCTTY, 0);
      for (int target = 0; target <= 2; ++target)
        if (dup2(fd, target) < 0) ChildFailed(report[1], errno);
      if (fd > 2) close(fd);
    } else {
      int null = open("/dev/null", O_RDWR | O_CLOEXEC);
      int fds[3] = {io.stdinFd, io.stdoutFd, io.stderrFd};
      for (int target = 0; target <= 2; ++target) {
        int from = fds[target] >= 0 ? fds[target] : null;
        if (from < 0 || dup2(from, target) < 0) ChildFailed(report[1], errno);
      }
    }
    if (directory != nullptr && chdir(directory) != 0) ChildFailed(report[1], errno);
    execve(program.c_str(), argv.data(), envp.data());
    ChildFailed(report[1], errno);
  }
  close(report[1]);
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    throw std::runtime_error("cannot start " + options.argv[0] + ": " + strerror(error));
  }
  return pid;
}

int OpenProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return static_cast<int>(fd);
  }
#endif
  (void)pid;
  return -1;
}

}  // namespace detail
}  // namespace e2e
