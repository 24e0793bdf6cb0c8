#pragma once

#include "platform/runtime.h"

// The writing of the measuring programs' data: the record of a remanence
// specimen (.MKA) and the line of an anisotropy specimen (.DAT).
namespace measuring {

// Messages of the record writers, at row 1, column 52.
inline constexpr int kRecordMessageRow = 1;
inline constexpr int kRecordMessageColumn = 52;
inline constexpr const char* kRecordNotStored = "## Record not stored !";

// Shows message at row 1, column 52 with a beep; the cursor stays where it
// was.
void ShowRecordMessage(platform::Runtime& runtime, const char* message);

}  // namespace measuring
