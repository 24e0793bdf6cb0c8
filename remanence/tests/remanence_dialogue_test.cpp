// TOSK9X's start-up dialogue and specimen entry in process: keys typed on
// the virtual clock, the data file in a fresh current folder. The start-up:
// holder mode and specimen shape, the output name and path and their
// refusals, the record count of the chosen file and the appending question,
// the full file and the files that cannot be appended to safely. The entry:
// name and label defaults and limits, the tectonic question, the discard
// question, the three input ways, and the orientation conventions applied
// exactly once to every specimen (seen in the directions the screen shows).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/faulty_disk.h"
#include "platform/testing/temp_dir.h"
#include "remanence/remanence_program.h"

#include "remanence/tests/independent_directions.h"

namespace remanence {
namespace {

using platform::testing::ReadFileBytes;
using platform::testing::WriteFileBytes;

constexpr const char* kNamePrompt = "Enter name of TOSK data output file - max. 8 chars ? ";
constexpr const char* kPathPrompt = "OUTPUT PATH  (drive:\\dir1\\dir2\\...)  [CR]=current  ? ";
constexpr const char* kSpecimenPrompt = "SPECIMEN  - max.10 chars: ";
constexpr const char* kLabelPrompt = "DEMAGNETIZATION - max. 8 chars: ";
constexpr const char* kSamplingPrompt = "SAMPLING ANGLES - azimuth,  dip? ";
constexpr const char* kTectonicQuestion = "TECTONIC ANGLES  [Y/N] ? ";
constexpr const char* kTectonicPrompt = "ENTER TECTONIC ANGLES - azimuth , dip , trend , plunge ? ";
constexpr const char* kDiscardQuestion = "KILL DATA  [Y/N] ?";

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// A stored record as the program writes them (the content is not read by
// the start-up, only the name field).
std::string StoredRecord(int n) {
  char text[80];
  std::snprintf(text, sizeof text, "S%-9d%-8s 12.30 -4.50 32.10  -3 123  45  10  20   0   0\r\n", n,
                "NRM");
  return text;
}
std::string StoredRecords(int count) {
  std::string bytes;
  for (int n = 1; n <= count; ++n) bytes += StoredRecord(n);
  return bytes;
}

// Every screen the operator was shown while the program waited.
class ScreenHistory : public platform::ScreenRenderer {
 public:
  void Render(const platform::TextScreen& screen) override {
    for (int row = 1; row <= platform::kScreenRows; ++row) rows_.push_back(screen.Row(row));
  }
  void Suspend() override {}
  void Resume() override {}
  bool Seen(std::string_view text) const {
    for (const std::string& row : rows_) {
      if (row.find(text) != std::string::npos) return true;
    }
    return false;
  }

 private:
  std::vector<std::string> rows_;
};

// TOSK9X up to the end of its start-up dialogue (and its specimen entry),
// with conventions 3, 90, 12, 0 in its configuration, in a fresh current
// folder.
class Tosk9xDialogue {
 public:
  enum class Outcome { Returned, Waiting, Ended };

  Tosk9xDialogue() : cwd(dir.Path()), program(m.runtime, AutomaticHolderProfile(), Config()) {
    m.screen.SetRenderer(&history);
  }
  ~Tosk9xDialogue() { m.screen.SetRenderer(nullptr); }

  static common::ConfigRecord Config() {
    common::ConfigRecord config;
    config.orientationParams = {3, 90, 12, 0};
    config.comPort = 1;
    return config;
  }

  // Keys typed one piece after another, a second apart.
  void Type(std::string_view keys) {
    m.keyboard.Type(keys, at);
    at += 1000;
  }
  void Lines(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) {
      m.keyboard.Type(line, at);
      m.keyboard.Press(platform::KeyCode::Enter, at);
      at += 1000;
    }
  }
  void Press(platform::Key key) {
    m.keyboard.Press(key, at);
    at += 1000;
  }
  // The usual answers: automatic holder, cylinder, data file GOOD.MKA in the
  // current folder.
  void UpToInputWay(std::string_view name = "GOOD") {
    Type("\r");
    Type("n");
    Lines({name, ""});
  }
  // The input way and the key after "POWER ON".
  void FinishStartUp(char way = '2') {
    Type(std::string(1, way));
    Type(" ");
  }

  Outcome StartUp() {
    return Run([this] { program.StartUpDialogue(); });
  }
  Outcome Entry() {
    return Run([this] { program.EnterSpecimenData(); });
  }

  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int row = 1; row <= platform::kScreenRows; ++row) rows.push_back(Trimmed(m.screen.Row(row)));
    return rows;
  }
  std::string Text(int row) const { return Trimmed(m.screen.Row(row)); }
  std::string Left(int row) const { return Trimmed(m.screen.Row(row).substr(0, 51)); }
  // Rows of the screen now that begin with text.
  int RowsStartingWith(std::string_view text) const {
    int n = 0;
    for (const std::string& row : Rows()) n += row.rfind(text, 0) == 0 ? 1 : 0;
    return n;
  }
  bool Seen(std::string_view text) const { return history.Seen(text); }
  int Beeps() const { return m.speaker.Beeps(); }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  ScreenHistory history;
  platform::testing::FakeMachine m;
  RemanenceProgram program;
  platform::Millis at = 0;
  int exitCode = -1;

 private:
  template <typename F>
  Outcome Run(F f) {
    try {
      f();
      return Outcome::Returned;
    } catch (const platform::testing::ScriptExhausted&) {
      return Outcome::Waiting;
    } catch (const platform::ProgramEnd& end) {
      exitCode = end.exitCode;
      return Outcome::Ended;
    }
  }
};

using Outcome = Tosk9xDialogue::Outcome;

// ---------------------------------------------------------------------------
// Start-up

TEST(StartUpDialogue, HolderModeAndSpecimenShapeTakeOneKeyEach) {
  struct Case {
    platform::Key modeKey;
    platform::Key shapeKey;
    const char* holderMode;
    bool cubic;
  } cases[] = {
      {{platform::KeyCode::Enter, 0}, {platform::KeyCode::Enter, 0}, "A", false},
      {platform::Key::Char('a'), platform::Key::Char('n'), "A", false},
      {platform::Key::Char('A'), platform::Key::Char('Y'), "A", true},
      {platform::Key::Char('m'), platform::Key::Char('y'), "M", true},
      {platform::Key::Char('M'), platform::Key::Char('N'), "M", false},
      {platform::Key::Char('x'), platform::Key::Char('x'), "M", false},
      {{platform::KeyCode::Esc, 0}, {platform::KeyCode::Esc, 0}, "M", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.holderMode) + (c.cubic ? " cubic" : " cylinder") + " key " +
                 std::to_string(c.modeKey.ch));
    Tosk9xDialogue d;
    d.Press(c.modeKey);
    d.Press(c.shapeKey);
    d.Lines({"GOOD", ""});
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_EQ(d.program.State().holderMode, c.holderMode);
    const bool manual = std::string(c.holderMode) == "M";
    EXPECT_EQ(d.Seen("--> Automatic holder mode selected."), !manual);
    EXPECT_EQ(d.Seen("--> Automatic holder operated manually mode selected."), manual);
    EXPECT_EQ(d.Seen("--> Measuring routine for automatic cubic holder is selected now."), c.cubic);
    EXPECT_EQ(d.Seen("--> Measuring routine for automatic cylinder holder is selected now."), !c.cubic);
    // The manual mode and the cubic holder beep once each; "POWER ON" once.
    EXPECT_EQ(d.Beeps(), 1 + (manual ? 1 : 0) + (c.cubic ? 1 : 0));
    EXPECT_EQ(d.program.RecordCount(), 0);
    EXPECT_FALSE(d.Seen("already exist")) << "a new file is not asked about";
    EXPECT_EQ(d.program.OutputFileName(), "GOOD.MKA");
    EXPECT_TRUE(d.Seen("--> File : GOOD.MKA      ready for output"));
  }
}

// A name that is empty, longer than eight characters, or holds a path
// separator or a character outside ASCII cannot name a file in the chosen
// folder: the name question comes again at once, without a message, and
// the path is not asked meanwhile. (Control characters cannot be typed
// into an answer at all.)
TEST(StartUpDialogue, OutputNameThatCannotNameAFileIsAskedAgainWithoutAMessage) {
  const std::vector<std::string> refused = {"", "NINECHARS", "DATA\\X", "A/B", "CAF\x82"};
  {
    Tosk9xDialogue d;
    d.Type("\r");
    d.Type("n");
    for (const std::string& name : refused) d.Lines({name});
    ASSERT_EQ(d.StartUp(), Outcome::Waiting);
    const std::vector<std::string> rows = d.Rows();
    // The last rows are the name question, asked once per refused name and
    // once more, one under the other.
    int last = platform::kScreenRows - 1;
    while (last > 0 && rows[last].empty()) --last;
    ASSERT_GE(last, static_cast<int>(refused.size()));
    for (std::size_t i = 0; i <= refused.size(); ++i) {
      const std::string& row = rows[static_cast<std::size_t>(last) - refused.size() + i];
      const std::string typed = i < refused.size() ? refused[i] : "";
      EXPECT_EQ(row, Trimmed(std::string(kNamePrompt) + typed)) << i;
    }
    EXPECT_EQ(d.RowsStartingWith("OUTPUT PATH"), 0);
    EXPECT_EQ(d.Beeps(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(d.dir.Path())) << "no file is made for a refused name";
  }
  {
    Tosk9xDialogue d;
    d.Type("\r");
    d.Type("n");
    for (const std::string& name : refused) d.Lines({name});
    d.Lines({"GOOD", ""});
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_EQ(d.program.OutputFileName(), "GOOD.MKA");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(d.dir.Path())) {
      files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"GOOD.MKA"});
    EXPECT_EQ(ReadFileBytes(d.dir.File("GOOD.MKA")), "");
  }
}

TEST(StartUpDialogue, InvalidPathIsReportedAndOnlyThePathIsAskedAgain) {
  Tosk9xDialogue d;
  std::filesystem::create_directory(d.dir.File("SUB"));
  WriteFileBytes(d.dir.File("PLAIN.TXT"), "not a folder");
  d.Type("\r");
  d.Type("n");
  d.Lines({"GOOD", "NOWHERE", "NOWHERE\\DEEPER\\", "PLAIN.TXT"});
  ASSERT_EQ(d.StartUp(), Outcome::Waiting);
  EXPECT_EQ(d.RowsStartingWith("Invalid path !"), 3);
  EXPECT_EQ(d.RowsStartingWith(Trimmed(kPathPrompt)), 4);
  EXPECT_EQ(d.RowsStartingWith("Enter name of TOSK data output file"), 1);
  EXPECT_EQ(d.Beeps(), 3);
  // Each refusal is its own line behind the path typed, then an empty line
  // and the path question again.
  const std::vector<std::string> rows = d.Rows();
  int prompt = 0;
  while (rows[static_cast<std::size_t>(prompt)] != Trimmed(std::string(kPathPrompt) + "NOWHERE")) ++prompt;
  EXPECT_EQ(rows[static_cast<std::size_t>(prompt) + 1], "Invalid path !");
  EXPECT_EQ(rows[static_cast<std::size_t>(prompt) + 2], "");
  EXPECT_EQ(rows[static_cast<std::size_t>(prompt) + 3], std::string(kPathPrompt) + "NOWHERE\\DEEPER\\");
  EXPECT_FALSE(std::filesystem::exists(d.dir.File("NOWHERE")));
  EXPECT_EQ(ReadFileBytes(d.dir.File("PLAIN.TXT")), "not a folder");
}

TEST(StartUpDialogue, AFileThatCannotBeWrittenIsRefusedWithItsReasonAndTheNameIsAskedAgain) {
  // A folder that takes no writing: a file already there, or a new one.
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "existing file" : "new file");
    Tosk9xDialogue d;
    std::filesystem::create_directory(d.dir.File("RO"));
    const std::string stored = StoredRecords(2);
    if (existing) WriteFileBytes(d.dir.File("RO/GOOD.MKA"), stored);
    platform::testing::FaultyDisk disk;
    disk.DenyWriting("RO/");
    d.Type("\r");
    d.Type("n");
    d.Lines({"GOOD", "RO", "OTHER", ""});
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_TRUE(d.Seen("=> FILE               RO\\GOOD.MKA cannot be written !"));
    EXPECT_TRUE(d.Seen("   Permission denied."));
    EXPECT_FALSE(d.Seen("SUPPLEMENT TO FILE    RO"));
    EXPECT_FALSE(d.Seen("Invalid path"));
    EXPECT_EQ(d.RowsStartingWith("Enter name of TOSK data output file"), 2);
    EXPECT_EQ(d.Beeps(), 2);  // the refusal and "POWER ON"
    EXPECT_EQ(d.program.OutputFileName(), "OTHER.MKA");
    if (existing) {
      EXPECT_EQ(ReadFileBytes(d.dir.File("RO/GOOD.MKA")), stored);
    } else {
      EXPECT_FALSE(std::filesystem::exists(d.dir.File("RO/GOOD.MKA")));
    }
  }
}

// Another program holds the file (here the test, as that program would):
// it is refused with who holds it, untouched, and the name is asked again;
// the file chosen then is held by the program for its run.
TEST(StartUpDialogue, AFileThatAnotherProgramHoldsIsRefusedWithItsHolderAndTheNameIsAskedAgain) {
  Tosk9xDialogue d;
  const std::string stored = StoredRecords(2);
  WriteFileBytes(d.dir.File("GOOD.MKA"), stored);
  std::optional<platform::FileLock> other(std::in_place, d.dir.File("GOOD.MKA"));
  d.UpToInputWay();
  d.Lines({"OTHER", ""});
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  EXPECT_TRUE(d.Seen("=> FILE               GOOD.MKA is in use by another program !"));
  EXPECT_TRUE(d.Seen("   Locked by process " + std::to_string(getpid()) + " ("));
  EXPECT_FALSE(d.Seen("SUPPLEMENT TO FILE    GOOD.MKA"));
  EXPECT_FALSE(d.Seen("Invalid path"));
  EXPECT_EQ(d.RowsStartingWith("Enter name of TOSK data output file"), 2);
  EXPECT_EQ(d.Beeps(), 2);  // the refusal and "POWER ON"
  EXPECT_EQ(d.program.OutputFileName(), "OTHER.MKA");
  EXPECT_EQ(ReadFileBytes(d.dir.File("GOOD.MKA")), stored);

  other.reset();
  EXPECT_NO_THROW(platform::FileLock(d.dir.File("GOOD.MKA")));
  EXPECT_THROW(platform::FileLock(d.dir.File("OTHER.MKA")), platform::FileLockError);
}

// The lock goes with the choice: a file the operator does not append to is
// let go at once, and chosen again it is not refused as held by another.
TEST(StartUpDialogue, AFileNotAppendedToIsLetGoAndCanBeChosenAgain) {
  Tosk9xDialogue d;
  WriteFileBytes(d.dir.File("GOOD.MKA"), StoredRecords(2));
  WriteFileBytes(d.dir.File("NEXT.MKA"), StoredRecords(1));
  d.UpToInputWay();
  d.Type("n");
  d.Lines({"NEXT", ""});
  d.Type("n");
  d.Lines({"GOOD", ""});
  d.Type("y");
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  EXPECT_FALSE(d.Seen("in use by another program"));
  EXPECT_EQ(d.program.OutputFileName(), "GOOD.MKA");
  EXPECT_EQ(d.program.RecordCount(), 2);
  EXPECT_NO_THROW(platform::FileLock(d.dir.File("NEXT.MKA")));
  EXPECT_THROW(platform::FileLock(d.dir.File("GOOD.MKA")), platform::FileLockError);
}

TEST(StartUpDialogue, PathGetsItsClosingBackslashAndNamesTheFolderOfTheFile) {
  struct Case {
    const char* path;
    const char* outputFileName;
    const char* file;  // in the current folder
  } cases[] = {
      {"SUB", "SUB\\GOOD.MKA", "SUB/GOOD.MKA"},
      {"SUB\\", "SUB\\GOOD.MKA", "SUB/GOOD.MKA"},
      {"", "GOOD.MKA", "GOOD.MKA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Tosk9xDialogue d;
    std::filesystem::create_directory(d.dir.File("SUB"));
    d.Type("\r");
    d.Type("n");
    d.Lines({"GOOD", c.path});
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_EQ(d.program.OutputFileName(), c.outputFileName);
    EXPECT_TRUE(std::filesystem::exists(d.dir.File(c.file)));
    EXPECT_TRUE(d.Seen(std::string("--> File : ") + c.outputFileName));
    EXPECT_FALSE(d.Seen("Invalid path"));
  }
}

TEST(StartUpDialogue, ExistingFileIsCountedAndAppendedToAfterYOnly) {
  Tosk9xDialogue d;
  const std::string stored = StoredRecords(3);
  WriteFileBytes(d.dir.File("GOOD.MKA"), stored);
  d.UpToInputWay();
  // Keys other than Y, y, N and n do nothing.
  d.Type("x");
  d.Type("1");
  d.Type("\r");
  d.Type("y");
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  EXPECT_EQ(d.program.RecordCount(), 3);
  EXPECT_TRUE(d.Seen("=> FILE               GOOD.MKA already exist"));
  EXPECT_TRUE(d.Seen("SUPPLEMENT TO FILE    GOOD.MKA  [Y/N] ? "));
  EXPECT_EQ(ReadFileBytes(d.dir.File("GOOD.MKA")), stored);
}

TEST(StartUpDialogue, NoToAppendingAsksNameAndPathAgainAndLeavesTheFileAlone) {
  for (const char* no : {"n", "N"}) {
    SCOPED_TRACE(no);
    Tosk9xDialogue d;
    const std::string stored = StoredRecords(2);
    WriteFileBytes(d.dir.File("GOOD.MKA"), stored);
    d.UpToInputWay();
    d.Type(no);
    d.Lines({"NEW", ""});
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_EQ(d.program.OutputFileName(), "NEW.MKA");
    EXPECT_EQ(d.program.RecordCount(), 0);
    EXPECT_EQ(ReadFileBytes(d.dir.File("GOOD.MKA")), stored);
    EXPECT_EQ(ReadFileBytes(d.dir.File("NEW.MKA")), "");
  }
}

TEST(StartUpDialogue, FileOf999RecordsIsAppendedToAndOneOf1000EndsWithDiskError) {
  {
    Tosk9xDialogue d;
    WriteFileBytes(d.dir.File("GOOD.MKA"), StoredRecords(999));
    d.UpToInputWay();
    d.Type("Y");
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_EQ(d.program.RecordCount(), 999);
  }
  {
    Tosk9xDialogue d;
    const std::string full = StoredRecords(1000);
    WriteFileBytes(d.dir.File("GOOD.MKA"), full);
    d.UpToInputWay();
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Ended);
    EXPECT_NE(d.exitCode, 0);
    const std::vector<std::string> rows = d.Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "*****  DISK ERROR"), rows.end());
    EXPECT_FALSE(d.Seen("already exist"));
    EXPECT_FALSE(d.Seen("Select way how to input data"));
    EXPECT_EQ(ReadFileBytes(d.dir.File("GOOD.MKA")), full);
  }
}

// A file whose records the count would not find all of, so that the run's
// records would go over stored data, is refused with the reason and the
// name is asked again; a file that merely ends in an empty record is
// appended to behind the records in front of it.
TEST(StartUpDialogue, FileThatCannotBeAppendedToSafelyIsRefusedWithTheReason) {
  const std::string emptyName(10, '\0');
  const std::string nulRecord(66, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // nullptr: accepted
    int recordCount;
  } cases[] = {
      {"part of a record at the end", StoredRecords(2) + "S3        NRM", "   Its length is not a whole number of 66-byte records.", 0},
      {"data behind an empty name", StoredRecord(1) + emptyName + StoredRecord(2).substr(10),
       "   Data are stored behind its first empty record (record 2).", 0},
      {"a record behind an empty record", StoredRecord(1) + nulRecord + StoredRecord(3),
       "   Data are stored behind its first empty record (record 2).", 0},
      {"an empty record at the end", StoredRecords(2) + nulRecord, nullptr, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tosk9xDialogue d;
    WriteFileBytes(d.dir.File("OLD.MKA"), c.bytes);
    d.UpToInputWay("OLD");
    if (c.reason) {
      d.Lines({"NEW", ""});
    } else {
      d.Type("y");
    }
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    EXPECT_EQ(ReadFileBytes(d.dir.File("OLD.MKA")), c.bytes) << "nothing stored is written over";
    if (c.reason) {
      EXPECT_TRUE(d.Seen("=> FILE               OLD.MKA cannot be supplemented !"));
      EXPECT_TRUE(d.Seen(c.reason));
      EXPECT_FALSE(d.Seen("SUPPLEMENT TO FILE"));
      EXPECT_EQ(d.Beeps(), 2) << "the refusal and POWER ON";
      EXPECT_EQ(d.program.OutputFileName(), "NEW.MKA");
      EXPECT_EQ(d.program.RecordCount(), 0);
    } else {
      EXPECT_EQ(d.program.OutputFileName(), "OLD.MKA");
      EXPECT_EQ(d.program.RecordCount(), c.recordCount);
    }
  }
}

// ---------------------------------------------------------------------------
// Specimen entry

using namespace independent;

// "#######" of a direction angle; the angles of these tests stay clear of
// the halves where a rounding difference would show.
std::string Whole7(double value) {
  EXPECT_GT(std::abs(value - std::floor(value) - 0.5), 0.02) << value;
  char text[16];
  std::snprintf(text, sizeof text, "%7ld", std::lround(value));
  return text;
}
std::string DirectionRow(const char* label, std::pair<double, double> d) {
  return std::string(label) + Whole7(d.first) + "    " + Whole7(d.second);
}

// Data lines of the three positions of a specimen whose readings all fit
// range E-03: x, z in position 1, y, z in 2, x, y in 3.
void MeasureAtE03(Tosk9xDialogue& d, Vec v) {
  char line[40];
  const double readings[3][2] = {{v.x, v.z}, {v.y, v.z}, {v.x, v.y}};
  for (int p = 1; p <= 3; ++p) {
    std::snprintf(line, sizeof line, "P%d %6.2f %6.2f E-03 A/m\r\n", p, readings[p - 1][0],
                  readings[p - 1][1]);
    d.program.Console().Lines().HandleLine(line);
  }
}

const Vec kMean{12.30, -4.50, 32.10};

TEST(SpecimenEntry, FirstSpecimenNeedsANameAndOneOfElevenCharactersIsAskedAgain) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"", "ABCDEFGHIJK", "", "S1", "", "10,20"});
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Waiting) << "waits at the discard question";
  const std::vector<std::string> expected = {
      "*** Automatic holder measurement routine",
      "",
      "",
      "Enter data :",
      Trimmed(kSpecimenPrompt),
      "?",
      Trimmed(kSpecimenPrompt),
      "? ABCDEFGHIJK",
      std::string(kSpecimenPrompt) + "ABCDEFGHIJK",
      "?",
      std::string(kSpecimenPrompt) + "ABCDEFGHIJK",
      "? S1",
      Trimmed(kLabelPrompt),
      "?",
      std::string(kSamplingPrompt) + "10,20",
      Trimmed(kTectonicQuestion),
      kDiscardQuestion,
  };
  const std::vector<std::string> rows = d.Rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + static_cast<long>(expected.size())),
            expected);
  EXPECT_FALSE(d.m.screen.SoftKeysShown()) << "the keys are off while the entry runs";
}

TEST(SpecimenEntry, RepetitionSeriesEntryTellsHowItEnds) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp('3');
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.program.State().repeatRoutine = 1;
  ASSERT_EQ(d.Entry(), Outcome::Waiting);
  const std::vector<std::string> rows = d.Rows();
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 7),
            (std::vector<std::string>{
                "*** Automatic holder measurement routine",
                "",
                "-->  To finish repetition in current position press ESC key",
                "     otherwise the measurement is repeated 7 times.",
                "",
                "Enter data :",
                Trimmed(kSpecimenPrompt),
            }));
}

TEST(SpecimenEntry, NameAndLabelOfThePreviousSpecimenAreTheDefaults) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"S1", "AF20", "0,0"});
  d.Type("n");
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_EQ(d.Text(4), "GOOD / S1 / AF20                 01-02-2026");

  // Enter keeps both.
  d.Lines({"", "", "0,0"});
  d.Type("n");
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_EQ(d.Text(4), "GOOD / S1 / AF20                 01-02-2026");

  // A label of nine characters is shown at the repeated question, where
  // Enter does not get it through.
  d.Lines({"", "LONGLABEL", "", "AF30", "0,0"});
  d.Type("n");
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_EQ(d.Text(4), "GOOD / S1 / AF30                 01-02-2026");
  EXPECT_TRUE(d.Seen(std::string(kLabelPrompt) + "LONGLABEL"));
  EXPECT_TRUE(d.m.screen.SoftKeysShown());
}

TEST(SpecimenEntry, EmptyLabelIsAllowed) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp('3');
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"S1", ""});
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_EQ(d.Text(4), "GOOD / S1 /                      01-02-2026");
}

TEST(SpecimenEntry, TectonicQuestionTakesOnlyYOrNInEitherCase) {
  struct Case {
    const char* keys;
    bool tectonic;
  } cases[] = {{"x1 y", true}, {"qY", true}, {"\x1b" "n", false}, {"N", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Tosk9xDialogue d;
    d.UpToInputWay();
    d.FinishStartUp();
    ASSERT_EQ(d.StartUp(), Outcome::Returned);
    d.Lines({"S1", "NRM", "123,45"});
    for (char key : std::string(c.keys)) d.Type(std::string(1, key));
    if (c.tectonic) d.Lines({"10,20,30,5"});
    d.Type("n");
    ASSERT_EQ(d.Entry(), Outcome::Returned);
    EXPECT_EQ(d.program.State().tectonicFlag, c.tectonic ? "Y" : "N");
    EXPECT_EQ(d.Left(6), "SPEC.ANGLES                       123    45");
    if (c.tectonic) {
      EXPECT_EQ(d.Left(7), "TECT.ANGLES            10    20    30     5");
    } else {
      EXPECT_EQ(d.Left(7), "-------------------------------------------");
    }
  }
}

// The record keeps every angle as a whole number of four places (-999 to
// 9999): an answer holding an angle outside them is asked again, so that a
// measured specimen can always be stored.
TEST(SpecimenEntry, TypedAngleTooWideForItsRecordFieldIsAskedAgain) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"S1", "NRM", "12345,20", "123,-1000", "123,45"});
  d.Type("y");
  d.Lines({"10,20,30,99999", "-999.6,20,30,5", "-999,20,9999,5"});
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_TRUE(d.Seen(std::string(kSamplingPrompt) + "123,-1000"));
  EXPECT_TRUE(d.Seen(std::string(kTectonicPrompt) + "-999.6,20,30,5"));
  EXPECT_EQ(d.Left(6), "SPEC.ANGLES                       123    45");
  EXPECT_EQ(d.Left(7), "TECT.ANGLES          -999    20  9999     5");
}

// The angles are turned into working angles once per specimen: a second
// application of the conventions 3, 90, 12, 0 would turn the dip back to
// the one typed and show another geographic direction.
TEST(SpecimenEntry, TypedAnglesGiveTheGeographicAndTiltCorrectedDirections) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  for (int specimen = 1; specimen <= 2; ++specimen) {
    SCOPED_TRACE(specimen);
    d.Lines({"S" + std::to_string(specimen), "NRM", "123,35"});
    d.Type("y");
    d.Lines({"40,25,0,0"});
    d.Type("n");
    ASSERT_EQ(d.Entry(), Outcome::Returned);
    MeasureAtE03(d, kMean);
    const Vec g = Geographic(kMean, 123, 35);
    EXPECT_EQ(d.Left(18), DirectionRow("SPEC.S. (Dec,Inc)   ", DecInc(kMean)));
    EXPECT_EQ(d.Left(19), DirectionRow("GEOGR.S.            ", DecInc(g)));
    EXPECT_EQ(d.Left(20), DirectionRow("PALEO.S.            ", DecInc(TiltCorrected(g, 40, 25))));
  }
}

TEST(SpecimenEntry, DiscardStartsTheEntryAgainWithTheTypedNamesAsDefaults) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp();
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"S7", "AF10", "30,40"});
  d.Type("y");
  d.Lines({"200,30,0,0"});
  d.Type("Y");  // kill the data
  d.Lines({"", "", "50,60"});
  d.Type("n");
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_TRUE(d.Seen(std::string(kSpecimenPrompt) + "S7"));
  EXPECT_EQ(d.Text(4), "GOOD / S7 / AF10                 01-02-2026");
  EXPECT_EQ(d.Left(6), "SPEC.ANGLES                        50    60");
  EXPECT_EQ(d.program.State().tectonicFlag, "N");
  EXPECT_EQ(d.program.State().refExponent, common::notMeasured);
  MeasureAtE03(d, kMean);
  EXPECT_EQ(d.Left(19), DirectionRow("GEOGR.S.            ", DecInc(Geographic(kMean, 50, 60))));
  EXPECT_EQ(d.Left(20), "") << "no tectonic angles after the discard";
}

TEST(SpecimenEntry, DiscardClearsTheScreenAndAsksAgainWithTheTypedNames) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp('3');
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"S1", "NRM"});
  d.Type("y");
  d.Lines({""});
  ASSERT_EQ(d.Entry(), Outcome::Waiting) << "waits for the label again";
  EXPECT_EQ(d.Text(1), "*** Automatic holder measurement routine") << "the screen was cleared";
  EXPECT_EQ(d.Text(5), std::string(kSpecimenPrompt) + "S1");
  EXPECT_EQ(d.Text(7), std::string(kLabelPrompt) + "NRM");
}

// A geological file with conventions 3, 90, 12, 0: AB12 with a bedding in
// set 2 (marked in lower case), CD34 without a tectonic set.
std::string GeoFileBytes() {
  std::string header = std::string(50, ' ') + "  3 90 12  0  ";
  auto record = [](const char* name, const char* body) {
    std::string r = name;
    r.resize(12, ' ');
    r += body;
    r.resize(64, ' ');
    return r;
  };
  return header +
         record("AB12", " 123  35" "00  " "   0   0   0   0" "b1  " "  40  25   0   0") +
         record("CD34", "  80  10" "    " "  99  99  99  99");
}

TEST(SpecimenEntry, RecordFoundInTheGeologicalFileAsksOnlyNameAndLabel) {
  Tosk9xDialogue d;
  WriteFileBytes(d.dir.File("SITE.GED"), GeoFileBytes());
  d.UpToInputWay();
  d.Type("1");
  d.Lines({"SITE"});
  d.Type(" ");
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  EXPECT_TRUE(d.Seen("--> File : SITE.GED      ready for input"));

  d.Lines({"AB12A", "NRM"});
  ASSERT_EQ(d.Entry(), Outcome::Returned) << "no angles and no discard question";
  EXPECT_FALSE(d.Seen(kSamplingPrompt));
  EXPECT_FALSE(d.Seen(kDiscardQuestion));
  EXPECT_EQ(d.Text(1).substr(51), "--> Record found");
  EXPECT_EQ(d.Left(6), "SPEC.ANGLES                       123    35");
  EXPECT_EQ(d.Left(7), "TECT.ANGLES            40    25     0     0")
      << "the fold line as read, not the default one";
  MeasureAtE03(d, kMean);
  const Vec g = Geographic(kMean, 123, 35);
  EXPECT_EQ(d.Left(19), DirectionRow("GEOGR.S.            ", DecInc(g)));
  EXPECT_EQ(d.Left(20), DirectionRow("PALEO.S.            ", DecInc(TiltCorrected(g, 40, 25))));

  // A record without a marked set: no tectonic correction.
  d.Lines({"CD34", "NRM"});
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_EQ(d.program.State().tectonicFlag, "N");
  EXPECT_EQ(d.Left(6), "SPEC.ANGLES                        80    10");
  MeasureAtE03(d, kMean);
  EXPECT_EQ(d.Left(19), DirectionRow("GEOGR.S.            ", DecInc(Geographic(kMean, 80, 10))));
}

TEST(SpecimenEntry, SpecimenMissingFromTheGeologicalFileIsTypedAfterTheAlarm) {
  Tosk9xDialogue d;
  WriteFileBytes(d.dir.File("SITE.GED"), GeoFileBytes());
  d.UpToInputWay();
  d.Type("1");
  d.Lines({"SITE"});
  d.Type(" ");
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  const int beeps = d.Beeps();
  d.Lines({"ab12", "NRM"});  // the typed name is not turned into upper case
  d.at += 3000;              // the alarm takes its time
  d.Lines({"200,20"});
  d.Type("n");
  d.Type("y");  // discard, and the same name looked up again
  d.Lines({"", ""});
  d.at += 3000;
  d.Lines({"250,30"});
  d.Type("n");
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_EQ(d.Beeps() - beeps, 6) << "the alarm at each lookup";
  EXPECT_TRUE(d.Seen("## Record not found !"));
  EXPECT_EQ(d.Left(6), "SPEC.ANGLES                       250    30");
  MeasureAtE03(d, kMean);
  EXPECT_EQ(d.Left(19), DirectionRow("GEOGR.S.            ", DecInc(Geographic(kMean, 250, 30))));
}

TEST(SpecimenEntry, NonOrientedSpecimenAsksNameLabelAndDiscardOnly) {
  Tosk9xDialogue d;
  d.UpToInputWay();
  d.FinishStartUp('3');
  ASSERT_EQ(d.StartUp(), Outcome::Returned);
  d.Lines({"S1", "NRM"});
  d.Type("n");
  ASSERT_EQ(d.Entry(), Outcome::Returned);
  EXPECT_TRUE(d.Seen(kDiscardQuestion));
  EXPECT_FALSE(d.Seen(kSamplingPrompt));
  EXPECT_FALSE(d.Seen(kTectonicQuestion));
  EXPECT_EQ(d.Left(6), "SPEC.ANGLES                         0     0");
  MeasureAtE03(d, kMean);
  EXPECT_EQ(d.Left(18), DirectionRow("SPEC.S. (Dec,Inc)   ", DecInc(kMean)));
  EXPECT_EQ(d.Left(19), "") << "no geographic line: the specimen system is all there is";
}

}  // namespace
}  // namespace remanence
