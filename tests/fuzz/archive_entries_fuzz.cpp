// A pack archive as a hostile source may serve it: unpacking ends with the pack or a
// failure, and whatever it accepts lies inside the folder, as regular files of the sizes
// it reports, named by safe relative paths. The input's text is also checked as an entry
// path: a path the checks accept never leaves its folder.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_formats.h"

namespace {

namespace fs = std::filesystem;

void check_path(std::string_view path) {
  using namespace engine::desktop;
  if (!is_safe_relative_path(path)) return;
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos) {
    std::abort();
  }
  for (const auto& segment : fs::path(path)) {
    if (segment == ".." || segment == "." || segment.empty()) std::abort();
  }
}

// One scratch folder per process: the archive file and the folder it unpacks into.
const fs::path& scratch() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "glimmerfen-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::desktop;
  check_path(std::string_view(reinterpret_cast<const char*>(data), size));
  if (auto asset = asset_of_entry(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (asset->name.empty()) std::abort();
  }

  const fs::path archive = scratch() / "pack.zip";
  const fs::path folder = scratch() / "unpacked";
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directory(folder);
  {
    const int fd = open(archive.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);
  }
  UnpackLimits limits;
  limits.max_entries = 64;
  limits.max_total_bytes = 1 << 20;
  auto unpacked = unpack_pack_archive(archive, "set2", folder, limits);
  if (unpacked) {
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : unpacked->files) {
      check_path(path);
      const fs::path file = folder / path;
      if (!fs::is_regular_file(fs::symlink_status(file)) || fs::file_size(file) != bytes) {
        std::abort();
      }
      total += bytes;
    }
    if (total != unpacked->total_bytes || total > limits.max_total_bytes) std::abort();
  }
  fs::remove_all(folder, ec);
  return 0;
}
