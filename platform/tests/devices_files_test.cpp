#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/tests/devices_temp_dir.h"

namespace platform {
namespace {

using platform::testing::FileBytes;
using platform::testing::TempDir;

// Runs the test in a folder and goes back afterwards.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

class ResolvePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Put("Data/SITE01.MKA", "x");
    dir.Put("Data/Sub/GEO.GED", "x");
    dir.Put("both/a.txt", "lower");
    dir.Put("both/A.TXT", "upper");
  }
  std::string At(const std::string& rest) const { return dir.Path() + rest; }
  TempDir dir;
};

TEST_F(ResolvePathTest, TypedPathsFindExistingFilesWhateverTheirCase) {
  struct Case {
    std::string typed;
    std::string resolved;
  };
  const std::vector<Case> cases = {
      {At("/Data/SITE01.MKA"), At("/Data/SITE01.MKA")},    // exact
      {At("/data/site01.mka"), At("/Data/SITE01.MKA")},    // every component by case
      {At("\\DATA\\Site01.mka"), At("/Data/SITE01.MKA")},  // backslashes are slashes
      {At("/DATA/sub/geo.ged"), At("/Data/Sub/GEO.GED")},  // folders on the way
      {At("/data/SITE02.MKA"), At("/Data/SITE02.MKA")},    // a new file keeps its name
      {At("/data/New/OUT.DAT"), At("/Data/New/OUT.DAT")},  // below a new folder too
      {At("/Nowhere/site01.mka"), At("/Nowhere/site01.mka")},
      {At("/both/a.txt"), At("/both/a.txt")},  // the exact name wins
      {At("/both/A.TXT"), At("/both/A.TXT")},
      {At("/both/a.Txt"), At("/both/A.TXT")},  // of two others: the first in byte order
      {At("/DATA\\"), At("/Data/")},
      {At("/data/./sub/../SITE01.mka"), At("/Data/./Sub/../SITE01.MKA")},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolvePath(c.typed), c.resolved) << c.typed;
}

TEST_F(ResolvePathTest, RelativePathsResolveInTheCurrentFolder) {
  InFolder here(dir.Path());
  EXPECT_EQ(ResolvePath("data\\site01.mka"), "Data/SITE01.MKA");
  EXPECT_EQ(ResolvePath("site01.mka"), "site01.mka");
  EXPECT_EQ(JoinPath("DATA", "sub\\Geo.ged"), "Data/Sub/GEO.GED");
  EXPECT_EQ(JoinPath("data\\", "site01.mka"), "Data/SITE01.MKA");
  EXPECT_EQ(JoinPath("data/", "site01.mka"), "Data/SITE01.MKA");
  EXPECT_EQ(JoinPath("", "Data"), "Data");
  EXPECT_EQ(std::filesystem::path(CurrentDirectory()), std::filesystem::canonical(dir.Path()));
}

TEST(FileInfoTest, LengthExistenceAndDeletion) {
  TempDir dir;
  std::string file = dir.Put("TOSK9.FAC", "3 0 3 0 1\r\n");
  EXPECT_EQ(FileLength(file), 11);
  EXPECT_EQ(FileLength(dir / "tosk9.fac"), 11);
  EXPECT_EQ(FileLength(dir / "none"), std::nullopt);
  EXPECT_TRUE(FileExists(dir / "Tosk9.Fac"));
  EXPECT_FALSE(FileExists(dir.Path()));  // a folder is no file
  EXPECT_FALSE(FileExists(dir / "none"));
  EXPECT_TRUE(DeleteFile(dir / "tosk9.FAC"));
  EXPECT_FALSE(FileExists(file));
  EXPECT_FALSE(DeleteFile(file));
}

TEST(ReplaceFileContentsTest, NewContentReplacesTheOldWhole) {
  TempDir dir;
  std::string file = dir / "ORVAN.SAV";
  ReplaceFileContents(file, "first\r\n");
  EXPECT_EQ(FileBytes(file), "first\r\n");
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ReplaceFileContents(dir / "orvan.sav", "second\r\n");
  EXPECT_EQ(FileBytes(file), "second\r\n");
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its permissions
  // No temporary file is left behind.
  int entries = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(ReplaceFileContentsTest, FolderThatIsMissingIsAFileError) {
  TempDir dir;
  EXPECT_THROW(ReplaceFileContents(dir / "none/PAFA.SAV", "x"), FileError);
}

TEST(TextFileTest, LinesAreWrittenWithCarriageReturnLineFeed) {
  TempDir dir;
  std::string file = dir / "OUT.DAT";
  {
    TextFile out(file, TextFile::Mode::Write);
    out.WriteLine("S1,10,20");
    out.Write("S2,");
    out.WriteLine("30");
    out.WriteLine();
    out.Close();
    EXPECT_FALSE(out.IsOpen());
  }
  EXPECT_EQ(FileBytes(file), "S1,10,20\r\nS2,30\r\n\r\n");
  {
    TextFile more(dir / "out.dat", TextFile::Mode::Append);
    EXPECT_EQ(more.Path(), file);
    more.WriteLine("S3");
  }  // the destructor closes and keeps the data
  EXPECT_EQ(FileBytes(file), "S1,10,20\r\nS2,30\r\n\r\nS3\r\n");
  {
    TextFile again(file, TextFile::Mode::Write);  // writing starts the file afresh
    again.WriteLine("S4");
  }
  EXPECT_EQ(FileBytes(file), "S4\r\n");
}

TEST(TextFileTest, ReadingAcceptsEveryLineEndAndStopsAtCtrlZ) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // the last line without its end
      {"one\rtwo\r", {"one", "two"}},  // a carriage return alone
      {"\r\n\r\nx", {"", "", "x"}},
      {"a\r\nb\x1a"
       "c\r\nd\r\n",
       {"a", "b"}},
      {"a\r\n\x1a", {"a"}},
      {"\x1a"
       "a\r\n",
       {}},
      {"", {}},
      {"tab\there \r\n", {"tab\there "}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    std::string file = dir.Put("IN.DAT", c.bytes);
    TextFile in(file, TextFile::Mode::Read);
    std::vector<std::string> lines;
    while (!in.AtEnd()) {
      auto line = in.ReadLine();
      ASSERT_TRUE(line) << "AtEnd said more lines wait";
      lines.push_back(*line);
    }
    EXPECT_EQ(in.ReadLine(), std::nullopt);
    EXPECT_EQ(lines, c.lines) << ::testing::PrintToString(c.bytes);
  }
}

TEST(TextFileTest, FileThatCannotBeOpenedNamesFileAndReason) {
  TempDir dir;
  std::string file = dir / "MISSING.DAT";
  try {
    TextFile in(file, TextFile::Mode::Read);
    FAIL() << "opened a missing file";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open " + file + ": No such file or directory");
  }
  EXPECT_THROW(TextFile(dir / "no/such/folder.dat", TextFile::Mode::Write), FileError);
  EXPECT_THROW(TextFile(dir.Path(), TextFile::Mode::Read).ReadLine(), FileError);
}

TEST(TextFileTest, MovedFileKeepsItsStateAndOneOwner) {
  TempDir dir;
  std::string file = dir.Put("IN.DAT", "a\r\nb\r\n");
  TextFile first(file, TextFile::Mode::Read);
  EXPECT_EQ(first.ReadLine(), "a");
  TextFile second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(second.ReadLine(), "b");
  TextFile third;
  third = std::move(second);
  EXPECT_TRUE(third.AtEnd());
  EXPECT_EQ(third.Path(), file);
}

TEST(TextFileTest, RewrittenFileHoldsOnlyTheNewText) {
  TempDir dir;
  std::string file = dir.Put("SCRATCH.PAD", "");
  TextFile pad(file, TextFile::Mode::Write);
  for (const char* text : {"a longer first sheet\r\n", "second\r\n", "a third, longer sheet\r\n", ""}) {
    pad.Rewrite(text);
    EXPECT_EQ(FileBytes(file), text);
  }
  pad.Rewrite("kept\r\n");
  pad.Write("and more\r\n");  // goes on behind it
  EXPECT_EQ(FileBytes(file), "kept\r\nand more\r\n");
  TextFile input(file, TextFile::Mode::Read);
  EXPECT_THROW(input.Rewrite("x"), FileError);
  TextFile appended(file, TextFile::Mode::Append);
  EXPECT_THROW(appended.Rewrite("x"), FileError);
}

TEST(RecordFileTest, OpeningCreatesAMissingFileAndReadsPastTheEndAreZeros) {
  TempDir dir;
  std::string file = dir / "SITE.MKA";
  RecordFile records(file, 66);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(records.Length(), 0);
  EXPECT_EQ(records.Read(1), std::string(66, '\0'));
  EXPECT_EQ(records.Read(1000), std::string(66, '\0'));
}

TEST(RecordFileTest, RecordsAreWrittenByNumberPaddedWithBlanks) {
  TempDir dir;
  std::string file = dir / "SITE.MKA";
  {
    RecordFile records(file, 8);
    records.Write(2, "abc");
    EXPECT_EQ(records.Length(), 16);
    records.Write(1, "123456789");  // cut to the record length
    records.Write(3, "");
    records.Write(2, "xyz");
    EXPECT_EQ(records.Read(2), "xyz     ");
  }
  EXPECT_EQ(FileBytes(file), "12345678xyz             ");
  RecordFile again(dir / "site.mka", 8);
  EXPECT_EQ(again.Length(), 24);
  EXPECT_EQ(again.Read(3), std::string(8, ' '));
  EXPECT_EQ(again.Read(4), std::string(8, '\0'));
}

TEST(RecordFileTest, RecordCutByTheEndOfTheFileIsFilledWithZeros) {
  TempDir dir;
  std::string file = dir.Put("PAFA.SAV", std::string("12345678abc", 11));
  RecordFile records(file, 8);
  EXPECT_EQ(records.Read(2), std::string("abc\0\0\0\0\0", 8));
}

TEST(RecordFileTest, RecordNumbersStartAtOne) {
  TempDir dir;
  RecordFile records(dir / "R.QRV", 64);
  EXPECT_THROW(records.Read(0), FileError);
  EXPECT_THROW(records.Write(-1, "x"), FileError);
  EXPECT_EQ(records.Length(), 0);
}

TEST(RecordFileTest, FileThatCannotBeOpenedIsAFileError) {
  TempDir dir;
  try {
    RecordFile records(dir.Path(), 64);
    FAIL() << "opened a folder";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open " + dir.Path() + ": Is a directory");
  }
  EXPECT_THROW(RecordFile(dir / "none/R.QRV", 64), FileError);
}

TEST(RecordFileTest, WriteProtectedFileCanBeReadButNotWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempDir dir;
  std::string file = dir.Put("GEO.GED", std::string(64, 'g'));
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  RecordFile records(file, 64);
  EXPECT_EQ(records.Read(1), std::string(64, 'g'));
  EXPECT_THROW(records.Write(2, "x"), FileError);
}

}  // namespace
}  // namespace platform
