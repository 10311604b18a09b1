#include "backends/desktop/packs/folder_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "backends/desktop/packs/partial_file.h"

namespace engine::desktop {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens a source file for reading; on failure the result says why.
FetchResult open_source(const std::filesystem::path& path, Fd& fd, std::uint64_t& size) {
  fd.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd.fd < 0 || ::fstat(fd.fd, &info) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      return fetch_failed(PackError::NotFound, "no such file");
    return fetch_failed(PackError::NetworkUnavailable,
                        std::string("cannot read it (") + std::strerror(error) + ")");
  }
  if (!S_ISREG(info.st_mode)) return fetch_failed(PackError::NotFound, "not a file");
  size = static_cast<std::uint64_t>(info.st_size);
  return {};
}

}  // namespace

FolderSource::FolderSource(std::filesystem::path root) : root_(std::move(root)) {}

std::string FolderSource::location(std::string_view file) const {
  return (root_ / std::string(file)).string();
}

FetchResult FolderSource::fetch_text(std::string_view file, std::uint64_t max_bytes,
                                     std::string& text) {
  Fd fd;
  std::uint64_t size = 0;
  if (auto opened = open_source(root_ / std::string(file), fd, size); !opened.ok()) return opened;
  if (size > max_bytes)
    return fetch_failed(PackError::Corrupt, "larger than " + std::to_string(max_bytes) + " bytes");
  text.assign(static_cast<std::size_t>(size), '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const ssize_t got = ::read(fd.fd, text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return fetch_failed(PackError::NetworkUnavailable, "cannot be read whole");
    have += static_cast<std::size_t>(got);
  }
  return {};
}

FetchResult FolderSource::fetch_file(std::string_view file, std::uint64_t size,
                                     const std::filesystem::path& partial,
                                     const Listener& listener) {
  Fd in;
  std::uint64_t source_size = 0;
  if (auto opened = open_source(root_ / std::string(file), in, source_size); !opened.ok())
    return opened;
  if (source_size != size)
    return fetch_failed(PackError::Corrupt, "the file is " + std::to_string(source_size) +
                                                " bytes; the catalog says " + std::to_string(size));

  PartialFile out;
  if (auto failure = open_download(out, partial, size, listener)) return *failure;
  FetchResult result;
  result.resumed_from = out.size();
  if (::lseek(in.fd, static_cast<off_t>(out.size()), SEEK_SET) < 0)
    return fetch_failed(PackError::NetworkUnavailable, "cannot seek in the file");

  std::vector<char> buffer(1 << 20);
  while (out.size() < size) {
    if (stop_) {
      result.stopped = true;
      return result;
    }
    const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return fetch_failed(PackError::NetworkUnavailable,
                          std::string("cannot read the file (") + std::strerror(errno) + ")");
    if (got == 0 || out.size() + static_cast<std::uint64_t>(got) > size)
      return fetch_failed(PackError::Corrupt, "the file changed size while being read");
    if (!out.append(buffer.data(), static_cast<std::size_t>(got)))
      return fetch_failed(PackError::InsufficientStorage,
                          std::string("cannot write the download file (") +
                              std::strerror(out.error_number()) + ")");
    if (listener.appended)
      listener.appended(buffer.data(), static_cast<std::size_t>(got), out.size());
  }
  return result;
}

}  // namespace engine::desktop
