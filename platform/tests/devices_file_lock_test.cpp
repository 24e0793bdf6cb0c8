#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/tests/devices_temp_dir.h"

namespace platform {
namespace {

using platform::testing::TempDir;

TEST(LockTable, NamesTheProcessThatHoldsAWholeFileLockOnTheFile) {
  const std::string table =
      "1: POSIX  ADVISORY  WRITE 300 fe:00:77 0 EOF\n"
      "2: FLOCK  ADVISORY  WRITE 4711 fe:00:10953662 0 EOF\n"
      "2: -> FLOCK  ADVISORY  WRITE 815 fe:00:99 0 EOF\n"
      "3: OFDLCK ADVISORY  WRITE -1 08:01:55 0 EOF\n"
      "4: FLOCK  ADVISORY  READ  12 103:1a:42 0 EOF\n"
      "5: FLOCK  ADVISORY  WRITE -1 08:01:66 0 EOF\n"
      "6: FLOCK  ADVISORY  WRITE 13 08:01\n"
      "7: FLOCK  ADVISORY  WRITE 14 zz:01:88 0 EOF";
  struct Case {
    unsigned major, minor;
    unsigned long inode;
    std::optional<long> holder;
  } cases[] = {
      {0xfe, 0, 10953662, 4711},  // the device numbers are hexadecimal
      {0xfe, 1, 10953662, {}},    // another device
      {0xfe, 0, 10953663, {}},    // another file
      {0x103, 0x1a, 42, 12},      // a shared lock keeps a writer out too
      {0xfe, 0, 77, {}},          // a record lock is not a whole-file lock
      {0xfe, 0, 99, {}},          // a lock that is only waited for
      {8, 1, 55, {}},             // held through a file description
      {8, 1, 66, {}},             // a holder this process cannot see
      {8, 1, 88, {}},             // a line that cannot be read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LockHolderInTable(table, c.major, c.minor, c.inode), c.holder) << c.inode;
  }
  EXPECT_EQ(LockHolderInTable("", 0xfe, 0, 10953662), std::nullopt);
}

class FileLockTest : public ::testing::Test {
 protected:
  FileLockTest() : path(dir.Put("SITE.MKA", "x")) {}
  // The reason a second lock on the file is refused with; empty when it is
  // taken (and let go again).
  std::string Refusal() {
    try {
      FileLock second(path);
      return {};
    } catch (const FileLockError& refusal) {
      EXPECT_TRUE(refusal.InUse()) << refusal.what();
      return refusal.LockReason();
    }
  }
  static std::string ProcessName(pid_t pid) {
    std::string name = platform::testing::FileBytes("/proc/" + std::to_string(pid) + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  TempDir dir;
  std::string path;
};

TEST_F(FileLockTest, ASecondLockIsRefusedWithItsHolderUntilTheFirstIsLetGo) {
  FileLock first(path);
  EXPECT_TRUE(first.IsHeld());
  const std::string holder =
      "Locked by process " + std::to_string(getpid()) + " (" + ProcessName(getpid()) + ")";
  try {
    FileLock second(dir.Path() + "/site.mka");  // the same file, as typed
    FAIL() << "taken twice";
  } catch (const FileLockError& refusal) {
    EXPECT_TRUE(refusal.InUse());
    EXPECT_EQ(refusal.LockReason(), holder);
    EXPECT_EQ(std::string(refusal.what()), path + " is in use by another program: " + holder);
  }

  FileLock moved = std::move(first);
  EXPECT_FALSE(first.IsHeld());
  EXPECT_EQ(Refusal(), holder);
  moved.Release();
  EXPECT_EQ(Refusal(), "");
}

TEST_F(FileLockTest, TheFileMayBeClosedAndOpenedAgainWhileTheLockHolds) {
  FileLock lock(path);
  {
    RecordFile file(path, 1);
    file.Write(2, "y");
  }  // closed: a record lock would have ended here
  TextFile(path, TextFile::Mode::Append).Close();
  EXPECT_NE(Refusal(), "");
}

TEST_F(FileLockTest, AFileThatCannotBeOpenedCannotBeLocked) {
  try {
    FileLock lock(dir.Path() + "/NEW.MKA");
    FAIL() << "a missing file locked";
  } catch (const FileLockError& refusal) {
    EXPECT_FALSE(refusal.InUse());
    EXPECT_EQ(refusal.LockReason(), std::strerror(ENOENT));
    EXPECT_EQ(std::string(refusal.what()), "Cannot lock " + dir.Path() + "/NEW.MKA: " + std::strerror(ENOENT));
  }
}

// A program started while the lock is held does not hold it: once the lock
// is let go the file can be locked again while that program still runs.
TEST_F(FileLockTest, AProgramStartedMeanwhileIsNotHandedTheLock) {
  FileLock lock(path);
  int input[2];
  int started[2];
  ASSERT_EQ(pipe(input), 0);
  ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(input[0], 0);
    close(input[0]);
    close(input[1]);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(started[1]);
  char ignored;
  // The report pipe closes when the program has started (or has failed to).
  while (read(started[0], &ignored, 1) < 0 && errno == EINTR) {
  }
  close(started[0]);

  lock.Release();
  EXPECT_EQ(Refusal(), "");

  close(input[1]);  // cat ends at the end of its input
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(FileLockTest, AKilledHolderLeavesNoLockBehind) {
  int locked[2];
  int hold[2];
  ASSERT_EQ(pipe(locked), 0);
  ASSERT_EQ(pipe(hold), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(locked[0]);
    close(hold[1]);
    try {
      FileLock lock(path);
      (void)!write(locked[1], "L", 1);
      char ignored;
      (void)!read(hold[0], &ignored, 1);  // until it is killed
    } catch (const FileLockError&) {
    }
    _exit(1);
  }
  close(locked[1]);
  close(hold[0]);
  char report = 0;
  while (read(locked[0], &report, 1) < 0 && errno == EINTR) {
  }
  ASSERT_EQ(report, 'L');
  EXPECT_EQ(Refusal(), "Locked by process " + std::to_string(child) + " (" + ProcessName(child) + ")");

  kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(Refusal(), "");
  close(locked[0]);
  close(hold[1]);
}

}  // namespace
}  // namespace platform
