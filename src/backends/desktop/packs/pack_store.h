#pragma once

// The device's pack store: one folder per whole pack, beside the work folders of packs on
// their way in (docs/packs.md).
//
//   ROOT/set2/            a whole pack: the archive's files and `store.json`
//   ROOT/.partial/        downloads in progress, one file per pack version
//   ROOT/.staging/        packs being unpacked, and old copies being removed
//
// A pack folder appears only by one rename of a fully written staging folder, and its
// `store.json` (written last) lists every file with its size. A folder without a record,
// or whose files do not match it, does not count as stored. The pack is synced to the disk
// right after it is in place (`sync`), not before: a crash in between leaves files shorter
// than their record on the file systems in use (the data and the size reach the disk
// together), which the size check finds, and the pack is fetched again.
//
// The store's own folders (the work folders and each pack's folder) are real folders that
// the store made: a link found in their place is removed (the link, never what it points
// at) and never read, written or emptied through; a folder owned by another user is not
// used.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_result.h"
#include "engine/platform/packs.h"

namespace engine::desktop {

class PackStore {
 public:
  explicit PackStore(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path pack_folder(std::string_view name) const;
  // The download of one version of a pack, named by its SHA-256.
  std::filesystem::path partial_file(std::string_view name, std::string_view sha256) const;

  // The assets of a whole stored pack with absolute sources; NotFound when the pack is not
  // stored, Corrupt (with why) when its copy is not whole.
  Result<PackContents> load(std::string_view name) const;

  // --- Worker thread ------------------------------------------------------------------
  // Makes the store's folders, or puts them right (see above); InsufficientStorage when
  // that cannot be done.
  Result<void> prepare() const;
  // Removes what an earlier run left half done in staging.
  void clear_staging() const;
  // Removes downloads of other versions of pack `name` than `keep`.
  void remove_other_partials(std::string_view name, const std::filesystem::path& keep) const;
  // Makes room for the download `partial`: something there that is not a regular file (a
  // link, a folder) is removed. True when it did so.
  bool clear_odd_partial(const std::filesystem::path& partial) const;
  // A new, empty folder in staging to unpack `name` into.
  Result<std::filesystem::path> make_staging(std::string_view name) const;
  // Writes the record into `staging`, then puts it in place as the pack `name` (replacing
  // a copy that was not whole). On failure (InsufficientStorage) `staging` is removed.
  Result<void> install(std::string_view name, const std::filesystem::path& staging,
                       const UnpackedPack& unpacked, std::string_view sha256) const;
  // Flushes a stored pack's files and folders to the disk; false when that failed or
  // `stop` became true.
  bool sync(std::string_view name, const std::atomic<bool>* stop = nullptr) const;

  inline static const char* const kRecordFile = "store.json";

 private:
  std::filesystem::path staging_root() const { return root_ / ".staging"; }
  std::filesystem::path partial_root() const { return root_ / ".partial"; }

  std::filesystem::path root_;
};

}  // namespace engine::desktop
