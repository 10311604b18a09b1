/*
 * Keeps one descriptor positioned at the end of the file, with `size_` following each byte
 * written, so a transfer can resume from `size()`.
 */
#include "backends/desktop/packs/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace engine::desktop {

PartialFile::~PartialFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool PartialFile::open(const std::filesystem::path& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    // A folder or device that opened well leaves no useful errno, so EINVAL stands in.
    error_number_ = fd_ < 0 ? errno : EINVAL;
    return false;
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
  if (::lseek(fd_, 0, SEEK_END) < 0) {
    error_number_ = errno;
    return false;
  }
  return true;
}

bool PartialFile::truncate() {
  // ftruncate does not move the write position; without the seek the next write would leave a gap
  // of zeros at the start.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
    error_number_ = errno;
    return false;
  }
  size_ = 0;
  return true;
}

bool PartialFile::append(const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(fd_, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      error_number_ = errno;
      return false;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
    // Counted per write: if 20 of 50 bytes reach a 100-byte file before an error, size() is 120.
    size_ += static_cast<std::uint64_t>(put);
  }
  return true;
}

void PartialFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace engine::desktop
