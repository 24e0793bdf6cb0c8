#pragma once

#include <cerrno>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform::testing {

// A disk that fails where a test says: a write that stops after a chosen
// byte, a full disk, a sync that fails, a cut-back that fails, a file or
// folder that cannot be written. It also counts the calls per file. It stands between the file
// operations and the disk from its construction to its end.
//
// A name matches a file when the file's path ends with it, letter case
// ignored ("LOC.DAT", "data/LOC.DAT"); a name ending in "/" matches every
// file in that folder and below it.
class FaultyDisk : public FileHooks {
 public:
  FaultyDisk();
  ~FaultyDisk() override;
  FaultyDisk(const FaultyDisk&) = delete;
  FaultyDisk& operator=(const FaultyDisk&) = delete;

  // The next write to the file puts down bytesBefore bytes, then fails.
  void FailNextWrite(std::string name, std::size_t bytesBefore, int error = ENOSPC);
  // Every write to the file from now on fails after bytesBefore bytes (a
  // full disk takes none), until Heal().
  void FailWrites(std::string name, int error = ENOSPC, std::size_t bytesBefore = 0);
  // The next sync of the file fails.
  void FailNextSync(std::string name, int error = EIO);
  // The next cut-back of the file (after a write that failed) fails.
  void FailNextTruncate(std::string name, int error = EIO);
  // Every cut-back of the file fails, until Heal().
  void FailTruncates(std::string name, int error = EIO);
  // The file cannot be opened for writing or created (a write-protected
  // file or folder), until Heal(). Reading still works.
  void DenyWriting(std::string name, int error = EACCES);
  // Opening the file fails, for reading too, until Heal().
  void FailOpens(std::string name, int error = ENOENT);
  // Every fault goes; the counts stay.
  void Heal();

  // Calls of one kind made on the matching files so far (a failed call
  // counts too). Read is one record of a record file or one line of a text
  // file.
  int Count(Operation operation, std::string_view name) const;
  // Every call, in order, as "Open path", "Read path", ...
  const std::vector<std::string>& Calls() const { return calls_; }

  int Before(Call& call) override;

 private:
  struct Fault {
    std::string name;
    Operation operation;
    int error;
    std::size_t bytesBefore = 0;
    bool once = true;
    bool writingOnly = false;
  };
  std::vector<Fault> faults_;
  std::vector<std::pair<Operation, std::string>> log_;
  std::vector<std::string> calls_;
  FileHooks* previous_ = nullptr;
};

// True when path is matched by name as FaultyDisk matches names.
bool PathMatches(std::string_view path, std::string_view name);

}  // namespace platform::testing
