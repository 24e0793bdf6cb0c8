#pragma once

// The orientation-parameter dialog: loads the evaluation's
// OrientationParamRecord silently from PAFA.SAV, saves it silently, or shows
// it and lets the operator change it.

#include <string_view>
#include <vector>

#include "common/arrays.h"
#include "numerics/param_factor_file.h"

namespace platform {
class Runtime;
}

namespace numerics {

// Six singles, elements 1 to 6: the orientation parameters P1-P4 (P1 and P3
// one of 3, 6, 9, 12; P2 and P4 one of 0, 90), the demagnetizing-factor
// flag (1 or 0) and the nominal volume as entered (10 or 65; 0 when not
// asked).
class OrientationParamRecord : public common::Vector {
 public:
  OrientationParamRecord() : common::Vector(1, 6) {}
  OrientationParamRecord(float p1, float p2, float p3, float p4, float demag, float volume)
      : common::Vector(1, {p1, p2, p3, p4, demag, volume}) {}

  float& demagFactorFlag() { return (*this)(5); }
  float demagFactorFlag() const { return (*this)(5); }
  float& paramNominalVolume() { return (*this)(6); }
  float paramNominalVolume() const { return (*this)(6); }
};

// Kinds of call.
inline constexpr int kLoadParams = 20;       // silent load (10 likewise, without the volume questions)
inline constexpr int kSaveParams = 99;       // silent save
inline constexpr int kParamsDialog = 11;     // the dialog, stored values first

inline constexpr std::string_view kOrientationParamsTitle = "Orientation parameters";
inline constexpr std::string_view kSetOrientationParams = "Set orientation parameters";
inline constexpr std::string_view kIllegalParameter = "Illegal parameter";
inline constexpr std::string_view kAnyChanges = "Any changes [Y/N] ? ";
inline constexpr std::string_view kParametersSaved = "Parameters saved";
inline constexpr std::string_view kUsingDemagFactor = "Using demag. factor   =";
inline constexpr std::string_view kNominalVolumeShown = "Nominal volume       =";
inline constexpr std::string_view kDemagFactorQuestion = "Demag. factor [Y/N] : ";
inline constexpr std::string_view kNominalVolumeQuestion = "Nominal volume [10 or 65] ";
// Shown (with a beep) when a save cannot be written: the values typed stay in
// use for the rest of the run.
inline constexpr std::string_view kSettingsNotSaved =
    "PAFA.SAV could not be written - settings kept for this run only";

// Shown at row 13 above the entry when the stored group holds values that
// the entry would refuse, followed by each of them as "  P<i> = <value>".
inline constexpr std::string_view kStoredOutOfRange = "PAFA.SAV holds values out of range:";

// The fields 1 to 6 of P that the entry would refuse: P1 and P3 not one of
// 3, 6, 9, 12; P2 and P4 not one of 0, 90; P5 not 0 or 1; P6 not 10 or 65
// (or 0, which the entry of the function-key dialog stores).
std::vector<int> OutOfRangeParams(const OrientationParamRecord& P);

// kind 10 or 20 with a stored parameter group: silent load into P. Kind 99
// with a stored group: silent save of P. Otherwise the dialog: the stored
// values with "Any changes [Y/N] ? " when the group is stored, else the entry
// at once; after each entry the new values are saved, shown and asked about
// again. Kinds of 20 and more also show and ask the demagnetizing-factor flag
// and the nominal volume; smaller kinds set both to 0 when the entry runs.
// Every call clears the text window and reads PAFA.SAV anew, so that a change
// made to the file since the last call holds. A stored group holding values
// out of range counts as not stored: the entry says which and asks for
// those fields only, the others keep their stored values.
void EditOrientParams(platform::Runtime& runtime, ParamFactorFile& file, OrientationParamRecord& P,
                      int kind);

// The 8-byte record texts of the group: P1-P5 through "########", P6 through
// "#####.##", then the marker (records 1-7).
void SaveOrientParams(ParamFactorFile& file, const OrientationParamRecord& P);

}  // namespace numerics
