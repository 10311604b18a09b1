#pragma once

// The device's pack store: one folder per whole pack, beside the work folders of packs on
// their way in (docs/packs.md).
//
//   ROOT/set2/            a whole pack: the archive's files and `store.json`
//   ROOT/.updates/set2/   a whole newer version of a stored pack, waiting to replace it
//   ROOT/.partial/        downloads in progress, one file per pack version
//   ROOT/.staging/        packs being unpacked, and old copies being removed
//
// An update replaces a pack in two renames: the pack's folder aside into staging, then the
// update into its place. Whatever moment a run stops at, one whole version is found: the
// old one (with the update still waiting), or the new one; a pack whose folder is gone
// while its update waits has the update put in place when it is next loaded. Staging is
// cleared when the store is opened, before anything else of it is read, so that files an
// old copy still had open are never removed under a running game.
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
#include "backends/desktop/packs/pack_formats.h"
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
  // The SHA-256 of the archive the stored pack (or its waiting update) came from; empty when
  // there is none, or its record does not say.
  std::string stored_digest(std::string_view name) const;
  std::string update_digest(std::string_view name) const;
  // Whether an update of `name` waits (its folder is there; whether it is whole is checked
  // when it is put in place).
  bool has_update(std::string_view name) const;
  // Puts the waiting update of `name` in place of the stored pack. An update that is not
  // whole is removed and the stored pack kept (Corrupt); InsufficientStorage when a rename
  // fails, with the stored pack as it was.
  Result<void> apply_update(std::string_view name) const;

  // --- At start ---------------------------------------------------------------------
  // Makes the store's folders (prepare) and empties staging: what an earlier run left half
  // done, and the old copies of packs it replaced. Before anything else reads the store.
  void open() const;
  // Whether any pack is stored (whole or not).
  bool holds_packs() const;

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
  // Where an installed pack goes: the pack's own folder, or beside it as its update.
  enum class Slot { Stored, Update };
  // Writes the record into `staging`, then puts it in place as the pack `name` in `slot`
  // (replacing a copy there, which for the stored pack is one that was not whole). On
  // failure (InsufficientStorage) `staging` is removed.
  Result<void> install(std::string_view name, const std::filesystem::path& staging,
                       const UnpackedPack& unpacked, std::string_view sha256,
                       Slot slot = Slot::Stored) const;
  // Removes a waiting update of `name` (one the catalog no longer names).
  void remove_update(std::string_view name) const;
  // Flushes a pack's files and folders to the disk; false when that failed or `stop`
  // became true.
  bool sync(std::string_view name, Slot slot = Slot::Stored,
            const std::atomic<bool>* stop = nullptr) const;

  inline static const char* const kRecordFile = "store.json";

 private:
  std::filesystem::path staging_root() const { return root_ / ".staging"; }
  std::filesystem::path partial_root() const { return root_ / ".partial"; }
  std::filesystem::path updates_root() const { return root_ / ".updates"; }
  std::filesystem::path folder_in(std::string_view name, Slot slot) const;
  Result<PackContents> load_folder(const std::filesystem::path& folder,
                                   std::string_view name) const;
  std::string digest_in(const std::filesystem::path& folder, std::string_view name) const;
  // Moves `folder` aside into staging in one rename; false (errno set) when it cannot.
  bool move_aside(const std::filesystem::path& folder, std::string_view name) const;

  std::filesystem::path root_;
};

}  // namespace engine::desktop
