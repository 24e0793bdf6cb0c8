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

TEST(FileFaultsTest, TextWriteWhosePieceCannotBeCutOffIsNeverWrittenPast) {
  struct Case {
    const char* what;
    bool synced;  // the write goes through, its sync fails
  };
  for (const Case& c : {Case{"a write that stops after 3 bytes", false}, Case{"a sync that fails", true}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string file = dir.Put("OUT.ASA", "old\r\n");
    FaultyDisk disk;
    TextFile sheets(file, TextFile::Mode::Append);
    disk.FailTruncates("OUT.ASA");
    if (c.synced) {
      disk.FailNextSync("OUT.ASA");
      EXPECT_THROW(sheets.WriteSynced("first\r\n"), FileError);
    } else {
      disk.FailNextWrite("OUT.ASA", 3);
      EXPECT_THROW(sheets.WriteLine("first"), FileError);
    }
    const std::string left = FileBytes(file);
    EXPECT_GT(left.size(), 5u) << "the piece stays while the disk refuses the cut";
    // While the piece cannot be cut off, nothing is written behind it.
    EXPECT_THROW(sheets.WriteLine("second"), FileError);
    EXPECT_THROW(sheets.WriteSynced("second\r\n"), FileError);
    EXPECT_EQ(FileBytes(file), left);
    disk.Heal();
    sheets.WriteLine("third");
    sheets.Close();
    EXPECT_EQ(FileBytes(file), "old\r\nthird\r\n");
  }
}

TEST(FileFaultsTest, RecordWriteWhoseRepairFailsLeavesTheFileMarkedUntilRepaired) {
  struct Case {
    const char* what;
    std::int64_t record;
  };
  for (const Case& c : {Case{"a new record", 3}, Case{"a record written over", 1}}) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string before = std::string(8, 'a') + std::string(8, 'b');
    std::string file = dir.Put("OUT.QRV", before);
    FaultyDisk disk;
    RecordFile records(file, 8, RecordFile::SyncPolicy::OnSync);
    disk.FailNextWrite("OUT.QRV", 5);
    disk.FailTruncates("OUT.QRV");
    EXPECT_THROW(records.Write(c.record, "12345678"), FileError);
    // Nothing is read, written or measured beside what the write left.
    EXPECT_THROW(records.Read(1), FileError);
    EXPECT_THROW(records.Write(3, "cccccccc"), FileError);
    EXPECT_THROW(records.Length(), FileError);
    EXPECT_THROW(records.CutBack(8), FileError);
    disk.Heal();
    EXPECT_EQ(records.Length(), 16);
    EXPECT_EQ(FileBytes(file), before);
    records.Write(3, "cccccccc");
    EXPECT_EQ(FileBytes(file), before + "cccccccc");
  }
}

TEST(FileFaultsTest, CutBackFailsOnlyWhenTheFileIsNotCut) {
  TempDir dir;
  std::string file = dir.Put("OUT.QRV", std::string(12, 'r'));
  FaultyDisk disk;
  RecordFile records(file, 4);
  // Cut, but not yet on the disk: no failure; the next sync puts it there.
  disk.FailNextSync("OUT.QRV");
  EXPECT_NO_THROW(records.CutBack(8));
  EXPECT_EQ(FileBytes(file), std::string(8, 'r'));
  const int syncs = disk.Count(Operation::Sync, "OUT.QRV");
  records.Sync();
  EXPECT_EQ(disk.Count(Operation::Sync, "OUT.QRV"), syncs + 1);
  // Not cut: a failure, and the cut is done before the file is used again.
  disk.FailNextTruncate("OUT.QRV");
  EXPECT_THROW(records.CutBack(4), FileError);
  EXPECT_EQ(FileBytes(file), std::string(8, 'r'));
  records.Write(2, "nnnn");
  EXPECT_EQ(FileBytes(file), "rrrrnnnn");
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
