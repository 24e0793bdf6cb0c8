#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/serial.h"
#include "platform/system_clock.h"
#include "platform/testing/virtual_clock.h"

namespace platform {
namespace {

using platform::testing::VirtualClock;

constexpr Millis kPatience = 5000;  // real time a test waits for the pty at most

// A pseudo-terminal pair: the port opens the terminal side as COM1, the test
// plays the instrument on the controlling side.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
      throw std::runtime_error("no pseudo-terminal");
    path_ = ptsname(master_);
    // Held open so the line does not hang up between the test's steps.
    slave_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PseudoTerminal() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  const std::string& Path() const { return path_; }
  int Master() const { return master_; }
  int Slave() const { return slave_; }
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What the port wrote, waiting up to kPatience for count bytes.
  std::string Receive(std::size_t count) {
    std::string got;
    Millis deadline = MonotonicMillis() + kPatience;
    while (got.size() < count) {
      Millis left = deadline - MonotonicMillis();
      if (left <= 0) break;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
      char chunk[256];
      ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

// Blocks in poll until the port holds count characters (or kPatience passed).
void AwaitAvailable(SerialPort& port, std::size_t count) {
  Millis deadline = MonotonicMillis() + kPatience;
  while (port.Available() < count) {
    Millis left = deadline - MonotonicMillis();
    if (left <= 0) return;
    pollfd p{port.PollFd(), POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
}

class SerialDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TOSK9_COM1", pty.Path().c_str(), 1); }
  void TearDown() override {
    unsetenv("TOSK9_COM1");
    unsetenv("TOSK9_COM2");
  }
  std::unique_ptr<SerialPort> Open(bool awaitModemLines = false) {
    return opener.Open(SerialOptions{1, awaitModemLines});
  }

  PseudoTerminal pty;
  SystemClock clock;
  DeviceSerialOpener opener{clock};
};

TEST(SerialDevicePathTest, PortsMapToEnvironmentOrDefaultDevices) {
  unsetenv("TOSK9_COM1");
  unsetenv("TOSK9_COM2");
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
  setenv("TOSK9_COM2", "/tmp/mk9", 1);
  setenv("TOSK9_COM1", "", 1);
  EXPECT_EQ(SerialDevicePath(2), "/tmp/mk9");
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");  // an empty setting counts as unset
  EXPECT_EQ(SerialDevicePath(3), "");
  unsetenv("TOSK9_COM1");
  unsetenv("TOSK9_COM2");
}

TEST(SerialSettingsTest, InstrumentLineIs4800Odd7Data2StopRaw) {
  termios t{};
  std::memset(&t, 0xff, sizeof t);  // every flag set: each must be cleared or set on purpose
  ApplyInstrumentLineSettings(t);
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B4800));
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  for (tcflag_t on : std::initializer_list<tcflag_t>{PARENB, PARODD, CSTOPB, CLOCAL, CREAD})
    EXPECT_NE(t.c_cflag & on, 0u) << on;
  for (tcflag_t off : std::initializer_list<tcflag_t>{CRTSCTS, HUPCL})
    EXPECT_EQ(t.c_cflag & off, 0u) << off;
  for (tcflag_t off :
       std::initializer_list<tcflag_t>{ICRNL, INLCR, IGNCR, IXON, IXOFF, ISTRIP, INPCK, PARMRK})
    EXPECT_EQ(t.c_iflag & off, 0u) << off;
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  for (tcflag_t off : std::initializer_list<tcflag_t>{ECHO, ICANON, ISIG, IEXTEN})
    EXPECT_EQ(t.c_lflag & off, 0u) << off;
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(SerialDeviceTest, OpeningSetsTheLineUp) {
  auto port = Open();
  termios t{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
  // A pseudo-terminal keeps 8 data bits without parity whatever is asked,
  // and is asked for just that; the rest it keeps as set.
  for (tcflag_t on : std::initializer_list<tcflag_t>{PARODD, CSTOPB, CLOCAL, CREAD})
    EXPECT_NE(t.c_cflag & on, 0u) << on;
  for (tcflag_t off : std::initializer_list<tcflag_t>{ICRNL, INLCR, IGNCR, IXON})
    EXPECT_EQ(t.c_iflag & off, 0u) << off;
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  for (tcflag_t off : std::initializer_list<tcflag_t>{ECHO, ICANON})
    EXPECT_EQ(t.c_lflag & off, 0u) << off;
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
}

TEST_F(SerialDeviceTest, AStreamThatNeverPausesIsBufferedOnlyUpToItsBoundAndNothingIsLost) {
  auto port = Open();
  // An instrument that sends a megabyte without a pause, faster than the
  // program takes it.
  constexpr std::size_t total = 1024 * 1024;
  std::thread instrument([this] {
    const std::string chunk(4096, 'x');
    for (std::size_t sent = 0; sent < total;) {
      ssize_t n = write(pty.Master(), chunk.data(), std::min(chunk.size(), total - sent));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  });
  // Asked again and again what is waiting, the port never holds more than
  // its bound (and the one read that reaches it).
  const std::size_t bound = 64 * 1024 + 4096;
  std::size_t most = 0;
  Millis deadline = MonotonicMillis() + kPatience;
  while (most < 64 * 1024 && MonotonicMillis() < deadline) {
    pollfd p{port->PollFd(), POLLIN, 0};
    poll(&p, 1, 10);
    most = std::max(most, port->Available());
    EXPECT_LE(port->Available(), bound);
  }
  EXPECT_GE(most, 64u * 1024) << "the port took what came";
  // The rest waited in the driver: every byte is read in the end.
  std::size_t read = 0;
  deadline = MonotonicMillis() + kPatience;
  while (read < total && MonotonicMillis() < deadline) {
    while (port->ReadChar()) ++read;
    pollfd p{port->PollFd(), POLLIN, 0};
    poll(&p, 1, 10);
  }
  instrument.join();
  EXPECT_EQ(read, total);
}

TEST_F(SerialDeviceTest, ClosingThePortRestoresTheDeviceSettings) {
  termios before{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &before), 0);
  ASSERT_NE(before.c_lflag & ICANON, 0u);
  Open().reset();
  termios after{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

// A program killed with the line open cannot put the device's settings back:
// the simulator holds its side open, so the line keeps what the program set,
// and the next program must set it up all the same.
TEST_F(SerialDeviceTest, LineLeftSetUpByAKilledProgramOpensAgain) {
  termios leftBehind{};
  {
    auto port = Open();
    ASSERT_EQ(tcgetattr(pty.Slave(), &leftBehind), 0);
  }
  ASSERT_EQ(tcsetattr(pty.Slave(), TCSANOW, &leftBehind), 0);

  auto port = Open();
  termios t{};
  ASSERT_EQ(tcgetattr(pty.Slave(), &t), 0);
  EXPECT_EQ(std::memcmp(&t, &leftBehind, sizeof t), 0);
  port->Write("R");
  EXPECT_EQ(pty.Receive(1), "R");
}

TEST_F(SerialDeviceTest, CommandsGoOutExactlyAsWritten) {
  auto port = Open();
  port->Write("R");
  port->Write("S\r");
  EXPECT_EQ(pty.Receive(3), "RS\r");  // nothing added, the carriage return stays one
}

TEST_F(SerialDeviceTest, LineReadsKeepCarriageReturnsAsTheyCame) {
  auto port = Open();
  const std::string line = "P1 -12.34  05.67 E-05 mAm\r\n";
  pty.Send("abc\r" + line + "tail");
  auto first = ReadThroughLineFeed(*port, clock, clock.Now() + kPatience);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, "abc\r" + line);
  EXPECT_EQ(ReadCount(*port, clock, 4, clock.Now() + kPatience), "tail");
}

TEST_F(SerialDeviceTest, CountReadTakesExactlyTheCount) {
  auto port = Open();
  pty.Send(std::string(27, 'x') + "next");
  EXPECT_EQ(ReadCount(*port, clock, 27), std::string(27, 'x'));
  AwaitAvailable(*port, 4);
  EXPECT_EQ(port->ReadAll(), "next");
}

TEST_F(SerialDeviceTest, WaitingCharactersAreCountedAndTakenOneByOne) {
  auto port = Open();
  EXPECT_EQ(port->Available(), 0u);
  EXPECT_FALSE(port->Ready());
  EXPECT_EQ(port->ReadChar(), std::nullopt);
  pty.Send("hello");
  AwaitAvailable(*port, 5);
  EXPECT_EQ(port->Available(), 5u);
  EXPECT_TRUE(port->Ready());
  EXPECT_EQ(port->ReadChar(), 'h');
  EXPECT_EQ(port->Available(), 4u);
  EXPECT_EQ(port->ReadAll(), "ello");
  EXPECT_EQ(port->Available(), 0u);
  EXPECT_EQ(port->ReadAll(), "");
}

TEST_F(SerialDeviceTest, ReadsThatPassTheirDeadlineGiveWhatCame) {
  auto port = Open();
  pty.Send("P1 -12");
  AwaitAvailable(*port, 6);
  VirtualClock virtualClock(1000);
  std::string partial = "stale";
  EXPECT_EQ(ReadThroughLineFeed(*port, virtualClock, 6000, &partial), std::nullopt);
  EXPECT_EQ(partial, "P1 -12");
  EXPECT_EQ(virtualClock.Now(), 6000);

  pty.Send("abc");
  AwaitAvailable(*port, 3);
  EXPECT_EQ(ReadCount(*port, virtualClock, 27, 7000), "abc");
  EXPECT_EQ(virtualClock.Now(), 7000);
}

TEST_F(SerialDeviceTest, PseudoTerminalCountsAsHavingItsModemLines) {
  EXPECT_EQ(ReadDeviceModemLines(pty.Slave()), std::nullopt);
  auto port = Open(/*awaitModemLines=*/true);
  port->Write("E");
  EXPECT_EQ(pty.Receive(1), "E");
}

TEST_F(SerialDeviceTest, MissingDsrAtOpenIsADeviceTimeoutAfterOneSecond) {
  VirtualClock virtualClock(500);
  DeviceSerialOpener waiting(virtualClock);
  waiting.SetModemLineReader([](int) { return ModemLines{false, true}; });
  try {
    waiting.Open(SerialOptions{1, true});
    FAIL() << "opened without DSR";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Device timeout on COM1 (" + pty.Path() + "): no DSR within 1000 ms");
  }
  EXPECT_EQ(virtualClock.Now(), 1500);
  // The port was closed again: another program can have it.
  EXPECT_NO_THROW(Open());
}

TEST_F(SerialDeviceTest, ModemLinesAreIgnoredUnlessAwaited) {
  VirtualClock virtualClock;
  DeviceSerialOpener ignoring(virtualClock);
  ignoring.SetModemLineReader([](int) { return ModemLines{false, false}; });
  auto port = ignoring.Open(SerialOptions{1, false});
  port->Write("R");
  EXPECT_EQ(pty.Receive(1), "R");
  EXPECT_EQ(virtualClock.Now(), 0);
}

TEST_F(SerialDeviceTest, WriteWaitsForCtsUpToOneSecond) {
  VirtualClock virtualClock;
  Millis ctsFrom = 300;
  DeviceSerialOpener waiting(virtualClock);
  waiting.SetModemLineReader([&](int) { return ModemLines{true, virtualClock.Now() >= ctsFrom}; });
  auto port = waiting.Open(SerialOptions{1, true});
  EXPECT_EQ(virtualClock.Now(), 0);  // DSR was there at once

  port->Write("E");
  EXPECT_EQ(pty.Receive(1), "E");
  EXPECT_GE(virtualClock.Now(), 300);
  EXPECT_LT(virtualClock.Now(), 320);

  ctsFrom = kForever;
  Millis start = virtualClock.Now();
  try {
    port->Write("S");
    FAIL() << "wrote without CTS";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Device timeout on COM1 (" + pty.Path() + "): no CTS within 1000 ms");
  }
  EXPECT_EQ(virtualClock.Now(), start + 1000);
}

TEST_F(SerialDeviceTest, PortThatCannotBeOpenedNamesPortAndDevice) {
  setenv("TOSK9_COM2", "/nonexistent/ttyMK9", 1);
  try {
    opener.Open(SerialOptions{2, false});
    FAIL() << "opened a missing device";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open COM2 (/nonexistent/ttyMK9): No such file or directory");
  }
  EXPECT_THROW(opener.Open(SerialOptions{3, false}), SerialError);
}

TEST_F(SerialDeviceTest, FileThatIsNoSerialDeviceIsRefused) {
  char name[] = "/tmp/tosk9-notatty-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("TOSK9_COM1", name, 1);
  EXPECT_THROW(Open(), SerialError);
  unlink(name);
}

TEST_F(SerialDeviceTest, PortInUseByAnotherOpenIsRefused) {
  auto first = Open();
  try {
    Open();
    FAIL() << "opened twice";
  } catch (const SerialError& e) {
    EXPECT_EQ(std::string(e.what()), "COM1 (" + pty.Path() + ") is in use by another program");
  }
}

TEST_F(SerialDeviceTest, WriteTheLineDoesNotTakeFailsWithinItsLimit) {
  opener.SetWriteTimeout(0);
  auto port = Open();
  // Nobody reads the instrument side, so its queue fills up.
  EXPECT_THROW(port->Write(std::string(1 << 20, 'R')), SerialError);
}

TEST_F(SerialDeviceTest, HungUpLineIsQuietAndRefusesWrites) {
  auto port = Open();
  pty.CloseMaster();
  EXPECT_EQ(port->Available(), 0u);
  EXPECT_EQ(port->PollFd(), -1);  // a hung-up descriptor would wake every poll
  EXPECT_THROW(port->Write("R"), SerialError);
}

}  // namespace
}  // namespace platform
