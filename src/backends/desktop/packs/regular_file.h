#pragma once

// Opening a file that pack delivery reads (a source's catalog and archives, the store's
// records, a download) only when it is a regular file. The open itself never blocks: a
// FIFO or a device named where a file should be would otherwise hold the thread in open()
// or in its first read for ever.

#include <cstdint>
#include <filesystem>

#include "backends/desktop/packs/pack_formats.h"

namespace engine::desktop {

// An open file descriptor, closed with its owner.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle() { reset(); }
  FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.release();
    }
    return *this;
  }

  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset();

 private:
  int fd_ = -1;
};

struct RegularFile {
  FileHandle handle;
  std::uint64_t size = 0;
};

enum class Links { Follow, Refuse };

// `path` opened for reading, or: NotFound when there is nothing there or something other
// than a regular file (a folder, a FIFO, a device; a link when links are refused);
// InsufficientStorage when the file system refused (permissions, I/O), with the reason.
Result<RegularFile> open_regular_file(const std::filesystem::path& path, Links links);

// Reads a small regular file whole; Corrupt when it is larger than `max_bytes`.
Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                      Links links);

}  // namespace engine::desktop
