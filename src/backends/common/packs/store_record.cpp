/*
 * Converts a store record to and from JSON text. Parsing matches the pack name against the
 * expected one, then reads the digest and the files. A bad path or size fails the whole record,
 * while a bad digest only leaves sha256 empty.
 */
#include "backends/common/packs/store_record.h"

#include "backends/common/packs/pack_names.h"
#include "backends/common/packs/strict_json.h"

namespace engine::common {

using nlohmann::json;

Result<StoreRecord> parse_store_record(std::string_view text, std::string_view pack) {
  auto parsed = parse_strict_json(text);
  if (!parsed) return parsed.release_error();
  const json& document = *parsed;
  auto corrupt = [](std::string why) { return pack_failure(PackError::Corrupt, std::move(why)); };
  if (!document.is_object()) return corrupt("not an object");
  auto name = document.find("pack");
  // The order matters: get_ref throws unless the value is a string.
  if (name == document.end() || !name->is_string() || name->get_ref<const std::string&>() != pack)
    return corrupt("not a record of the pack '" + std::string(pack) + "'");
  auto files = document.find("files");
  if (files == document.end() || !files->is_object()) return corrupt("files: missing");

  StoreRecord record;
  record.pack = std::string(pack);
  // A digest that is not one (a tampered record) stays unknown, so the pack counts as not
  // the catalog's and is fetched again; kept whole it could not even be written back.
  if (auto sha = document.find("sha256"); sha != document.end() && sha->is_string()) {
    const auto& digest = sha->get_ref<const std::string&>();
    // Upper-case digits are refused too; parse_catalog lower-cases its digests, so the two can be
    // compared directly.
    const bool hex =
        digest.size() == 64 && digest.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (hex) record.sha256 = digest;
  }
  for (const auto& [file, size] : files->items()) {
    // A size of 0 is fine here, as a file may be empty.
    if (!is_safe_relative_path(file) || !size.is_number_unsigned())
      return corrupt("'" + file.substr(0, 200) + "' is listed wrongly");
    record.files.emplace_back(file, size.get<std::uint64_t>());
  }
  return record;
}

std::string store_record_text(const StoreRecord& record) {
  // Starting from an object makes an empty list come out as {}; a plain json value would be
  // written as null, which parse_store_record refuses.
  json files = json::object();
  for (const auto& [file, size] : record.files) files[file] = size;
  const json document = {
      {"format", 1}, {"pack", record.pack}, {"sha256", record.sha256}, {"files", files}};
  return document.dump(2) + "\n";
}

}  // namespace engine::common
