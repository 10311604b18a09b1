#include "backends/desktop/packs/pack_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/regular_file.h"

namespace engine::desktop {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int error_number) {
  return std::strerror(error_number);
}

bool sync_path(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

bool write_new_file(const fs::path& file, std::string_view text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) text.remove_prefix(static_cast<std::size_t>(put));
  }
  const int saved = errno;
  ::close(fd);
  errno = saved;
  return ok;
}

// Whether no step of `relative` below `folder` (its folders, the file itself) is a link.
bool reached_without_links(const fs::path& folder, const std::string& relative) {
  fs::path path = folder;
  std::error_code ec;
  for (const auto& part : fs::path(relative)) {
    path /= part;
    if (fs::is_symlink(fs::symlink_status(path, ec))) return false;
  }
  return true;
}

Result<fs::path> make_unique_folder(const fs::path& parent, std::string_view stem) {
  std::string pattern = (parent / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    return pack_failure(
        PackError::InsufficientStorage,
        "cannot make a folder in " + parent.string() + " (" + errno_text(errno) + ")");
  ::chmod(pattern.c_str(), 0755);
  return fs::path(pattern);
}

// `folder` as a real folder of this process's user: made when missing; a link or a file in
// its place is removed (unlink removes the link itself) and the folder made.
Result<void> ensure_own_folder(const fs::path& folder) {
  auto refused = [&](const std::string& why) {
    return pack_failure(PackError::InsufficientStorage, folder.string() + ": " + why);
  };
  // Removing, making, then checking what was made: three looks at most.
  for (int look = 0; look < 3; ++look) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
      if (errno != ENOENT) return refused("cannot be read (" + errno_text(errno) + ")");
      if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
        return refused("cannot be made (" + errno_text(errno) + ")");
      continue;
    }
    if (S_ISDIR(info.st_mode)) {
      if (info.st_uid != ::geteuid()) return refused("a folder of another user");
      return {};
    }
    // Not the store's: a link (to anywhere), a file, a FIFO.
    if (::unlink(folder.c_str()) != 0)
      return refused("is not a folder and cannot be removed (" + errno_text(errno) + ")");
  }
  return refused("cannot be made a folder of the store");
}

}  // namespace

// Absolute once, here: assets are handed out by absolute path, and a store named relative
// to the working folder would otherwise give paths that break when that folder changes.
PackStore::PackStore(fs::path root) : root_(std::move(root)) {
  std::error_code ec;
  if (auto absolute = fs::absolute(root_, ec); !ec) root_ = std::move(absolute);
}

fs::path PackStore::pack_folder(std::string_view name) const {
  return root_ / std::string(name);
}

fs::path PackStore::partial_file(std::string_view name, std::string_view sha256) const {
  return partial_root() / (std::string(name) + "-" + std::string(sha256.substr(0, 16)) + ".part");
}

// [SECTION] Reading a stored pack -------------------------------------------------------------

fs::path PackStore::folder_in(std::string_view name, Slot slot) const {
  return slot == Slot::Stored ? pack_folder(name) : updates_root() / std::string(name);
}

Result<PackContents> PackStore::load(std::string_view name) const {
  if (!is_valid_pack_name(name)) return pack_failure(PackError::NotFound, "not a pack name");
  auto loaded = load_folder(pack_folder(name), name);
  // Stopped between the two renames of an update: the update is the pack now.
  if (!loaded && loaded.error().code == PackError::NotFound && has_update(name) &&
      apply_update(name))
    return load_folder(pack_folder(name), name);
  return loaded;
}

std::string PackStore::digest_in(const fs::path& folder, std::string_view name) const {
  auto text = read_regular_file(folder / kRecordFile, kMaxStoreRecordBytes, Links::Refuse);
  if (!text) return {};
  auto record = parse_store_record(*text, name);
  return record ? record->sha256 : std::string();
}

std::string PackStore::stored_digest(std::string_view name) const {
  return digest_in(pack_folder(name), name);
}

std::string PackStore::update_digest(std::string_view name) const {
  return digest_in(folder_in(name, Slot::Update), name);
}

bool PackStore::has_update(std::string_view name) const {
  std::error_code ec;
  return is_valid_pack_name(name) &&
         fs::is_directory(fs::symlink_status(folder_in(name, Slot::Update), ec));
}

bool PackStore::move_aside(const fs::path& folder, std::string_view name) const {
  auto aside = make_unique_folder(staging_root(), std::string(name) + "-old");
  return aside && ::rename(folder.c_str(), aside->c_str()) == 0;
}

Result<void> PackStore::apply_update(std::string_view name) const {
  const fs::path update = folder_in(name, Slot::Update);
  if (auto whole = load_folder(update, name); !whole) {
    remove_update(name);
    return pack_failure(PackError::Corrupt,
                        "its update is not whole (" + whole.error().message + "); removed");
  }
  const fs::path target = pack_folder(name);
  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  if (fs::is_directory(status)) {
    if (!move_aside(target, name))
      return pack_failure(PackError::InsufficientStorage,
                          "cannot move the old version aside (" + errno_text(errno) + ")");
  } else if (fs::exists(status) && !fs::remove(target, ec)) {
    return pack_failure(PackError::InsufficientStorage,
                        "cannot remove " + target.string() + " (" + ec.message() + ")");
  }
  if (::rename(update.c_str(), target.c_str()) != 0)
    return pack_failure(PackError::InsufficientStorage,
                        "cannot move the update into the store (" + errno_text(errno) +
                            "); it is put in place at the next load");
  return {};
}

void PackStore::remove_update(std::string_view name) const {
  const fs::path update = folder_in(name, Slot::Update);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(update, ec))) return;
  // Aside first, so that the update's name never points at a half-removed folder.
  if (fs::is_directory(fs::symlink_status(update, ec)) && move_aside(update, name)) return;
  fs::remove_all(update, ec);
}

void PackStore::open() const {
  if (prepare()) clear_staging();
}

bool PackStore::holds_packs() const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root_, ec))
    if (is_valid_pack_name(entry.path().filename().string()) && entry.is_directory(ec)) return true;
  return false;
}

Result<PackContents> PackStore::load_folder(const fs::path& folder, std::string_view name) const {
  auto broken = [](std::string why) { return pack_failure(PackError::Corrupt, std::move(why)); };
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  if (!fs::exists(status)) return pack_failure(PackError::NotFound, "not stored");
  if (!fs::is_directory(status)) return broken("its place in the store is not a folder");

  auto text = read_regular_file(folder / kRecordFile, kMaxStoreRecordBytes, Links::Refuse);
  if (!text) return broken("its store record cannot be read: " + text.error().message);
  auto record = parse_store_record(*text, name);
  if (!record) return broken("store record: " + record.error().message);

  // Sizes only: a stored pack was verified before it was put in place, and hashing every
  // file again would make each level start wait on the disk.
  std::vector<std::string> asset_files;
  bool has_manifest = false;
  for (const auto& [file, size] : record->files) {
    const fs::path path = folder / file;
    if (!reached_without_links(folder, file))
      return broken("'" + file + "' is reached through a link");
    if (!fs::is_regular_file(fs::symlink_status(path, ec)) || fs::file_size(path, ec) != size || ec)
      return broken("'" + file + "' is missing or not its recorded size");
    if (file == kManifestEntry) {
      has_manifest = true;
    } else {
      asset_files.push_back(file);
    }
  }
  if (!has_manifest) return broken("its store record lists no manifest");
  auto manifest_text =
      read_regular_file(folder / std::string(kManifestEntry), kMaxManifestBytes, Links::Refuse);
  if (!manifest_text)
    return broken("its manifest cannot be read: " + manifest_text.error().message);
  auto manifest = parse_pack_manifest(*manifest_text);
  if (!manifest) return manifest.error().at("manifest.json");
  PackContents contents = std::move(manifest->contents);
  if (auto assigned = assign_sources(contents, asset_files); !assigned)
    return assigned.release_error();

  auto absolute = [&](auto& assets) {
    for (auto& asset : assets) asset.source = (folder / asset.source).string();
  };
  absolute(contents.videos);
  absolute(contents.sprites);
  absolute(contents.audio);
  return contents;
}

// [SECTION] Work folders (worker thread) ------------------------------------------------------

Result<void> PackStore::prepare() const {
  // The root is where the player or the platform put the store, a link to elsewhere
  // included; the folders inside it are the store's own.
  std::error_code ec;
  fs::create_directories(root_, ec);
  if (ec) {
    const std::string why = ec.message();
    // Something else standing where the store goes is the player's to move: nothing is
    // fetched or kept until then, and the packs are asked for again as after any failure.
    const auto status = fs::status(root_, ec);
    if (fs::exists(status) && !fs::is_directory(status))
      return pack_failure(PackError::InsufficientStorage,
                          "the pack store " + root_.string() + " cannot be used: it is " +
                              (fs::is_regular_file(status) ? "a file" : "something else") +
                              ", not a folder; no pack is fetched or kept until it is moved "
                              "away");
    return pack_failure(PackError::InsufficientStorage,
                        "cannot make the folder " + root_.string() + " (" + why + ")");
  }
  for (const fs::path& folder : {partial_root(), staging_root(), updates_root()})
    if (auto own = ensure_own_folder(folder); !own) return own;
  return {};
}

void PackStore::clear_staging() const {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(staging_root(), ec))
    fs::remove_all(entry.path(), ec);
}

void PackStore::remove_other_partials(std::string_view name, const fs::path& keep) const {
  const std::string prefix = std::string(name) + "-";
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(partial_root(), ec)) {
    const std::string file = entry.path().filename().string();
    // Names are "<pack>-<16 hex>.part"; the length check keeps "set2" from matching "set2x".
    if (file.starts_with(prefix) && file.size() == prefix.size() + 16 + 5 && entry.path() != keep)
      fs::remove(entry.path(), ec);
  }
}

bool PackStore::clear_odd_partial(const fs::path& partial) const {
  std::error_code ec;
  const auto status = fs::symlink_status(partial, ec);
  if (!fs::exists(status) || fs::is_regular_file(status)) return false;
  fs::remove_all(partial, ec);  // a link itself, or a real folder inside .partial
  return true;
}

Result<fs::path> PackStore::make_staging(std::string_view name) const {
  return make_unique_folder(staging_root(), name);
}

// [SECTION] Putting a pack in place -----------------------------------------------------------

Result<void> PackStore::install(std::string_view name, const fs::path& staging,
                                const UnpackedPack& unpacked, std::string_view sha256,
                                Slot slot) const {
  std::error_code ec;
  auto fail = [&](std::string why) {
    fs::remove_all(staging, ec);
    return pack_failure(PackError::InsufficientStorage, std::move(why));
  };

  const StoreRecord record{std::string(name), std::string(sha256), unpacked.files};
  if (!write_new_file(staging / kRecordFile, store_record_text(record)))
    return fail("cannot write the store record (" + errno_text(errno) + ")");

  const fs::path target = folder_in(name, slot);
  std::optional<fs::path> old;
  const auto status = fs::symlink_status(target, ec);
  if (fs::is_directory(status)) {
    // A copy that is not whole: moved aside in one rename (onto an empty folder), so that
    // the pack's name never points at a half-removed folder.
    auto aside = make_unique_folder(staging_root(), std::string(name) + "-old");
    if (!aside || ::rename(target.c_str(), aside->c_str()) != 0)
      return fail("cannot move the old copy of the pack aside (" + errno_text(errno) + ")");
    old = *aside;
  } else if (fs::exists(status) && !fs::remove(target, ec)) {
    // A link or a file in the pack's place: fs::remove takes the link itself away.
    return fail("cannot remove " + target.string() + " (" + ec.message() + ")");
  }
  if (::rename(staging.c_str(), target.c_str()) != 0)
    return fail("cannot move the pack into the store (" + errno_text(errno) + ")");
  // An old stored copy was not whole and nobody reads it; an older update nobody has read.
  if (old) fs::remove_all(*old, ec);
  return {};
}

bool PackStore::sync(std::string_view name, Slot slot, const std::atomic<bool>* stop) const {
  const fs::path folder = folder_in(name, slot);
  std::error_code ec;
  std::vector<fs::path> folders{folder};
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (stop && stop->load(std::memory_order_relaxed)) return false;
    if (it->is_symlink(ec)) continue;
    if (it->is_directory(ec)) {
      folders.push_back(it->path());
    } else if (!sync_path(it->path(), O_RDONLY | O_NOFOLLOW)) {
      return false;
    }
  }
  if (ec) return false;
  // Folders after their files, the folder holding the pack last: each entry is on the disk
  // before the name that leads to it.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (!sync_path(*it, O_RDONLY | O_DIRECTORY)) return false;
  return sync_path(folder.parent_path(), O_RDONLY | O_DIRECTORY);
}

}  // namespace engine::desktop
