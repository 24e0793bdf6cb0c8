#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// The whole of a small system file; empty when it cannot be read.
std::string ReadSystemFile(const std::string& path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = line.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    at = end;
  }
  return words;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value, int base = 10) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, base);
  return error == std::errc() && stop == end;
}

// Who holds the lock on the open file fd, as the operator reads it.
std::string HolderReason(int fd) {
  struct stat st {};
  std::optional<long> holder;
  if (fstat(fd, &st) == 0) {
    holder = LockHolderInTable(ReadSystemFile("/proc/locks"), major(st.st_dev), minor(st.st_dev),
                               static_cast<unsigned long>(st.st_ino));
  }
  if (!holder) return "Locked by another process";
  std::string reason = "Locked by process " + std::to_string(*holder);
  std::string name = ReadSystemFile("/proc/" + std::to_string(*holder) + "/comm");
  while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
  if (!name.empty()) reason += " (" + name + ")";
  return reason;
}

}  // namespace

FileLockError::FileLockError(bool inUse, const std::string& path, const std::string& reason)
    : FileError(inUse ? path + " is in use by another program: " + reason : "Cannot lock " + path + ": " + reason,
                path, inUse ? "in use by another program: " + reason : reason),
      inUse_(inUse),
      lockReason_(reason) {}

std::optional<long> LockHolderInTable(std::string_view lockTable, unsigned deviceMajor,
                                      unsigned deviceMinor, unsigned long inode) {
  // "1: FLOCK  ADVISORY  WRITE 4711 fe:00:10953662 0 EOF"; a lock that is
  // waited for is listed as "1: -> FLOCK ..." and held by no one yet. The
  // device numbers are hexadecimal.
  std::size_t start = 0;
  while (start < lockTable.size()) {
    std::size_t end = lockTable.find('\n', start);
    if (end == std::string_view::npos) end = lockTable.size();
    const std::vector<std::string_view> w = Words(lockTable.substr(start, end - start));
    start = end + 1;
    if (w.size() < 6 || w[1] != "FLOCK") continue;
    const std::string_view file = w[5];
    const std::size_t first = file.find(':');
    const std::size_t second = first == std::string_view::npos ? first : file.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    unsigned fileMajor = 0;
    unsigned fileMinor = 0;
    unsigned long number = 0;
    long pid = 0;
    if (!ReadNumber(file.substr(0, first), fileMajor, 16) ||
        !ReadNumber(file.substr(first + 1, second - first - 1), fileMinor, 16) ||
        !ReadNumber(file.substr(second + 1), number) || !ReadNumber(w[4], pid)) {
      continue;
    }
    // A holder outside this process's view of the processes shows as 0 or -1.
    if (fileMajor == deviceMajor && fileMinor == deviceMinor && number == inode && pid > 0) return pid;
  }
  return std::nullopt;
}

FileLock::FileLock(const std::string& path) : path_(ResolvePath(path)) {
  const int fd = open(path_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileLockError(false, path_, std::strerror(errno));
  // flock, not fcntl: a record lock would end when any descriptor of the
  // file is closed, as the writers do after each record.
  int result;
  do {
    result = flock(fd, LOCK_EX | LOCK_NB);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    const int error = errno;
    const std::string reason = error == EWOULDBLOCK ? HolderReason(fd) : std::strerror(error);
    close(fd);
    throw FileLockError(error == EWOULDBLOCK, path_, reason);
  }
  fd_ = fd;
}

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

void FileLock::Release() noexcept {
  if (fd_ < 0) return;
  // Closing the only descriptor of the lock ends it.
  close(fd_);
  fd_ = -1;
}

}  // namespace platform
