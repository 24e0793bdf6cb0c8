#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

// A file that cannot be opened, read or written; what() names the file and
// the reason.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& message) : std::runtime_error(message), reason_(message) {}
  FileError(const std::string& message, std::string path, std::string reason)
      : std::runtime_error(message), path_(std::move(path)), reason_(std::move(reason)) {}
  // The file as opened (empty when the error was raised with a message
  // alone) and the system's reason ("No space left on device"; the whole
  // message when raised with a message alone).
  const std::string& Path() const { return path_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// Turns a typed path into the path to open: a typed "\" is read as "/";
// when no file has the exact name but one exists whose name differs only in
// letter case (in the last component and each folder on the way), that one
// is taken, as on the laboratory's old disks. A new file keeps the name as
// formed.
std::string ResolvePath(std::string_view typed);

// Joins a folder and a file name with "/" (where the old programs appended
// "\"), resolving as ResolvePath does.
std::string JoinPath(std::string_view folder, std::string_view name);

// What stands between the file operations below and the disk, for tests: a
// hook sees every open, read, write and sync before it happens and can fail
// it, or let only part of a write through. Without hooks every call goes
// straight to the disk.
class FileHooks {
 public:
  // Truncate: a file cut back to an earlier length, after a write that
  // could not be completed.
  enum class Operation { Open, Read, Write, Sync, Truncate };
  struct Call {
    Operation operation;
    const std::string& path;  // as resolved
    bool forWriting;          // Open: the file is opened for writing or created
    std::size_t bytes;        // Write: the bytes asked for; a hook may lower it
  };
  virtual ~FileHooks() = default;
  // 0 lets the call go ahead; an errno value fails it with that error. A
  // failed Write first puts down call.bytes bytes: a hook lowers it to what
  // gets through (0 for nothing), which makes a short write.
  virtual int Before(Call& call) = 0;
};
// Puts hooks between this process's file operations and the disk (nullptr:
// none); gives back the hooks in place before.
FileHooks* SetFileHooks(FileHooks* hooks);

// Which file a path names now, and as what: another device or inode, another
// size or another modification time means the file on disk changed.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// The file operations below resolve the path they are given as ResolvePath
// does.
// nullopt when there is no such file.
std::optional<FileIdentity> IdentifyFile(const std::string& path);
// Why path cannot be written: an existing file that cannot be opened for
// appending, or a new file that its folder cannot take. Tries it for real
// (a probe file is created and deleted again), so what permissions do not
// tell (a read-only file system, the superuser) is answered too. nullopt
// when it can be written; otherwise the reason ("Permission denied").
std::optional<std::string> WhyNotWritable(const std::string& path);
// The length in bytes; nullopt when there is no such file.
std::optional<std::int64_t> FileLength(const std::string& path);
// True for an existing file (a folder is not a file).
bool FileExists(const std::string& path);
// True for an existing folder; an empty path is the current folder.
bool FolderExists(const std::string& path);
// Deletes a file; false if it could not be deleted.
bool DeleteFile(const std::string& path);
std::string CurrentDirectory();
// Writes data to path through a temporary file in the same folder, synced
// and renamed over the old file, so an interrupted write leaves either the
// previous or the new content, whole. Throws FileError.
void ReplaceFileContents(const std::string& path, std::string_view data);

// Sequential text file. Lines are written with an explicit CR LF; reading
// accepts CR LF, LF or a carriage return alone as line ends and gives lines
// without them; a last line without a line end is read too. A Ctrl-Z
// (code 26) ends the file, as on the old disks. The path is resolved as
// ResolvePath does.
class TextFile {
 public:
  enum class Mode { Read, Write, Append };
  TextFile() = default;
  TextFile(const std::string& path, Mode mode);  // throws FileError
  ~TextFile();
  TextFile(TextFile&& other) noexcept;
  TextFile& operator=(TextFile&& other) noexcept;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  // Leaves written data on the disk and closes; throws FileError when that
  // fails (the destructor closes without throwing).
  void Close();

  // Reading.
  std::optional<std::string> ReadLine();
  bool AtEnd();

  // Writing. Each call puts its text behind what the file holds, whole or
  // not at all: when it cannot be written whole (a full disk, an I/O error),
  // the file is cut back to its length before the call and FileError is
  // thrown, so the next call appends at the right place. Should the disk
  // not let the file be cut back either, the piece stays marked: the next
  // write cuts it off first, and throws FileError without writing while
  // that still fails, so nothing is ever appended behind it. The text is on
  // the disk (fdatasync) only at Sync(), Close() or WriteSynced().
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Write and Sync as one: when either fails the file is cut back as above.
  void WriteSynced(std::string_view text);
  // Makes text the whole content of a file opened with Mode::Write, as a
  // new opening and a Write would, but in place; on the disk at Sync() or
  // Close(), like the writes. When it cannot be written whole, the file is
  // left empty and FileError is thrown.
  void Rewrite(std::string_view text);
  void Sync();
  // Bytes; of a file that holds a piece of a failed write, the length once
  // the piece is cut off (FileError while the disk refuses).
  std::int64_t Length();
  // Cuts the file back to length bytes, when it is longer: text that was
  // written as part of a group that could not be stored whole. Throws
  // FileError only when the file could not be cut; it then stays marked as
  // after a failed write.
  void CutBack(std::int64_t length);

 private:
  void Release() noexcept;
  // Cuts the file back to length; when the disk refuses, the length is kept
  // in cutBackTo_ for the next write to try again (errno tells why).
  void TryCutBack(std::int64_t length) noexcept;
  // The cut-back that failed, tried again; throws FileError when it fails.
  void FinishCutBack();
  std::FILE* file_ = nullptr;
  std::string path_;
  Mode mode_ = Mode::Read;
  bool endMarkSeen_ = false;
  bool created_ = false;  // its folder entry is synced with the data
  std::int64_t cutBackTo_ = -1;  // a piece of a failed write lies beyond this length
};

// Random-access file of fixed-length records, numbered from 1. Opening
// creates a missing file (the path is resolved as ResolvePath does); a
// write-protected file opens for reading only. A record read past the end
// comes back as zero bytes. A record is written whole or not at all: when
// it cannot be, the record's old bytes are put back and the file cut back
// to its old length. When the disk refuses that repair too, the file stays
// marked: every later Read, Write, CutBack and Length first repairs it, and
// throws FileError while the repair still fails, so no record is read from
// or written beside what the failed write left. By default every record
// written is on the disk (fdatasync) before Write returns; a file of
// results that can be computed again may leave that to Sync() (and
// Close()).
class RecordFile {
 public:
  enum class SyncPolicy { EachRecord, OnSync };
  RecordFile() = default;
  // throws FileError
  RecordFile(const std::string& path, std::size_t recordLength,
             SyncPolicy policy = SyncPolicy::EachRecord);
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  std::size_t RecordLength() const { return recordLength_; }
  // Leaves what was written on the disk and closes (the destructor too).
  void Close();
  // Leaves what was written on the disk; throws FileError.
  void Sync();

  // Throws FileError (also for a record number below 1).
  std::string Read(std::int64_t recordNumber);
  // data is cut or padded with blanks to the record length.
  void Write(std::int64_t recordNumber, std::string_view data);
  std::int64_t Length();  // bytes
  // Cuts the file back to length bytes, when it is longer: records that
  // were written as part of a group that could not be written whole. Throws
  // FileError only when the file could not be cut (it then stays marked, as
  // after a failed write); once it is cut, a sync that fails is left to the
  // next Sync().
  void CutBack(std::int64_t length);

 private:
  // What a failed write left, to be put right before the file is used.
  struct Repair {
    bool pending = false;
    std::int64_t offset = 0;
    std::string oldBytes;   // put back at offset
    std::int64_t length = 0;  // then the file cut back to this length
  };
  // Puts right what a failed write left; false (with errno set) when the
  // disk refuses.
  bool TryRepair(const Repair& repair);
  // The pending repair, tried again; throws FileError while it fails.
  void FinishRepair();

  int fd_ = -1;
  std::string path_;
  std::size_t recordLength_ = 0;
  bool readOnly_ = false;  // a write-protected file: reads only
  SyncPolicy policy_ = SyncPolicy::EachRecord;
  bool unsynced_ = false;  // written since the last sync
  Repair repair_;
};

}  // namespace platform
