/*
 * Turns the text of a catalog into a SourceCatalog, or into one Corrupt failure that names the
 * offending field. parse_catalog checks the top level and calls read_entry for each pack; the
 * helpers throw CatalogError at the first problem, and parse_catalog catches it and returns it as
 * a Result. One bad entry therefore refuses the whole catalog.
 */
#include "backends/desktop/packs/pack_catalog.h"

#include "backends/desktop/packs/pack_names.h"
#include "backends/desktop/packs/strict_json.h"

namespace engine::desktop {

namespace {

using nlohmann::json;

struct CatalogError {
  std::string message;
};

[[noreturn]] void fail(const std::string& field, std::string_view expected, const json& seen) {
  throw CatalogError{field + ": expected " + std::string(expected) + ", saw " + json_shown(seen)};
}

// `parent` is the path of the enclosing object, used only for the message; it is empty at the top
// level.
const json& member(const json& object, const std::string& parent, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end()) throw CatalogError{json_field(parent, key) + ": missing"};
  return *it;
}

bool is_hex_digest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

CatalogEntry read_entry(const json& value, const std::string& field) {
  if (!value.is_object()) fail(field, "an object with file, size and sha256", value);
  CatalogEntry entry;

  const std::string file_field = json_field(field, "file");
  const json& file = member(value, field, "file");
  // The type test must come first: get_ref on another type throws the JSON library's own
  // exception, which parse_catalog does not catch.
  if (!file.is_string() || !is_safe_relative_path(file.get_ref<const std::string&>()))
    fail(file_field, "a relative path of A-Z a-z 0-9 _ - . segments joined by /", file);
  entry.file = file.get<std::string>();

  const std::string size_field = json_field(field, "size");
  const json& size = member(value, field, "size");
  // Negative numbers and fractions are not unsigned, so -1 and 1.5 are refused before the value is
  // read.
  if (!size.is_number_unsigned() || size.get<std::uint64_t>() == 0 ||
      size.get<std::uint64_t>() > kMaxPackBytes)
    fail(size_field, "a whole number of bytes from 1 to 2^40", size);
  entry.size = size.get<std::uint64_t>();

  const std::string sha_field = json_field(field, "sha256");
  const json& sha = member(value, field, "sha256");
  if (!sha.is_string() || !is_hex_digest(sha.get_ref<const std::string&>()))
    fail(sha_field, "64 hex digits", sha);
  entry.sha256 = sha.get<std::string>();
  // Either letter case is accepted but one is kept, so "AB" and "ab" give equal digests.
  for (char& c : entry.sha256)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');

  // Optional, but a null counts as present and is refused.
  if (auto unpacked = value.find("unpacked_size"); unpacked != value.end()) {
    if (!unpacked->is_number_unsigned() || unpacked->get<std::uint64_t>() > kMaxPackBytes)
      fail(json_field(field, "unpacked_size"), "a whole number of bytes up to 2^40", *unpacked);
    entry.unpacked_size = unpacked->get<std::uint64_t>();
  }
  return entry;
}

}  // namespace

// A stated size wins, even 0; otherwise the limit grows with the packed size.
std::uint64_t CatalogEntry::unpack_limit() const {
  return unpacked_size.value_or(size * kUnpackedPerPackedByte);
}

// The pointer leads into `packs`, so it is good only while the catalog lives and keeps that entry.
const CatalogEntry* SourceCatalog::find(std::string_view name) const {
  auto it = packs.find(name);
  return it == packs.end() ? nullptr : &it->second;
}

Result<SourceCatalog> parse_catalog(std::string_view text) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return std::move(parsed).failure();
  const json& document = *parsed;
  try {
    if (!document.is_object()) fail("the catalog", "an object with format and packs", document);
    const json& format = member(document, "", "format");
    // 1.0 is refused, since the parser stores it as a floating-point number.
    if (!format.is_number_integer() || format.get<std::int64_t>() != 1) fail("format", "1", format);
    const json& packs = member(document, "", "packs");
    if (!packs.is_object()) fail("packs", "an object of packs by name", packs);
    SourceCatalog catalog;
    for (const auto& [name, value] : packs.items()) {
      const std::string field = json_field("packs", name);
      if (!is_valid_pack_name(name))
        throw CatalogError{field + ": not a pack name (1 to 64 of A-Z a-z 0-9 _ -)"};
      catalog.packs.emplace(name, read_entry(value, field));
    }
    return catalog;
  } catch (const CatalogError& error) {
    return pack_failure(PackError::Corrupt, error.message);
  }
}

}  // namespace engine::desktop
