#pragma once

// `glimmerfen make-packs CONTENT OUT`: the level packs, their catalog and level 1's media
// folder from a content folder (tools/packs/make_packs.h), with a progress bar.

#include <span>
#include <string_view>

namespace packs {

int run_make_packs_command(std::span<const std::string_view> args);

}  // namespace packs
