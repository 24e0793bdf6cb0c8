#pragma once

// The evaluation's working choices and their file ORVAN.SAV: how a
// specimen's orientation is obtained, whether sheets are printed and results
// stored, the evaluation system, the colour scheme, the two volumes of the
// normalisation and the base names of the input and result files.
//
// ORVAN.SAV is eleven text lines in item order, each ended by CR LF: the
// value from column 1 (a flag or volume in the plain number form, a base
// name in double quotes), the item's label from column 26 and "|" in column
// 50. A quoted name that reaches column 26 pushes label and bar to the next
// line, again from column 26.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace evaluation {

inline constexpr std::string_view kSettingsFileName = "ORVAN.SAV";
inline constexpr int kSettingsItems = 11;
inline constexpr float kDefaultVolume = 9.99f;

// The labels of the eleven lines of ORVAN.SAV, in item order.
inline constexpr std::array<std::string_view, kSettingsItems> kSettingsFileLabels = {
    "(1) memo",    "(2) geol. file",    "(3) non oriented", "(4) printer", "(5) diskette", "(6)  quick method",
    "(7) color",   "act vol",           "nom vol",          "input file",  "output file"};
inline constexpr int kSettingsLabelColumn = 26;
inline constexpr int kSettingsBarColumn = 50;

// Shown on row 24 (below the settings panel) with a beep when ORVAN.SAV
// cannot be written.
inline constexpr std::string_view kSettingsNotWritten =
    "ORVAN.SAV could not be written - settings kept for this run only";

struct EvaluationSettings {
  // Items 1-3, one choice: the orientation typed from the memo book, looked
  // up in the geological data file, or none. All three clear counts as none.
  bool memoBookInput = false;
  bool geoFileInput = false;
  bool nonOrientedInput = false;
  bool toPrinter = false;      // print each result sheet
  bool toDisk = false;         // store each result and sheet
  bool quickMethod = false;    // quick system (9 values) instead of standard (18)
  bool colorDisplay = false;   // colours of the title screen and the panel
  float actualVolume = kDefaultVolume;   // divisor of the normalisation, 0 to 20
  float nominalVolume = kDefaultVolume;  // multiplier of the normalisation
  std::string inputBaseName;   // path and name of the input files, no extension
  std::string outputBaseName;  // path and name of the result files, no extension

  friend bool operator==(const EvaluationSettings&, const EvaluationSettings&) = default;
};

// The whole file, byte for byte.
std::string SettingsFileText(const EvaluationSettings& settings);

// Reads the file's text into settings. On any failure (too few lines, a
// value that does not fit its type) the seven flags become 0 and both
// volumes 9.99, while a base name read before the failure stays read and the
// other keeps what settings held; returns false then.
bool ParseSettingsFile(std::string_view text, EvaluationSettings& settings);

// The defaults of items 1-9; the base names are kept.
void SetDefaultSettings(EvaluationSettings& settings);

// ORVAN.SAV in the current directory as the program keeps it. The file is
// the reference: every load replaces the values in memory by the file's.
// Its lines are read from the disk again only when the file changed there
// since the last load (another inode, size or modification time, or no
// file); otherwise the lines read last are taken again.
// A save that cannot be written leaves the values in memory in force, and
// loads keep them until a later save succeeds, so nothing the operator set
// is lost while the disk is full or write-protected.
class SettingsStore {
 public:
  explicit SettingsStore(std::string path = std::string(kSettingsFileName)) : path_(std::move(path)) {}

  // A missing or unreadable file gives the defaults (items 1-9).
  void Load(EvaluationSettings& settings) const;
  // Replaces the file; false when it could not be written.
  bool Save(const EvaluationSettings& settings);
  bool LastSaveFailed() const { return saveFailed_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool saveFailed_ = false;
  // The lines of the last read and the file as it was then.
  mutable std::optional<platform::FileIdentity> readIdentity_;
  mutable std::vector<std::string> readLines_;
};

// The colours that follow from colorDisplay.
struct SettingsColours {
  int titleForeground = 0;
  int titleBackground = 7;
  int panelFill = 7;
};
SettingsColours SetColours(const EvaluationSettings& settings);

// The screen row of settings panel item i (1 to 10): rows 6, 7, 8, 10, 11,
// 12, 13, 15, 16, 18. Any other i throws std::logic_error with the message
// below.
inline constexpr std::string_view kIrowBadArgument = "Fuction Irow    bad argument";
int Irow(int i);

}  // namespace evaluation
