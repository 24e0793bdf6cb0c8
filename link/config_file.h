#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "common/records.h"

// The configuration file TOSK9.FAC: the four orientation conventions and the
// serial port number, edited by the user and only read by the programs.
namespace instrument_link {

inline constexpr const char* kConfigFileName = "TOSK9.FAC";

// The file is missing, unreadable, or does not hold five numbers; what()
// names the file and what is wrong.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the five numbers from the text: each ended by a comma, a blank or a
// line end; blanks and line ends ahead of a number are skipped; whatever
// follows the fifth number is not read. Throws ConfigError.
common::ConfigRecord ParseConfigRecord(const std::string& text);

// Reads TOSK9.FAC from the current directory (its name found regardless of
// letter case, as on the old disks). Throws ConfigError.
common::ConfigRecord ReadConfigRecord();

// The last character of the port number's shortest decimal text: "1" for 1,
// "2" for 2 and for 12.
std::string PortDigit(float comPort);

// 0 when all four conventions are allowed, else the number (1-4) of the
// first one that is not: 1 and 3 must be 3, 6, 9 or 12, 2 and 4 must be 0 or
// 90, compared exactly.
int FirstInvalidOrientationParam(const common::OrientationParams& params);

// The two lines shown for an invalid convention:
// "INVALID PARAMETER  2  !!" and "MODIFY FILE  : TOSK9.FAC".
std::string InvalidParameterLine(int index);
inline constexpr const char* kModifyFileLine = "MODIFY FILE  : TOSK9.FAC";

// Reads TOSK9.FAC as a program starts, before the screen is set up, and
// with checkConventions tests the four conventions as the measuring
// programs do. When the file cannot be used the reason goes to the operator
// and nothing is returned; exitStatus then holds the program's exit status
// (2 for the file, 1 for a disallowed convention).
std::optional<common::ConfigRecord> ReadConfigAtStart(bool checkConventions, int& exitStatus);

}  // namespace instrument_link
