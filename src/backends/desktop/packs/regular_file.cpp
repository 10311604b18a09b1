/*
 * Opens a path and then inspects the open descriptor, not the path again, so the file that is
 * checked is the one that is read. read_regular_file builds on open_regular_file and uses the size
 * found there both for its limit and for its buffer. Failure messages leave out the path, so a
 * caller that wants it shown adds it.
 */
#include "backends/desktop/packs/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace engine::desktop {

// Setting -1 makes a repeated reset, or the destructor after one, close nothing.
void FileHandle::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Result<RegularFile> open_regular_file(const std::filesystem::path& path, Links links) {
  // O_NOCTTY keeps a terminal named here from becoming the process's controlling terminal;
  // O_CLOEXEC keeps the descriptor out of programs started later.
  int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (links == Links::Refuse) flags |= O_NOFOLLOW;
  RegularFile file;
  file.handle = FileHandle(::open(path.c_str(), flags));
  if (file.handle.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
      return pack_failure(PackError::NotFound, "no such file");
    // When links are followed, ELOOP means a chain of links that does not resolve, and is reported
    // below as a refusal by the file system.
    if (error == ELOOP && links == Links::Refuse)
      return pack_failure(PackError::NotFound, "a link, not a file");
    return pack_failure(PackError::InsufficientStorage,
                        std::string("cannot open it (") + std::strerror(error) + ")");
  }
  struct stat info {};
  if (::fstat(file.handle.get(), &info) != 0)
    return pack_failure(PackError::InsufficientStorage,
                        std::string("cannot read it (") + std::strerror(errno) + ")");
  if (!S_ISREG(info.st_mode)) return pack_failure(PackError::NotFound, "not a regular file");
  // Reads of a regular file do not heed O_NONBLOCK; cleared all the same, for plain reads.
  ::fcntl(file.handle.get(), F_SETFL, ::fcntl(file.handle.get(), F_GETFL) & ~O_NONBLOCK);
  file.size = static_cast<std::uint64_t>(info.st_size);
  return file;
}

Result<std::string> read_regular_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                      Links links) {
  auto file = open_regular_file(path, links);
  if (!file) return file.release_error();
  if (file->size > max_bytes)
    return pack_failure(PackError::Corrupt, "larger than " + std::to_string(max_bytes) + " bytes");
  std::string text(static_cast<std::size_t>(file->size), '\0');
  std::size_t have = 0;
  // read() may return less than asked, so it repeats until the size from fstat is reached. An
  // empty file skips the loop, and bytes added after the fstat are not read.
  while (have < text.size()) {
    const ssize_t got = ::read(file->handle.get(), text.data() + have, text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return pack_failure(PackError::InsufficientStorage,
                          std::string("cannot read it (") + std::strerror(errno) + ")");
    if (got == 0) return pack_failure(PackError::Corrupt, "it became shorter while being read");
    have += static_cast<std::size_t>(got);
  }
  return text;
}

}  // namespace engine::desktop
