/*
 * Builds pack archives with libzip and the JSON texts that describe them. Packing starts from a
 * manifest held in memory, adds one entry per asset file, writes the whole list as a ZIP, then
 * measures and hashes the finished file to fill in a catalog entry; such entries are in turn what
 * the catalog text is made from. Listing an archive is a separate, read-only path. The functions
 * share no state, but libzip reads the sources only when the archive is closed, so files and
 * buffers must stay in place until then.
 */
#include "backends/desktop/packs/pack_writer.h"

#include <sys/stat.h>
#include <zip.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "backends/desktop/packs/sha256.h"

namespace engine::desktop {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct ProgressState {
  const WriteProgress* progress = nullptr;
};

// Has C linkage because libzip, a C library, calls it; `user` is the ProgressState registered in
// write_zip.
extern "C" void on_zip_progress(zip_t*, double done, void* user) {
  const auto* state = static_cast<ProgressState*>(user);
  // An empty std::function would throw when called, here through C code.
  if (state->progress && *state->progress) (*state->progress)(done);
}

// Every entry gets the same time and mode, so that the same files give the same archive
// byte for byte whenever and wherever they are packed: 1 January 2000, 00:00, as an MS-DOS
// date and time (the format's own, which no time zone changes).
constexpr zip_uint16_t kEntryDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
constexpr zip_uint16_t kEntryTime = 0;
// The file type bits go in with the permissions: S_IFREG | 0644 is 0x81A4, which becomes
// 0x81A40000 once shifted into the upper half of the attributes, where ZIP keeps the Unix mode.
constexpr zip_uint32_t kFileMode = S_IFREG | 0644;
constexpr zip_uint32_t kFolderMode = S_IFDIR | 0755;

}  // namespace

// Adds the entries in the order given, which is part of what makes the output repeatable. The
// first entry that cannot be added ends the call, and nothing is written to `out`.
Result<void> write_zip(const fs::path& out, const std::vector<ZipEntry>& entries, bool deflate,
                       const WriteProgress& progress) {
  int error = 0;
  zip_t* archive = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return pack_failure(PackError::InsufficientStorage, "cannot write " + out.string());
  auto failed = [&](PackError code, std::string why) {
    // The error text is taken first, because zip_discard frees the archive that holds it.
    why += std::string(" (") + zip_strerror(archive) + ")";
    zip_discard(archive);
    return pack_failure(code, std::move(why));
  };
  for (const auto& entry : entries) {
    if (entry.type == ZipEntry::Type::Directory) {
      const zip_int64_t index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
      if (index < 0) return failed(PackError::Internal, "cannot add the folder " + entry.name);
      const auto at = static_cast<zip_uint64_t>(index);
      zip_file_set_dostime(archive, at, kEntryTime, kEntryDate, 0);
      zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, kFolderMode << 16);
      continue;
    }
    zip_source_t* source = nullptr;
    if (!entry.file.empty()) {
      std::error_code ec;
      if (!fs::is_regular_file(entry.file, ec))
        return failed(PackError::NotFound, entry.file.string() + ": no such file");
      source = zip_source_file(archive, entry.file.c_str(), 0, -1);
    } else {
      // The buffer is not copied (the last argument, 0, leaves ownership with the caller), so
      // `entries` must outlive zip_close. A symlink's target text also comes this way, as the
      // entry's content.
      source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
    }
    if (!source) return failed(PackError::Internal, "cannot read " + entry.name);
    // A name already in the archive is refused, since ZIP_FL_OVERWRITE is not given: duplicate
    // entries end in Internal.
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
    if (index < 0) {
      // The archive owns the source only once the add has succeeded; until then it has to be freed
      // here.
      zip_source_free(source);
      return failed(PackError::Internal, "cannot add " + entry.name);
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(archive, at, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    zip_file_set_dostime(archive, at, kEntryTime, kEntryDate, 0);
    const zip_uint32_t mode =
        entry.type == ZipEntry::Type::Symlink ? zip_uint32_t{S_IFLNK | 0777} : kFileMode;
    zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, mode << 16);
  }
  // Lives on this stack frame, which is enough because the callback runs only inside zip_close
  // below.
  ProgressState state{&progress};
  if (progress)
    zip_register_progress_callback_with_state(archive, 0.01, on_zip_progress, nullptr, &state);
  // The actual writing happens here. On success the handle is gone; on failure it is still open,
  // so `failed` can read its error and discard it.
  if (zip_close(archive) != 0)
    return failed(PackError::InsufficientStorage, "cannot write " + out.string());
  return {};
}

// JSON objects keep their keys sorted, so the order of the assets does not change the text, and of
// two assets of one kind with the same name the later one wins. A kind without assets gives {} and
// not null.
std::string pack_manifest_text(std::string_view pack, const PackContents& contents) {
  json video = json::object(), sprite = json::object(), audio = json::object();
  for (const auto& clip : contents.videos)
    video[clip.name] = {{"frame_rate", clip.frame_rate}, {"frame_count", clip.frame_count}};
  for (const auto& picture : contents.sprites)
    sprite[picture.name] = {{"width", picture.width}, {"height", picture.height}};
  for (const auto& sound : contents.audio) audio[sound.name] = {{"length", sound.length}};
  const json manifest = {
      {"format", 1}, {"pack", pack}, {"video", video}, {"sprite", sprite}, {"audio", audio}};
  return manifest.dump(1) + "\n";
}

// Only the last extension of the source is kept: asset `intro` from `/tmp/a.b.ogg` becomes
// `intro.ogg` in the folder of its kind. A source without an extension gives a name without one.
std::string pack_entry_name(AssetKind kind, std::string_view asset, std::string_view source) {
  return std::string(folder_of(kind)) + "/" + std::string(asset) +
         fs::path(std::string(source)).extension().string();
}

Result<CatalogEntry> write_pack_archive(const fs::path& out, std::string_view file,
                                        std::string_view pack, const PackContents& contents,
                                        const WriteProgress& progress) {
  std::vector<ZipEntry> entries{{std::string(kManifestEntry), pack_manifest_text(pack, contents)}};
  // The manifest counts too: 300 bytes of it with assets of 1000 and 2000 bytes make 3300.
  std::uint64_t unpacked = entries.front().data.size();
  auto add = [&](AssetKind kind, const auto& assets) -> Result<void> {
    for (const auto& asset : assets) {
      std::error_code ec;
      const auto size = fs::file_size(asset.source, ec);
      if (ec) return pack_failure(PackError::NotFound, asset.source + ": no such file");
      unpacked += size;
      entries.push_back({pack_entry_name(kind, asset.name, asset.source),
                         {},
                         ZipEntry::Type::File,
                         asset.source});
    }
    return {};
  };
  if (auto added = add(AssetKind::Video, contents.videos); !added) return added.release_error();
  if (auto added = add(AssetKind::Sprite, contents.sprites); !added) return added.release_error();
  if (auto added = add(AssetKind::Audio, contents.audio); !added) return added.release_error();
  // `false` stores the entries uncompressed.
  if (auto written = write_zip(out, entries, false, progress); !written)
    return written.release_error();

  CatalogEntry entry;
  entry.file = std::string(file);
  std::error_code ec;
  // Size and digest come from the file on disk after it is closed, as PackWorker compares a
  // download with both.
  entry.size = fs::file_size(out, ec);
  if (ec) return pack_failure(PackError::InsufficientStorage, "cannot read back " + out.string());
  auto digest = sha256_file(out);
  if (!digest) return digest.release_error();
  entry.sha256 = *digest;
  entry.unpacked_size = unpacked;
  return entry;
}

std::string catalog_text(const SourceCatalog& catalog) {
  json packs = json::object();
  for (const auto& [name, entry] : catalog.packs) {
    json item = {{"file", entry.file}, {"size", entry.size}, {"sha256", entry.sha256}};
    // Left out when not known, so that a missing size is not read as zero.
    if (entry.unpacked_size) item["unpacked_size"] = *entry.unpacked_size;
    packs[name] = item;
  }
  return json{{"format", 1}, {"packs", packs}}.dump(1) + "\n";
}

Result<std::vector<ArchiveEntry>> list_archive(const fs::path& archive) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) {
    // There is no archive to ask for its error, so the text is made from the code alone. It is
    // copied into `why` before zip_error_fini releases it.
    zip_error_t reason;
    zip_error_init_with_code(&reason, error);
    std::string why = zip_error_strerror(&reason);
    zip_error_fini(&reason);
    return pack_failure(PackError::Corrupt, archive.string() + ": " + why);
  }
  std::vector<ArchiveEntry> entries;
  const zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry that cannot be read is skipped, so the list may be shorter than `count`.
    if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0) continue;
    entries.push_back({stat.name ? stat.name : "", stat.size, stat.crc});
  }
  zip_discard(zip);
  return entries;
}

}  // namespace engine::desktop
