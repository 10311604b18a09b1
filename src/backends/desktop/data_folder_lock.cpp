/*
 * Opens or creates the lock file and tries a non-blocking exclusive flock on it, all in the
 * constructor. The open descriptor is the lock: closing it in the destructor gives the folder up,
 * and fd_ is -1 after construction unless the lock was taken.
 */
#include "backends/desktop/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace engine::desktop {

namespace {

// The process id written in the lock file, when it holds one.
std::optional<long> read_holder(int fd) {
  char buffer[32] = {};
  // One byte is left unread so that the buffer still ends in the zero strtol needs.
  const ssize_t n = pread(fd, buffer, sizeof buffer - 1, 0);
  if (n <= 0) return std::nullopt;
  char* end = nullptr;
  const long pid = std::strtol(buffer, &end, 10);
  if (end == buffer || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& folder) {
  std::error_code ec;
  // An error here is not looked at: the open below then fails and gives the reason.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path file = folder / kFileName;
  // O_NOFOLLOW refuses a symbolic link in the file's place, O_NONBLOCK keeps the open from waiting
  // on a FIFO, and O_CLOEXEC keeps an exec'd program from inheriting the lock.
  constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool writable = true;
  fd_ = open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    // A folder that can only be read: a lock on an existing file still keeps others out.
    writable = false;
    fd_ = open(file.c_str(), O_RDONLY | kFlags);
  }
  if (fd_ < 0) {
    message_ = "cannot lock the data folder " + folder.string() + " (" + file.string() + ": " +
               std::strerror(errno) + ")";
    return;
  }
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // Kept before the calls below can change errno.
    const int error = errno;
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
    return;
  }
  state_ = State::Held;
  if (writable) {
    const std::string pid = std::to_string(getpid()) + "\n";
    // Emptied first so that nothing of a former holder's id stays behind. A failure is ignored,
    // since the lock holds without the id.
    if (ftruncate(fd_, 0) == 0) {
      [[maybe_unused]] ssize_t written = pwrite(fd_, pid.data(), pid.size(), 0);
    }
  }
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace engine::desktop
