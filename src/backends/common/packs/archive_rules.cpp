/*
 * Decides from a zip's directory alone whether an archive may be unpacked, and to what. A caller
 * checks the count, passes each entry to add, which builds up the plan along with the sets of
 * names and assets already seen, and then takes the plan from finish. match_manifest afterwards
 * sets the manifest's text against that plan. Each refusal is returned as a Corrupt failure that
 * says what was wrong.
 */
#include "backends/common/packs/archive_rules.h"

#include "backends/common/packs/pack_names.h"

namespace engine::common {

namespace {

PackFailure corrupt(std::string message) {
  return pack_failure(PackError::Corrupt, std::move(message));
}

// Folds ASCII letters only, independent of locale. That is enough because add has already limited
// names to ASCII segments.
std::string folded(std::string_view name) {
  std::string text(name);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The entry's type from its Unix mode, when the archive records one: links and special
// files are refused whatever their name.
Result<void> check_type(const DirectoryEntry& entry, bool directory, const std::string& what) {
  constexpr std::uint8_t kUnix = 3;
  if (entry.opsys != kUnix) return {};
  constexpr std::uint32_t kTypeMask = 0170000, kLink = 0120000, kFolder = 0040000,
                          kRegular = 0100000;
  // The mode's top bits hold the file type: 0120777 masks to 0120000, a link. Zero means no type
  // was recorded, so there is nothing to hold against the entry.
  const std::uint32_t type = (entry.attributes >> 16) & kTypeMask;
  if (type == 0) return {};
  if (type == kLink) return corrupt(what + ": a symbolic link");
  if (directory ? type != kFolder : type != kRegular)
    return corrupt(what + ": not a regular file or folder");
  return {};
}

}  // namespace

std::string shown_entry_name(std::string_view name) {
  std::string text = "'";
  // Unsigned, so that bytes from 0x80 up give valid indexes into kHex. The backslash is escaped
  // too, so a shown \x0a always stands for a real byte. Only the first 200 bytes are shown.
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

// A count equal to the limit passes. add keeps no count of its own.
Result<void> ArchiveChecker::count(std::uint64_t entries) const {
  if (entries > limits_.max_entries)
    return corrupt("the archive has " + std::to_string(entries) + " entries, more than " +
                   std::to_string(limits_.max_entries));
  return {};
}

Result<void> ArchiveChecker::add(const DirectoryEntry& entry) {
  std::string_view name = entry.name;
  const std::string what = "entry " + shown_entry_name(name);

  const bool directory = name.ends_with('/');
  // Without the slash, a folder and a file of the same name collide in names_.
  if (directory) name.remove_suffix(1);
  if (!is_safe_relative_path(name))
    return corrupt(what + ": not a relative path of A-Z a-z 0-9 _ - . segments");
  TRY(check_type(entry, directory, what));
  if (!names_.insert(folded(name)).second) return corrupt(what + ": the name is given twice");

  if (directory) {
    const bool kind_folder = name == folder_of(AssetKind::Video) ||
                             name == folder_of(AssetKind::Sprite) ||
                             name == folder_of(AssetKind::Audio);
    if (!kind_folder) return corrupt(what + ": not a folder of a pack (video, sprite, audio)");
    return {};
  }
  if (entry.encrypted) return corrupt(what + ": encrypted");
  if (!entry.method_supported)
    return corrupt(what + ": compressed with a method this build cannot read");
  // Subtracting keeps the test free of overflow, since total_bytes never exceeds the limit: with a
  // limit of 100 and 90 planned, a size of 11 is refused, while 90 plus a huge size could wrap
  // round. The manifest's size counts as well.
  if (entry.size > limits_.max_total_bytes - plan_.total_bytes)
    return corrupt("the archive unpacks to more than " + std::to_string(limits_.max_total_bytes) +
                   " bytes (at " + what + ")");
  plan_.total_bytes += entry.size;

  PlannedFile file{entry.index, std::string(name), entry.size};
  if (name == kManifestEntry) {
    plan_.manifest = std::move(file);
    return {};
  }
  auto asset = asset_of_entry(name);
  if (!asset)
    return corrupt(what +
                   ": not a pack file (manifest.json, or one file in video/, sprite/ or "
                   "audio/)");
  // Paths that differ can still name the same asset, which names_ alone would not catch.
  if (!assets_.emplace(asset->kind, asset->name).second)
    return corrupt(what + ": a second file for the " + std::string(folder_of(asset->kind)) +
                   " asset '" + asset->name + "'");
  plan_.files.push_back(std::move(file));
  return {};
}

Result<ArchivePlan> ArchiveChecker::finish() {
  if (!plan_.manifest) return corrupt("the archive has no manifest.json");
  // Moves the plan out, so finish is called once, after the last add.
  return std::move(plan_);
}

Result<PackManifest> match_manifest(std::string_view text, std::string_view pack_name,
                                    const ArchivePlan& plan) {
  auto parsed = parse_pack_manifest(text);
  if (!parsed) return parsed.error().at("manifest.json");
  PackManifest& manifest = *parsed;
  if (manifest.pack != pack_name)
    return corrupt("manifest.json: the archive is of the pack '" + manifest.pack + "', not '" +
                   std::string(pack_name) + "'");
  std::vector<std::string> asset_files;
  for (const auto& file : plan.files) asset_files.push_back(file.path);
  // Fills in the sources inside the parsed manifest, so it must run before the manifest is moved
  // out below.
  if (auto assigned = assign_sources(manifest.contents, asset_files); !assigned)
    return assigned.error().at("the archive does not match its manifest");
  return std::move(manifest);
}

}  // namespace engine::common
