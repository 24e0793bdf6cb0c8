/*
 * Paints a boxed form on the text screen and changes the shared settings object in place as keys
 * arrive. Run loads and draws, then turns each key into a move or an item number; Action alters a
 * setting, passes a volume on to EnterVolume or reports that the panel is finished. While editing
 * goes on, DrawItems repaints all the items after each key, so the picture comes from the settings
 * themselves and no separate display state is kept. AskOutOfRange reuses the same drawing and
 * entry steps for a single item and relies on settings loaded before the call.
 */
#include "evaluation/settings_panel.h"

#include <cctype>
#include <string>

#include "common/number_text.h"
#include "common/picture_format.h"
#include "numerics/screen_sound.h"
#include "platform/runtime.h"

namespace evaluation {

namespace {

// These rows split the inner rows 6 to 18 into blocks of 3, 4, 2 and 1: input source, switches,
// volumes and SAVE.
constexpr int kSeparatorRows[] = {9, 14, 17};
constexpr int kActualVolumeItem = 8;
constexpr int kNominalVolumeItem = 9;
constexpr int kFrameInnerWidth = kFrameRight - kFrameLeft - 1;  // 21

std::string FrameRow(char left, char middle, char right) {
  return std::string(1, left) + std::string(kFrameInnerWidth, middle) + std::string(1, right);
}

// The item whose hot letter this is (0 for none).
int HotItem(char upper) {
  // The table holds capitals only, so the caller must convert the key first.
  for (int i = 1; i <= kPanelItems; ++i) {
    if (kPanelItemTable[i - 1].hotLetter == upper) return i;
  }
  return 0;
}

// Items without an on/off state (the volumes and SAVE) give a null pointer, which DrawItems tests
// before it reads the flag.
bool* FlagOf(EvaluationSettings& s, int item) {
  switch (item) {
    case 1: return &s.memoBookInput;
    case 2: return &s.geoFileInput;
    case 3: return &s.nonOrientedInput;
    case 4: return &s.toPrinter;
    case 5: return &s.toDisk;
    case 6: return &s.quickMethod;
    case 7: return &s.colorDisplay;
    default: return nullptr;
  }
}

}  // namespace

// The runtime, settings and colours are held by reference and must outlive the panel.
SettingsPanel::SettingsPanel(platform::Runtime& runtime, EvaluationSettings& settings,
                             const SettingsColours& colours, std::function<void()> load,
                             std::function<void()> save)
    : runtime_(runtime), settings_(settings), colours_(colours), load_(std::move(load)), save_(std::move(save)) {}

void SettingsPanel::DrawFrame() {
  // The panel is drawn between any two records of a run: its rows are made
  // once.
  static const std::string top = FrameRow(kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  static const std::string inside = FrameRow(kDoubleVertical, ' ', kDoubleVertical);
  static const std::string separator = FrameRow(kSeparatorLeft, kSingleHorizontal, kSeparatorRight);
  static const std::string bottom = FrameRow(kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  // 50 + 2 - 28 = 24 blanks, written from column 29, so the lower shadow ends at column 52 under
  // the two-column shadow on the right.
  static const std::string shadowBelow(kFrameRight + 2 - kFrameLeft, ' ');
  platform::TextScreen& screen = runtime_.Screen();
  screen.Color(0, 7);
  screen.PutText(kFrameTop, kFrameLeft, top);
  for (int row = kFrameTop + 1; row < kFrameBottom; ++row) screen.PutText(row, kFrameLeft, inside);
  for (int row : kSeparatorRows) screen.PutText(row, kFrameLeft, separator);
  screen.PutText(kFrameBottom, kFrameLeft, bottom);
  // The shadow, right and below.
  screen.Color(0, 0);
  for (int row = kFrameTop + 1; row <= kFrameBottom; ++row) screen.PutText(row, kFrameRight + 1, "  ");
  screen.PutText(kFrameBottom + 1, kFrameLeft + 1, shadowBelow);
}

void SettingsPanel::DrawItems(int current, bool edit) {
  platform::TextScreen& screen = runtime_.Screen();
  for (int i = 1; i <= kPanelItems; ++i) {
    const PanelItem& item = kPanelItemTable[i - 1];
    const int row = Irow(i);
    const bool isCurrent = edit && i == current;
    const int foreground = isCurrent ? 7 : 0;
    const int background = isCurrent ? 0 : 7;
    screen.Color(foreground, background);
    // The label fills columns 29 to 49 and so wipes the old mark, volume or typed text; the mark
    // and the value must be written after it.
    screen.PutText(row, kItemColumn, item.label);
    if (const bool* flag = FlagOf(settings_, i); flag != nullptr && *flag) {
      screen.PutText(row, kFlagMarkColumn, "*");
    }
    if (i == kActualVolumeItem || i == kNominalVolumeItem) {
      const float volume = i == kActualVolumeItem ? settings_.actualVolume : settings_.nominalVolume;
      screen.PutText(row, kVolumeColumn, common::PictureFormat("##.##", volume));
    }
    if (edit) {
      screen.Color(15, background);
      // Positions count from 1 and the label starts one column right of the frame: position 2
      // lands on column 28 + 2 = 30.
      screen.PutText(row, kFrameLeft + item.hotPosition, std::string(1, item.hotLetter));
    }
  }
}

bool SettingsPanel::Action(int item) {
  switch (item) {
    case 1:
    case 2:
    case 3:
      // Three assignments from one comparison keep exactly one input source on; choosing the
      // active one again leaves it on.
      settings_.memoBookInput = item == 1;
      settings_.geoFileInput = item == 2;
      settings_.nonOrientedInput = item == 3;
      return false;
    case 4:
    case 5:
    case 6:
    case 7: {
      // Never null here, since FlagOf has a flag for each of the items 4 to 7.
      bool* flag = FlagOf(settings_, item);
      *flag = !*flag;
      return false;
    }
    case kActualVolumeItem:
    case kNominalVolumeItem:
      EnterVolume(item);
      return false;
    default:
      return true;  // SAVE
  }
}

void SettingsPanel::EnterVolume(int item) {
  platform::TextScreen& screen = runtime_.Screen();
  const int row = Irow(item);
  const std::string blank(kEntryTextWidth, ' ');
  for (;;) {
    screen.Color(0, 7);
    screen.PutText(row, kEntryMarkColumn, "?");
    screen.PutText(row, kEntryTextColumn, blank);
    // The text keeps a leading blank, which backspace never removes.
    std::string text = " ";
    for (;;) {
      const platform::Key key = runtime_.WaitKeyServingEvents();
      // Only Enter ends the typing; Esc falls through to the beep below like any other unusable
      // key.
      if (key.code == platform::KeyCode::Enter) break;
      if (key.code == platform::KeyCode::Backspace) {
        if (text.size() > 1) text.pop_back();
      } else if (key.code == platform::KeyCode::Char &&
                 (std::isdigit(key.ch) || key.ch == '.' || key.ch == '-')) {
        // The width includes the leading blank, so six typed characters fit; a seventh is dropped
        // without a beep.
        if (text.size() < static_cast<std::size_t>(kEntryTextWidth)) text += static_cast<char>(key.ch);
      } else {
        numerics::Beeps(runtime_, 1);
        continue;
      }
      screen.Color(0, 7);
      // Blanked first, because after a backspace the shorter text would leave its old last
      // character on the screen.
      screen.PutText(row, kEntryTextColumn, blank);
      screen.PutText(row, kEntryTextColumn, text);
    }
    const float value = common::ReadNumber(text);
    if (item == kActualVolumeItem) {
      settings_.actualVolume = value;
    } else {
      settings_.nominalVolume = value;
    }
    // Both limits are accepted. An entry of 20.5 sounds the tone, sets the volume to 0 and starts
    // the entry afresh.
    if (settings_.actualVolume < 0 || settings_.actualVolume > kActualVolumeLimit) {
      numerics::RisingTone(runtime_);
      settings_.actualVolume = 0;
      continue;
    }
    return;
  }
}

bool SettingsPanel::AskOutOfRange() {
  // Written as a test for being inside the range, so a value that is not a number fails it and is
  // asked for as well.
  if (settings_.actualVolume >= 0 && settings_.actualVolume <= kActualVolumeLimit) return false;
  platform::TextScreen& screen = runtime_.Screen();
  screen.Color(colours_.panelFill, 0);
  const std::string shade(platform::kScreenColumns, kShade);
  for (int row = kPanelFillTop; row <= kPanelFillBottom; ++row) screen.PutText(row, 1, shade);
  DrawFrame();
  DrawItems(kActualVolumeItem, true);
  runtime_.Beep();
  screen.Color(7, 0);
  screen.PutText(kPanelReasonRow, 1, std::string(platform::kScreenColumns, ' '));
  screen.PutText(kPanelReasonRow, 1,
                 std::string(kStoredVolumeOutOfRange) + common::MessageNumber(settings_.actualVolume) +
                     std::string(kEnterItAgain));
  EnterVolume(kActualVolumeItem);
  screen.Color(7, 0);
  screen.PutText(kPanelReasonRow, 1, std::string(platform::kScreenColumns, ' '));
  DrawItems(0, false);
  // Saved at once, because Run loads the settings again before drawing and would bring the refused
  // value back.
  save_();
  screen.Color(7, 0);
  return true;
}

void SettingsPanel::Run(PanelMode mode) {
  platform::TextScreen& screen = runtime_.Screen();
  screen.Color(colours_.panelFill, 0);
  static const std::string shade(platform::kScreenColumns, kShade);
  for (int row = kPanelFillTop; row <= kPanelFillBottom; ++row) screen.PutText(row, 1, shade);
  // Loading comes before the items are drawn, and replaces what the settings held in memory.
  load_();
  DrawFrame();
  if (mode == PanelMode::Edit) {
    int current = 1;
    DrawItems(current, true);
    for (bool leave = false; !leave;) {
      const platform::Key key = runtime_.WaitKeyServingEvents();
      switch (key.code) {
        case platform::KeyCode::Up:
          // The cursor wraps round: Up from item 1 goes to item 10, and Down from item 10 to item
          // 1.
          current = current == 1 ? kPanelItems : current - 1;
          break;
        case platform::KeyCode::Down:
          current = current == kPanelItems ? 1 : current + 1;
          break;
        case platform::KeyCode::Enter:
          leave = Action(current);
          break;
        case platform::KeyCode::Esc:
          leave = true;
          break;
        default: {
          // Small and capital letters work alike; a key that is not a character gives 0, the same
          // as an unknown letter.
          const int item = key.code == platform::KeyCode::Char ? HotItem(static_cast<char>(std::toupper(key.ch))) : 0;
          if (item == 0) {
            numerics::Beeps(runtime_, 1);
            // Leaves only the switch; the loop goes on with the current item unchanged.
            break;
          }
          current = item;
          // The entry of a volume starts with its item shown as current.
          if (item == kActualVolumeItem || item == kNominalVolumeItem) DrawItems(current, true);
          leave = Action(item);
          break;
        }
      }
      if (!leave) DrawItems(current, true);
    }
  }
  // Repaints without the inverse item and the highlighted letters, so a panel left on the screen
  // no longer looks editable.
  DrawItems(0, false);
  if (mode == PanelMode::Edit) save_();
  // Needed because DrawItems leaves black on white set for whatever is written next.
  screen.Color(7, 0);
}

}  // namespace evaluation
