/*
 * Builds level packs from the game's own synthetic content, so names, timings and sizes match what
 * the game expects. write_game_packs calls game_pack for each published level, which fills each
 * file through game_asset_data; the finished archives then go into the catalog.
 */
#include "backends/packs/game_packs.h"

#include <stdexcept>

#include "game/content/media_names.h"
#include "game/content/synthetic_content.h"

namespace engine::test_packs {

// Revision 1 has no suffix; "map" at revision 2 gives "asset map, revision 2".
std::string game_asset_data(const std::string& asset, int revision) {
  if (revision == 1) return "asset " + asset;
  return "asset " + asset + ", revision " + std::to_string(revision);
}

PackBuilder game_pack(int level, int revision) {
  const std::string name = game::media_names::pack_name(level);
  auto contents = game::synthetic_pack(name);
  // A level without synthetic content throws here, before anything is built for it.
  if (!contents) throw std::invalid_argument("no level pack " + name);
  PackBuilder builder(name);
  for (const auto& clip : contents->videos)
    builder.video(clip.name, clip.frame_rate, clip.frame_count,
                  game_asset_data(clip.name, revision));
  for (const auto& sprite : contents->sprites)
    builder.sprite(sprite.name, sprite.width, sprite.height,
                   game_asset_data(sprite.name, revision));
  for (const auto& audio : contents->audio)
    builder.audio(audio.name, audio.length, game_asset_data(audio.name, revision));
  return builder;
}

void write_game_packs(const std::filesystem::path& folder,
                      const std::vector<PublishedPack>& packs) {
  std::vector<CatalogItem> items;
  for (const PublishedPack& pack : packs) {
    const std::string name = game::media_names::pack_name(pack.level);
    // A new revision under a new name, as make-packs publishes one.
    const std::string file =
        pack.revision == 1 ? name + ".zip" : name + "-r" + std::to_string(pack.revision) + ".zip";
    items.push_back({name, file, game_pack(pack.level, pack.revision).zip()});
    // Written from the item kept for the catalog, so the file and its catalog entry come from the
    // same bytes.
    write_file(folder / items.back().file, items.back().archive);
  }
  write_file(folder / "catalog.json", catalog_json(items));
}

}  // namespace engine::test_packs
