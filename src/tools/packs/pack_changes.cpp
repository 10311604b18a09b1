/*
 * Compares two catalogs pack by pack, then turns the outcome into one printable line a pack. Size
 * and digest decide whether a pack is the same; only when they differ are both archives listed and
 * their entries matched by name. The report works from those records alone and opens no file. The
 * comparison does read the old archives, so it must run before a sweep that may remove them.
 */
#include "tools/packs/pack_changes.h"

#include <map>

#include "backends/desktop/packs/pack_writer.h"

namespace tools {

namespace {

namespace fs = std::filesystem;
using engine::desktop::ArchiveEntry;

// The same 16 digits that archive_name() puts in a file name, so a report line can be matched to
// its archive.
std::string short_digest(const std::string& sha256) {
  return sha256.substr(0, 16);
}

// Counts all the files but names at most five: six added ones give "6 files added (a, b, c, d, e,
// …)".
std::string files_text(const char* what, const std::vector<std::string>& files) {
  std::string text =
      std::to_string(files.size()) + (files.size() == 1 ? " file " : " files ") + what + " (";
  for (std::size_t i = 0; i < files.size() && i < 5; ++i) text += (i ? ", " : "") + files[i];
  if (files.size() > 5) text += ", …";
  return text + ")";
}

void compare_entries(PackChange& change, const fs::path& before, const fs::path& after) {
  auto old_entries = engine::desktop::list_archive(before);
  auto new_entries = engine::desktop::list_archive(after);
  if (!old_entries || !new_entries) {
    change.before_unreadable = true;
    return;
  }
  // Matched names are erased, so what stays in the map was removed: from {a, b} to {b, c}, c is
  // added, b is compared and erased, a is left over.
  std::map<std::string, ArchiveEntry> old_by_name;
  for (auto& entry : *old_entries) old_by_name.emplace(entry.name, entry);
  for (const auto& entry : *new_entries) {
    auto it = old_by_name.find(entry.name);
    if (it == old_by_name.end()) {
      change.added.push_back(entry.name);
      continue;
    }
    if (!(it->second == entry)) change.changed.push_back(entry.name);
    old_by_name.erase(it);
  }
  for (const auto& [name, entry] : old_by_name) change.removed.push_back(name);
}

}  // namespace

std::vector<PackChange> pack_changes(const engine::desktop::SourceCatalog* before,
                                     const fs::path& before_root,
                                     const engine::desktop::SourceCatalog& after,
                                     const fs::path& after_root) {
  std::vector<PackChange> changes;
  // Packs that only `before` has get no record: a run that builds some levels leaves the others
  // published.
  for (const auto& [pack, entry] : after.packs) {
    PackChange change;
    change.pack = pack;
    change.after = entry;
    const auto* old = before ? before->find(pack) : nullptr;
    if (!old) {
      change.kind = PackChange::Kind::Added;
    } else {
      change.before = *old;
      const bool same = old->size == entry.size && old->sha256 == entry.sha256;
      change.kind = same ? PackChange::Kind::Same : PackChange::Kind::Changed;
      if (!same) compare_entries(change, before_root / old->file, after_root / entry.file);
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

std::string change_report(const std::vector<PackChange>& changes) {
  std::string report;
  for (const auto& change : changes) {
    std::string line = change.pack + ": ";
    switch (change.kind) {
      case PackChange::Kind::Same:
        line += "the same (" + change.after.file + ")";
        break;
      case PackChange::Kind::Added:
        line += "new, " + std::to_string(change.after.size) + " bytes, sha256 " +
                short_digest(change.after.sha256);
        break;
      case PackChange::Kind::Changed: {
        line += "changed";
        if (change.before_unreadable) line += ", its old archive cannot be read";
        if (!change.added.empty()) line += ", " + files_text("added", change.added);
        if (!change.removed.empty()) line += ", " + files_text("removed", change.removed);
        if (!change.changed.empty()) line += ", " + files_text("changed", change.changed);
        // `before` is set wherever the kind is Changed, so it can be dereferenced here.
        line += "; " + std::to_string(change.before->size) + " -> " +
                std::to_string(change.after.size) + " bytes; sha256 " +
                short_digest(change.before->sha256) + " -> " + short_digest(change.after.sha256);
        break;
      }
    }
    report += line + "\n";
  }
  return report;
}

}  // namespace tools
