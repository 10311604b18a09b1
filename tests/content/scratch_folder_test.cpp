// Scratch folders go with their run however it ends: a signal's handler removes them, and a
// run killed outright has its folder removed by the next one.

#include "tools/content/scratch_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace content {
namespace {

namespace fs = std::filesystem;

// One way for the child process to end. SIGKILL can't be caught, so no handler runs for it and it
// is the one case with removed_at_once false.
struct Ending {
  const char* name;
  int signal;
  bool removed_at_once;  // else by the next scratch folder of its kind
};

class ScratchFolderEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ScratchFolderEnding, TheFolderIsGoneOnceTheRunHasEnded) {
  // Built before the fork, so parent and child hold the same purpose and the last make() here
  // looks among folders of the child's kind. The pid keeps test runs going side by side apart.
  const std::string purpose = "test-" + std::to_string(getpid());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto made = ScratchFolder::make(purpose);
    // _exit rather than exit or return: the forked copy must not run the parent's exit handlers or
    // carry on into the other tests.
    if (!made) _exit(1);
    const ScratchFolder& scratch = **made;
    // A subfolder with a file in it means the removal has to be recursive.
    fs::create_directories(scratch.path() / "set2");
    std::ofstream(scratch.path() / "set2" / "clip.mp4") << "bytes";
    std::ofstream(scratch.path() / "set2.zip") << "bytes";
    const std::string path = scratch.path().string() + "\n";
    // Sent only once the files are written, so the parent, blocked in read(), can't signal before
    // there is something to remove.
    if (write(ready[1], path.data(), path.size()) != static_cast<ssize_t>(path.size())) _exit(1);
    // A handler that merely returned would lead to the _exit(0) below, and WIFSIGNALED would then
    // fail in the parent.
    pause();
    _exit(0);
  }
  char buffer[600] = {};
  ASSERT_GT(read(ready[0], buffer, sizeof buffer - 1), 0);
  close(ready[0]);
  close(ready[1]);
  const fs::path folder = std::string(buffer, std::strchr(buffer, '\n'));
  ASSERT_TRUE(fs::is_directory(folder));

  kill(child, GetParam().signal);
  int status = 0;
  // Once this returns the child and its handler are finished, so the folder check below can't race
  // with the removal.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), GetParam().signal) << "the process ends as the signal ends it";
  EXPECT_EQ(fs::exists(folder), !GetParam().removed_at_once);

  // No call to remove_abandoned here: make() itself has to clear the killed run's folder.
  auto next = ScratchFolder::make(purpose);
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_FALSE(fs::exists(folder)) << "the next run removes what a killed one left";
  EXPECT_TRUE(fs::is_directory((*next)->path()));
}

INSTANTIATE_TEST_SUITE_P(Signals, ScratchFolderEnding,
                         ::testing::Values(Ending{"Interrupt", SIGINT, true},
                                           Ending{"Terminate", SIGTERM, true},
                                           Ending{"Kill", SIGKILL, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(ScratchFolder, TheFolderOfARunStillGoingIsLeftAlone) {
  const std::string purpose = "test-alive-" + std::to_string(getpid());
  auto mine = ScratchFolder::make(purpose);
  ASSERT_TRUE(mine) << mine.error().message;
  // The folder's owner is this very process, still running, so nothing counts as abandoned.
  EXPECT_EQ(ScratchFolder::remove_abandoned(purpose), 0);
  EXPECT_TRUE(fs::is_directory((*mine)->path()));
}

// A temporary folder that is not one is an error to report, not a folder made elsewhere.
TEST(ScratchFolder, NoTemporaryFolderIsAnErrorThatSaysSo) {
  const std::string purpose = "test-notemp-" + std::to_string(getpid());
  auto mine = ScratchFolder::make(purpose);
  ASSERT_TRUE(mine) << mine.error().message;
  const fs::path not_a_folder = (*mine)->path() / "a-file";
  std::ofstream(not_a_folder) << "bytes";

  const char* before = std::getenv("TMPDIR");
  // Copied because setenv may invalidate what getenv returned; afterwards `before` only tells
  // whether the variable was set.
  const std::string kept = before ? before : "";
  setenv("TMPDIR", not_a_folder.c_str(), 1);
  auto refused = ScratchFolder::make(purpose);
  // Put back before the assertions, since a failing ASSERT leaves the test at once and later tests
  // would inherit the broken TMPDIR.
  if (before) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }

  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message.starts_with("cannot make ")) << refused.error().message;
}

}  // namespace
}  // namespace content
