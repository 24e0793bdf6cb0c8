#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "link/console_state.h"
#include "link/instrument_protocol.h"
#include "platform/runtime.h"

// The handler of the instrument line: every line the magnetometer sends is
// logged in the message column, status lines change the console's state,
// and data lines become readings at one reference exponent, averaged while
// a repetition series runs, and handed to the reduction.
namespace instrument_link {

// How the four measuring programs differ in handling lines.
struct LineHandlerProfile {
  // Holder status lines ("H1" correction running, "H3" complete, "H" + n
  // moving the log on by n) are read by the automatic-holder programs only.
  bool holderStatusLines = true;
  // messageRow set by a "REPEAT" status line.
  int repeatStartRow = 0;
  // The log row steps back by one after the "REPEAT" line, so the series'
  // first data line lands on it.
  bool repeatStepsBack = true;
  // The last row of the log column; the row after it wraps to 1.
  int logLastRow = 21;
  // Rows that ClearMessageColumn blanks (1 to this).
  int clearedLogRows = 21;
  // The range text goes to row 9 when tectonicFlag is "Y" (also "y" in the
  // standard-holder remanence program), else row 8.
  bool lowerCaseTectonicFlag = false;
};

// What the reduction does with the readings; set by the program.
struct ReductionHooks {
  std::function<void(int position)> showPositionLine;
  // Computes the mean of a complete set and sets measurementState to
  // stateComplete when complete.
  std::function<void()> computeMean;
  std::function<void()> computeDirections;
};

// One line as it came from the instrument. A line that did not come whole
// (a block cut short or damaged) is logged but never taken as readings.
struct ReceivedLine {
  ReceivedLine(std::string line = {}, bool complete = true)
      : text(std::move(line)), whole(complete) {}
  std::string text;
  bool whole = true;
};

inline constexpr int kLogColumn = 52;
inline constexpr int kLogWidth = 25;

// Writes text into the log column at row over a blanked field, so that no
// tail of an earlier line stays beside it; a longer text is written whole.
void ShowInLogColumn(platform::TextScreen& screen, int row, std::string_view text);

// Shown in the first 40 columns of row 1, with a beep, for a data line whose
// readings are not numbers that single precision can hold at its exponent,
// or that cannot be brought to the specimen's reference exponent without
// overflowing or a reading becoming 0. The line is logged, nothing of it is
// stored, and the position can be measured again.
inline constexpr const char* kReadingsRefused = "## Reading out of range - not stored !";
inline constexpr int kReadingsRefusedRow = 1;
inline constexpr int kReadingsRefusedWidth = 40;

class LineHandler {
 public:
  // readLine takes one line from the instrument (through its line feed).
  LineHandler(platform::Runtime& runtime, ConsoleState& state, const LineHandlerProfile& profile,
              ReductionHooks hooks, std::function<ReceivedLine()> readLine);

  // The serial-event handler: switches the serial trap off, reads one line
  // and handles it, switches the trap on again.
  void HandleInstrumentLine();
  // Handles one line as read (the steps after the read). A line that did
  // not arrive whole (whole false) is logged and read for its status, but
  // never taken as readings.
  void HandleLine(const std::string& line, bool whole = true);

  // Blanks rows 1 to clearedLogRows of the message column.
  void ClearMessageColumn();
  // Blanks kReadingsRefused from row 1 if it still stands there: the
  // specimen it spoke of has been stored, or a new one starts. Row 1 is left
  // alone otherwise (it may hold the title of the specimen's entry), and so
  // is the cursor.
  void ClearReadingsRefusal();
  // The row of the range text over the column titles.
  int RangeTextRow() const;

 private:
  void HandleLineAt(const std::string& line, bool whole);
  // Whether the line's readings can be stored: finite at its exponent, and
  // every stored and new reading still finite, and not 0 unless it was 0,
  // once scaled to the reference exponent the line would leave.
  bool ReadingsFit(const DataLine& data, int position) const;
  void RefuseReadings();
  void StartRepetitionCount();
  void HandleHolderStatus(const std::string& line);
  void ClearCorrectionWarning();
  void HandleInstrumentLineRescale(float exponent, const std::string& rangeText);
  void HandleInstrumentLineUpdate();
  void AccumulateRepetition();
  void ScaleStoredReadings(float factor, int exceptPosition);
  void ShowLogged(const std::string& line);

  platform::Runtime& runtime_;
  ConsoleState& state_;
  LineHandlerProfile profile_;
  ReductionHooks hooks_;
  std::function<ReceivedLine()> readLine_;
  // kReadingsRefused stands at row 1 (nothing has written over it since).
  bool readingsRefusalShown_ = false;
};

}  // namespace instrument_link
