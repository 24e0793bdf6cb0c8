#include "numerics/factor_selection.h"

#include <cmath>
#include <vector>

#include "common/number_text.h"
#include "common/picture_format.h"
#include "common/typed_answer.h"
#include "numerics/anisotropy_factors.h"
#include "numerics/orientation_params.h"
#include "numerics/screen_text.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace numerics {

namespace {

constexpr int kFirstNumberRecord = 8;
constexpr int kFirstLabelRecord = 17;
constexpr int kLegendColumn = 65;
constexpr int kCurrentRow = 6;
constexpr int kCountRow = 22;
constexpr int kEnterHintColumn = 35;
constexpr int kEntryRow = 23;
constexpr int kBlankToColumn = 78;
// A factor prompt further right than this would run past the end of the
// row with its answer; the prompts then start again at column 1 of a blanked
// row.
constexpr int kLastEntryColumn = 66;
constexpr int kSecondListColumn = 30;
constexpr int kWindowTop = 3;
constexpr int kListEntries = 39;

std::int16_t WholeNumber(float value) {
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (!(rounded >= -32768 && rounded <= 32767)) return 0;
  return static_cast<std::int16_t>(rounded);
}

// A typed whole number, rounded and held within the 16-bit range, so that a
// very large answer counts as large (a count above 8, a factor number
// outside the catalogue) and not as 0, which would restart the entry.
int TypedWholeNumber(float value) {
  const double rounded = std::nearbyint(static_cast<double>(value));
  if (rounded > 32767) return 32767;
  if (rounded < -32768) return -32768;
  return static_cast<int>(rounded);
}

std::string_view CatalogueText(int number) {
  if (number < 1 || number > kFactorCatalogueSize) return {};
  return kFactorCatalogue[static_cast<std::size_t>(number - 1)];
}

// Widens a window that starts below row 1 to rows 1-24 while the dialog
// runs, and sets it back.
class DialogWindow {
 public:
  explicit DialogWindow(platform::TextScreen& screen)
      : screen_(screen), top_(screen.ViewportTop()), bottom_(screen.ViewportBottom()), widened_(top_ > 1) {
    if (widened_) screen_.SetViewport(1, 24);
  }
  ~DialogWindow() { Restore(); }
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  void Restore() {
    if (widened_) screen_.SetViewport(top_, bottom_);
    widened_ = false;
  }

 private:
  platform::TextScreen& screen_;
  int top_;
  int bottom_;
  bool widened_;
};

void WriteLegend(platform::TextScreen& screen) {
  int row = 1;
  for (std::string_view line : kLegend) {
    screen.Locate(row++, kLegendColumn);
    screen.Print(line);
  }
}

void Show(platform::TextScreen& screen, const FactorSelection& selection) {
  screen.Cls();
  WriteLegend(screen);
  screen.Locate(kCurrentRow, 1);
  screen.PrintLine(kCurrentFactors);
  screen.PrintLine();
  for (int i = 1; i <= selection.factorCount; ++i) {
    const int number = selection.factorNumbers(i);
    screen.PrintLine("[" + common::PictureFormat("##", static_cast<float>(number)) + "]" +
                     selection.factorLabels(i) + " = " + std::string(CatalogueText(number)));
  }
}

bool CurrentlySelected(const FactorSelection& selection, int number) {
  for (int i = 1; i <= selection.factorCount && i <= kFactorSlots; ++i) {
    if (selection.factorNumbers(i) == number) return true;
  }
  return false;
}

void ShowList(platform::TextScreen& screen, const FactorSelection& selection) {
  screen.Cls();
  for (int entry = 1; entry <= kListEntries; ++entry) {
    const int number = entry == kListEntries ? 0 : entry;
    const std::string_view text = entry == kListEntries ? kReturnToInput : CatalogueText(entry);
    int row = entry;
    int column = 1;
    if (entry >= 22) {
      row = entry - 18;
      column = kSecondListColumn;
    }
    if (number != 0 && CurrentlySelected(selection, number)) screen.Color(15, 0);
    screen.Locate(row, column);
    screen.Print("[" + common::PictureFormat("##", static_cast<float>(number)) + "] " + std::string(text));
    screen.Color(7, 0);
  }
  WriteLegend(screen);
  screen.PrintLine();
}

bool Save(platform::Runtime& runtime, ParamFactorFile& file, const common::BoundedVector<std::int16_t>& numbers,
          const common::BoundedVector<std::string>& labels) {
  SaveFactorSelection(file, numbers, labels);
  try {
    file.Commit();
    return true;
  } catch (const platform::FileError&) {
    runtime.Beep();
    return false;
  }
}

enum class EntryResult { NoChange, Saved, NotSaved };

// One slot's factor number and label, typed at column of the entry row (the
// row is blanked and the entry goes back to column 1 once column has passed
// its last); column moves on behind the entry. A number outside the
// catalogue beeps and is asked again, but 0 where zeroAnswers is set: it
// is given back, with the label left as it was.
int AskSlot(platform::Runtime& runtime, int& column, std::string& label, bool zeroAnswers) {
  platform::TextScreen& screen = runtime.Screen();
  const common::AnswerKind kinds[] = {common::AnswerKind::Number, common::AnswerKind::Text};
  for (;;) {
    if (column > kLastEntryColumn) {
      screen.PutText(kEntryRow, 1, std::string(kBlankToColumn, ' '));
      column = 1;
    }
    screen.Locate(kEntryRow, column);
    const std::vector<common::AnswerItem> items = common::AskAnswer(runtime, "", kinds);
    const int number = TypedWholeNumber(items[0].number);
    if (number == 0 && zeroAnswers) return 0;
    if (number < 1 || number > kFactorCatalogueSize) {
      runtime.Beep();
      screen.PutText(kEntryRow, column, std::string(static_cast<std::size_t>(kBlankToColumn - column + 1), ' '));
      continue;
    }
    label = items[1].text;
    column += static_cast<int>(items[1].text.size()) + 7;
    return number;
  }
}

// The entry: returns after the new selection is saved, or at once for a
// count of 0.
EntryResult Entry(platform::Runtime& runtime, ParamFactorFile& file, FactorSelection& selection) {
  platform::TextScreen& screen = runtime.Screen();
  for (;;) {  // a factor number 0 starts the entry again
    ShowList(screen, selection);
    screen.Locate(kCountRow, 1);
    int count = TypedWholeNumber(common::AskNumber(runtime, kNumberOfFactors));
    if (count == 0) return EntryResult::NoChange;
    if (count > kFactorSlots) count = kFactorSlots;
    selection.factorCount = static_cast<std::int16_t>(count);
    screen.Locate(kCountRow, kEnterHintColumn);
    screen.Print(kEnterFactorAndName);
    common::BoundedVector<std::int16_t> numbers(1, kFactorSlots);
    common::BoundedVector<std::string> labels(1, kFactorSlots);
    for (int i = 1; i <= kFactorSlots; ++i) labels(i) = "0";
    int column = 1;
    bool restart = false;
    for (int i = 1; i <= count && !restart; ++i) {
      const int number = AskSlot(runtime, column, labels(i), true);
      if (number == 0) {
        runtime.Beep();
        restart = true;
      } else {
        numbers(i) = static_cast<std::int16_t>(number);
      }
    }
    if (restart) continue;
    return Save(runtime, file, numbers, labels) ? EntryResult::Saved : EntryResult::NotSaved;
  }
}

// The entry of the slots given (stored factors outside the catalogue), named
// above the list; the other slots keep what they hold.
EntryResult RepairEntry(platform::Runtime& runtime, ParamFactorFile& file, FactorSelection& selection,
                        const std::vector<int>& slots) {
  platform::TextScreen& screen = runtime.Screen();
  ShowList(screen, selection);
  std::string reason(kStoredFactorsOutOfRange);
  for (int i : slots) reason += "  [" + std::to_string(i) + "] " + std::to_string(selection.factorNumbers(i));
  screen.PutText(kCountRow, 1, reason);
  common::BoundedVector<std::int16_t> numbers = selection.factorNumbers;
  common::BoundedVector<std::string> labels = selection.factorLabels;
  int column = 1;
  for (int i : slots) numbers(i) = static_cast<std::int16_t>(AskSlot(runtime, column, labels(i), false));
  return Save(runtime, file, numbers, labels) ? EntryResult::Saved : EntryResult::NotSaved;
}

}  // namespace

std::vector<int> OutOfRangeFactors(const FactorSelection& selection) {
  std::vector<int> slots;
  for (int i = 1; i <= selection.factorCount && i <= kFactorSlots; ++i) {
    const int number = selection.factorNumbers(i);
    if (number < 1 || number > kFactorCatalogueSize) slots.push_back(i);
  }
  return slots;
}

std::string StoredLabel(std::string_view typed) {
  std::string label(typed.substr(0, kFactorLabelWidth));
  label.insert(0, kFactorLabelWidth - label.size(), ' ');
  return label;
}

void LoadFactorSelection(const ParamFactorFile& file, FactorSelection& selection) {
  for (int i = 1; i <= kFactorSlots; ++i) {
    selection.factorNumbers(i) = WholeNumber(common::ReadNumber(file.Read(kFirstNumberRecord - 1 + i)));
  }
  for (int i = 1; i <= kFactorSlots; ++i) selection.factorLabels(i) = file.Read(kFirstLabelRecord - 1 + i);
  std::int16_t count = 0;
  while (count < kFactorSlots && selection.factorNumbers(count + 1) != 0) ++count;
  selection.factorCount = count;
}

void SaveFactorSelection(ParamFactorFile& file, const common::BoundedVector<std::int16_t>& numbers,
                         const common::BoundedVector<std::string>& labels) {
  for (int i = 1; i <= kFactorSlots; ++i) {
    file.Write(kFirstNumberRecord - 1 + i, common::PictureFormat("########", static_cast<float>(numbers(i))));
  }
  file.Write(kFactorNumberMarkerRecord, kValidityMarker);
  for (int i = 1; i <= kFactorSlots; ++i) file.Write(kFirstLabelRecord - 1 + i, StoredLabel(labels(i)));
  file.Write(kFactorMarkerRecord, kValidityMarker);
}

void SelectFactors(platform::Runtime& runtime, ParamFactorFile& file, FactorSelection& selection, int mode) {
  platform::TextScreen& screen = runtime.Screen();
  file.Reload();
  // Stored factors in use outside the catalogue count as missing.
  std::vector<int> refused;
  if (file.HoldsMarker(kFactorMarkerRecord)) {
    FactorSelection stored;
    LoadFactorSelection(file, stored);
    refused = OutOfRangeFactors(stored);
    if (!refused.empty()) selection = stored;
  }
  if (mode == kLoadFactors && file.HoldsMarker(kFactorMarkerRecord) && refused.empty()) {
    LoadFactorSelection(file, selection);
    screen.Locate(kWindowTop, 1);
    return;
  }
  DialogWindow window(screen);
  bool saved = true;
  for (;;) {
    if (!refused.empty()) {
      saved = RepairEntry(runtime, file, selection, refused) == EntryResult::Saved;
      refused.clear();
      continue;
    }
    if (file.HoldsMarker(kFactorMarkerRecord)) {
      LoadFactorSelection(file, selection);
      Show(screen, selection);
      if (!saved) screen.PrintLine(kSettingsNotSaved);
      screen.PrintLine();
      screen.Print(kAnyChanges);
      const std::optional<char> key = UpperKeyChar(runtime.WaitKeyServingEvents());
      const bool change = key == 'Y';
      screen.PrintLine(change ? "Y" : "N");
      if (!change) {
        screen.PrintLine();
        screen.PrintLine(kFactorsSaved);
        window.Restore();
        screen.Cls();
        screen.Locate(kWindowTop, 1);
        return;
      }
    }
    const EntryResult result = Entry(runtime, file, selection);
    if (result != EntryResult::NoChange) saved = result == EntryResult::Saved;
  }
}

}  // namespace numerics
