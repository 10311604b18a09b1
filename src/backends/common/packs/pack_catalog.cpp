/*
 * Turns catalog text into a map from pack name to checked entry. parse_catalog checks the format
 * and the packs object, then hands the value under each name to read_entry, which checks it field
 * by field. The first misfit ends the whole parse, so a caller gets a complete catalog or an
 * error, never a part of one.
 */
#include "backends/common/packs/pack_catalog.h"

#include "backends/common/packs/pack_names.h"
#include "backends/common/packs/strict_json.h"

namespace engine::common {

namespace {

using nlohmann::json;

bool is_hex_digest(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

Result<CatalogEntry> read_entry(const json& value, const std::string& field) {
  if (!value.is_object()) return json_fail(field, "an object with file, size and sha256", value);
  CatalogEntry entry;

  const std::string file_field = json_field(field, "file");
  // json_member gives a pointer into the parsed document, so this reference is good only while the
  // document lives.
  const json& file = *TRY(json_member(value, field, "file"));
  // The type test has to come first, because get_ref throws on a value that is not a string.
  if (!file.is_string() || !is_safe_relative_path(file.get_ref<const std::string&>()))
    return json_fail(file_field, "a relative path of A-Z a-z 0-9 _ - . segments joined by /", file);
  entry.file = file.get<std::string>();

  const std::string size_field = json_field(field, "size");
  const json& size = *TRY(json_member(value, field, "size"));
  // The unsigned test refuses -1 and 1.5 before get could convert them.
  if (!size.is_number_unsigned() || size.get<std::uint64_t>() == 0 ||
      size.get<std::uint64_t>() > kMaxPackBytes)
    return json_fail(size_field, "a whole number of bytes from 1 to 2^40", size);
  entry.size = size.get<std::uint64_t>();

  const std::string sha_field = json_field(field, "sha256");
  const json& sha = *TRY(json_member(value, field, "sha256"));
  if (!sha.is_string() || !is_hex_digest(sha.get_ref<const std::string&>()))
    return json_fail(sha_field, "64 hex digits", sha);
  entry.sha256 = sha.get<std::string>();
  // Lower case gives a digest one spelling, the one parse_store_record accepts, so plain string
  // comparison works.
  for (char& c : entry.sha256)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');

  // Unlike size, this may be 0 or absent; when absent, unpack_limit falls back on the archive's
  // size.
  if (auto unpacked = value.find("unpacked_size"); unpacked != value.end()) {
    if (!unpacked->is_number_unsigned() || unpacked->get<std::uint64_t>() > kMaxPackBytes)
      return json_fail(json_field(field, "unpacked_size"), "a whole number of bytes up to 2^40",
                       *unpacked);
    entry.unpacked_size = unpacked->get<std::uint64_t>();
  }
  return entry;
}

}  // namespace

std::uint64_t CatalogEntry::unpack_limit() const {
  // Without a stated size, an archive of 1048576 bytes may unpack to 33554432. For a parsed entry
  // the product cannot overflow, since 2^40 * 32 is 2^45.
  return unpacked_size.value_or(size * kUnpackedPerPackedByte);
}

const CatalogEntry* SourceCatalog::find(std::string_view name) const {
  // The result points into the map, so it must not outlive the catalog or the entry.
  auto it = packs.find(name);
  return it == packs.end() ? nullptr : &it->second;
}

Result<SourceCatalog> parse_catalog(std::string_view text) {
  return read_strict_json(text, [](const json& document) -> Result<SourceCatalog> {
    if (!document.is_object())
      return json_fail("the catalog", "an object with format and packs", document);
    const json& format = *TRY(json_member(document, "", "format"));
    if (!format.is_number_integer() || format.get<std::int64_t>() != 1)
      return json_fail("format", "1", format);
    const json& packs = *TRY(json_member(document, "", "packs"));
    if (!packs.is_object()) return json_fail("packs", "an object of packs by name", packs);
    SourceCatalog catalog;
    for (const auto& [name, value] : packs.items()) {
      const std::string field = json_field("packs", name);
      if (!is_valid_pack_name(name))
        return json_fail(field + ": not a pack name (1 to 64 of A-Z a-z 0-9 _ -)");
      catalog.packs.emplace(name, TRY(read_entry(value, field)));
    }
    return catalog;
  });
}

}  // namespace engine::common
