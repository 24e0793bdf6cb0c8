// mk9sim: the simulated magnetometer on a pseudo-terminal. This file is the
// simulator's whole contact with the machine (pseudo-terminal, poll, signals,
// the link and the transcript file); the instrument itself is the pure model.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "simulator/instrument_model.h"
#include "simulator/mk9sim_options.h"
#include "simulator/transcript.h"

namespace {

using simulator::Micros;

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Nothing to do if the pipe is full: one byte is enough to end the loop.
  ssize_t ignored = write(signalPipe[1], &byte, 1);
  (void)ignored;
}

Micros MonotonicMicros() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<Micros>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000;
}

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The symbolic link to the device, removed at exit if it still points there.
class DeviceLink {
 public:
  DeviceLink() = default;
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;
  ~DeviceLink() { Remove(); }

  // Returns an error text, empty on success.
  std::string Make(const std::string& path, const std::string& target) {
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) return path + " exists and is not a symbolic link";
      if (unlink(path.c_str()) != 0) return "cannot replace " + path + ": " + std::strerror(errno);
    }
    if (symlink(target.c_str(), path.c_str()) != 0) {
      return "cannot make the link " + path + ": " + std::strerror(errno);
    }
    path_ = path;
    target_ = target;
    return {};
  }

  void Remove() {
    if (path_.empty()) return;
    char buffer[PATH_MAX];
    ssize_t n = readlink(path_.c_str(), buffer, sizeof buffer - 1);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == target_) {
      unlink(path_.c_str());
    }
    path_.clear();
  }

 private:
  std::string path_;
  std::string target_;
};

class Transcript {
 public:
  Transcript() = default;
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript() {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool Open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    return file_ != nullptr;
  }
  void Write(const std::vector<simulator::TranscriptEntry>& entries) {
    if (file_ == nullptr || entries.empty()) return;
    for (const auto& entry : entries) {
      std::fputs(simulator::FormatTranscriptEntry(entry).c_str(), file_);
      std::fputc('\n', file_);
    }
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

int Run(const simulator::Mk9SimOptions& options) {
  FileDescriptor master(posix_openpt(O_RDWR | O_NOCTTY));
  if (master.get() < 0 || grantpt(master.get()) != 0 || unlockpt(master.get()) != 0) {
    std::fprintf(stderr, "mk9sim: cannot open a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  const char* name = ptsname(master.get());
  if (name == nullptr) {
    std::fprintf(stderr, "mk9sim: cannot name the pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  const std::string device = name;

  // The simulator keeps the device open itself, so that the master does not
  // hang up while no program has the line open, and sets it raw, so that
  // nothing it sends is echoed back to it as a command before a program has
  // set the line up (and after the program has put its settings back).
  FileDescriptor slave(open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (slave.get() < 0) {
    std::fprintf(stderr, "mk9sim: cannot open %s: %s\n", device.c_str(), std::strerror(errno));
    return 1;
  }
  termios raw{};
  if (tcgetattr(slave.get(), &raw) == 0) {
    cfmakeraw(&raw);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARODD);
    raw.c_cflag |= CS7 | PARENB | PARODD | CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&raw, B4800);
    cfsetospeed(&raw, B4800);
    tcsetattr(slave.get(), TCSANOW, &raw);
  }
  SetNonBlocking(master.get());

  DeviceLink link;
  if (!options.linkPath.empty()) {
    std::string error = link.Make(options.linkPath, device);
    if (!error.empty()) {
      std::fprintf(stderr, "mk9sim: %s\n", error.c_str());
      return 1;
    }
  }
  Transcript transcript;
  if (!options.transcriptPath.empty() && !transcript.Open(options.transcriptPath)) {
    std::fprintf(stderr, "mk9sim: cannot write %s: %s\n", options.transcriptPath.c_str(),
                 std::strerror(errno));
    return 1;
  }

  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "mk9sim: cannot set up signals: %s\n", std::strerror(errno));
    return 1;
  }
  struct sigaction action{};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", device.c_str());
  std::fflush(stdout);

  simulator::InstrumentModel instrument(options.instrument);
  const Micros start = MonotonicMicros();
  auto now = [start] { return MonotonicMicros() - start; };

  for (;;) {
    Micros t = now();
    std::string out;
    while (auto c = instrument.TakeChar(t)) out.push_back(*c);
    // The transcript before the line: what a program has read is logged.
    transcript.Write(instrument.TakeTranscript(t));
    if (!out.empty()) {
      // A line nobody reads is lost, as on a real line: what the device
      // cannot take now is dropped instead of waited for.
      ssize_t written = write(master.get(), out.data(), out.size());
      (void)written;
    }

    int timeout = -1;
    if (auto next = instrument.NextReadyTime(t)) {
      Micros wait = *next - t;
      timeout = wait <= 0 ? 0 : static_cast<int>(std::min<Micros>((wait + 999) / 1000, INT_MAX));
    }
    pollfd fds[2] = {{master.get(), POLLIN, 0}, {signalPipe[0], POLLIN, 0}};
    int rc = poll(fds, 2, timeout);
    if (rc < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "mk9sim: poll: %s\n", std::strerror(errno));
      return 1;
    }
    if (fds[1].revents != 0) break;
    if ((fds[0].revents & POLLIN) != 0) {
      char buffer[256];
      ssize_t n = read(master.get(), buffer, sizeof buffer);
      Micros at = now();
      for (ssize_t i = 0; i < n; ++i) instrument.Receive(buffer[i], at);
    } else if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
      // Cannot happen while the simulator holds the device open itself; if
      // it does, look again after 100 ms (or at a signal) instead of at once.
      poll(fds + 1, 1, 100);
    }
  }
  // What came in before the signal is logged too.
  char buffer[256];
  for (ssize_t n; (n = read(master.get(), buffer, sizeof buffer)) > 0;) {
    Micros at = now();
    for (ssize_t i = 0; i < n; ++i) instrument.Receive(buffer[i], at);
  }
  transcript.Write(instrument.TakeTranscript(now()));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  simulator::Mk9SimParse parse = simulator::ParseMk9SimOptions(arguments);
  if (!parse.error.empty()) {
    std::fprintf(stderr, "mk9sim: %s\nTry 'mk9sim --help'.\n", parse.error.c_str());
    return 2;
  }
  if (parse.options.help) {
    std::fputs(simulator::kMk9SimHelp, stdout);
    return 0;
  }
  return Run(parse.options);
}
