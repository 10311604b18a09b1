#pragma once

// What make-packs will write, read from a content folder before anything is written: each
// level pack's assets with their records probed from their files, and level 1's shipped
// media. A content folder that falls short, or holds a file that is no media of its kind,
// is said in one go (docs/packs.md, "Making packs").

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"
#include "engine/platform/packs.h"

namespace tools {

struct PackJob {
  std::string pack;  // "set7"
  engine::PackContents contents;
};

struct ContentPlan {
  std::vector<PackJob> packs;
  // Level 1's media: a content file and its path below OUT/media/.
  std::vector<std::pair<std::string, std::string>> level1;
};

// The plan for `levels` (2 … 20) and, when `level1_media`, level 1's media; NotFound naming
// the files the folder lacks, or else those that cannot be read as the media they stand for
// (by the content tools' one table, tools/content/content_rules.h: two files for one asset
// are refused as check-content refuses them). `warning` hears of each file packed as it is
// that check-content warns of.
engine::desktop::Result<ContentPlan> plan_content(
    const std::filesystem::path& content, const std::vector<int>& levels, bool level1_media,
    const std::function<void(std::string_view line)>& warning = {});

}  // namespace tools
