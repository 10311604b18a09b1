#pragma once

// Lints a pack source (a folder or a URL, as make-packs writes it and the game fetches it):
// the catalog, each pack's archive against its catalog entry (size, SHA-256, what it
// unpacks to), each archive's entries and manifest as the delivery service checks them,
// the manifest's timings and sizes against the files themselves, and the media by the same
// rules as a content folder. Level 1's clips are read from the source's `media/` folder.
// The archives are fetched with the game's own pack source code into a scratch folder.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/content/content_check.h"

namespace content {

// True for a URL or a folder holding a catalog.json.
bool is_pack_source(const std::string& source);

std::vector<Problem> check_pack_source(
    const std::string& source, const CheckOptions& options,
    const std::function<void(int done, int total)>& progress = {});

}  // namespace content
