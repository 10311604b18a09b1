#include "backends/desktop/packs/pack_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "backends/desktop/packs/pack_manifest.h"
#include "backends/desktop/packs/pack_names.h"
#include "backends/desktop/packs/strict_json.h"

namespace engine::desktop {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxRecordBytes = 4u << 20;

std::string errno_text(int error_number) {
  return std::strerror(error_number);
}

// A small file whole, or nothing when it is missing, unreadable or larger than `max`.
std::optional<std::string> read_small_file(const fs::path& file, std::uintmax_t max) {
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec || size > max) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) return std::nullopt;
  return text.str();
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

std::optional<fs::path> make_unique_folder(const fs::path& parent, std::string_view stem) {
  std::string pattern = (parent / (std::string(stem) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  ::chmod(pattern.c_str(), 0755);
  return fs::path(pattern);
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

std::optional<PackContents> PackStore::load(std::string_view name, std::string* problem) const {
  auto fail = [&](std::string why) -> std::optional<PackContents> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (!is_valid_pack_name(name)) return fail("not a pack name");
  const fs::path folder = pack_folder(name);
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return fail("not stored");

  auto text = read_small_file(folder / kRecordFile, kMaxRecordBytes);
  if (!text) return fail("its store record is missing or unreadable");
  auto parsed = parse_strict_json(*text);
  if (auto* error = std::get_if<std::string>(&parsed)) return fail("store record: " + *error);
  const json& record = std::get<json>(parsed);
  auto files = record.is_object() ? record.find("files") : record.end();
  if (!record.is_object() || record.value("pack", json()) != json(name) || files == record.end() ||
      !files->is_object())
    return fail("its store record is not one of this pack");

  // Sizes only: a stored pack was verified before it was put in place, and hashing every
  // file again would make each level start wait on the disk.
  std::vector<std::string> asset_files;
  bool has_manifest = false;
  for (const auto& [file, size] : files->items()) {
    if (!is_safe_relative_path(file) || !size.is_number_unsigned())
      return fail("its store record lists '" + file + "' wrongly");
    const fs::path path = folder / file;
    if (fs::is_symlink(path, ec) || !fs::is_regular_file(path, ec) ||
        fs::file_size(path, ec) != size.get<std::uintmax_t>() || ec)
      return fail("'" + file + "' is missing or not its recorded size");
    if (file == kManifestEntry) {
      has_manifest = true;
    } else {
      asset_files.push_back(file);
    }
  }
  if (!has_manifest) return fail("its store record lists no manifest");
  auto manifest_text = read_small_file(folder / std::string(kManifestEntry), kMaxManifestBytes);
  if (!manifest_text) return fail("its manifest cannot be read");
  auto manifest = parse_pack_manifest(*manifest_text);
  if (auto* error = std::get_if<std::string>(&manifest)) return fail("manifest.json: " + *error);
  PackContents contents = std::move(std::get<PackManifest>(manifest).contents);
  if (auto mismatch = assign_sources(contents, asset_files)) return fail(*mismatch);

  auto absolute = [&](auto& assets) {
    for (auto& asset : assets) asset.source = (folder / asset.source).string();
  };
  absolute(contents.videos);
  absolute(contents.sprites);
  absolute(contents.audio);
  return contents;
}

// [SECTION] Work folders (worker thread) ------------------------------------------------------

std::optional<std::string> PackStore::prepare() const {
  for (const fs::path& folder : {root_, partial_root(), staging_root()}) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return "cannot make the folder " + folder.string() + " (" + ec.message() + ")";
  }
  return std::nullopt;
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

std::optional<fs::path> PackStore::make_staging(std::string_view name, std::string& error) const {
  auto folder = make_unique_folder(staging_root(), name);
  if (!folder)
    error = "cannot make a staging folder in " + staging_root().string() + " (" +
            errno_text(errno) + ")";
  return folder;
}

// [SECTION] Putting a pack in place -----------------------------------------------------------

std::optional<std::string> PackStore::install(std::string_view name, const fs::path& staging,
                                              const UnpackedPack& unpacked,
                                              std::string_view sha256) const {
  std::error_code ec;
  auto fail = [&](std::string why) -> std::optional<std::string> {
    fs::remove_all(staging, ec);
    return why;
  };

  json files = json::object();
  for (const auto& [file, size] : unpacked.files) files[file] = size;
  const json record = {{"format", 1}, {"pack", name}, {"sha256", sha256}, {"files", files}};
  if (!write_new_file(staging / kRecordFile, record.dump(2) + "\n"))
    return fail("cannot write the store record (" + errno_text(errno) + ")");

  const fs::path target = pack_folder(name);
  std::optional<fs::path> old;
  const auto status = fs::symlink_status(target, ec);
  if (fs::is_directory(status)) {
    // A copy that is not whole: moved aside in one rename (onto an empty folder), so that
    // the pack's name never points at a half-removed folder.
    old = make_unique_folder(staging_root(), std::string(name) + "-old");
    if (!old || ::rename(target.c_str(), old->c_str()) != 0)
      return fail("cannot move the old copy of the pack aside (" + errno_text(errno) + ")");
  } else if (fs::exists(status) && !fs::remove(target, ec)) {
    return fail("cannot remove " + target.string() + " (" + ec.message() + ")");
  }
  if (::rename(staging.c_str(), target.c_str()) != 0)
    return fail("cannot move the pack into the store (" + errno_text(errno) + ")");
  if (old) fs::remove_all(*old, ec);
  return std::nullopt;
}

bool PackStore::sync(std::string_view name, const std::atomic<bool>* stop) const {
  const fs::path folder = pack_folder(name);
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
  // Folders after their files, the store's root last: each entry is on the disk before the
  // name that leads to it.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it)
    if (!sync_path(*it, O_RDONLY | O_DIRECTORY)) return false;
  return sync_path(root_, O_RDONLY | O_DIRECTORY);
}

}  // namespace engine::desktop
