#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace platform {

// A file whose lock could not be taken; what() names the file and the
// reason, as a FileError's does, and Reason() is the reason without the
// file ("in use by another program: Locked by process 4711 (tosk9x)").
class FileLockError : public FileError {
 public:
  FileLockError(bool inUse, const std::string& path, const std::string& reason);
  // Another process holds the lock. Otherwise the lock could not be taken
  // at all (the file cannot be opened, the file system keeps no locks).
  bool InUse() const { return inUse_; }
  // Why the lock could not be taken, alone: who holds it ("Locked by
  // process 4711 (tosk9x)"), or the system's reason ("No locks available").
  const std::string& LockReason() const { return lockReason_; }

 private:
  bool inUse_;
  std::string lockReason_;
};

// One writer per file: an exclusive advisory lock on an existing file,
// held while the object lives, as the serial port is held. The lock is on a
// descriptor of its own (flock), so the file itself may be closed and
// opened again meanwhile without letting it go. It ends with the process
// however that ends, so a killed program leaves no stale lock, and it is
// not handed to the programs the process starts (close-on-exec). Two locks
// on one file exclude each other within one process as between two. Only
// writers lock; readers never look.
class FileLock {
 public:
  FileLock() = default;
  // Locks the file at path (resolved as ResolvePath does), which must
  // exist. Never waits. Throws FileLockError.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool IsHeld() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // Lets the file go (the destructor too).
  void Release() noexcept;

 private:
  int fd_ = -1;
  std::string path_;
};

// The process that holds a whole-file lock (flock) on the file with this
// device and inode, as the kernel's lock table (the text of /proc/locks)
// names it; nullopt when the table names none.
std::optional<long> LockHolderInTable(std::string_view lockTable, unsigned deviceMajor,
                                      unsigned deviceMinor, unsigned long inode);

}  // namespace platform
