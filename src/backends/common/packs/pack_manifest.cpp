/*
 * Reads a manifest into asset descriptions and pairs them with the archive's files.
 * parse_pack_manifest runs read_kind once for each kind, with a lambda that builds an asset from
 * its record and appends it to the shared contents. The sources stay empty until assign_sources
 * fills them, using asset_of_entry to split file paths into kind and name. folder_of gives both
 * the manifest key and the folder, which keeps the two the same.
 */
#include "backends/common/packs/pack_manifest.h"

#include <cmath>
#include <map>

#include "backends/common/packs/pack_names.h"
#include "backends/common/packs/strict_json.h"

namespace engine::common {

namespace {

using nlohmann::json;

// A whole number from 1 to `max`.
Result<long> whole(const json& object, const std::string& parent, std::string_view key, long max) {
  const json& value = *TRY(json_member(object, parent, key));
  // The range is checked as 64-bit unsigned, before the cast, so a number too large for long is
  // refused instead of changing value.
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() < 1 ||
      value.get<std::uint64_t>() > static_cast<std::uint64_t>(max))
    return json_fail(json_field(parent, key), "a whole number from 1 to " + std::to_string(max),
                     value);
  return static_cast<long>(value.get<std::uint64_t>());
}

// A finite number above 0 and at most `max`.
Result<double> positive(const json& object, const std::string& parent, std::string_view key,
                        double max) {
  const json& value = *TRY(json_member(object, parent, key));
  // Whole numbers pass too: both 30 and 29.97 are good frame rates.
  if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0 ||
      value.get<double>() > max)
    return json_fail(json_field(parent, key),
                     "a number above 0 and at most " + std::to_string(long(max)), value);
  return value.get<double>();
}

// Each asset record of one kind, by name, after checking the name.
template <typename Read>
Result<void> read_kind(const json& document, AssetKind kind, Read read) {
  const std::string kind_key(folder_of(kind));
  auto it = document.find(kind_key);
  if (it == document.end()) return {};  // a pack may carry no asset of a kind
  if (!it->is_object()) return json_fail(kind_key, "an object of assets by name", *it);
  for (const auto& [name, record] : it->items()) {
    const std::string field = json_field(kind_key, name);
    // Dots are allowed here, unlike in pack names, because asset_of_entry cuts a file name only at
    // its last dot and can leave others in the asset name.
    if (!is_safe_segment(name)) return json_fail(field + ": not an asset name (A-Z a-z 0-9 _ - .)");
    if (!record.is_object()) return json_fail(field, "an object", record);
    // A failed read ends the loop here; the assets appended so far go away with the unfinished
    // manifest.
    TRY(read(name, record, field));
  }
  return {};
}

}  // namespace

std::string_view folder_of(AssetKind kind) {
  switch (kind) {
    case AssetKind::Video:
      return "video";
    case AssetKind::Sprite:
      return "sprite";
    case AssetKind::Audio:
      return "audio";
  }
  // Reached only for a value outside the enumerators. With no default case, compilers can warn
  // when a new kind is not handled above.
  return "";
}

std::optional<EntryAsset> asset_of_entry(std::string_view path) {
  // Splitting at the first slash leaves "a/b.mp4" from "video/a/b.mp4", which is_safe_segment then
  // refuses for its slash, so deeper folders hold no assets.
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const std::string_view folder = path.substr(0, slash);
  const std::string_view file = path.substr(slash + 1);
  if (!is_safe_segment(file)) return std::nullopt;
  for (AssetKind kind : {AssetKind::Video, AssetKind::Sprite, AssetKind::Audio}) {
    if (folder != folder_of(kind)) continue;
    // "walk.v2.mp4" gives "walk.v2", "walk" stays whole, and ".mp4" leaves an empty name, which is
    // refused.
    const auto dot = file.rfind('.');
    std::string name(dot == std::string_view::npos ? file : file.substr(0, dot));
    if (name.empty()) return std::nullopt;
    return EntryAsset{kind, std::move(name)};
  }
  return std::nullopt;
}

Result<PackManifest> parse_pack_manifest(std::string_view text) {
  return read_strict_json(text, [](const json& document) -> Result<PackManifest> {
    if (!document.is_object()) return json_fail("the manifest", "an object", document);
    const json& format = *TRY(json_member(document, "", "format"));
    if (!format.is_number_integer() || format.get<std::int64_t>() != 1)
      return json_fail("format", "1", format);
    const json& pack = *TRY(json_member(document, "", "pack"));
    if (!pack.is_string() || !is_valid_pack_name(pack.get_ref<const std::string&>()))
      return json_fail("pack", "a pack name", pack);

    PackManifest manifest;
    manifest.pack = pack.get<std::string>();
    // The three lambdas below append through this reference, so manifest has to outlive them.
    PackContents& contents = manifest.contents;
    TRY(read_kind(
        document, AssetKind::Video,
        [&](const std::string& name, const json& record, const std::string& field) -> Result<void> {
          VideoClip clip;
          clip.name = name;
          clip.frame_rate = TRY(positive(record, field, "frame_rate", 1000));
          clip.frame_count = TRY(whole(record, field, "frame_count", 100'000'000));
          contents.videos.push_back(std::move(clip));
          return {};
        }));
    TRY(read_kind(
        document, AssetKind::Sprite,
        [&](const std::string& name, const json& record, const std::string& field) -> Result<void> {
          Sprite sprite;
          sprite.name = name;
          // The limit of 65536 keeps the cast from long to int exact.
          sprite.width = static_cast<int>(TRY(whole(record, field, "width", 65536)));
          sprite.height = static_cast<int>(TRY(whole(record, field, "height", 65536)));
          contents.sprites.push_back(std::move(sprite));
          return {};
        }));
    TRY(read_kind(
        document, AssetKind::Audio,
        [&](const std::string& name, const json& record, const std::string& field) -> Result<void> {
          AudioClip clip;
          clip.name = name;
          clip.length = TRY(positive(record, field, "length", 1e7));
          contents.audio.push_back(std::move(clip));
          return {};
        }));
    return manifest;
  });
}

// On failure, some assets may already have their source set, so contents should not be used then.
Result<void> assign_sources(PackContents& contents, const std::vector<std::string>& asset_files) {
  // The kind is part of the key, so a video and an audio clip may share a name. The values point
  // into asset_files, which outlives the map.
  std::map<std::pair<AssetKind, std::string>, const std::string*> file_of;
  for (const auto& file : asset_files) {
    auto asset = asset_of_entry(file);
    if (!asset) return pack_failure(PackError::Corrupt, "'" + file + "' is not an asset file");
    file_of.emplace(std::pair{asset->kind, asset->name}, &file);
  }
  // The first mismatch is kept here, outside the lambda, and makes the later claim calls return
  // before they overwrite it.
  std::optional<std::string> problem;
  // The assets parameter is generic because the three vectors hold different types.
  auto claim = [&](AssetKind kind, auto& assets) {
    const std::string folder(folder_of(kind));
    for (auto& asset : assets) {
      if (problem) return;
      auto it = file_of.find({kind, asset.name});
      if (it == file_of.end()) {
        problem = "the manifest lists the " + folder + " asset '" + asset.name +
                  "', which has no file in " + folder + "/";
        return;
      }
      asset.source = *it->second;
      // Taking out a claimed file means that whatever is left at the end has no record. It also
      // means that a second asset of the same kind and name finds no file and is reported.
      file_of.erase(it);
    }
  };
  claim(AssetKind::Video, contents.videos);
  claim(AssetKind::Sprite, contents.sprites);
  claim(AssetKind::Audio, contents.audio);
  if (problem) return pack_failure(PackError::Corrupt, *problem);
  // The map is ordered by kind, then name, so the file named in the message does not depend on the
  // order of asset_files.
  if (!file_of.empty())
    return pack_failure(PackError::Corrupt,
                        "'" + *file_of.begin()->second + "' has no record in the manifest");
  return {};
}

}  // namespace engine::common
