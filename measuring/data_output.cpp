#include "measuring/data_output.h"

namespace measuring {

void ShowRecordMessage(platform::Runtime& runtime, const char* message) {
  platform::TextScreen& screen = runtime.Screen();
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  screen.PutText(kRecordMessageRow, kRecordMessageColumn, message);
  screen.Locate(row, column);
  runtime.Beep();
}

}  // namespace measuring
