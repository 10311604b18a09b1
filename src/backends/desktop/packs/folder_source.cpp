/*
 * Reads pack texts and archives out of a local folder. Both fetches open the file through
 * open_source and keep to that one descriptor, so checks and reads concern the same file even if
 * the path is replaced meanwhile. A text is read whole into memory unless its version matches the
 * known one. An archive is copied into a PartialFile from where an earlier attempt ended, with
 * stop_ looked at before each chunk.
 */
#include "backends/desktop/packs/folder_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "backends/desktop/packs/partial_file.h"
#include "backends/desktop/packs/regular_file.h"

namespace engine::desktop {

namespace {

// Opens a source file for reading. A source may link its files from elsewhere, so links
// are followed; what they lead to must be a regular file all the same.
Result<RegularFile> open_source(const std::filesystem::path& path) {
  auto file = open_regular_file(path, Links::Follow);
  // The opener can report a lack of storage, which does not fit a file that is only read here, so
  // it becomes a source that cannot be reached.
  if (!file && file.error().code == PackError::InsufficientStorage)
    return pack_failure(PackError::NetworkUnavailable, file.error().message);
  return file;
}

TextVersion version_of(int fd) {
  struct stat info {};
  // An empty version never counts as a match in fetch_text, so a failed fstat leads to a full
  // read.
  if (::fstat(fd, &info) != 0) return {};
  // 1200 bytes changed at 100 s and 5 ns in inode 42 give "1200-100.5-42".
  return TextVersion{std::to_string(info.st_size) + "-" + std::to_string(info.st_mtim.tv_sec) +
                         "." + std::to_string(info.st_mtim.tv_nsec) + "-" +
                         std::to_string(info.st_ino),
                     {}};
}

}  // namespace

FolderSource::FolderSource(std::filesystem::path root) : root_(std::move(root)) {}

std::string FolderSource::location(std::string_view file) const {
  return (root_ / std::string(file)).string();
}

Result<FetchedText> FolderSource::fetch_text(std::string_view file, std::uint64_t max_bytes,
                                             const TextVersion& known) {
  auto opened = open_source(root_ / std::string(file));
  if (!opened) return opened.release_error();
  FetchedText fetched;
  // Taken before the reading: a change made during it leaves the older version on the result, so
  // the next check sees a difference and reads again.
  fetched.version = version_of(opened->handle.get());
  if (!known.empty() && known == fetched.version) {
    fetched.unchanged = true;
    return fetched;
  }
  if (opened->size > max_bytes)
    return pack_failure(PackError::Corrupt, "larger than " + std::to_string(max_bytes) + " bytes");
  fetched.text.assign(static_cast<std::size_t>(opened->size), '\0');
  std::size_t have = 0;
  while (have < fetched.text.size()) {
    const ssize_t got =
        ::read(opened->handle.get(), fetched.text.data() + have, fetched.text.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return pack_failure(PackError::NetworkUnavailable, "cannot be read whole");
    have += static_cast<std::size_t>(got);
  }
  return fetched;
}

Result<FetchedFile> FolderSource::fetch_file(std::string_view file, std::uint64_t size,
                                             const std::filesystem::path& partial,
                                             const Listener& listener) {
  auto in = open_source(root_ / std::string(file));
  if (!in) return in.release_error();
  // Compared before the download file is opened, so a wrong size leaves the bytes of an earlier
  // attempt alone.
  if (in->size != size)
    return pack_failure(PackError::Corrupt, "the file is " + std::to_string(in->size) +
                                                " bytes; the catalog says " + std::to_string(size));

  PartialFile out;
  if (auto opened = open_download(out, partial, size, listener); !opened)
    return opened.release_error();
  // Set before the loop, as the count of bytes already there: with 300 of 1000 kept it holds 300,
  // and the copy goes on from byte 300.
  FetchedFile fetched{out.size()};
  const int fd = in->handle.get();
  if (::lseek(fd, static_cast<off_t>(out.size()), SEEK_SET) < 0)
    return pack_failure(PackError::NetworkUnavailable, "cannot seek in the file");

  std::vector<char> buffer(1 << 20);
  while (out.size() < size) {
    if (stop_) return stopped_failure();
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      return pack_failure(PackError::NetworkUnavailable,
                          std::string("cannot read the file (") + std::strerror(errno) + ")");
    // Tested before the append, so the download file never grows beyond size: at 900 of 1000, a
    // read of 150 is refused.
    if (got == 0 || out.size() + static_cast<std::uint64_t>(got) > size)
      return pack_failure(PackError::Corrupt, "the file changed size while being read");
    if (!out.append(buffer.data(), static_cast<std::size_t>(got)))
      return pack_failure(PackError::InsufficientStorage,
                          std::string("cannot write the download file (") +
                              std::strerror(out.error_number()) + ")");
    if (listener.appended)
      listener.appended(buffer.data(), static_cast<std::size_t>(got), out.size());
  }
  return fetched;
}

}  // namespace engine::desktop
