#pragma once

// The names that pack delivery turns into paths and URLs, and the rules that keep them
// from naming anything outside their folder.

#include <string_view>

namespace engine::common {

// A pack name: 1 to 64 of A-Z a-z 0-9 _ - (so it is one safe folder name, never hidden).
bool is_valid_pack_name(std::string_view name);

// One path segment of a catalog file or an archive entry: 1 to 255 of A-Z a-z 0-9 _ - .
// and not "." or "..".
bool is_safe_segment(std::string_view segment);

// A relative path of safe segments joined by single "/": no leading "/", no "\", no empty,
// "." or ".." segment, at most 1024 characters.
bool is_safe_relative_path(std::string_view path);

}  // namespace engine::common
