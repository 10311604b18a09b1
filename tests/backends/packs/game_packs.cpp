/*
 * Builds zip archives from the game's synthetic level content and publishes them in a folder with
 * a matching catalog. The archives stay in memory until the end, so the catalog is made from the
 * same bytes that were written.
 */
#include "backends/packs/game_packs.h"

#include <stdexcept>

#include "game/content/media_names.h"
#include "game/content/synthetic_content.h"

namespace engine::test_packs {

std::string game_asset_data(const std::string& asset) {
  return "asset " + asset;
}

PackBuilder game_pack(int level) {
  const std::string name = game::media_names::pack_name(level);
  auto contents = game::synthetic_pack(name);
  // Thrown for a level with no synthetic pack. In `write_game_packs` this leaves the earlier
  // archives on disk but no new catalog.
  if (!contents) throw std::invalid_argument("no level pack " + name);
  PackBuilder builder(name);
  for (const auto& clip : contents->videos)
    builder.video(clip.name, clip.frame_rate, clip.frame_count, game_asset_data(clip.name));
  for (const auto& sprite : contents->sprites)
    builder.sprite(sprite.name, sprite.width, sprite.height, game_asset_data(sprite.name));
  for (const auto& audio : contents->audio)
    builder.audio(audio.name, audio.length, game_asset_data(audio.name));
  return builder;
}

void write_game_packs(const std::filesystem::path& folder, const std::vector<int>& levels) {
  std::vector<CatalogItem> items;
  for (int level : levels) {
    const std::string name = game::media_names::pack_name(level);
    items.push_back({name, name + ".zip", game_pack(level).zip()});
    write_file(folder / items.back().file, items.back().archive);
  }
  write_file(folder / "catalog.json", catalog_json(items));
}

}  // namespace engine::test_packs
