#pragma once

// The file a download goes into: kept across attempts so that a cut-off transfer can go
// on where it stopped.

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine::desktop {

class PartialFile {
 public:
  PartialFile() = default;
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Opens (creating when missing) for appending; false with `error_number` set on failure.
  bool open(const std::filesystem::path& path);
  std::uint64_t size() const { return size_; }
  // Back to empty, for a transfer that starts over.
  bool truncate();
  bool append(const void* data, std::size_t size);
  // Not synced: the download is verified before use, and a copy the disk lost is found
  // then and fetched again.
  void close();
  int error_number() const { return error_number_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  int error_number_ = 0;
};

}  // namespace engine::desktop
