/*
 * Keeps the paths of live folders in a fixed table of plain bytes, which the destructor clears and
 * the signal handler walks to delete the trees with raw system calls. make() first clears out
 * folders of dead processes, creates a new one with mkdtemp and hands it to the constructor, which
 * installs the handlers once and claims a slot. The mutex orders constructors and destructors
 * among threads; the handler goes by a slot's first byte alone, so claiming a slot writes that
 * byte last.
 */
#include "tools/content/scratch_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

namespace content {

namespace {

namespace fs = std::filesystem;

// The folders alive, as plain bytes a signal handler can read: a slot is in use while its
// first byte is not 0.
constexpr std::size_t kSlots = 8;
constexpr std::size_t kPathBytes = 512;
std::array<std::array<char, kPathBytes>, kSlots> g_folders{};
std::mutex g_slots;  // taken by the constructor and destructor, never by the handler

// Removes the tree below `dir` (an open folder) with calls a signal handler may make.
void remove_below(int dir, int depth) {
  // Every level keeps its own 4 KiB buffer on the stack: levels 0 to 32 take about 132 KiB.
  if (depth > 32) return;
  alignas(8) char buffer[4096];
  for (bool removed = true; removed;) {
    removed = false;
    // readdir may allocate or lock, which a handler must not do, so the kernel fills the buffer
    // directly; 0 means the end of the folder, less an error.
    const long n = syscall(SYS_getdents64, dir, buffer, sizeof buffer);
    if (n <= 0) return;
    for (long at = 0; at < n;) {
      struct Entry {
        unsigned long long ino;
        long long off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const auto* entry = reinterpret_cast<const Entry*>(buffer + at);
      at += entry->reclen;
      const char* name = entry->name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      if (unlinkat(dir, name, 0) == 0) {
        removed = true;
        continue;
      }
      // Reached when the plain unlink failed, as it does for a folder; O_NOFOLLOW keeps the walk
      // from leaving the tree through a link.
      const int below = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (below < 0) continue;
      remove_below(below, depth + 1);
      close(below);
      removed = unlinkat(dir, name, AT_REMOVEDIR) == 0 || removed;
    }
    lseek(dir, 0, SEEK_SET);  // entries removed shift the listing; read it again, while it shrinks
  }
}

void remove_tree(const char* path) {
  const int dir = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir >= 0) {
    remove_below(dir, 0);
    close(dir);
  }
  rmdir(path);
}

void on_signal(int signal) {
  // Read without g_slots: the interrupted thread may hold it, and waiting for it here would never
  // end.
  for (auto& folder : g_folders)
    if (folder[0] != 0) remove_tree(folder.data());
  // Ends the process as the signal would have: the handler is reset, then raised again.
  ::signal(signal, SIG_DFL);
  // The signal stays blocked while its handler runs, so the raised one takes effect on return.
  raise(signal);
}

void install_handlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      sigaction(signal, nullptr, &current);
      // An ignored signal counts too: SIGHUP under nohup stays ignored.
      if (current.sa_handler != SIG_DFL) continue;  // someone else's handler stays
      struct sigaction action {};
      action.sa_handler = on_signal;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
  });
}

std::string prefix(const std::string& purpose) {
  return "glimmerfen-" + purpose + "-";
}

}  // namespace

engine::Result<std::unique_ptr<ScratchFolder>> ScratchFolder::make(const std::string& purpose) {
  remove_abandoned(purpose);
  std::error_code no_temp;
  const fs::path temp = fs::temp_directory_path(no_temp);
  if (no_temp) return engine::Error{"cannot make a scratch folder: " + no_temp.message()};
  std::string pattern = (temp / (prefix(purpose) + std::to_string(getpid()) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) {
    // Saved before the message is built, since allocating strings may change errno.
    const int why = errno;
    return engine::Error{"cannot make " + pattern + ": " + std::generic_category().message(why)};
  }
  return std::unique_ptr<ScratchFolder>(new ScratchFolder(pattern));
}

ScratchFolder::ScratchFolder(fs::path path) : path_(std::move(path)) {
  install_handlers();
  const std::string& made = path_.native();
  std::lock_guard lock(g_slots);
  for (std::size_t i = 0; i < kSlots; ++i) {
    // With all 8 slots taken, or a path of 512 bytes or more, slot_ stays -1 and the handler does
    // not know the folder.
    if (g_folders[i][0] != 0 || made.size() >= kPathBytes) continue;
    std::memcpy(g_folders[i].data() + 1, made.data() + 1, made.size());  // NUL included
    // Keeps the compiler from storing the first byte before the rest, which would show the handler
    // a half-written path.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    g_folders[i][0] = made[0];  // in use from here
    slot_ = static_cast<int>(i);
    break;
  }
}

ScratchFolder::~ScratchFolder() {
  {
    std::lock_guard lock(g_slots);
    // Given up before the removal, so the handler does not start on a tree that remove_all is
    // walking.
    if (slot_ >= 0) g_folders[static_cast<std::size_t>(slot_)][0] = 0;
  }
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

int ScratchFolder::remove_abandoned(const std::string& purpose) {
  int removed = 0;
  std::error_code ec;
  const std::string start = prefix(purpose);
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(ec), ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(start) || !entry.is_directory(ec) || entry.is_symlink(ec)) continue;
    char* end = nullptr;
    // For "glimmerfen-check-1234-Ab3dEf" this reads 1234 and stops at the dash; a name with no
    // number there gives 0 and is skipped.
    const long pid = std::strtol(name.c_str() + start.size(), &end, 10);
    if (pid <= 0 || !end || *end != '-') continue;
    // Signal 0 only asks whether the process exists; a refusal such as EPERM still means it does,
    // so ESRCH alone marks a folder as abandoned.
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
    std::error_code removing;
    fs::remove_all(entry.path(), removing);
    removed += removing ? 0 : 1;
  }
  return removed;
}

}  // namespace content
