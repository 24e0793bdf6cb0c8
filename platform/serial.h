#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/clock.h"

struct termios;

namespace platform {

// A serial port that cannot be opened, or whose DSR or CTS did not come in
// time. The message is ready to show to the operator.
class SerialError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The instrument line: 4800 baud, odd parity, 7 data bits, 2 stop bits, raw.
// Reads never block; waiting is done on the clock with the port as a source.
class SerialPort : public InputSource {
 public:
  // Writes the bytes as they are (nothing is added). Throws SerialError when
  // the port awaits CTS and it did not come within 1000 ms.
  virtual void Write(std::string_view bytes) = 0;
  // Number of characters waiting.
  virtual std::size_t Available() = 0;
  // Takes one waiting character, if any.
  virtual std::optional<char> ReadChar() = 0;

  bool Ready() override { return Available() > 0; }
  // Takes every waiting character.
  std::string ReadAll();
};

struct SerialOptions {
  int portDigit = 1;             // COM1 or COM2
  bool awaitModemLines = false;  // DSR within 1000 ms at open, CTS before writes
};

// Opens COM1 or COM2. The real opener maps them to the devices named by
// TOSK9_COM1 and TOSK9_COM2 (defaults /dev/ttyS0 and /dev/ttyS1).
class SerialOpener {
 public:
  virtual ~SerialOpener() = default;
  // Throws SerialError when the port cannot be opened.
  virtual std::unique_ptr<SerialPort> Open(const SerialOptions& options) = 0;
};

// Reads of the instrument line that wait: each waits on the clock, never
// spins. A deadline of kForever waits without limit.
// Reads exactly count characters; returns what came if the deadline passed.
std::string ReadCount(SerialPort& port, Clock& clock, std::size_t count,
                      Millis deadline = kForever);
// Reads up to and including the first line feed; nullopt if the deadline
// passed first (what came so far is left in *partial when given).
std::optional<std::string> ReadThroughLineFeed(SerialPort& port, Clock& clock, Millis deadline,
                                               std::string* partial = nullptr);

// --- the real serial devices ---

// The device that COMn stands for: the path in TOSK9_COMn when it is set and
// not empty, else /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2; empty for
// any other digit.
std::string SerialDevicePath(int portDigit);

// The modem-control inputs of a line.
struct ModemLines {
  bool dsr = false;
  bool cts = false;
};
// Reads the modem-control inputs of an open device; nullopt when the device
// cannot report them (a pseudo-terminal), which counts as both present.
using ModemLineReader = std::function<std::optional<ModemLines>(int fd)>;
std::optional<ModemLines> ReadDeviceModemLines(int fd);

// Opens COM1 and COM2 on the devices that SerialDevicePath names, with the
// instrument's line settings (a pseudo-terminal standing in for the line is
// left at the 8 data bits without parity that it always keeps). Throws
// SerialError when a serial device does not take them. Waits for DSR and CTS
// (when the options ask for them) on the clock given, at most 1000 ms each.
class DeviceSerialOpener : public SerialOpener {
 public:
  static constexpr Millis kModemLineTimeout = 1000;
  static constexpr Millis kDefaultWriteTimeout = 5000;

  explicit DeviceSerialOpener(Clock& clock);
  std::unique_ptr<SerialPort> Open(const SerialOptions& options) override;

  // How long a write may wait for the device to take the bytes.
  void SetWriteTimeout(Millis ms) { writeTimeout_ = ms; }
  // Replaces the reading of the modem-control inputs (tests).
  void SetModemLineReader(ModemLineReader reader) { modemLines_ = std::move(reader); }

 private:
  Clock& clock_;
  Millis writeTimeout_ = kDefaultWriteTimeout;
  ModemLineReader modemLines_;
};

// Sets the instrument line's settings into a terminal attribute block: 4800
// baud, odd parity, 7 data bits, 2 stop bits, receiver on, modem status
// ignored, no flow control, raw input and output, reads that return at once.
void ApplyInstrumentLineSettings(::termios& settings);

}  // namespace platform
