// The data folder's lock: one holder at a time, between processes and within one, released
// with its holder however that ends.

#include "backends/desktop/data_folder_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace engine::desktop {
namespace {

namespace fs = std::filesystem;

// Checks who may hold a data folder: a claim is made by constructing a lock on the folder, and its
// state, holder and message are then read back. Exclusion is tried within one process and against
// a forked child. Such a child claims the folder, reports through a pipe whether it got it, and
// pauses until it is killed, so the parent never claims before the child has answered. Each test
// starts from a folder path inside its own temporary folder, with `folder` itself not yet made.
class DataFolderLockTest : public ::testing::Test {
 protected:
  test_support::TempFolder temp{"glimmerfen-lock"};
  fs::path folder = temp.path() / "data";
};

TEST_F(DataFolderLockTest, TheSecondClaimOnAFolderFindsItHeldAndNamesTheHolder) {
  // The optional lets the test end this holder's life with `reset()` while `second` is still in
  // scope.
  std::optional<DataFolderLock> first(std::in_place, folder);
  ASSERT_TRUE(first->held()) << first->message();
  EXPECT_TRUE(fs::is_directory(folder)) << "the folder is made";

  DataFolderLock second(folder);
  EXPECT_EQ(second.state(), DataFolderLock::State::HeldByAnother);
  // Both claims come from this process, so the holder named is the test itself.
  EXPECT_EQ(second.holder(), static_cast<long>(getpid()));
  EXPECT_NE(second.message().find("another copy of the game"), std::string::npos);

  first.reset();
  // `second` is still alive here, so this also shows that a claim that failed keeps nothing of the
  // folder.
  DataFolderLock third(folder);
  EXPECT_TRUE(third.held()) << "released with its holder";
}

TEST_F(DataFolderLockTest, AKilledHolderLeavesTheFolderFree) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    DataFolderLock lock(folder);
    const char held = lock.held() ? 'y' : 'n';
    if (write(ready[1], &held, 1) != 1) _exit(1);
    pause();
    // `_exit` ends the child without running the test program's exit handlers or going on with the
    // parent's tests.
    _exit(0);
  }
  char held = 0;
  // Blocks until the child has tried its claim, so the claim below cannot get in first.
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, 'y');
  {
    DataFolderLock other(folder);
    EXPECT_EQ(other.state(), DataFolderLock::State::HeldByAnother);
    EXPECT_EQ(other.holder(), static_cast<long>(child));
  }
  // SIGKILL cannot be caught, so the child's lock destructor never runs and the release has to
  // come from the process ending.
  kill(child, SIGKILL);
  // Waits until the child is really gone; a claim made straight after `kill` could still find it
  // holding the folder.
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  DataFolderLock after(folder);
  EXPECT_TRUE(after.held()) << after.message();
}

TEST_F(DataFolderLockTest, AFolderThatCannotHoldTheLockFileIsSaidSo) {
  fs::create_directories(folder.parent_path());
  // A plain file stands where a parent folder is needed, so "data" cannot be made below it. That
  // must be told apart from a folder held by another copy.
  const fs::path not_a_folder = folder.parent_path() / "file";
  {
    std::FILE* f = std::fopen(not_a_folder.c_str(), "w");
    std::fclose(f);
  }
  DataFolderLock lock(not_a_folder / "data");
  EXPECT_EQ(lock.state(), DataFolderLock::State::Unavailable);
  EXPECT_NE(lock.message().find("cannot lock the data folder"), std::string::npos);
}

// A copy of the game in a child process that holds the lock until it is killed.
class RunningCopy {
 public:
  // Returns in the parent only once the child has answered. The child never leaves this
  // constructor, so it runs none of the test's body.
  explicit RunningCopy(const fs::path& folder) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      DataFolderLock lock(folder);
      const char held = lock.held() ? 'y' : 'n';
      if (write(ready[1], &held, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char held = 0;
    held_ = read(ready[0], &held, 1) == 1 && held == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~RunningCopy() {
    // With no child `pid_` is -1, and `kill(-1, ...)` would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST_F(DataFolderLockTest, RemovingOrReplacingTheLockFileDoesNotLetASecondCopyIn) {
  const struct {
    const char* what;
    bool replace;  // else only removed
  } cases[] = {{"removed", false}, {"replaced by a new file", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case and killed at the end of it, so the next case finds the folder free.
    RunningCopy running(folder);
    ASSERT_TRUE(running.held());
    const fs::path file = folder / DataFolderLock::kFileName;
    // True only if something was removed, which also proves that the running copy's lock file has
    // this name.
    ASSERT_TRUE(fs::remove(file));
    if (c.replace) {
      std::FILE* f = std::fopen(file.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fclose(f);
    }
    // Removing a file takes away its name, not the file a process has open, and a new file of that
    // name is a different one. A lock resting on the named file alone would let this claim
    // through.
    DataFolderLock second(folder);
    EXPECT_EQ(second.state(), DataFolderLock::State::HeldByAnother) << second.message();
  }
  DataFolderLock after(folder);
  EXPECT_TRUE(after.held()) << "free again once the running copy has gone";
}

TEST_F(DataFolderLockTest, ALockFileThatIsALinkOrNotAFileIsRefusedWithoutOpeningIt) {
  const struct {
    const char* what;
    const char* said;
    std::function<void(const fs::path&)> plant;
  } cases[] = {
      {"a link to a file", "a symbolic link",
       [](const fs::path& file) {
         std::FILE* f = std::fopen((file.string() + "-target").c_str(), "w");
         std::fclose(f);
         fs::create_symlink(file.string() + "-target", file);
       }},
      {"a dangling link", "a symbolic link",
       [](const fs::path& file) { fs::create_symlink("/nonexistent/glimmerfen.lock", file); }},
      {"a FIFO", "a FIFO", [](const fs::path& file) { mkfifo(file.c_str(), 0644); }},
      {"a folder", "a folder", [](const fs::path& file) { fs::create_directories(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Also clears the link or folder that the case before planted at the same path.
    fs::remove_all(folder);  // each case on a fresh folder
    fs::create_directories(folder);
    const fs::path file = folder / DataFolderLock::kFileName;
    c.plant(file);
    DataFolderLock lock(folder);
    EXPECT_EQ(lock.state(), DataFolderLock::State::Refused);
    EXPECT_NE(lock.message().find(c.said), std::string::npos) << lock.message();
    EXPECT_NE(lock.message().find("remove it"), std::string::npos) << lock.message();
    // An open that creates files would follow the dangling link and try to make its target, so the
    // target is looked for as well.
    EXPECT_FALSE(fs::exists("/nonexistent/glimmerfen.lock"));
  }
}

}  // namespace
}  // namespace engine::desktop
