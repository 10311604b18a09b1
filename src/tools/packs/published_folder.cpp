/*
 * Publishes files into a folder by writing each under a temporary name beside its target, syncing
 * it and renaming it into place; archives, copies and texts all end in the same place() step.
 * open() comes before any writing, since it makes the folder and clears old temporaries. Archives
 * go in before the catalog that names them, and sweep() runs once that catalog stands, as it
 * deletes what the catalog leaves out. The object holds only the root path, so the published state
 * is read from disk when asked for.
 */
#include "tools/packs/published_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <system_error>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/regular_file.h"

namespace tools {

namespace {

namespace fs = std::filesystem;
using engine::PackError;
using engine::desktop::pack_failure;
using engine::desktop::Result;

// Temporary names start with "." and end with ".tmp": never a name a catalog gives (pack
// names never start with "."), and found again by the next run.
constexpr std::string_view kTemporarySuffix = ".tmp";

// open() deletes whatever this accepts, at any depth below the root, so a wider pattern here could
// delete published files.
bool is_temporary(const std::string& name) {
  // ".set2.zip.tmp", ".catalog.json.tmp"; and "set2.zip.tmp…", which earlier versions left.
  return (name.starts_with(".") && name.ends_with(kTemporarySuffix)) ||
         name.find(".zip.tmp") != std::string::npos || name == "catalog.json.tmp";
}

// Stays in the target's own folder, because a rename replaces a file in one step only within one
// file system: "media/a.mp4" is written as "media/.a.mp4.tmp".
fs::path temporary_of(const fs::path& target) {
  return target.parent_path() / ("." + target.filename().string() + std::string(kTemporarySuffix));
}

bool sync(const fs::path& path, bool folder) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Renames `from` to `to` once `from` is on the disk, and then the rename itself.
Result<void> place(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // Without this, a crash after the rename could leave the final name on a file whose bytes never
  // reached the disk.
  if (!sync(from, false)) {
    fs::remove(from, ec);
    return pack_failure(PackError::InsufficientStorage, "cannot write " + from.string());
  }
  fs::rename(from, to, ec);
  if (ec) {
    fs::remove(from, ec);
    return pack_failure(PackError::InsufficientStorage,
                        "cannot write " + to.string() + " (" + ec.message() + ")");
  }
  // The result is not checked: the file already stands whole under its name, and this only makes
  // the rename last through a power cut.
  sync(to.parent_path(), true);
  return {};
}

// Whether `name` is an archive name this tool gives: "<pack>.zip" or "<pack>-<16 hex>.zip".
bool is_our_archive(const std::string& name) {
  if (!name.ends_with(".zip")) return false;
  std::string stem = name.substr(0, name.size() - 4);
  if (engine::desktop::is_valid_pack_name(stem)) return true;
  // For "set2-9f86d081884c7d65" the last dash is at 4 and the length 21, so 21 - 4 - 1 = 16 digits
  // follow; searching from the end lets the pack name hold dashes itself.
  const auto dash = stem.rfind('-');
  if (dash == std::string::npos || stem.size() - dash - 1 != 16) return false;
  for (char c : stem.substr(dash + 1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return engine::desktop::is_valid_pack_name(stem.substr(0, dash));
}

}  // namespace

// `sha256` must be lowercase hex, or is_our_archive() would not know the digits again and sweep()
// could pass the file over.
std::string PublishedFolder::archive_name(std::string_view pack, std::string_view sha256) {
  return std::string(pack) + "-" + std::string(sha256.substr(0, 16)) + ".zip";
}

Result<void> PublishedFolder::open() {
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (ec || !fs::is_directory(root_)) {
    // The reason in the same line: a file where the folder should be, no rights, a full disk.
    const std::string why = fs::exists(root_) && !fs::is_directory(root_)
                                ? "it is a file, not a folder"
                            : ec ? ec.message()
                                 : "not a folder";
    return pack_failure(PackError::InsufficientStorage,
                        "cannot write into " + root_.string() + " (" + why + ")");
  }
  // Collected first and removed after the walk, so that the iterator never runs over a folder that
  // is changing under it.
  std::vector<fs::path> leftovers;
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec))
    if (!it->is_directory(ec) && is_temporary(it->path().filename().string()))
      leftovers.push_back(it->path());
  for (const auto& file : leftovers) fs::remove(file, ec);
  return {};
}

Result<std::optional<engine::desktop::SourceCatalog>> PublishedFolder::catalog() const {
  const fs::path file = root_ / std::string(engine::desktop::kCatalogFile);
  std::error_code ec;
  // The link itself is looked at, not its target: a catalog link that points nowhere goes on to
  // the read below and is not taken for a folder without a catalog.
  if (!fs::exists(fs::symlink_status(file, ec)))
    return std::optional<engine::desktop::SourceCatalog>{};
  auto text = engine::desktop::read_regular_file(file, engine::desktop::kMaxCatalogBytes,
                                                 engine::desktop::Links::Follow);
  if (!text) return text.error().at(file.string());
  auto parsed = engine::desktop::parse_catalog(*text);
  if (!parsed)
    return pack_failure(PackError::Corrupt,
                        file.string() + " is not a catalog (" + parsed.error().message +
                            "); fix it or move it away, so that no pack it names is dropped");
  return std::optional<engine::desktop::SourceCatalog>(std::move(*parsed));
}

fs::path PublishedFolder::temporary_archive(std::string_view pack) const {
  return temporary_of(root_ / (std::string(pack) + ".zip"));
}

Result<std::string> PublishedFolder::place_archive(const fs::path& temporary, std::string_view pack,
                                                   std::string_view sha256) const {
  const std::string name = archive_name(pack, sha256);
  if (auto placed = place(temporary, root_ / name); !placed) return placed.release_error();
  return name;
}

Result<void> PublishedFolder::place_copy(const fs::path& file, const fs::path& relative) const {
  const fs::path target = root_ / relative;
  const fs::path temporary = temporary_of(target);
  std::error_code ec;
  // An error here needs no check of its own: the copy into the lacking folder then fails and
  // reports it.
  fs::create_directories(target.parent_path(), ec);
  fs::copy_file(file, temporary, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return pack_failure(
        PackError::InsufficientStorage,
        "cannot copy " + file.string() + " to " + target.string() + " (" + ec.message() + ")");
  }
  return place(temporary, target);
}

Result<void> PublishedFolder::place_text(std::string_view name, std::string_view text) const {
  const fs::path target = root_ / std::string(name);
  const fs::path temporary = temporary_of(target);
  {
    // The inner block closes the stream before place() syncs and renames the file.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    // Catches a failed open as well as a full disk, which may show only when the buffered bytes
    // are written out.
    if (!out.flush()) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return pack_failure(PackError::InsufficientStorage, "cannot write " + temporary.string());
    }
  }
  return place(temporary, target);
}

std::vector<std::string> PublishedFolder::sweep(const engine::desktop::SourceCatalog& current,
                                                const engine::desktop::SourceCatalog* kept) const {
  std::set<std::string> named;
  // A null `kept` adds no names, so archives that only the previous catalog named are then removed
  // too.
  for (const auto* catalog : {&current, kept})
    if (catalog)
      for (const auto& [pack, entry] : catalog->packs) named.insert(entry.file);
  std::vector<std::string> removed;
  std::error_code ec;
  // Not recursive, so the media folder below the root is never searched.
  for (const auto& entry : fs::directory_iterator(root_, ec)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file(ec) || !is_our_archive(name) || named.contains(name)) continue;
    if (fs::remove(entry.path(), ec)) removed.push_back(name);
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

}  // namespace tools
