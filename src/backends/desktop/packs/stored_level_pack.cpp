/*
 * Keeps a pack's assets in three tables by name, filled once from the contents and emptied by
 * unload. Each load call is a plain lookup that opens no file, and repeated loads of a name share
 * one object. After unload every lookup gives null.
 */
#include "backends/desktop/packs/stored_level_pack.h"

#include <vector>

namespace engine::desktop {

namespace {

template <typename Asset>
std::map<std::string, std::shared_ptr<Asset>, std::less<>> table_of(
    const std::vector<Asset>& assets) {
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> table;
  // Copies each asset, so the contents need not outlive the constructor. emplace keeps the first
  // of two assets with the same name.
  for (const auto& asset : assets) table.emplace(asset.name, std::make_shared<Asset>(asset));
  return table;
}

template <typename Table>
auto find_in(const Table& table, std::string_view name) -> typename Table::mapped_type {
  // The table's std::less<> lets a string_view be looked up without building a string.
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

StoredLevelPack::StoredLevelPack(std::string name, const PackContents& contents)
    : name_(std::move(name)),
      videos_(table_of(contents.videos)),
      sprites_(table_of(contents.sprites)),
      audio_(table_of(contents.audio)) {}

std::shared_ptr<VideoClip> StoredLevelPack::load_video(std::string_view asset) const {
  return find_in(videos_, asset);
}

std::shared_ptr<Sprite> StoredLevelPack::load_sprite(std::string_view asset) const {
  return find_in(sprites_, asset);
}

std::shared_ptr<AudioClip> StoredLevelPack::load_audio(std::string_view asset) const {
  return find_in(audio_, asset);
}

void StoredLevelPack::unload() {
  loaded_ = false;
  videos_.clear();
  sprites_.clear();
  audio_.clear();
}

}  // namespace engine::desktop
