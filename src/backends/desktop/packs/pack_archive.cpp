#include "backends/desktop/packs/pack_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/regular_file.h"

namespace engine::desktop {

namespace {

// [SECTION] Helpers ---------------------------------------------------------------------------

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

PackFailure corrupt(std::string message) {
  return pack_failure(PackError::Corrupt, std::move(message));
}

PackFailure storage(std::string message, int error_number) {
  return pack_failure(PackError::InsufficientStorage,
                      std::move(message) + " (" + std::strerror(error_number) + ")");
}

// A name as it can be shown in a log line: printable ASCII, the rest as \xNN.
std::string shown(std::string_view name) {
  std::string text = "'";
  for (unsigned char c : name.substr(0, 200)) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      text.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      text += "\\x";
      text.push_back(kHex[c >> 4]);
      text.push_back(kHex[c & 0xf]);
    }
  }
  return text + "'";
}

std::string folded(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

// [SECTION] Checking the entries --------------------------------------------------------------

struct FileEntry {
  zip_uint64_t index = 0;
  std::string path;
  std::uint64_t size = 0;
};

struct Plan {
  std::optional<FileEntry> manifest;
  std::vector<FileEntry> files;  // the assets' files, in archive order
  std::uint64_t total_bytes = 0;
};

// The entry's type from its Unix mode, when the archive records one: links and special
// files are refused whatever their name.
Result<void> check_type(zip_t* archive, zip_uint64_t index, bool directory,
                        const std::string& what) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0)
    return corrupt(what + ": its attributes cannot be read");
  if (opsys != ZIP_OPSYS_UNIX) return {};
  const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
  if (type == 0) return {};
  if (S_ISLNK(type)) return corrupt(what + ": a symbolic link");
  if (directory ? !S_ISDIR(type) : !S_ISREG(type))
    return corrupt(what + ": not a regular file or folder");
  return {};
}

Result<Plan> check_entries(zip_t* archive, const UnpackLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return corrupt("the archive's directory cannot be read");
  if (static_cast<std::uint64_t>(count) > limits.max_entries)
    return corrupt("the archive has " + std::to_string(count) + " entries, more than " +
                   std::to_string(limits.max_entries));

  Plan plan;
  std::set<std::string> names;  // letter case folded
  std::set<std::pair<AssetKind, std::string>> assets;
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
      return corrupt("entry " + std::to_string(index) + " cannot be read");
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & kNeeded) != kNeeded)
      return corrupt("entry " + std::to_string(index) + " lacks its name, size or method");
    std::string_view name = stat.name;
    const std::string what = "entry " + shown(name);

    const bool directory = name.ends_with('/');
    if (directory) name.remove_suffix(1);
    if (!is_safe_relative_path(name))
      return corrupt(what + ": not a relative path of A-Z a-z 0-9 _ - . segments");
    if (auto checked = check_type(archive, index, directory, what); !checked)
      return checked.release_error();
    if (!names.insert(folded(name)).second) return corrupt(what + ": the name is given twice");

    if (directory) {
      const bool kind_folder = name == folder_of(AssetKind::Video) ||
                               name == folder_of(AssetKind::Sprite) ||
                               name == folder_of(AssetKind::Audio);
      if (!kind_folder) return corrupt(what + ": not a folder of a pack (video, sprite, audio)");
      continue;
    }
    if (stat.encryption_method != ZIP_EM_NONE) return corrupt(what + ": encrypted");
    if (!zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0))
      return corrupt(what + ": compressed with a method this build cannot read");
    if (stat.size > limits.max_total_bytes - plan.total_bytes)
      return corrupt("the archive unpacks to more than " + std::to_string(limits.max_total_bytes) +
                     " bytes (at " + what + ")");
    plan.total_bytes += stat.size;

    FileEntry entry{index, std::string(name), stat.size};
    if (name == kManifestEntry) {
      plan.manifest = std::move(entry);
      continue;
    }
    auto asset = asset_of_entry(name);
    if (!asset)
      return corrupt(what +
                     ": not a pack file (manifest.json, or one file in video/, sprite/ or "
                     "audio/)");
    if (!assets.emplace(asset->kind, asset->name).second)
      return corrupt(what + ": a second file for the " + std::string(folder_of(asset->kind)) +
                     " asset '" + asset->name + "'");
    plan.files.push_back(std::move(entry));
  }
  if (!plan.manifest) return corrupt("the archive has no manifest.json");
  return plan;
}

// [SECTION] The manifest ----------------------------------------------------------------------

Result<std::string> read_manifest(zip_t* archive, const FileEntry& entry) {
  if (entry.size > kMaxManifestBytes)
    return corrupt("manifest.json is larger than " + std::to_string(kMaxManifestBytes) + " bytes");
  Entry file(zip_fopen_index(archive, entry.index, 0));
  if (!file) return corrupt("manifest.json cannot be opened");
  std::string text(static_cast<std::size_t>(entry.size), '\0');
  std::size_t have = 0;
  while (have < text.size()) {
    const zip_int64_t got = zip_fread(file.get(), text.data() + have, text.size() - have);
    if (got <= 0) return corrupt("manifest.json cannot be read whole");
    have += static_cast<std::size_t>(got);
  }
  char extra = 0;
  if (zip_fread(file.get(), &extra, 1) != 0) return corrupt("manifest.json is not its stated size");
  return text;
}

// [SECTION] Writing ---------------------------------------------------------------------------

Result<void> extract(zip_t* archive, const FileEntry& entry, const std::filesystem::path& folder,
                     std::vector<char>& buffer, const std::atomic<bool>* stop) {
  const std::string what = "entry " + shown(entry.path);
  const std::filesystem::path target = folder / entry.path;
  std::error_code ec;
  std::filesystem::create_directories(target.parent_path(), ec);
  if (ec) return storage("cannot make the folder for " + what, ec.value());
  // O_EXCL and O_NOFOLLOW: a new file, never one reached through a link or written twice.
  Fd out{::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
  if (out.fd < 0) return storage("cannot create the file of " + what, errno);

  Entry in(zip_fopen_index(archive, entry.index, 0));
  if (!in) return corrupt(what + ": cannot be opened (" + zip_strerror(archive) + ")");
  std::uint64_t written = 0;
  for (;;) {
    if (stop && stop->load(std::memory_order_relaxed)) return stopped_failure();
    const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
    if (got < 0) return corrupt(what + ": " + zip_error_strerror(zip_file_get_error(in.get())));
    if (got == 0) break;
    written += static_cast<std::uint64_t>(got);
    if (written > entry.size) return corrupt(what + ": holds more than its stated size");
    if (!write_all(out.fd, buffer.data(), static_cast<std::size_t>(got)))
      return storage("cannot write " + what, errno);
  }
  if (written != entry.size) return corrupt(what + ": holds less than its stated size");
  if (::close(out.fd) != 0) {
    out.fd = -1;
    return storage("cannot write " + what, errno);
  }
  out.fd = -1;
  return {};
}

// [SECTION] Unpacking -------------------------------------------------------------------------

// The checked plan of an open archive, with the manifest matched to its files.
struct CheckedPack {
  Plan plan;
  PackManifest manifest;
};

Result<CheckedPack> check_pack(zip_t* archive, std::string_view pack_name,
                               const UnpackLimits& limits) {
  auto checked = check_entries(archive, limits);
  if (!checked) return checked.release_error();
  Plan& plan = *checked;

  auto text = read_manifest(archive, *plan.manifest);
  if (!text) return text.release_error();
  auto parsed = parse_pack_manifest(*text);
  if (!parsed) return parsed.error().at("manifest.json");
  PackManifest& manifest = *parsed;
  if (manifest.pack != pack_name)
    return corrupt("manifest.json: the archive is of the pack '" + manifest.pack + "', not '" +
                   std::string(pack_name) + "'");
  std::vector<std::string> asset_files;
  for (const auto& file : plan.files) asset_files.push_back(file.path);
  if (auto assigned = assign_sources(manifest.contents, asset_files); !assigned)
    return assigned.error().at("the archive does not match its manifest");
  return CheckedPack{std::move(plan), std::move(manifest)};
}

}  // namespace

Result<PackContents> check_pack_archive(std::string_view bytes, std::string_view pack_name,
                                        const UnpackLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error)
                         : nullptr);
  if (!archive) {
    std::string message =
        std::string("not a readable zip archive (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    if (source) zip_source_free(source);
    return corrupt(std::move(message));
  }
  zip_error_fini(&error);
  auto checked = check_pack(archive.get(), pack_name, limits);
  if (!checked) return checked.release_error();
  return std::move(checked->manifest.contents);
}

Result<UnpackedPack> unpack_pack_archive(const std::filesystem::path& archive_path,
                                         std::string_view pack_name,
                                         const std::filesystem::path& folder,
                                         const UnpackLimits& limits,
                                         const std::atomic<bool>* stop) {
  auto file = open_regular_file(archive_path, Links::Follow);
  if (!file) return file.error().at("the archive");
  int open_error = 0;
  Archive archive(zip_fdopen(file->handle.get(), ZIP_RDONLY | ZIP_CHECKCONS, &open_error));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, open_error);
    std::string message =
        std::string("not a readable zip archive (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    return corrupt(std::move(message));
  }
  file->handle.release();  // the archive owns it now

  auto checked = check_pack(archive.get(), pack_name, limits);
  if (!checked) return checked.release_error();
  Plan& plan = checked->plan;

  std::error_code ec;
  const auto space = std::filesystem::space(folder, ec);
  if (!ec && space.available < plan.total_bytes)
    return pack_failure(PackError::InsufficientStorage,
                        "the pack needs " + std::to_string(plan.total_bytes) +
                            " bytes and the store has " + std::to_string(space.available) +
                            " free");

  UnpackedPack unpacked;
  std::vector<char> buffer(1 << 20);
  std::vector<const FileEntry*> order{&*plan.manifest};
  for (const auto& entry : plan.files) order.push_back(&entry);
  for (const FileEntry* entry : order) {
    if (auto extracted = extract(archive.get(), *entry, folder, buffer, stop); !extracted)
      return extracted.release_error();
    unpacked.files.emplace_back(entry->path, entry->size);
  }
  unpacked.contents = std::move(checked->manifest.contents);
  unpacked.total_bytes = plan.total_bytes;
  return unpacked;
}

}  // namespace engine::desktop
