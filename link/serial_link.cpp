#include "link/serial_link.h"

#include <array>

#include "link/console.h"
#include "link/instrument_protocol.h"

namespace instrument_link {

namespace {

constexpr const char* kNoMessage = "No message received";
constexpr const char* kFatalError = "F A T A L  E R R O R ";
constexpr const char* kAbortKey = "< CR > abort program";
constexpr const char* kCommunicationError = "####  RS-232  COMMUNICATION  ERROR";
constexpr const char* kCurrentPort = "Current communication  port : COM";
constexpr const char* kPressAnyKey = "Press any key to abort program ";

platform::SerialPort& Port(platform::Runtime& runtime) { return *runtime.Serial(); }

// Waits for the line alone: no key is taken meanwhile.
void WaitForLine(platform::Runtime& runtime, platform::Millis deadline) {
  runtime.Screen().Present();
  std::array<platform::InputSource*, 1> sources{runtime.Serial()};
  runtime.GetClock().WaitUntil(deadline, sources);
}

// The text as one screen line: line ends are not drawn.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r' && c != '\n') out += c;
  }
  return out;
}

[[noreturn]] void NoMessagePage(platform::Runtime& runtime) {
  platform::TextScreen& screen = runtime.Screen();
  screen.ClearRows(1, 24);
  screen.Locate(1, 1);
  screen.Color(15);
  screen.PrintLine(kNoMessage);
  screen.Print(kFatalError);
  screen.Color(7);
  SoundAlarm(runtime);
  runtime.CloseSerial();
  screen.Locate(1, 55);
  screen.Print(kAbortKey);
  runtime.WaitKey();
  // This end leaves the soft keys, the viewport and the colours as they are.
  throw platform::ProgramEnd{kFatalExitCode};
}

[[noreturn]] void CommunicationErrorPage(platform::Runtime& runtime,
                                         const HandshakeSettings& settings,
                                         const std::string& collected) {
  runtime.CloseSerial();
  platform::TextScreen& screen = runtime.Screen();
  screen.Cls();
  screen.PrintLine(kCommunicationError);
  screen.PrintLine(Visible(collected));
  SoundAlarm(runtime);
  screen.PrintLine(kCurrentPort + settings.portDigit);
  screen.PrintLine(kEditConfigLine);
  screen.PrintLine();
  screen.PrintLine(settings.restartAdvice);
  screen.PrintLine();
  screen.PrintLine(kPressAnyKey);
  runtime.WaitKey();
  ExitProgram(runtime);
}

}  // namespace

void FlushSerialInput(platform::Runtime& runtime) {
  runtime.Pause(flushPause);
  while (Port(runtime).ReadChar()) {
  }
}

void DrainSerialInput(platform::Runtime& runtime) {
  platform::Millis lastData = runtime.Now();
  while (true) {
    if (Port(runtime).Available() > 0) {
      Port(runtime).ReadAll();
      lastData = runtime.Now();
    }
    if (Port(runtime).Available() > 0) continue;
    if (runtime.Now() - lastData > quietInterval) return;
    WaitForLine(runtime, lastData + quietInterval + 1);
  }
}

std::string ReadInstrumentLine(platform::Runtime& runtime) {
  const platform::Millis start = runtime.Now();
  std::string line;
  while (true) {
    if (std::optional<char> c = Port(runtime).ReadChar()) {
      if (line.size() < kLineCapacity) line += *c;
      if (*c == '\n') return line;
      continue;
    }
    if (runtime.Now() - start > lineTimeout) NoMessagePage(runtime);
    // The keys stay live while the rest of the line comes.
    runtime.WaitForSerial(start + lineTimeout + 1);
    runtime.Step();
  }
}

ReceivedLine ReadInstrumentBlock(platform::Runtime& runtime, platform::Millis limit) {
  const platform::Millis start = runtime.Now();
  std::string block;
  while (true) {
    if (std::optional<char> c = Port(runtime).ReadChar()) {
      block += *c;
      if (block.size() > replyBlockLength) block.erase(0, block.size() - replyBlockLength);
      if (*c == '\n') return {block, block.size() == replyBlockLength};
      continue;
    }
    if (runtime.Now() - start >= limit) return {block, false};
    // The keys stay live while the rest of the block comes.
    runtime.WaitForSerial(start + limit);
    runtime.Step();
  }
}

std::string ReadReplyItem(platform::Runtime& runtime, platform::Millis deadline) {
  std::string item;
  while (true) {
    while (std::optional<char> c = Port(runtime).ReadChar()) {
      if (item.empty() && (*c == ' ' || *c == '\n' || *c == '\r')) {
        if (*c == '\r') return item;  // an empty reply
        continue;
      }
      if (*c == '\r' || *c == ',') return item;
      if (item.size() < kLineCapacity) item += *c;
    }
    if (runtime.Now() >= deadline) return item;
    WaitForLine(runtime, deadline);
  }
}

void StartUpHandshake(platform::Runtime& runtime, const HandshakeSettings& settings) {
  try {
    runtime.OpenSerial({std::stoi(settings.portDigit), settings.awaitModemLines});
  } catch (const platform::SerialError& error) {
    CommunicationErrorPage(runtime, settings, error.what());
  } catch (const std::invalid_argument&) {
    CommunicationErrorPage(runtime, settings, "COM" + settings.portDigit + " does not exist");
  }
  FlushSerialInput(runtime);
  DrainSerialInput(runtime);
  std::string collected;
  try {
    Port(runtime).Write("R");
  } catch (const platform::SerialError& error) {
    CommunicationErrorPage(runtime, settings, error.what());
  }
  const platform::Millis start = runtime.Now();
  while (true) {
    if (std::optional<char> c = Port(runtime).ReadChar()) {
      if (collected.size() < platform::kScreenColumns) collected += *c;
      if (*c == '\n') return;  // any text ending in a line feed answers
      continue;
    }
    if (runtime.Now() - start > settings.handshakeTimeout) {
      CommunicationErrorPage(runtime, settings, collected);
    }
    WaitForLine(runtime, start + settings.handshakeTimeout + 1);
  }
}

}  // namespace instrument_link
