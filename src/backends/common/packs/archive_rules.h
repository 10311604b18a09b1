#pragma once

// The rules every entry of a pack archive must keep (docs/packs.md, "The archive"), for
// every delivery whatever reads the zip's directory (libzip on the desktop, the page's own
// reader in the browser): only `manifest.json` and files in the kind folders, each a
// relative path of safe segments; no links or special files; no encrypted entries or
// methods the reader cannot inflate; no name given twice (letter case aside, so the pack
// is the same on every file system); a total size within the limit; and a manifest that
// matches the files one to one.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/common/packs/pack_manifest.h"
#include "backends/common/packs/pack_result.h"

namespace engine::common {

struct UnpackLimits {
  std::uint64_t max_entries = 10'000;
  std::uint64_t max_total_bytes = std::uint64_t{16} << 30;
};

// One entry as the zip's directory describes it.
struct DirectoryEntry {
  std::uint64_t index = 0;
  std::string_view name;         // as stored, a folder's with its ending "/"
  std::uint8_t opsys = 0;        // the system that made it (the high byte of "version made by")
  std::uint32_t attributes = 0;  // external attributes (a Unix mode in the high 16 bits)
  bool encrypted = false;
  bool method_supported = true;  // stored, or a method the reader inflates
  std::uint64_t size = 0;        // unpacked
};

struct PlannedFile {
  std::uint64_t index = 0;
  std::string path;
  std::uint64_t size = 0;
};

// What a checked archive unpacks to.
struct ArchivePlan {
  std::optional<PlannedFile> manifest;
  std::vector<PlannedFile> files;  // the assets' files, in archive order
  std::uint64_t total_bytes = 0;
};

// Takes the directory's entries one by one; the first that breaks a rule ends the check
// with Corrupt and why ("entry 'x/../y': not a relative path of ...").
class ArchiveChecker {
 public:
  explicit ArchiveChecker(const UnpackLimits& limits) : limits_(limits) {}
  // The directory's count of entries, before any of them.
  Result<void> count(std::uint64_t entries) const;
  Result<void> add(const DirectoryEntry& entry);
  // The plan once every entry is in; Corrupt without a manifest.
  Result<ArchivePlan> finish();

 private:
  UnpackLimits limits_;
  ArchivePlan plan_;
  std::set<std::string> names_;  // letter case folded
  std::set<std::pair<AssetKind, std::string>> assets_;
};

// The manifest's text (the entry `plan.manifest`, at most kMaxManifestBytes) read against the
// plan: a manifest of `pack_name` whose records match the files one to one, the assets'
// sources their paths in the archive; or Corrupt with why.
Result<PackManifest> match_manifest(std::string_view text, std::string_view pack_name,
                                    const ArchivePlan& plan);

// A name as it can be shown in a log line, quoted: printable ASCII, the rest as \xNN.
std::string shown_entry_name(std::string_view name);

}  // namespace engine::common
