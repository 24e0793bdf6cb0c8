#include "platform/serial.h"

#include <fcntl.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/system_clock.h"

namespace platform {

// --- reads that wait, for every kind of port ---

std::string SerialPort::ReadAll() {
  std::string text;
  while (auto c = ReadChar()) text.push_back(*c);
  return text;
}

std::string ReadCount(SerialPort& port, Clock& clock, std::size_t count, Millis deadline) {
  std::string text;
  InputSource* sources[] = {&port};
  while (text.size() < count) {
    if (auto c = port.ReadChar()) {
      text.push_back(*c);
      continue;
    }
    if (clock.Now() >= deadline) break;
    clock.WaitUntil(deadline, sources);
  }
  return text;
}

std::optional<std::string> ReadThroughLineFeed(SerialPort& port, Clock& clock, Millis deadline,
                                               std::string* partial) {
  std::string text;
  InputSource* sources[] = {&port};
  for (;;) {
    if (auto c = port.ReadChar()) {
      text.push_back(*c);
      if (*c == '\n') return text;
      continue;
    }
    if (clock.Now() >= deadline) break;
    clock.WaitUntil(deadline, sources);
  }
  if (partial != nullptr) *partial = std::move(text);
  return std::nullopt;
}

// --- the real devices ---

namespace {

std::string PortName(int portDigit) { return "COM" + std::to_string(portDigit); }

std::string Describe(int portDigit, const std::string& device) {
  return PortName(portDigit) + " (" + device + ")";
}

// Whether the descriptor is the terminal side of a pseudo-terminal (a stand-in
// for the instrument, such as the simulator) rather than a serial device.
bool IsPseudoTerminal(int fd) {
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned int group = major(st.st_rdev);
  return group >= UNIX98_PTY_SLAVE_MAJOR &&
         group < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

// A pseudo-terminal carries bytes, not characters on a wire: it always keeps
// 8 data bits without parity, whatever is asked. The C library reads the
// settings back and reports a request that changed nothing as invalid, which
// is what asking for 7 bits and parity amounts to on a line that a killed
// program left set up. So a pseudo-terminal is asked for the framing it keeps.
void KeepPseudoTerminalFraming(termios& t) {
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8;
}

// A port on a serial device (or a pseudo-terminal standing in for one). The
// descriptor is non-blocking: waiting characters are taken into a buffer of
// our own whenever the program asks what is waiting.
class DeviceSerialPort : public SerialPort {
 public:
  DeviceSerialPort(int fd, int portDigit, std::string device, const termios& saved,
                   bool awaitModemLines, Clock& clock, ModemLineReader modemLines,
                   Millis writeTimeout)
      : fd_(fd),
        portDigit_(portDigit),
        device_(std::move(device)),
        saved_(saved),
        awaitModemLines_(awaitModemLines),
        clock_(clock),
        modemLines_(std::move(modemLines)),
        writeTimeout_(writeTimeout) {}

  ~DeviceSerialPort() override {
    tcsetattr(fd_, TCSANOW, &saved_);
    close(fd_);
  }

  void Write(std::string_view bytes) override {
    if (awaitModemLines_) AwaitModemLine(false);
    Millis deadline = MonotonicMillis() + writeTimeout_;
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        throw SerialError("Write error on " + Describe(portDigit_, device_) + ": " +
                          (n == 0 ? "nothing written" : std::strerror(errno)));
      }
      // The output queue is full: wait until the device takes more.
      for (;;) {
        Millis left = deadline - MonotonicMillis();
        if (left <= 0) {
          throw SerialError("Device timeout on " + Describe(portDigit_, device_) +
                            ": the line did not take the data within " +
                            std::to_string(writeTimeout_) + " ms");
        }
        pollfd p{fd_, POLLOUT, 0};
        int rc = poll(&p, 1, static_cast<int>(std::min<Millis>(left, INT_MAX)));
        if (rc < 0 && errno == EINTR) continue;
        if (rc != 0) break;  // writable, or an error the next write reports
      }
    }
  }

  std::size_t Available() override {
    Fill();
    return buffer_.size() - readPos_;
  }

  std::optional<char> ReadChar() override {
    if (readPos_ >= buffer_.size()) Fill();
    if (readPos_ >= buffer_.size()) return std::nullopt;
    char c = buffer_[readPos_++];
    if (readPos_ == buffer_.size()) {
      buffer_.clear();
      readPos_ = 0;
    }
    return c;
  }

  // After a hang-up the descriptor would report itself readable for ever;
  // it is no longer polled, and the line counts as quiet.
  int PollFd() const override { return hungUp_ ? -1 : fd_; }

  // Waits for DSR (dsr true) or CTS on the clock: the modem lines give no
  // event to poll, so they are looked at every 10 ms for at most 1000 ms.
  void AwaitModemLine(bool dsr) {
    constexpr Millis kLook = 10;
    Millis deadline = clock_.Now() + DeviceSerialOpener::kModemLineTimeout;
    for (;;) {
      std::optional<ModemLines> lines = modemLines_(fd_);
      if (!lines || (dsr ? lines->dsr : lines->cts)) return;
      Millis now = clock_.Now();
      if (now >= deadline) {
        throw SerialError("Device timeout on " + Describe(portDigit_, device_) + ": no " +
                          (dsr ? "DSR" : "CTS") + " within " +
                          std::to_string(DeviceSerialOpener::kModemLineTimeout) + " ms");
      }
      clock_.WaitUntil(std::min(now + kLook, deadline), {});
    }
  }

 private:
  void Fill() {
    if (hungUp_) return;
    char chunk[4096];
    for (;;) {
      // What is not taken yet stays with the driver once this much is
      // waiting here: a stream that never pauses cannot fill the memory.
      if (buffer_.size() - readPos_ >= kMostBuffered) return;
      ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        if (readPos_ > 0) {
          buffer_.erase(0, readPos_);
          readPos_ = 0;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < sizeof chunk) return;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n == 0) {
        // With VMIN and VTIME 0 a read of an empty line gives 0 bytes; only
        // a hang-up (the other end of a pseudo-terminal closed) is told by
        // poll.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
        return;
      }
      // An input error: the device has gone. A later write reports it.
      hungUp_ = true;
      return;
    }
  }

  int fd_;
  int portDigit_;
  std::string device_;
  termios saved_;
  bool awaitModemLines_;
  Clock& clock_;
  ModemLineReader modemLines_;
  Millis writeTimeout_;
  static constexpr std::size_t kMostBuffered = 64 * 1024;
  std::string buffer_;
  std::size_t readPos_ = 0;
  bool hungUp_ = false;
};

}  // namespace

std::string SerialDevicePath(int portDigit) {
  if (portDigit != 1 && portDigit != 2) return {};
  const char* name = portDigit == 1 ? "TOSK9_COM1" : "TOSK9_COM2";
  const char* value = std::getenv(name);
  if (value != nullptr && *value != '\0') return value;
  return portDigit == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

std::optional<ModemLines> ReadDeviceModemLines(int fd) {
  int bits = 0;
  if (ioctl(fd, TIOCMGET, &bits) < 0) {
    if (errno == ENOTTY || errno == EINVAL) return std::nullopt;
    return ModemLines{};  // the device failed: the lines count as absent
  }
  return ModemLines{(bits & TIOCM_DSR) != 0, (bits & TIOCM_CTS) != 0};
}

void ApplyInstrumentLineSettings(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IXANY | INPCK | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  t.c_cflag |= CS7 | PARENB | PARODD | CSTOPB | CLOCAL | CREAD;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, B4800);
  cfsetospeed(&t, B4800);
}

DeviceSerialOpener::DeviceSerialOpener(Clock& clock)
    : clock_(clock), modemLines_(ReadDeviceModemLines) {}

std::unique_ptr<SerialPort> DeviceSerialOpener::Open(const SerialOptions& options) {
  const int digit = options.portDigit;
  const std::string device = SerialDevicePath(digit);
  if (device.empty()) {
    throw SerialError("Cannot open " + PortName(digit) +
                      ": there is no such port (only COM1 and COM2)");
  }
  const std::string what = Describe(digit, device);

  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw SerialError("Cannot open " + what + ": " + std::strerror(errno));
  auto fail = [fd](const std::string& message) {
    close(fd);
    throw SerialError(message);
  };
  // Two programs on one instrument line would take each other's characters.
  if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
    if (errno == EWOULDBLOCK) fail(what + " is in use by another program");
    fail("Cannot open " + what + ": " + std::strerror(errno));
  }
  termios saved{};
  if (tcgetattr(fd, &saved) < 0) {
    fail("Cannot open " + what + ": not a serial device (" + std::strerror(errno) + ")");
  }
  termios settings = saved;
  ApplyInstrumentLineSettings(settings);
  if (IsPseudoTerminal(fd)) KeepPseudoTerminalFraming(settings);
  if (tcsetattr(fd, TCSANOW, &settings) < 0) {
    fail("Cannot set up " + what + ": " + std::strerror(errno));
  }

  auto port = std::make_unique<DeviceSerialPort>(fd, digit, device, saved, options.awaitModemLines,
                                                 clock_, modemLines_, writeTimeout_);
  if (options.awaitModemLines) port->AwaitModemLine(true);
  return port;
}

}  // namespace platform
