/*
 * Serves a pack's assets from memory. The constructor copies the described assets into three
 * tables keyed by asset name, and a load looks the name up in the table of its kind. Loads hand
 * out the stored object itself, so two loads of one name share it. After unloading the tables are
 * empty and loads return null.
 */
#include "backends/common/packs/contents_level_pack.h"

#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace engine::common {

namespace {

// The transparent comparator lets find_in search with a string_view without building a
// std::string.
template <typename Asset>
using AssetTable = std::map<std::string, std::shared_ptr<Asset>, std::less<>>;

template <typename Asset>
AssetTable<Asset> table_of(const std::vector<Asset>& assets) {
  AssetTable<Asset> table;
  // emplace keeps the first asset of a name, so a later one with the same name is dropped.
  for (const auto& asset : assets) table.emplace(asset.name, std::make_shared<Asset>(asset));
  return table;
}

template <typename Asset>
std::shared_ptr<Asset> find_in(const AssetTable<Asset>& table, std::string_view name) {
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

class ContentsLevelPack final : public LevelPack {
 public:
  ContentsLevelPack(std::string name, const PackContents& contents)
      : name_(std::move(name)),
        videos_(table_of(contents.videos)),
        sprites_(table_of(contents.sprites)),
        audio_(table_of(contents.audio)) {}

  const std::string& name() const override { return name_; }
  bool loaded() const override { return loaded_; }
  std::shared_ptr<VideoClip> load_video(std::string_view asset) const override {
    return find_in(videos_, asset);
  }
  std::shared_ptr<Sprite> load_sprite(std::string_view asset) const override {
    return find_in(sprites_, asset);
  }
  std::shared_ptr<AudioClip> load_audio(std::string_view asset) const override {
    return find_in(audio_, asset);
  }
  // Assets already handed out are shared, so they outlive the tables.
  void unload() override {
    // Nothing sets this back to true: a pack to be used again has to be made anew.
    loaded_ = false;
    videos_.clear();
    sprites_.clear();
    audio_.clear();
  }

 private:
  std::string name_;
  bool loaded_ = true;
  AssetTable<VideoClip> videos_;
  AssetTable<Sprite> sprites_;
  AssetTable<AudioClip> audio_;
};

}  // namespace

std::shared_ptr<LevelPack> make_contents_level_pack(std::string name,
                                                    const PackContents& contents) {
  return std::make_shared<ContentsLevelPack>(std::move(name), contents);
}

}  // namespace engine::common
