#include "evaluation/file_selection.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "evaluation/result_storage.h"
#include "platform/file_lock.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/temp_dir.h"

namespace evaluation {
namespace {

using platform::Cell;

TEST(TitleBar, CentresTheTextInThirtyNineCharacters) {
  struct Case {
    std::size_t length;
    std::size_t blanksInFront;
  } cases[] = {{0, 19}, {1, 19}, {35, 2}, {36, 1}, {37, 1}, {38, 0}, {39, 0}, {45, 0}};
  for (const Case& c : cases) {
    std::string text;
    for (std::size_t i = 0; i < c.length; ++i) text += static_cast<char>('A' + i % 26);
    const std::string bar = TitleBarText(text);
    ASSERT_EQ(bar.size(), 39u) << c.length;
    EXPECT_EQ(bar.find_first_not_of(' '), c.length == 0 ? std::string::npos : c.blanksInFront) << c.length;
    EXPECT_EQ(bar.substr(c.blanksInFront, std::min<std::size_t>(c.length, 39)), text.substr(0, 39)) << c.length;
  }
}

TEST(DialogPathForm, UpperCaseWithOneSeparatorAtTheEnd) {
  struct Case {
    std::string typed;
    std::string path;
  } cases[] = {
      {"a:", "A:\\"},
      {"data", "DATA\\"},
      {"C:\\ANISO\\", "C:\\ANISO\\"},
      {"c:\\aniso\\1998", "C:\\ANISO\\1998\\"},
      {"\\lab", "\\LAB\\"},
      {"/lab/data", "/LAB/DATA/"},
      {"/lab/data/", "/LAB/DATA/"},
  };
  for (const Case& c : cases) EXPECT_EQ(DialogPath(c.typed, "/work/here"), c.path) << c.typed;
  // An empty answer: the current directory as it is.
  EXPECT_EQ(DialogPath("", "/work/Here"), "/work/Here/");
  EXPECT_EQ(DialogName("site7"), "SITE7");
}

TEST(DialogPathForm, NameWithAnExtensionOrWithoutAnyNameCannotBeOpened) {
  EXPECT_TRUE(IllegalBaseName("C:\\DATA\\SITE.DAT"));
  EXPECT_TRUE(IllegalBaseName("/lab/"));
  EXPECT_TRUE(IllegalBaseName(""));
  EXPECT_FALSE(IllegalBaseName("/lab.1998/SITE"));
  EXPECT_FALSE(IllegalBaseName("SITE"));
}

class FileSelectionTest : public ::testing::Test {
 protected:
  FileSelectionTest()
      : cwd(dir.Path()), selection(machine.runtime, settings, flags, files, header, [this] { ++saves; }) {
    machine.screen.SetViewport(3, 24);
  }

  std::string Row(int row) { return machine.screen.Row(row); }
  bool Shows(const std::string& text) {
    for (int row = 1; row <= 25; ++row) {
      if (Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string Bar(int column) { return Row(1).substr(static_cast<std::size_t>(column - 1), 39); }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine machine;
  EvaluationSettings settings;
  ControlFlags flags;
  EvaluationFiles files;
  numerics::HeaderModeMemory header;
  int saves = 0;
  FileSelection selection;
};

TEST_F(FileSelectionTest, NewResultFilesAreReportedEmptyAndNamedInTheOutputBar) {
  settings.outputBaseName = "RES";
  selection.OpenOutputFiles();
  EXPECT_TRUE(flags.outputReady);
  EXPECT_TRUE(Shows("Both associated files"));
  EXPECT_TRUE(Shows("RES.QRV    RES.ASA"));
  EXPECT_TRUE(Shows("are empty"));
  EXPECT_EQ(Bar(41), TitleBarText("RES.QRV|ASC"));
  EXPECT_EQ(machine.screen.PageCell(0, 1, 55), (Cell{'R', 4, 7}));
  EXPECT_TRUE(files.resultFile.IsOpen());
  EXPECT_TRUE(files.sheetsFile.IsOpen());
  EXPECT_EQ(files.resultHeaderText, std::string(62, '\0'));
  EXPECT_TRUE(std::filesystem::exists(dir.File("RES.QRV")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("RES.ASA")));
}

TEST_F(FileSelectionTest, ResultFileWithThreeRecordsIsCountedFromItsHeader) {
  TensorResultHeader stored;
  stored.nextFreeRecord = 5;
  stored.resultHeaderText = std::string(62, 'h');
  dir.Write("RES.QRV", EncodeTensorResultHeader(stored) + std::string(3 * 64, 'r'));
  settings.outputBaseName = "RES";
  selection.OpenOutputFiles();
  EXPECT_TRUE(Shows("Each of associated files"));
  EXPECT_TRUE(Shows("RES.QRV    RES.ASA"));
  const std::string count = "contains  3  record(s)";
  EXPECT_TRUE(Shows(count)) << count;
  EXPECT_EQ(files.resultHeaderText, std::string(62, 'h'));
}

TEST_F(FileSelectionTest, FailedOpeningShowsThePathErrorInItsBarAndGoesBackToTheMenu) {
  dir.Write("SITE.DAT", "A,1,2\r\n");
  settings.inputBaseName = "SITE";
  selection.OpenInputFile();
  ASSERT_TRUE(flags.inputReady);
  ASSERT_TRUE(files.reader.IsOpen());

  // The name typed with its extension.
  settings.inputBaseName = "SITE.DAT";
  EXPECT_THROW(selection.OpenInputFile(), ResumeAtMenu);
  EXPECT_FALSE(flags.inputReady);
  EXPECT_TRUE(flags.inputPathError);
  EXPECT_FALSE(files.reader.IsOpen());  // the previous input file is closed for good
  EXPECT_EQ(Bar(1), "      Illegal or missing pathname      ");
  EXPECT_EQ(machine.screen.PageCell(0, 1, 7), (Cell{'I', 3, 7}));
  EXPECT_EQ(machine.speaker.Sounds().size(), 15u);  // the rising tone
  EXPECT_EQ(machine.speaker.Sounds().back().frequency, 1898.0f);

  // The same opener succeeding clears the error.
  settings.inputBaseName = "SITE";
  selection.OpenInputFile();
  EXPECT_FALSE(flags.inputPathError);
  EXPECT_EQ(Bar(1), TitleBarText("SITE.DAT"));
}

TEST_F(FileSelectionTest, ResultFilesInAFolderThatIsNotThereFailInTheOutputBar) {
  settings.outputBaseName = "NOWHERE/RES";
  flags.outputReady = true;
  EXPECT_THROW(selection.OpenOutputFiles(), ResumeAtMenu);
  EXPECT_FALSE(flags.outputReady);
  EXPECT_TRUE(flags.outputPathError);
  EXPECT_EQ(Bar(41), "      Illegal or missing pathname      ");
  EXPECT_EQ(machine.screen.PageCell(0, 1, 47), (Cell{'I', 4, 7}));
  EXPECT_FALSE(files.resultFile.IsOpen());
}

TEST_F(FileSelectionTest, EmptyPathIsTheCurrentDirectoryShownBehindThePrompt) {
  dir.Write("site.dat", "A,1,2\r\n");
  machine.keyboard.Type("\rsite\r");
  selection.InputFileDialog();
  const std::string current = platform::CurrentDirectory();
  EXPECT_EQ(settings.inputBaseName, current + "/SITE");
  EXPECT_EQ(saves, 1);  // saved before the opening
  EXPECT_TRUE(flags.inputReady);  // the lower-case file is found
  EXPECT_EQ(Row(10).substr(0, 10), "INPUT FILE");
  EXPECT_EQ(Row(12).substr(0, 15), "Path         ? ");
  EXPECT_EQ(Row(12).substr(15, current.size() + 1).substr(0, 22), (current + "/").substr(0, 22));
  EXPECT_EQ(Row(13).substr(0, 15), "Name of file ? ");
  EXPECT_EQ(Row(13).substr(37, 31), "without extension, 8 chars max.");
}

TEST_F(FileSelectionTest, DialogHintsStandBesideThePromptsAndTheBarIsBlankWhileItRuns) {
  std::filesystem::create_directory(dir.File("sub"));
  dir.Write("sub/SITE.DAT", "A,1,2\r\n");
  settings.inputBaseName = "OLD";
  machine.screen.Color(3, 7);
  machine.screen.PutText(1, 1, std::string(39, 'x'));
  machine.screen.Color(7, 0);
  // A relative lower-case folder stays relative to the current directory.
  machine.keyboard.Type("sub\rsite\r");
  selection.InputFileDialog();
  EXPECT_EQ(settings.inputBaseName, "SUB\\SITE");
  EXPECT_TRUE(flags.inputReady);
  EXPECT_EQ(Bar(1), TitleBarText("SUB\\SITE.DAT"));
  EXPECT_EQ(Row(12).substr(37), std::string(kPathHint) + std::string(80 - 37 - kPathHint.size(), ' '));
}

TEST_F(FileSelectionTest, OutputDialogAsksInTheSameWayForTheResultFiles) {
  machine.keyboard.Type("\rres\r");
  selection.OutputFileDialog();
  EXPECT_EQ(settings.outputBaseName, platform::CurrentDirectory() + "/RES");
  EXPECT_TRUE(flags.outputReady);
  EXPECT_TRUE(std::filesystem::exists(dir.File("RES.QRV")));
}

// A second program with the same result files, in the same working folder:
// the input file is shared (it is only read); the scratch sheet and the
// result files are refused with who holds them, the result files as a
// failed opening. Each program can open its own files again, and files let
// go of can be taken.
TEST_F(FileSelectionTest, ResultFilesAndScratchSheetAnotherProgramHoldsAreRefusedWithTheirHolder) {
  dir.Write("SITE.DAT", "A,1,2\r\n");
  settings.inputBaseName = "SITE";
  settings.outputBaseName = "RES";
  selection.OpenInputFile();
  selection.OpenOutputFiles();
  ASSERT_TRUE(flags.inputReady && flags.outputReady);
  EXPECT_EQ(selection.WorkFolderProblem(), "");

  EvaluationSettings otherSettings = settings;
  ControlFlags otherFlags;
  EvaluationFiles otherFiles;
  numerics::HeaderModeMemory otherHeader;
  FileSelection other(machine.runtime, otherSettings, otherFlags, otherFiles, otherHeader, [] {});
  const std::string inUse = " is in use by another program: Locked by process " + std::to_string(getpid());
  other.OpenInputFile();
  EXPECT_TRUE(otherFlags.inputReady);
  EXPECT_EQ(other.WorkFolderProblem().rfind("SCRATCH.PAD" + inUse, 0), 0u) << other.WorkFolderProblem();

  EXPECT_THROW(other.OpenOutputFiles(), ResumeAtMenu);
  EXPECT_FALSE(otherFlags.outputReady);
  EXPECT_TRUE(otherFlags.outputPathError);
  EXPECT_EQ(Bar(41), "      Illegal or missing pathname      ");
  EXPECT_EQ(other.OutputFilesProblem().rfind("RES.QRV" + inUse, 0), 0u) << other.OutputFilesProblem();
  EXPECT_FALSE(otherFiles.resultFile.IsOpen());
  EXPECT_FALSE(otherFiles.sheetsFile.IsOpen());

  // The first program opens its files again (F7): its own lock is let go
  // first.
  selection.OpenOutputFiles();
  EXPECT_TRUE(flags.outputReady);
  otherSettings.outputBaseName = "RES2";
  other.OpenOutputFiles();
  EXPECT_TRUE(otherFlags.outputReady);
  EXPECT_EQ(other.OutputFilesProblem(), "");

  // Only the sheets file held: the result file is let go again as well.
  dir.Write("RES4.ASA", "");
  std::optional<platform::FileLock> sheets(std::in_place, dir.File("RES4.ASA"));
  otherSettings.outputBaseName = "RES4";
  EXPECT_THROW(other.OpenOutputFiles(), ResumeAtMenu);
  EXPECT_EQ(other.OutputFilesProblem().rfind("RES4.ASA" + inUse, 0), 0u) << other.OutputFilesProblem();
  EXPECT_NO_THROW(platform::FileLock(dir.File("RES4.QRV")));
  EXPECT_NO_THROW(platform::FileLock(dir.File("RES2.QRV")));  // replaced: let go

  // The first moves on to other files: the ones it left can be taken.
  settings.outputBaseName = "RES3";
  selection.OpenOutputFiles();
  otherSettings.outputBaseName = "RES";
  other.OpenOutputFiles();
  EXPECT_TRUE(otherFlags.outputReady);
}

}  // namespace
}  // namespace evaluation
