#pragma once

// The settings panel: a framed box in the middle of the evaluation screen
// that shows the EvaluationSettings and, in edit mode, lets the operator
// change them with the cursor keys, Enter, Esc and one hot letter per item.

#include <array>
#include <functional>
#include <string_view>

#include "evaluation/evaluation_settings.h"

namespace platform {
class Runtime;
}

namespace evaluation {

inline constexpr int kPanelItems = 10;

struct PanelItem {
  std::string_view label;  // 21 characters, drawn from column 29
  char hotLetter;
  int hotPosition;  // position of the hot letter in the label, from 1
};

inline constexpr std::array<PanelItem, kPanelItems> kPanelItemTable = {{
    {" Memo - Book         ", 'M', 2},
    {" Geolog. file        ", 'G', 2},
    {" Non-Oriented        ", 'O', 6},
    {" To Printer          ", 'P', 5},
    {" To Disk(ette)       ", 'D', 5},
    {" Quick method        ", 'Q', 2},
    {" Color display       ", 'C', 2},
    {" Act. volume :       ", 'A', 2},
    {" Nom. volume :       ", 'N', 2},
    {"        SAVE         ", 'S', 9},
}};

// Panel geometry (rows and columns from 1).
inline constexpr int kPanelFillTop = 3;
inline constexpr int kPanelFillBottom = 23;
inline constexpr int kFrameLeft = 28;
inline constexpr int kFrameRight = 50;
inline constexpr int kFrameTop = 5;
inline constexpr int kFrameBottom = 19;
inline constexpr int kItemColumn = 29;
inline constexpr int kFlagMarkColumn = 46;
inline constexpr int kVolumeColumn = 44;
inline constexpr int kEntryMarkColumn = 42;
inline constexpr int kEntryTextColumn = 43;
inline constexpr int kEntryTextWidth = 7;  // columns 43-49, the leading blank included

// Code page 437 characters of the frame and the fill.
inline constexpr char kShade = '\xB1';           // 177
inline constexpr char kDoubleTopLeft = '\xC9';   // 201
inline constexpr char kDoubleHorizontal = '\xCD';  // 205
inline constexpr char kDoubleTopRight = '\xBB';  // 187
inline constexpr char kDoubleVertical = '\xBA';  // 186
inline constexpr char kSeparatorLeft = '\xC7';   // 199
inline constexpr char kSingleHorizontal = '\xC4';  // 196
inline constexpr char kSeparatorRight = '\xB6';  // 182
inline constexpr char kDoubleBottomLeft = '\xC8';  // 200
inline constexpr char kDoubleBottomRight = '\xBC';  // 188

inline constexpr int kActualVolumeLimit = 20;

// Shown on row 24 while a stored actual volume outside 0 to 20 is asked for
// again: the text, the stored value, then kEnterItAgain.
inline constexpr std::string_view kStoredVolumeOutOfRange = "ORVAN.SAV holds the actual volume";
inline constexpr std::string_view kEnterItAgain = ", outside 0 to 20: enter it again";
inline constexpr int kPanelReasonRow = 24;

enum class PanelMode { Show = 0, Edit = 1 };

class SettingsPanel {
 public:
  // load and save are the program's LoadSettings and SaveSettings; colours
  // are read at every drawing.
  SettingsPanel(platform::Runtime& runtime, EvaluationSettings& settings, const SettingsColours& colours,
                std::function<void()> load, std::function<void()> save);

  // Show: the panel drawn once with the settings just loaded. Edit: the
  // operator changes them until SAVE, its hot letter or Esc; every change is
  // then saved, however the panel was left. Both end white on black.
  void Run(PanelMode mode);

  // A setting as loaded that the panel's entry would refuse (an actual
  // volume outside 0 to 20) counts as missing: the panel is drawn with that
  // item current and the reason on row 24, and its entry runs as if the
  // operator had chosen it; then the settings are saved. Returns false, with
  // nothing drawn, when every setting is in range.
  bool AskOutOfRange();

 private:
  void DrawFrame();
  // current 0: no current item; hot letters only in edit mode.
  void DrawItems(int current, bool edit);
  // The action of item i; true when it leaves the panel.
  bool Action(int item);
  void EnterVolume(int item);

  platform::Runtime& runtime_;
  EvaluationSettings& settings_;
  const SettingsColours& colours_;
  std::function<void()> load_;
  std::function<void()> save_;
};

}  // namespace evaluation
