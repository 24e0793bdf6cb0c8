#pragma once

// The anisotropy factor selection: up to eight catalogue factors with a
// short label each, kept in records 8-25 of PAFA.SAV, and the dialog in
// which the operator chooses them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/arrays.h"
#include "numerics/param_factor_file.h"

namespace platform {
class Runtime;
}

namespace numerics {

inline constexpr int kFactorSlots = 8;
inline constexpr std::size_t kFactorLabelWidth = 8;

struct FactorSelection {
  // Catalogue numbers 1-38, 0 for an empty slot; slots 1 to 8.
  common::BoundedVector<std::int16_t> factorNumbers{1, kFactorSlots};
  // One label per slot, 8 characters as stored: right-aligned, blanks on the
  // left.
  common::BoundedVector<std::string> factorLabels{1, kFactorSlots};
  // The number of leading nonzero slots.
  std::int16_t factorCount = 0;
};

// Mode 0: the silent load.
inline constexpr int kLoadFactors = 0;
inline constexpr int kFactorsDialog = 1;

inline constexpr std::string_view kCurrentFactors = "Current anisotropy factors:";
inline constexpr std::string_view kReturnToInput = "Return to new input of parameters !";
inline constexpr std::string_view kNumberOfFactors = "Number of factors ";
inline constexpr std::string_view kEnterFactorAndName = "Enter:  Factor # , Name";
inline constexpr std::string_view kFactorsSaved = "Factors saved";
inline constexpr std::string_view kLegend[] = {"k=(k1+k2+k3)/3", "n1=ln(k1)", "n2=ln(k2)", "n3=ln(n3)",
                                               "n=(n1+n2+n3)/3"};

// Shown at row 22 above the list when stored factors in use hold numbers
// outside the catalogue, followed by each of them as "  [<slot>] <number>".
inline constexpr std::string_view kStoredFactorsOutOfRange = "PAFA.SAV holds factor numbers out of range:";

// The slots among the first factorCount whose number is outside the
// catalogue (1 to 38).
std::vector<int> OutOfRangeFactors(const FactorSelection& selection);

// A label as stored: cut to its first 8 characters, right-aligned in 8.
std::string StoredLabel(std::string_view typed);

// Records 8-25 into the selection: numbers to the nearest whole number,
// labels as their 8 bytes, the count of leading nonzero numbers.
void LoadFactorSelection(const ParamFactorFile& file, FactorSelection& selection);
// Numbers and labels (as typed) into records 8-25 with their markers.
void SaveFactorSelection(ParamFactorFile& file, const common::BoundedVector<std::int16_t>& numbers,
                         const common::BoundedVector<std::string>& labels);

// Every call reads PAFA.SAV anew (a change made to the file since the last
// call holds). Mode 0 with a stored selection: silent load. Otherwise the
// dialog: the stored selection with "Any changes [Y/N] ? ", or the catalogue
// list and the entry when nothing is stored. A stored selection with
// factors in use outside the catalogue counts as not stored: the list is
// shown with those slots named, and only their number and label are asked
// for again; the other slots keep what they hold. The caller of the dialog gives
// it the whole screen (rows 1-25); when it runs inside a window that starts
// below row 1 (a silent load that found nothing stored), the window is
// widened to rows 1-24 for the dialog and set back afterwards.
void SelectFactors(platform::Runtime& runtime, ParamFactorFile& file, FactorSelection& selection,
                   int mode);

}  // namespace numerics
