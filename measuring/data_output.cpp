#include "measuring/data_output.h"

#include <cmath>

#include "link/line_handler.h"

namespace measuring {

void ShowRecordMessage(platform::Runtime& runtime, const char* message) {
  platform::TextScreen& screen = runtime.Screen();
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  instrument_link::ShowInLogColumn(screen, kRecordMessageRow, message);
  screen.Locate(row, column);
  runtime.Beep();
}

bool ResultsFinite(const reduction::MeanResults& results) {
  for (float value : {results.meanX, results.meanY, results.meanZ, results.modulus, results.precision}) {
    if (!std::isfinite(value)) return false;
  }
  return true;
}

bool AppendDataLine(platform::Runtime& runtime, platform::TextFile& file, const std::string& path,
                    std::string_view line) {
  try {
    if (!file.IsOpen()) file = platform::TextFile(path, platform::TextFile::Mode::Append);
    // Each measured specimen is on the disk before the next one is measured.
    file.WriteSynced(line);
  } catch (const platform::FileError&) {
    file = platform::TextFile();
    ShowRecordMessage(runtime, kRecordNotStored);
    return false;
  }
  return true;
}

}  // namespace measuring
