/*
 * Compares the files on disk with the media catalogue and reports those whose exact stem is not
 * among their folder's assets. The catalogue is first indexed twice: by folder, to decide what is
 * stray, and by lower-case name, to recognise a file with wrong capitals or in the wrong folder.
 * Files that neither index explains are matched by edit distance against the names of their own
 * folder, which gives the suggested fix.
 */
#include "tools/content/stray_files.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "tools/content/content_rules.h"

namespace content {

namespace {

namespace fs = std::filesystem;
using game::MediaAsset;

std::string lower(std::string text) {
  // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
  // of UTF-8 names can be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool is_media_extension(const std::string& extension) {
  for (auto kind : {game::MediaKind::Video, game::MediaKind::Picture, game::MediaKind::Audio}) {
    const auto accepted = accepted_extensions(kind);
    if (std::find(accepted.begin(), accepted.end(), extension) != accepted.end()) return true;
  }
  return false;
}

// Letters to change, add or drop to turn `a` into `b`, ignoring case.
std::size_t distance(std::string_view a, std::string_view b) {
  // One row of the edit-distance table is enough: before round i, row[j] is the cost of turning
  // the first i - 1 letters of `a` into the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Holds the previous round's row[j - 1], which the inner loop has overwritten by the time it
    // is needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      // The three costs are dropping a letter of `a`, adding one of `b`, and keeping or changing
      // one. For "cat" and "cut" at the second letters they are 2, 2 and 1, so the change wins and
      // the result is 1; two swapped letters cost 2.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The level of an asset folder ("level4" → 4, "game" → 0).
int folder_level(const std::string& folder) {
  // std::stoi throws without digits, so a catalogue folder that starts with "level" must go on
  // with its number.
  return folder.starts_with("level") ? std::stoi(folder.substr(5)) : 0;
}

}  // namespace

std::vector<Problem> stray_files(const fs::path& dir, const CheckOptions& options) {
  // folder → its assets' names; name → the asset's content path, for a file in another folder.
  std::map<std::string, std::set<std::string>> names;
  std::map<std::string, std::string> home;
  for (const auto& asset : game::media_catalogue()) {
    const fs::path path(asset.content_path);
    names[path.parent_path().string()].insert(path.stem().string());
    // Should two assets share a name but for case, the later one in the catalogue is kept.
    home[lower(path.stem().string())] = asset.content_path;
  }
  std::vector<Problem> out;
  for (const auto& [folder, assets] : names) {
    // Level 0 means no filter; with a level set, "game" is passed over as well.
    if (options.level && folder_level(folder) != options.level) continue;
    std::vector<fs::path> files;
    std::error_code ec;
    // A folder that is absent or unreadable sets `ec` and yields an empty loop, hence no warnings.
    for (const auto& entry : fs::directory_iterator(dir / folder, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") || !entry.is_regular_file(ec)) continue;
      if (!is_media_extension(lower(entry.path().extension().string()))) continue;
      if (assets.count(entry.path().stem().string())) continue;
      files.push_back(entry.path());
    }
    // Directory iteration has no set order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      const std::string stem = file.stem().string();
      const std::string relative = folder + "/" + file.filename().string();
      Problem p;
      p.severity = Severity::Warning;
      p.level = folder_level(folder);
      p.asset = stem;
      p.file = (dir / relative).string();
      p.what = relative + " is no asset of the game";
      p.effect = "nothing: it is not packed and never plays";
      if (auto elsewhere = home.find(lower(stem)); elsewhere != home.end()) {
        const fs::path wanted_path =
            fs::path(elsewhere->second).replace_extension(file.extension());
        // An exact match in this folder was skipped earlier, so a match here can differ in case
        // only.
        if (elsewhere->second.starts_with(folder + "/")) {
          p.what += " (names are case-sensitive)";
          p.fix = "name it " + wanted_path.string();
        } else {
          p.what = relative + " is in another folder than its asset's";
          // The path is built from the catalogue's spelling and the file's own extension, so one
          // move also corrects wrong capitals.
          p.fix = "move it to " + wanted_path.string();
        }
      } else {
        std::string nearest;
        std::size_t best = 3;  // a slip of at most two letters
        for (const auto& name : assets) {
          // Strictly less, so of equally near names the first in alphabetical order stays.
          if (auto d = distance(stem, name); d < best) {
            best = d;
            nearest = name;
          }
        }
        p.fix = nearest.empty() ? "remove it, or name it as the asset it stands for"
                                : "if it stands for " + nearest + ", name it " + folder + "/" +
                                      nearest + file.extension().string();
      }
      out.push_back(std::move(p));
    }
  }
  return out;
}

}  // namespace content
