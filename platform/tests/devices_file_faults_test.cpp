// A write that fails at any byte leaves the file as it was, and the next
// write goes on from there; a file that cannot be written is found out
// before anything is written to it.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/faulty_disk.h"
#include "platform/tests/devices_temp_dir.h"

namespace platform {
namespace {

using platform::testing::FaultyDisk;
using platform::testing::FileBytes;
using platform::testing::TempDir;
using Operation = FileHooks::Operation;

TEST(FileFaultsTest, TextWriteThatFailsAtAnyByteLeavesTheFileAsItWas) {
  const std::string line = "AB1, 500E-07, 200E-04";
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, line.size() / 2, line.size() + 1}) {
    SCOPED_TRACE(cut);
    TempDir dir;
    std::string file = dir.Put("LOC.DAT", "old\r\n");
    FaultyDisk disk;
    TextFile data(file, TextFile::Mode::Append);
    disk.FailNextWrite("LOC.DAT", cut);
    EXPECT_THROW(data.WriteLine(line), FileError);
    EXPECT_EQ(FileBytes(file), "old\r\n");
    data.WriteLine("next");
    data.Close();
    EXPECT_EQ(FileBytes(file), "old\r\nnext\r\n");
  }
}

TEST(FileFaultsTest, RewriteThatFailsAtAnyByteLeavesTheFileEmpty) {
  for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    SCOPED_TRACE(cut);
    TempDir dir;
    std::string file = dir.Put("SCRATCH.PAD", "");
    FaultyDisk disk;
    TextFile pad(file, TextFile::Mode::Write);
    pad.Rewrite("first sheet\r\n");
    disk.FailNextWrite("SCRATCH.PAD", cut);
    EXPECT_THROW(pad.Rewrite("second\r\n"), FileError);
    EXPECT_EQ(FileBytes(file), "");
    pad.Rewrite("third\r\n");
    EXPECT_EQ(FileBytes(file), "third\r\n");
  }
}

TEST(FileFaultsTest, FailedSyncOfASyncedWriteCutsItBackToo) {
  TempDir dir;
  std::string file = dir.Put("LOC.DAT", "old\r\n");
  FaultyDisk disk;
  TextFile data(file, TextFile::Mode::Append);
  disk.FailNextSync("loc.dat");
  try {
    data.WriteSynced("new\r\n");
    FAIL() << "the sync did not fail";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write " + file + ": " + std::strerror(EIO));
  }
  EXPECT_EQ(data.Length(), 5);
  data.WriteSynced("again\r\n");
  EXPECT_EQ(FileBytes(file), "old\r\nagain\r\n");
}

TEST(FileFaultsTest, RecordWriteThatFailsPutsBackTheOldBytesAndLength) {
  struct Case {
    const char* what;
    std::int64_t record;
    std::size_t cut;
  };
  for (const Case& c : {Case{"a new record", 3, 4}, Case{"a new record, nothing taken", 3, 0},
                        Case{"a record written over", 1, 5}, Case{"a record beyond a hole", 5, 2}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string before = std::string(8, 'a') + std::string(8, 'b');
    std::string file = dir.Put("SITE.MKA", before);
    FaultyDisk disk;
    RecordFile records(file, 8);
    disk.FailNextWrite("SITE.MKA", c.cut);
    EXPECT_THROW(records.Write(c.record, "12345678"), FileError);
    EXPECT_EQ(FileBytes(file), before);
    records.Write(3, "cccccccc");
    EXPECT_EQ(FileBytes(file), before + "cccccccc");
  }
}

TEST(FileFaultsTest, FullDiskFailsEveryWriteUntilHealed) {
  TempDir dir;
  std::string file = dir / "R.QRV";
  FaultyDisk disk;
  RecordFile records(file, 4);
  disk.FailWrites("R.QRV");
  EXPECT_THROW(records.Write(1, "aaaa"), FileError);
  EXPECT_THROW(records.Write(1, "aaaa"), FileError);
  EXPECT_EQ(records.Length(), 0);
  disk.Heal();
  records.Write(1, "aaaa");
  EXPECT_EQ(FileBytes(file), "aaaa");
}

TEST(FileFaultsTest, RecordsAreSyncedEachOrOnlyWhenAsked) {
  TempDir dir;
  FaultyDisk disk;
  {
    RecordFile each(dir / "EACH.MKA", 4);
    each.Write(1, "a");
    each.Write(2, "b");
  }
  EXPECT_EQ(disk.Count(Operation::Sync, "EACH.MKA"), 2);
  {
    RecordFile later(dir / "LATER.QRV", 4, RecordFile::SyncPolicy::OnSync);
    later.Write(1, "a");
    later.Write(2, "b");
    EXPECT_EQ(disk.Count(Operation::Sync, "LATER.QRV"), 0);
    later.Sync();
    later.Sync();  // nothing new to sync
    EXPECT_EQ(disk.Count(Operation::Sync, "LATER.QRV"), 1);
    disk.FailNextSync("LATER.QRV");
    later.Write(3, "c");
    EXPECT_THROW(later.Sync(), FileError);
  }
  EXPECT_EQ(FileBytes(dir / "LATER.QRV"), "a   b   c   ");
}

TEST(FileFaultsTest, WritabilityIsTriedBeforeAnythingIsWritten) {
  TempDir dir;
  std::string existing = dir.Put("OLD.MKA", "x");
  FaultyDisk disk;
  EXPECT_EQ(WhyNotWritable(existing), std::nullopt);
  EXPECT_EQ(WhyNotWritable(dir / "NEW.MKA"), std::nullopt);
  EXPECT_EQ(WhyNotWritable(dir / "none/NEW.MKA"), std::string(std::strerror(ENOENT)));
  EXPECT_EQ(WhyNotWritable(dir.Path()), std::string(std::strerror(EISDIR)));
  EXPECT_EQ(FileBytes(existing), "x");
  EXPECT_FALSE(FileExists(dir / "NEW.MKA"));

  disk.DenyWriting(dir.Path() + "/", EROFS);
  EXPECT_EQ(WhyNotWritable(existing), std::string(std::strerror(EROFS)));
  EXPECT_EQ(WhyNotWritable(dir / "NEW.MKA"), std::string(std::strerror(EROFS)));
  EXPECT_THROW(TextFile(dir / "NEW.DAT", TextFile::Mode::Append), FileError);
  // Reading goes on; a record file opens for reading only.
  EXPECT_EQ(TextFile(existing, TextFile::Mode::Read).ReadLine(), "x");
  RecordFile records(existing, 1);
  EXPECT_THROW(records.Write(2, "y"), FileError);
  EXPECT_EQ(FileBytes(existing), "x");
}

TEST(FileFaultsTest, CallsAreCountedPerFile) {
  TempDir dir;
  std::string settings = dir.Put("PAFA.SAV", std::string(16, 's'));
  FaultyDisk disk;
  {
    RecordFile file(settings, 8);
    file.Read(1);
    file.Read(2);
  }
  TextFile(dir.Put("ORVAN.SAV", "a\r\nb\r\n"), TextFile::Mode::Read).ReadLine();
  EXPECT_EQ(disk.Count(Operation::Open, "pafa.sav"), 1);
  EXPECT_EQ(disk.Count(Operation::Read, "PAFA.SAV"), 2);
  EXPECT_EQ(disk.Count(Operation::Read, "ORVAN.SAV"), 1);
  EXPECT_EQ(disk.Count(Operation::Read, "A.SAV"), 0);  // whole names only
}

TEST(FileFaultsTest, IdentityChangesWithTheFileOnDisk) {
  TempDir dir;
  std::string file = dir.Put("ORVAN.SAV", "one");
  auto first = IdentifyFile(file);
  ASSERT_TRUE(first);
  EXPECT_EQ(IdentifyFile(file), first);
  ReplaceFileContents(file, "two");  // same size, another inode
  EXPECT_NE(IdentifyFile(file), first);
  EXPECT_TRUE(DeleteFile(file));
  EXPECT_EQ(IdentifyFile(file), std::nullopt);
}

}  // namespace
}  // namespace platform
