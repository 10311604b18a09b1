#include "backends/desktop/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine::desktop {

namespace {

// The process id written in the lock file, when it holds one.
std::optional<long> read_holder(int fd) {
  if (fd < 0) return std::nullopt;
  char buffer[32] = {};
  const ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  const long pid = std::strtol(buffer, &end, 10);
  if (end == buffer || pid <= 0) return std::nullopt;
  return pid;
}

// What a lock file that is there but cannot be one is, in words; empty for a regular file.
std::string not_a_lock_file(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  return "not a regular file";
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / kFileName;
  auto refuse = [&](const std::string& what) {
    state_ = State::Refused;
    message_ = "refusing the data folder " + folder.string() + ": " + file.string() + " is " +
               what + ", not a lock file the game made; remove it";
  };

  // lstat neither follows a link nor opens (and so never blocks on a FIFO).
  struct stat info {};
  if (lstat(file.c_str(), &info) == 0) {
    if (auto what = not_a_lock_file(info.st_mode); !what.empty()) {
      refuse(what);
      return;
    }
  }
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool writable = true;
  fd_ = open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A folder that can only be read: a lock on an existing file still keeps others out.
    writable = false;
    fd_ = open(file.c_str(), O_RDONLY | kFlags);
  }
  if (fd_ < 0 && errno == ELOOP) {
    refuse("a symbolic link");
    return;
  }
  if (fd_ >= 0 && fstat(fd_, &info) == 0 && !S_ISREG(info.st_mode)) {
    close(fd_);
    fd_ = -1;
    refuse(not_a_lock_file(info.st_mode));
    return;
  }
  if (fd_ < 0) {
    message_ = "cannot lock the data folder " + folder.string() + " (" + file.string() + ": " +
               std::strerror(errno) + ")";
    return;
  }

  // The folder's own lock is the one that cannot be dodged; the file's keeps out a copy
  // that locks only the file.
  folder_fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int error = 0;
  if (folder_fd_ >= 0 && flock(folder_fd_, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    if (error != EWOULDBLOCK) {
      // A file system that cannot lock folders: the file's lock alone guards it.
      close(folder_fd_);
      folder_fd_ = -1;
      error = 0;
    }
  }
  if (error == 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) error = errno;
  if (error != 0) {
    if (error == EWOULDBLOCK) {
      state_ = State::HeldByAnother;
      holder_ = read_holder(fd_);
      message_ = "another copy of the game is using the data folder " + folder.string();
      if (holder_) message_ += " (process " + std::to_string(*holder_) + ")";
    } else {
      message_ =
          "cannot lock the data folder " + folder.string() + " (" + std::strerror(error) + ")";
    }
    close(fd_);
    fd_ = -1;
    if (folder_fd_ >= 0) close(folder_fd_);
    folder_fd_ = -1;
    return;
  }
  state_ = State::Held;
  if (writable) {
    const std::string pid = std::to_string(getpid()) + "\n";
    if (ftruncate(fd_, 0) == 0) {
      [[maybe_unused]] ssize_t written = pwrite(fd_, pid.data(), pid.size(), 0);
    }
  }
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);  // releases the locks
  if (folder_fd_ >= 0) close(folder_fd_);
}

}  // namespace engine::desktop
