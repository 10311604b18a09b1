/*
 * Checks pack archives with libzip and unpacks them into a folder. Both entry points open the zip,
 * one from memory and one from a file, and hand it to check_pack, which has the directory entries
 * judged by ArchiveChecker, reads the manifest and matches it to the plan. unpack_pack_archive
 * writes its first file only after all of that has passed. extract then holds each entry to its
 * stated size while writing it, since the directory's figures are only claims until the data is
 * read.
 */
#include "backends/desktop/packs/pack_archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/regular_file.h"

namespace engine::desktop {

namespace {

// [SECTION] Helpers ---------------------------------------------------------------------------

struct ArchiveCloser {
  // Closes the archive without writing anything back, and unlike zip_close it cannot fail.
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Closes its descriptor on each early return; -1 means there is nothing to close.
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

// write may take fewer bytes than asked, so the rest is offered again. On false, errno still tells
// the cause.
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

using FileEntry = PlannedFile;
using Plan = ArchivePlan;

// Turns the zip directory into a plan without unpacking any data. The first entry that is
// unreadable or refused by the checker ends the whole check.
Result<Plan> check_entries(zip_t* archive, const UnpackLimits& limits) {
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0) return corrupt("the archive's directory cannot be read");
  ArchiveChecker checker(limits);
  TRY(checker.count(static_cast<std::uint64_t>(count)));
  for (zip_uint64_t index = 0; index < static_cast<zip_uint64_t>(count); ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The raw flag hands over the name's bytes as stored, with no conversion, so the checker
    // judges what the archive really holds.
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
      return corrupt("entry " + std::to_string(index) + " cannot be read");
    constexpr zip_uint64_t kNeeded =
        ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    // libzip sets a bit for each field it filled in; without this test the code below could read a
    // missing name or size.
    if ((stat.valid & kNeeded) != kNeeded)
      return corrupt("entry " + std::to_string(index) + " lacks its name, size or method");
    DirectoryEntry entry;
    // Kept so that the data is later opened by position, not by looking the name up again.
    entry.index = index;
    entry.name = stat.name;
    if (zip_file_get_external_attributes(archive, index, 0, &entry.opsys, &entry.attributes) != 0)
      return corrupt("entry " + shown_entry_name(entry.name) + ": its attributes cannot be read");
    entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
    // Asks whether this build of libzip can decompress the method; the checker gets the answer
    // along with the rest.
    entry.method_supported =
        zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0) != 0;
    entry.size = stat.size;
    TRY(checker.add(entry));
  }
  return checker.finish();
}

// [SECTION] The manifest ----------------------------------------------------------------------

Result<std::string> read_manifest(zip_t* archive, const FileEntry& entry) {
  // Comes before the allocation below, which takes its length from the archive's own figure.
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
  // One more read must find the end. A byte here means the entry is longer than stated, and an
  // error counts as well, since libzip compares the checksum on reaching the end.
  char extra = 0;
  if (zip_fread(file.get(), &extra, 1) != 0) return corrupt("manifest.json is not its stated size");
  return text;
}

// [SECTION] Writing ---------------------------------------------------------------------------

Result<void> extract(zip_t* archive, const FileEntry& entry, const std::filesystem::path& folder,
                     std::vector<char>& buffer, const std::atomic<bool>* stop) {
  const std::string what = "entry " + shown_entry_name(entry.path);
  // An absolute path on the right would replace the folder, so entry.path must already be relative
  // and stay inside it.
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
    // Looked at once per chunk, so a stop need not wait for a large entry to end. Relaxed order is
    // enough, as the flag guards no other data.
    if (stop && stop->load(std::memory_order_relaxed)) return stopped_failure();
    const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
    if (got < 0) return corrupt(what + ": " + zip_error_strerror(zip_file_get_error(in.get())));
    if (got == 0) break;
    written += static_cast<std::uint64_t>(got);
    // Tested before the write, so no file outgrows its stated size: an entry stated as 100 bytes
    // that yields 101 fails with nothing written from that chunk.
    if (written > entry.size) return corrupt(what + ": holds more than its stated size");
    if (!write_all(out.fd, buffer.data(), static_cast<std::size_t>(got)))
      return storage("cannot write " + what, errno);
  }
  // Reached only at the end of the data. An entry stated as 0 bytes passes and leaves an empty
  // file.
  if (written != entry.size) return corrupt(what + ": holds less than its stated size");
  // Closed by hand because a delayed write error may only show up here, and the destructor would
  // drop it. The -1 then keeps the destructor from closing the same number again.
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

// The steps both entry points share. The manifest is read only after all entries have passed, and
// its size limit applies before any of it is loaded.
Result<CheckedPack> check_pack(zip_t* archive, std::string_view pack_name,
                               const UnpackLimits& limits) {
  auto checked = check_entries(archive, limits);
  if (!checked) return checked.release_error();
  Plan& plan = *checked;

  auto text = read_manifest(archive, *plan.manifest);
  if (!text) return text.release_error();
  auto manifest = match_manifest(*text, pack_name, plan);
  if (!manifest) return manifest.release_error();
  return CheckedPack{std::move(plan), std::move(*manifest)};
}

}  // namespace

Result<PackContents> check_pack_archive(std::string_view bytes, std::string_view pack_name,
                                        const UnpackLimits& limits) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the bytes with the caller, so they must stay valid for as long as the archive is
  // open.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  Archive archive(source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error)
                         : nullptr);
  if (!archive) {
    // Built before zip_error_fini, because the text belongs to the error object.
    std::string message =
        std::string("not a readable zip archive (") + zip_error_strerror(&error) + ")";
    zip_error_fini(&error);
    // A successful open hands the source to the archive; after a failed one it is still ours to
    // free.
    if (source) zip_source_free(source);
    return corrupt(std::move(message));
  }
  zip_error_fini(&error);
  auto checked = check_pack(archive.get(), pack_name, limits);
  if (!checked) return checked.release_error();
  return std::move(checked->manifest.contents);
}

// Files already written stay in the folder when a later step fails. As extract refuses to open an
// existing file, a new attempt needs a folder without them.
Result<UnpackedPack> unpack_pack_archive(const std::filesystem::path& archive_path,
                                         std::string_view pack_name,
                                         const std::filesystem::path& folder,
                                         const UnpackLimits& limits,
                                         const std::atomic<bool>* stop) {
  auto file = open_regular_file(archive_path, Links::Follow);
  if (!file) return file.error().at("the archive");
  int open_error = 0;
  // The descriptor changes hands only on success, so the handle is released below and not before;
  // on failure it still closes the file.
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
  // Spares a long unpacking that is bound to fail. When the free space cannot be learned, the work
  // goes on and a full disk shows up as a write error.
  if (!ec && space.available < plan.total_bytes)
    return pack_failure(PackError::InsufficientStorage,
                        "the pack needs " + std::to_string(plan.total_bytes) +
                            " bytes and the store has " + std::to_string(space.available) +
                            " free");

  UnpackedPack unpacked;
  std::vector<char> buffer(1 << 20);
  // The manifest is written first, then the files in plan order. These pointers lead into plan,
  // which must not be changed or moved until the loop is done.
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
