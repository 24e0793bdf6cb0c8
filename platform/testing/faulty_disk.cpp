#include "platform/testing/faulty_disk.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::testing {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (end.size() > text.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

const char* OperationName(FileHooks::Operation operation) {
  switch (operation) {
    case FileHooks::Operation::Open: return "Open";
    case FileHooks::Operation::Read: return "Read";
    case FileHooks::Operation::Write: return "Write";
    case FileHooks::Operation::Sync: return "Sync";
    case FileHooks::Operation::Truncate: return "Truncate";
  }
  return "?";
}

}  // namespace

bool PathMatches(std::string_view path, std::string_view name) {
  if (name.empty()) return false;
  if (name.back() == '/') {
    std::string_view folder = name.substr(0, name.size() - 1);
    std::size_t slash = path.find_last_of('/');
    while (slash != std::string_view::npos) {
      if (EndsWithIgnoringCase(path.substr(0, slash), folder)) return true;
      if (slash == 0) break;
      slash = path.find_last_of('/', slash - 1);
    }
    return false;
  }
  if (!EndsWithIgnoringCase(path, name)) return false;
  // A whole name only: "A.DAT" does not match "LA.DAT".
  std::size_t start = path.size() - name.size();
  return start == 0 || path[start - 1] == '/' || name.front() == '/';
}

FaultyDisk::FaultyDisk() : previous_(SetFileHooks(this)) {}

FaultyDisk::~FaultyDisk() { SetFileHooks(previous_); }

void FaultyDisk::FailNextWrite(std::string name, std::size_t bytesBefore, int error) {
  faults_.push_back({std::move(name), Operation::Write, error, bytesBefore, true, false});
}

void FaultyDisk::FailWrites(std::string name, int error, std::size_t bytesBefore) {
  faults_.push_back({std::move(name), Operation::Write, error, bytesBefore, false, false});
}

void FaultyDisk::FailNextSync(std::string name, int error) {
  faults_.push_back({std::move(name), Operation::Sync, error, 0, true, false});
}

void FaultyDisk::FailNextTruncate(std::string name, int error) {
  faults_.push_back({std::move(name), Operation::Truncate, error, 0, true, false});
}

void FaultyDisk::FailTruncates(std::string name, int error) {
  faults_.push_back({std::move(name), Operation::Truncate, error, 0, false, false});
}

void FaultyDisk::DenyWriting(std::string name, int error) {
  faults_.push_back({std::move(name), Operation::Open, error, 0, false, true});
}

void FaultyDisk::FailOpens(std::string name, int error) {
  faults_.push_back({std::move(name), Operation::Open, error, 0, false, false});
}

void FaultyDisk::Heal() { faults_.clear(); }

int FaultyDisk::Count(Operation operation, std::string_view name) const {
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const auto& entry) {
    return entry.first == operation && PathMatches(entry.second, name);
  }));
}

int FaultyDisk::Before(Call& call) {
  log_.emplace_back(call.operation, call.path);
  calls_.push_back(std::string(OperationName(call.operation)) + " " + call.path);
  for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
    if (fault->operation != call.operation || !PathMatches(call.path, fault->name)) continue;
    if (fault->writingOnly && !call.forWriting) continue;
    int error = fault->error;
    if (call.operation == Operation::Write) call.bytes = std::min(call.bytes, fault->bytesBefore);
    if (fault->once) faults_.erase(fault);
    return error;
  }
  return 0;
}

}  // namespace platform::testing
