#pragma once

#include <optional>
#include <string>

#include "link/instrument_protocol.h"
#include "link/line_handler.h"
#include "platform/runtime.h"

// The serial routines of the remanence programs: discarding waiting input,
// draining the line until it falls quiet, the time-limited line reader and
// the start-up handshake.
namespace instrument_link {

inline constexpr platform::Millis lineTimeout = 5000;
inline constexpr platform::Millis quietInterval = 100;
// The pause before waiting input is discarded, so that characters still on
// their way are discarded with it.
inline constexpr platform::Millis flushPause = 20;
// The most characters a reader keeps of one line while it waits for its
// end: an instrument line with its line end. What comes beyond them is
// dropped as it arrives, so no stream without a line end fills the memory.
inline constexpr std::size_t kLineCapacity = replyBlockLength;

// What a remanence program's start-up handshake needs to know.
struct HandshakeSettings {
  std::string portDigit = "1";
  platform::Millis handshakeTimeout = 10000;
  // "Switch off and on MK-9X and run TOSK9X program again"
  std::string restartAdvice;
  bool awaitModemLines = false;
};

// Discards what is waiting on channel 1.
void FlushSerialInput(platform::Runtime& runtime);

// Reads and drops everything until the line has been quiet for more than
// quietInterval. Goes on as long as the instrument keeps sending.
void DrainSerialInput(platform::Runtime& runtime);

// Reads one line (through its line feed) within lineTimeout of the start of
// the read; key events are taken while it waits. Of a line longer than
// kLineCapacity only its first kLineCapacity characters are kept. When no complete line came
// in time, shows the fatal page, waits for a key and ends the program.
std::string ReadInstrumentLine(platform::Runtime& runtime);

// Reads one line as a block of replyBlockLength (27) characters. The block
// ends with a line feed: characters in front of the last 27 before it are
// the rest of a damaged line and are dropped, so that a lost or an extra
// character spoils one line and not every line after it. When no line feed
// has come `limit` after the start of the read, what came is given as not
// whole. Key events are taken while it waits.
ReceivedLine ReadInstrumentBlock(platform::Runtime& runtime, platform::Millis limit);

// Reads one reply item as the free-format reader does: leading blanks and
// line ends dropped, the text up to the next carriage return (a comma ends
// it early). Gives what came when the deadline passes first; at most
// kLineCapacity characters are kept.
std::string ReadReplyItem(platform::Runtime& runtime, platform::Millis deadline);

// Opens channel 1, flushes, drains, sends "R" and waits for any answer line.
// On failure (the port cannot be opened, or no line within the time-out)
// shows the error page, waits for a key and ends through ExitProgram.
void StartUpHandshake(platform::Runtime& runtime, const HandshakeSettings& settings);

}  // namespace instrument_link
