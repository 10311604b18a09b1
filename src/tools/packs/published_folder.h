#pragma once

// A pack source folder that clients may be reading while it is published into
// (docs/packs.md, "Publishing packs"). Nothing a client can see is ever half written:
//
//   - archives are written under a temporary name, synced, and renamed to a name of their
//     own content ("set2-9f86d081884c7d65.zip"), so a new archive never replaces a file an
//     older catalog names, and the same content keeps its name;
//   - the catalog is written the same way and renamed over the old one last, so it names
//     only archives already whole;
//   - archives the previous catalog named stay one generation, for clients that read it
//     just before; older ones (and, with prune, those too) are removed;
//   - temporary files that an interrupted run left are removed at the next one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"

namespace tools {

class PublishedFolder {
 public:
  explicit PublishedFolder(std::filesystem::path root) : root_(std::move(root)) {}

  const std::filesystem::path& root() const { return root_; }

  // Makes the folder and removes what an interrupted run left (its temporary files);
  // InsufficientStorage when it cannot be made.
  engine::desktop::Result<void> open();

  // The catalog the folder publishes now: none when it has none; Corrupt when its catalog
  // cannot be read, since writing over it would drop packs nobody meant to drop.
  engine::desktop::Result<std::optional<engine::desktop::SourceCatalog>> catalog() const;

  // Where an archive is written before it has a name.
  std::filesystem::path temporary_archive(std::string_view pack) const;
  // Moves a whole archive of `pack` from `temporary` to its content's name; the file name
  // relative to the folder, as the catalog gives it.
  engine::desktop::Result<std::string> place_archive(const std::filesystem::path& temporary,
                                                     std::string_view pack,
                                                     std::string_view sha256) const;

  // Copies `file` to `relative` below the folder, replacing what is there in one rename.
  engine::desktop::Result<void> place_copy(const std::filesystem::path& file,
                                           const std::filesystem::path& relative) const;

  // Writes `text` as `name` in one rename, synced first.
  engine::desktop::Result<void> place_text(std::string_view name, std::string_view text) const;

  // Removes the archives at the folder's root that neither `current` nor `kept` names; the
  // names of the files removed. Only names this tool gives ("set2.zip",
  // "set2-<16 hex>.zip") are ever removed.
  std::vector<std::string> sweep(const engine::desktop::SourceCatalog& current,
                                 const engine::desktop::SourceCatalog* kept) const;

  // "set2-9f86d081884c7d65.zip"
  static std::string archive_name(std::string_view pack, std::string_view sha256);

 private:
  std::filesystem::path root_;
};

}  // namespace tools
