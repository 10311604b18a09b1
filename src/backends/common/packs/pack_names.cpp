/*
 * Tests names byte by byte against a fixed ASCII set, so the result does not depend on the locale;
 * a path is tested as a series of segments.
 */
#include "backends/common/packs/pack_names.h"

namespace engine::common {

namespace {

bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

}  // namespace

bool is_valid_pack_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name)
    if (!is_name_char(c)) return false;
  return true;
}

bool is_safe_segment(std::string_view segment) {
  if (segment.empty() || segment.size() > 255 || segment == "." || segment == "..") return false;
  for (char c : segment)
    if (!is_name_char(c) && c != '.') return false;
  return true;
}

bool is_safe_relative_path(std::string_view path) {
  if (path.empty() || path.size() > 1024) return false;
  for (;;) {
    const auto slash = path.find('/');
    // Without a slash, substr takes the whole rest. "/a", "a//b" and "a/" each yield an empty
    // segment and are refused.
    if (!is_safe_segment(path.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

}  // namespace engine::common
