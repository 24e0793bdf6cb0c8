#include "evaluation/settings_panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/fake_machine.h"

namespace evaluation {
namespace {

using platform::Cell;
using platform::KeyCode;

class SettingsPanelTest : public ::testing::Test {
 protected:
  SettingsPanelTest()
      : panel(machine.runtime, settings, colours, [this] { settings = fileSettings; ++loads; },
              [this] { saved.push_back(settings); }) {
    fileSettings.toPrinter = true;
    fileSettings.actualVolume = 9.99f;
    fileSettings.nominalVolume = 10;
  }

  Cell At(int row, int column) { return machine.screen.PageCell(0, row, column); }
  void Type(const std::string& keys) { machine.keyboard.Type(keys); }
  void Press(KeyCode key, platform::Millis at = -1) { machine.keyboard.Press(key, at); }
  // Copies the screen at every tick of a one-second timer while the panel
  // waits for keys.
  void SnapshotEverySecond() {
    machine.runtime.Bind(platform::Trap::Timer, [this] { snapshots.push_back(machine.screen); });
    machine.runtime.SetTimerPeriod(1.0);
    machine.runtime.SetTrap(platform::Trap::Timer, platform::TrapState::On);
  }
  int RisingTones() {
    return static_cast<int>(std::count_if(machine.speaker.Sounds().begin(), machine.speaker.Sounds().end(),
                                          [](const auto& s) { return s.frequency == 1898.0f; }));
  }
  int BeepNotes() {
    return static_cast<int>(std::count_if(machine.speaker.Sounds().begin(), machine.speaker.Sounds().end(),
                                          [](const auto& s) { return s.frequency > 439 && s.frequency < 441; }));
  }

  platform::testing::FakeMachine machine;
  EvaluationSettings settings;
  EvaluationSettings fileSettings;  // what LoadSettings finds in ORVAN.SAV
  SettingsColours colours;
  int loads = 0;
  std::vector<EvaluationSettings> saved;
  std::vector<platform::TextScreen> snapshots;
  SettingsPanel panel;
};

TEST_F(SettingsPanelTest, ShownPanelIsTheFramedBoxOverTheShadedArea) {
  colours.panelFill = 2;
  panel.Run(PanelMode::Show);
  EXPECT_EQ(loads, 1);
  EXPECT_TRUE(saved.empty());
  // The shade fills rows 3-23 in the fill colour on black.
  for (auto [row, column] : {std::pair{3, 1}, {23, 80}, {4, 27}, {20, 28}, {20, 53}, {12, 60}}) {
    EXPECT_EQ(At(row, column), (Cell{177, 2, 0})) << row << "," << column;
  }
  EXPECT_EQ(At(2, 1).ch, ' ');
  EXPECT_EQ(At(24, 1).ch, ' ');
  // The frame, black on white.
  const Cell corner{201, 0, 7};
  EXPECT_EQ(At(5, 28), corner);
  for (int column = 29; column <= 49; ++column) EXPECT_EQ(At(5, column).ch, 205) << column;
  EXPECT_EQ(At(5, 50).ch, 187);
  for (int row : {6, 7, 8, 10, 13, 15, 16, 18}) {
    EXPECT_EQ(At(row, 28), (Cell{186, 0, 7})) << row;
    EXPECT_EQ(At(row, 50), (Cell{186, 0, 7})) << row;
  }
  for (int row : {9, 14, 17}) {
    EXPECT_EQ(At(row, 28).ch, 199) << row;
    EXPECT_EQ(At(row, 29).ch, 196) << row;
    EXPECT_EQ(At(row, 49).ch, 196) << row;
    EXPECT_EQ(At(row, 50).ch, 182) << row;
  }
  EXPECT_EQ(At(19, 28).ch, 200);
  EXPECT_EQ(At(19, 40).ch, 205);
  EXPECT_EQ(At(19, 50).ch, 188);
  // The shadow of blanks in black.
  for (auto [row, column] : {std::pair{6, 51}, {6, 52}, {19, 52}, {20, 29}, {20, 52}}) {
    EXPECT_EQ(At(row, column).ch, ' ') << row << "," << column;
    EXPECT_EQ(At(row, column).background, 0) << row << "," << column;
  }
  EXPECT_EQ(At(5, 51).ch, 177);
  // The items: labels black on white, the set flag marked, the volumes.
  EXPECT_EQ(machine.screen.Row(6).substr(28, 21), " Memo - Book         ");
  EXPECT_EQ(machine.screen.Row(10).substr(28, 21), " To Printer      *   ");
  EXPECT_EQ(At(10, 46), (Cell{'*', 0, 7}));
  EXPECT_EQ(machine.screen.Row(15).substr(28, 21), " Act. volume :  9.99 ");
  EXPECT_EQ(machine.screen.Row(16).substr(28, 21), " Nom. volume : 10.00 ");
  EXPECT_EQ(machine.screen.Row(18).substr(28, 21), "        SAVE         ");
  // No hot letters when only shown.
  EXPECT_EQ(At(6, 30), (Cell{'M', 0, 7}));
  EXPECT_EQ(machine.screen.Foreground(), 7);
  EXPECT_EQ(machine.screen.Background(), 0);
}

TEST_F(SettingsPanelTest, EditModeShowsTheCurrentItemReversedAndHotLettersBright) {
  // Seen from the timer, which stays live while the panel waits for keys:
  // the first tick shows item 1 current, the second (after cursor down)
  // item 2.
  SnapshotEverySecond();
  Press(KeyCode::Down, 1500);
  Press(KeyCode::Esc, 2500);
  panel.Run(PanelMode::Edit);
  ASSERT_GE(snapshots.size(), 2u);
  const platform::TextScreen& first = snapshots[0];
  EXPECT_EQ(first.PageCell(0, 6, 29), (Cell{' ', 7, 0}));     // current item: white on black
  EXPECT_EQ(first.PageCell(0, 6, 30), (Cell{'M', 15, 0}));    // its hot letter bright on black
  EXPECT_EQ(first.PageCell(0, 7, 30), (Cell{'G', 15, 7}));    // others bright on white
  EXPECT_EQ(first.PageCell(0, 8, 34), (Cell{'O', 15, 7}));
  EXPECT_EQ(first.PageCell(0, 10, 33), (Cell{'P', 15, 7}));
  EXPECT_EQ(first.PageCell(0, 11, 33), (Cell{'D', 15, 7}));
  EXPECT_EQ(first.PageCell(0, 18, 37), (Cell{'S', 15, 7}));
  EXPECT_EQ(first.PageCell(0, 7, 31), (Cell{'e', 0, 7}));
  EXPECT_EQ(first.PageCell(0, 10, 46), (Cell{'*', 0, 7}));
  const platform::TextScreen& second = snapshots[1];
  EXPECT_EQ(second.PageCell(0, 6, 30), (Cell{'M', 15, 7}));
  EXPECT_EQ(second.PageCell(0, 7, 29), (Cell{' ', 7, 0}));
  EXPECT_EQ(second.PageCell(0, 7, 30), (Cell{'G', 15, 0}));
  // Left: drawn once more without a current item and without hot letters.
  EXPECT_EQ(At(6, 30), (Cell{'M', 0, 7}));
  EXPECT_EQ(At(7, 29), (Cell{' ', 0, 7}));
  ASSERT_EQ(saved.size(), 1u);
}

TEST_F(SettingsPanelTest, OrientationSourceIsOneChoiceAndTogglesFlipTheirFlag) {
  Type("g");  // Geolog. file
  Type("P");  // To Printer (set in the file): off
  Type("PP"); // twice more: back off after on
  Type("dq");
  Press(KeyCode::Esc);
  panel.Run(PanelMode::Edit);
  EXPECT_FALSE(settings.memoBookInput);
  EXPECT_TRUE(settings.geoFileInput);
  EXPECT_FALSE(settings.nonOrientedInput);
  EXPECT_FALSE(settings.toPrinter);
  EXPECT_TRUE(settings.toDisk);
  EXPECT_TRUE(settings.quickMethod);
  ASSERT_EQ(saved.size(), 1u);  // Esc saves what was changed
  EXPECT_EQ(saved[0], settings);

  machine.keyboard.Type("om");
  machine.keyboard.Type("S");
  panel.Run(PanelMode::Edit);
  EXPECT_TRUE(settings.memoBookInput);
  EXPECT_FALSE(settings.geoFileInput);
  EXPECT_FALSE(settings.nonOrientedInput);
  EXPECT_EQ(saved.size(), 2u);
}

TEST_F(SettingsPanelTest, CursorKeysWrapBetweenTheFirstItemAndSave) {
  // Up on item 1 makes SAVE current: Enter leaves.
  Press(KeyCode::Up);
  Press(KeyCode::Enter);
  panel.Run(PanelMode::Edit);
  EXPECT_EQ(settings, fileSettings);
  EXPECT_EQ(saved.size(), 1u);
  // Down on SAVE makes item 1 current: Enter chooses the memo book.
  Press(KeyCode::Up);
  Press(KeyCode::Down);
  Press(KeyCode::Enter);
  Press(KeyCode::Esc);
  panel.Run(PanelMode::Edit);
  EXPECT_TRUE(settings.memoBookInput);
}

TEST_F(SettingsPanelTest, UnknownKeysBeepAndCursorDownIsNotTheLetterP) {
  Type("x7");
  Press(KeyCode::F5);
  Press(KeyCode::Down);  // to item 2, not the printer
  Press(KeyCode::Enter);
  Press(KeyCode::Esc);
  panel.Run(PanelMode::Edit);
  EXPECT_EQ(BeepNotes(), 3);
  EXPECT_TRUE(settings.geoFileInput);
  EXPECT_TRUE(settings.toPrinter);
}

TEST_F(SettingsPanelTest, VolumeEntryTakesTheLeadingNumberOfWhatWasTyped) {
  struct Case {
    std::string keys;
    float volume;
  } cases[] = {
      {"65\r", 65},          {"1.2.5\r", 1.2f},   {"-\r", 0},
      {"\r", 0},             {"1234567\r", 123456}, {"\b\b12\b3\r", 13},
      {"4x5\r", 45},
  };
  for (const Case& c : cases) {
    machine.keyboard.Type("n" + c.keys);
    Press(KeyCode::Esc);
    panel.Run(PanelMode::Edit);
    EXPECT_EQ(settings.nominalVolume, c.volume) << c.keys;
  }
  EXPECT_EQ(RisingTones(), 0);
  EXPECT_EQ(BeepNotes(), 1);  // the "x"
}

TEST_F(SettingsPanelTest, ActualVolumeOutsideZeroToTwentyIsRefusedAndAskedAgain) {
  SnapshotEverySecond();
  machine.keyboard.Type("A25\r", 500);
  machine.keyboard.Type("7.5\r", 1500);
  Press(KeyCode::Esc, 1600);
  panel.Run(PanelMode::Edit);
  EXPECT_EQ(RisingTones(), 1);
  EXPECT_EQ(settings.actualVolume, 7.5f);
  // Between the two entries: the volume set to 0 and the entry open again
  // on the item's row, "?" in column 42 and blanks behind it.
  ASSERT_GE(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].Row(15).substr(28, 21), " Act. volume ?       ");
  EXPECT_EQ(snapshots[0].PageCell(0, 15, 42), (Cell{'?', 0, 7}));
}

TEST_F(SettingsPanelTest, EntryTextShowsTheTypedCharactersBehindItsBlank) {
  SnapshotEverySecond();
  machine.keyboard.Type("N12.5", 500);
  machine.keyboard.Type("\r", 1500);
  Press(KeyCode::Esc, 1600);
  panel.Run(PanelMode::Edit);
  ASSERT_GE(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].Row(16).substr(41, 8), "? 12.5  ");
  EXPECT_EQ(settings.nominalVolume, 12.5f);
}

TEST_F(SettingsPanelTest, NominalVolumeIsNotLimitedButAnActualVolumeOutOfRangeStillIsTested) {
  fileSettings.actualVolume = 30;  // as a hand-edited file may hold
  machine.keyboard.Type("N65\r");
  machine.keyboard.Type("3\r");  // the nominal entry again, after the refusal
  Press(KeyCode::Esc);
  panel.Run(PanelMode::Edit);
  EXPECT_EQ(RisingTones(), 1);
  EXPECT_EQ(settings.actualVolume, 0);
  EXPECT_EQ(settings.nominalVolume, 3);
}

TEST_F(SettingsPanelTest, StoredSettingsOutOfRangeAskForTheActualVolumeAlone) {
  struct Case {
    float actualVolume;
    float nominalVolume;
    bool asked;
  };
  const Case cases[] = {{25, 10, true}, {-1, 10, true}, {20.01f, 10, true}, {20, 10, false},
                        {0, 10, false}, {9.99f, -5, false}, {9.99f, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.actualVolume);
    platform::testing::FakeMachine m;
    EvaluationSettings loaded;
    loaded.actualVolume = c.actualVolume;
    loaded.nominalVolume = c.nominalVolume;
    std::vector<EvaluationSettings> saves;
    SettingsPanel p(m.runtime, loaded, colours, [] {}, [&] { saves.push_back(loaded); });
    std::vector<std::string> reason;
    m.runtime.Bind(platform::Trap::Timer, [&] { reason.push_back(m.screen.Row(24)); });
    m.runtime.SetTimerPeriod(1.0);
    m.runtime.SetTrap(platform::Trap::Timer, platform::TrapState::On);
    m.keyboard.Type("7.5\r", 1500);
    EXPECT_EQ(p.AskOutOfRange(), c.asked);
    if (!c.asked) {
      EXPECT_TRUE(saves.empty());
      EXPECT_EQ(loaded.actualVolume, c.actualVolume);
      continue;
    }
    EXPECT_EQ(loaded.actualVolume, 7.5f);
    EXPECT_EQ(loaded.nominalVolume, c.nominalVolume);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].actualVolume, 7.5f);
    ASSERT_GE(reason.size(), 1u);
    EXPECT_EQ(reason[0].substr(0, 33), kStoredVolumeOutOfRange);
    EXPECT_NE(reason[0].find(std::string(kEnterItAgain)), std::string::npos);
    EXPECT_EQ(m.screen.Row(24), std::string(80, ' '));  // gone once entered
    EXPECT_TRUE(m.keyboard.Empty());
  }
}

}  // namespace
}  // namespace evaluation
