#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr int kEndOfFileMark = 0x1A;  // Ctrl-Z

std::string Reason() { return std::strerror(errno); }

[[noreturn]] void Fail(const char* what, const std::string& path, const std::string& reason) {
  throw FileError(std::string(what) + " " + path + ": " + reason, path, reason);
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::string Append(const std::string& base, std::string_view name) {
  if (base.empty()) return std::string(name);
  if (base.back() == '/') return base + std::string(name);
  return base + "/" + std::string(name);
}

// The entry of folder whose name equals name but for letter case; when
// several do, the first in byte order, so the choice is always the same.
std::optional<std::string> FindIgnoringCase(const std::string& folder, std::string_view name) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (SameIgnoringCase(entryName, name) && (!found || entryName < *found))
      found = std::string(entryName);
  }
  closedir(dir);
  return found;
}

// The folder a file path lies in ("." for a bare name).
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Puts the folder entry of a new or renamed file on the disk.
void SyncFolderOf(const std::string& path) {
  int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // some file systems cannot sync a folder; the data is synced
  close(fd);
}

FileHooks* hooks = nullptr;

// Asks the hooks about a call; 0 or the errno value to fail it with.
int Hook(FileHooks::Operation operation, const std::string& path, bool forWriting = false) {
  if (hooks == nullptr) return 0;
  FileHooks::Call call{operation, path, forWriting, 0};
  return hooks->Before(call);
}

[[noreturn]] void FailWith(int error, const char* what, const std::string& path) {
  errno = error;
  Fail(what, path, Reason());
}

// Writes data at offset (or at the file position when offset is negative);
// throws FileError when not all of it could be written.
void WriteAll(int fd, std::string_view data, const std::string& path, off_t offset = -1) {
  int hookError = 0;
  if (hooks != nullptr) {
    FileHooks::Call call{FileHooks::Operation::Write, path, true, data.size()};
    hookError = hooks->Before(call);
    if (hookError != 0) data = data.substr(0, std::min(call.bytes, data.size()));
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = offset < 0 ? write(fd, data.data() + done, data.size() - done)
                           : pwrite(fd, data.data() + done, data.size() - done,
                                    offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("Cannot write", path, n < 0 ? Reason() : "nothing written");
    done += static_cast<std::size_t>(n);
  }
  if (hookError != 0) FailWith(hookError, "Cannot write", path);
}

void SyncData(int fd, const std::string& path) {
  if (int hookError = Hook(FileHooks::Operation::Sync, path)) FailWith(hookError, "Cannot write", path);
  if (fdatasync(fd) != 0) Fail("Cannot write", path, Reason());
}

// Cuts the file back to length; false, with errno set, when the disk
// refuses.
bool Truncate(int fd, const std::string& path, std::int64_t length) {
  if (int hookError = Hook(FileHooks::Operation::Truncate, path, true)) {
    errno = hookError;
    return false;
  }
  return ftruncate(fd, static_cast<off_t>(length)) == 0;
}

}  // namespace

// --- paths ---

std::string ResolvePath(std::string_view typed) {
  std::string path(typed);
  for (char& c : path)
    if (c == '\\') c = '/';
  if (path.empty() || Exists(path)) return path;

  std::string resolved = path.front() == '/' ? "/" : "";
  bool onDisk = true;  // everything resolved so far exists
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    std::string exact = Append(resolved, part);
    if (!onDisk || part == "." || part == ".." || Exists(exact)) {
      resolved = exact;
      continue;
    }
    if (auto other = FindIgnoringCase(resolved, part)) {
      resolved = Append(resolved, *other);
    } else {
      // From here on the path names something new: it keeps its name.
      onDisk = false;
      resolved = exact;
    }
  }
  if (path.back() == '/' && (resolved.empty() || resolved.back() != '/')) resolved += '/';
  return resolved;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && joined.back() != '/' && joined.back() != '\\') joined += '/';
  joined += name;
  return ResolvePath(joined);
}

std::optional<std::int64_t> FileLength(const std::string& path) {
  struct stat st {};
  if (stat(ResolvePath(path).c_str(), &st) != 0) return std::nullopt;
  return static_cast<std::int64_t>(st.st_size);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return stat(ResolvePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  const std::string folder = path.empty() ? std::string(".") : ResolvePath(path);
  return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return unlink(ResolvePath(path).c_str()) == 0; }

std::string CurrentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  if (cwd == nullptr) return ".";
  std::string text = cwd;
  std::free(cwd);
  return text;
}

FileHooks* SetFileHooks(FileHooks* newHooks) {
  FileHooks* previous = hooks;
  hooks = newHooks;
  return previous;
}

std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  struct stat st {};
  // A name that exists as written is what ResolvePath would give: one call
  // where it does (the settings files are looked at before every record).
  const bool asWritten = path.find('\\') == std::string::npos && stat(path.c_str(), &st) == 0;
  if (!asWritten && stat(ResolvePath(path).c_str(), &st) != 0) return std::nullopt;
  FileIdentity identity;
  identity.device = static_cast<std::uint64_t>(st.st_dev);
  identity.inode = static_cast<std::uint64_t>(st.st_ino);
  identity.size = static_cast<std::int64_t>(st.st_size);
  identity.modifiedNs =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return identity;
}

std::optional<std::string> WhyNotWritable(const std::string& path) {
  std::string target = ResolvePath(path);
  struct stat st {};
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
  if (int hookError = Hook(FileHooks::Operation::Open, target, true))
    return std::string(std::strerror(hookError));
  if (exists) {
    int fd = open(target.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Reason();
    close(fd);
    return std::nullopt;
  }
  // A new file: its folder must take one.
  std::string base = target.substr(target.find_last_of('/') + 1);
  std::string probe = FolderOf(target) + "/." + base + ".XXXXXX";
  std::vector<char> name(probe.begin(), probe.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Reason();
  close(fd);
  unlink(name.data());
  return std::nullopt;
}

void ReplaceFileContents(const std::string& path, std::string_view data) {
  std::string target = ResolvePath(path);
  struct stat st {};
  bool existed = lstat(target.c_str(), &st) == 0;
  if (existed && S_ISLNK(st.st_mode)) {
    // Replace the file the link points at, and keep the link.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
    existed = stat(target.c_str(), &st) == 0;
  }
  // A write-protected file stays as it is, as a direct write would leave it.
  if (existed && access(target.c_str(), W_OK) != 0) Fail("Cannot write", target, Reason());
  if (int hookError = Hook(FileHooks::Operation::Open, target, true))
    FailWith(hookError, "Cannot write", target);
  mode_t mode;
  if (existed) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  std::string base = target.substr(target.find_last_of('/') + 1);
  std::string temp = FolderOf(target) + "/." + base + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) Fail("Cannot write", target, Reason());
  temp = name.data();
  try {
    if (fchmod(fd, mode) != 0) Fail("Cannot write", target, Reason());
    WriteAll(fd, data, target);
    if (int hookError = Hook(FileHooks::Operation::Sync, target))
      FailWith(hookError, "Cannot write", target);
    if (fsync(fd) != 0) Fail("Cannot write", target, Reason());
    int rc = close(fd);
    fd = -1;
    if (rc != 0) Fail("Cannot write", target, Reason());
    if (rename(temp.c_str(), target.c_str()) != 0) Fail("Cannot write", target, Reason());
  } catch (...) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    throw;
  }
  SyncFolderOf(target);
}

// --- text files ---

TextFile::TextFile(const std::string& path, Mode mode) : path_(ResolvePath(path)), mode_(mode) {
  const char* how = "rbe";
  if (mode != Mode::Read) {
    created_ = !Exists(path_);
    how = mode == Mode::Write ? "wbe" : "abe";
  }
  if (int hookError = Hook(FileHooks::Operation::Open, path_, mode != Mode::Read))
    FailWith(hookError, "Cannot open", path_);
  file_ = std::fopen(path_.c_str(), how);
  if (file_ == nullptr) Fail("Cannot open", path_, Reason());
}

TextFile::~TextFile() {
  try {
    Close();
  } catch (const FileError&) {
    // Close() let the file go; a destructor has no one to tell.
  }
}

TextFile::TextFile(TextFile&& other) noexcept
    : file_(other.file_),
      path_(std::move(other.path_)),
      mode_(other.mode_),
      endMarkSeen_(other.endMarkSeen_),
      created_(other.created_),
      cutBackTo_(other.cutBackTo_) {
  other.file_ = nullptr;
  other.cutBackTo_ = -1;
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    try {
      Close();
    } catch (const FileError&) {
    }
    file_ = other.file_;
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    endMarkSeen_ = other.endMarkSeen_;
    created_ = other.created_;
    cutBackTo_ = other.cutBackTo_;
    other.file_ = nullptr;
    other.cutBackTo_ = -1;
  }
  return *this;
}

void TextFile::Release() noexcept {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  cutBackTo_ = -1;
}

void TextFile::Close() {
  if (file_ == nullptr) return;
  // Best effort: the write that left the piece has been reported already.
  if (cutBackTo_ >= 0) TryCutBack(cutBackTo_);
  cutBackTo_ = -1;
  if (mode_ != Mode::Read) {
    try {
      Sync();
    } catch (...) {
      Release();
      throw;
    }
  }
  int rc = std::fclose(file_);
  file_ = nullptr;
  if (rc != 0 && mode_ != Mode::Read) Fail("Cannot write", path_, Reason());
}

std::optional<std::string> TextFile::ReadLine() {
  if (file_ == nullptr || endMarkSeen_) return std::nullopt;
  if (int hookError = Hook(FileHooks::Operation::Read, path_)) FailWith(hookError, "Cannot read", path_);
  std::string line;
  bool any = false;
  for (;;) {
    int c = std::getc(file_);
    if (c == EOF) {
      if (std::ferror(file_)) Fail("Cannot read", path_, Reason());
      if (!any) return std::nullopt;
      return line;
    }
    if (c == kEndOfFileMark) {
      endMarkSeen_ = true;
      if (!any) return std::nullopt;
      return line;
    }
    any = true;
    if (c == '\n') return line;
    if (c == '\r') {
      int next = std::getc(file_);
      if (next != '\n' && next != EOF) std::ungetc(next, file_);
      return line;
    }
    line.push_back(static_cast<char>(c));
  }
}

bool TextFile::AtEnd() {
  if (file_ == nullptr || endMarkSeen_) return true;
  int c = std::getc(file_);
  if (c == EOF) return true;
  if (c == kEndOfFileMark) {
    endMarkSeen_ = true;
    return true;
  }
  std::ungetc(c, file_);
  return false;
}

void TextFile::Write(std::string_view text) {
  if (file_ == nullptr) Fail("Cannot write", path_, "the file is not open");
  if (mode_ == Mode::Read) Fail("Cannot write", path_, "the file is open for reading");
  // Never behind a piece that an earlier failed write left.
  FinishCutBack();
  // Written straight to the file, never through a buffer, so that a failed
  // write is known at its call and cut back there.
  int fd = fileno(file_);
  off_t before = lseek(fd, 0, SEEK_END);
  if (before < 0) Fail("Cannot write", path_, Reason());
  try {
    WriteAll(fd, text, path_);
  } catch (const FileError&) {
    TryCutBack(before);
    throw;
  }
}

void TextFile::WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Write(line);
}

void TextFile::WriteSynced(std::string_view text) {
  std::int64_t before = Length();
  Write(text);
  try {
    Sync();
  } catch (const FileError&) {
    TryCutBack(before);
    throw;
  }
}

void TextFile::Rewrite(std::string_view text) {
  if (file_ == nullptr) Fail("Cannot write", path_, "the file is not open");
  if (mode_ != Mode::Write) Fail("Cannot write", path_, "the file is not open for writing afresh");
  int fd = fileno(file_);
  off_t before = lseek(fd, 0, SEEK_END);
  if (before < 0) Fail("Cannot write", path_, Reason());
  try {
    // Over the old text from the start: the file is cut only where the old
    // text was longer.
    WriteAll(fd, text, path_, 0);
    if (before > static_cast<off_t>(text.size()) && !Truncate(fd, path_, static_cast<std::int64_t>(text.size())))
      Fail("Cannot write", path_, Reason());
  } catch (const FileError&) {
    TryCutBack(0);
    throw;
  }
  // The whole content is the new text: nothing of an earlier write is left.
  cutBackTo_ = -1;
}

void TextFile::TryCutBack(std::int64_t length) noexcept {
  int fd = fileno(file_);
  // The write's own failure is what the caller is told; a cut that fails
  // is remembered for the next write.
  int error = 0;
  if (Truncate(fd, path_, length)) {
    fdatasync(fd);
    cutBackTo_ = -1;
  } else {
    error = errno;
    cutBackTo_ = length;
  }
  lseek(fd, static_cast<off_t>(length), SEEK_SET);
  if (error != 0) errno = error;
}

void TextFile::FinishCutBack() {
  if (cutBackTo_ < 0) return;
  TryCutBack(cutBackTo_);
  if (cutBackTo_ >= 0) Fail("Cannot write", path_, Reason());
}

void TextFile::CutBack(std::int64_t length) {
  if (file_ == nullptr) Fail("Cannot write", path_, "the file is not open");
  if (mode_ == Mode::Read) Fail("Cannot write", path_, "the file is open for reading");
  FinishCutBack();
  if (length < 0 || Length() <= length) return;
  TryCutBack(length);
  if (cutBackTo_ >= 0) Fail("Cannot write", path_, Reason());
}

void TextFile::Sync() {
  if (file_ == nullptr || mode_ == Mode::Read) return;
  if (std::fflush(file_) != 0) Fail("Cannot write", path_, Reason());
  SyncData(fileno(file_), path_);
  if (created_) {
    SyncFolderOf(path_);
    created_ = false;
  }
}

std::int64_t TextFile::Length() {
  if (file_ != nullptr) FinishCutBack();
  struct stat st {};
  if (file_ == nullptr || fstat(fileno(file_), &st) != 0)
    Fail("Cannot read", path_, file_ == nullptr ? "the file is not open" : Reason());
  return static_cast<std::int64_t>(st.st_size);
}

// --- record files ---

RecordFile::RecordFile(const std::string& path, std::size_t recordLength, SyncPolicy policy)
    : path_(ResolvePath(path)), recordLength_(recordLength), policy_(policy) {
  if (recordLength == 0) Fail("Cannot open", path_, "record length 0");
  if (int hookError = Hook(FileHooks::Operation::Open, path_, true)) {
    errno = hookError;
  } else {
    fd_ = open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      SyncFolderOf(path_);
      return;
    }
    if (errno == EEXIST) fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    int writeError = errno;
    if (Hook(FileHooks::Operation::Open, path_, false) == 0)
      fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    readOnly_ = fd_ >= 0;
    // A file that cannot be made is told as such, not as a missing file.
    if (fd_ < 0) errno = writeError;
  }
  if (fd_ < 0) Fail("Cannot open", path_, Reason());
}

RecordFile::~RecordFile() { Close(); }

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_),
      path_(std::move(other.path_)),
      recordLength_(other.recordLength_),
      readOnly_(other.readOnly_),
      policy_(other.policy_),
      unsynced_(other.unsynced_),
      repair_(std::move(other.repair_)) {
  other.fd_ = -1;
  other.unsynced_ = false;
  other.repair_ = Repair{};
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    recordLength_ = other.recordLength_;
    readOnly_ = other.readOnly_;
    policy_ = other.policy_;
    unsynced_ = other.unsynced_;
    repair_ = std::move(other.repair_);
    other.fd_ = -1;
    other.unsynced_ = false;
    other.repair_ = Repair{};
  }
  return *this;
}

void RecordFile::Close() {
  if (fd_ < 0) return;
  // Best effort: the write that left the damage has been reported already.
  if (repair_.pending && TryRepair(repair_)) unsynced_ = true;
  repair_ = Repair{};
  // Best effort: a caller that must know calls Sync() first.
  if (unsynced_) fdatasync(fd_);
  unsynced_ = false;
  close(fd_);
  fd_ = -1;
}

void RecordFile::Sync() {
  if (fd_ < 0 || !unsynced_) return;
  SyncData(fd_, path_);
  unsynced_ = false;
}

namespace {

off_t RecordOffset(std::int64_t recordNumber, std::size_t recordLength, const char* what,
                   const std::string& path) {
  if (recordNumber < 1) Fail(what, path, "record number " + std::to_string(recordNumber));
  auto index = static_cast<std::uint64_t>(recordNumber - 1);
  if (index > static_cast<std::uint64_t>(LLONG_MAX) / recordLength)
    Fail(what, path, "record number " + std::to_string(recordNumber) + " is too large");
  return static_cast<off_t>(index * recordLength);
}

}  // namespace

bool RecordFile::TryRepair(const Repair& repair) {
  std::size_t done = 0;
  while (done < repair.oldBytes.size()) {
    ssize_t n = pwrite(fd_, repair.oldBytes.data() + done, repair.oldBytes.size() - done,
                       static_cast<off_t>(repair.offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return Truncate(fd_, path_, repair.length);
}

void RecordFile::FinishRepair() {
  if (!repair_.pending) return;
  if (!TryRepair(repair_)) Fail("Cannot write", path_, Reason());
  repair_ = Repair{};
  unsynced_ = true;
  if (policy_ == SyncPolicy::EachRecord) {
    try {
      Sync();
    } catch (const FileError&) {
      // Repaired; the next Sync() tries again.
    }
  }
}

std::string RecordFile::Read(std::int64_t recordNumber) {
  if (fd_ < 0) Fail("Cannot read", path_, "the file is not open");
  FinishRepair();
  off_t offset = RecordOffset(recordNumber, recordLength_, "Cannot read", path_);
  if (int hookError = Hook(FileHooks::Operation::Read, path_)) FailWith(hookError, "Cannot read", path_);
  // What lies beyond the end of the file reads as zero bytes.
  std::string record(recordLength_, '\0');
  std::size_t done = 0;
  while (done < recordLength_) {
    ssize_t n =
        pread(fd_, record.data() + done, recordLength_ - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("Cannot read", path_, Reason());
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return record;
}

void RecordFile::Write(std::int64_t recordNumber, std::string_view data) {
  if (fd_ < 0) Fail("Cannot write", path_, "the file is not open");
  if (readOnly_) Fail("Cannot write", path_, "the file is write-protected");
  FinishRepair();
  off_t offset = RecordOffset(recordNumber, recordLength_, "Cannot write", path_);
  std::string record(data.substr(0, recordLength_));
  record.resize(recordLength_, ' ');

  // What the write may spoil, to put back when it fails.
  std::int64_t oldLength = Length();
  std::string old;
  if (offset < oldLength) {
    old.resize(std::min<std::int64_t>(static_cast<std::int64_t>(recordLength_), oldLength - offset));
    std::size_t done = 0;
    while (done < old.size()) {
      ssize_t n = pread(fd_, old.data() + done, old.size() - done, offset + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("Cannot write", path_, Reason());
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    old.resize(done);
  }
  try {
    WriteAll(fd_, record, path_, offset);
    if (policy_ == SyncPolicy::EachRecord) {
      SyncData(fd_, path_);
    } else {
      unsynced_ = true;
    }
  } catch (const FileError&) {
    // The write's own failure is what the caller is told; a repair that
    // the disk refuses is remembered and done before the file is used
    // again.
    Repair repair{true, static_cast<std::int64_t>(offset), std::move(old), oldLength};
    if (TryRepair(repair)) {
      fdatasync(fd_);
    } else {
      repair_ = std::move(repair);
    }
    throw;
  }
}

void RecordFile::CutBack(std::int64_t length) {
  if (fd_ < 0) Fail("Cannot write", path_, "the file is not open");
  FinishRepair();
  if (length < 0 || Length() <= length) return;
  if (readOnly_) Fail("Cannot write", path_, "the file is write-protected");
  if (!Truncate(fd_, path_, length)) {
    const std::string reason = Reason();
    repair_ = Repair{true, 0, {}, length};
    Fail("Cannot write", path_, reason);
  }
  unsynced_ = true;
  if (policy_ == SyncPolicy::EachRecord) {
    try {
      Sync();
    } catch (const FileError&) {
      // The file is cut; the next Sync() tries again to put that on the disk.
    }
  }
}

std::int64_t RecordFile::Length() {
  if (fd_ >= 0) FinishRepair();
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0)
    Fail("Cannot read", path_, fd_ < 0 ? "the file is not open" : Reason());
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace platform
