/*
 * Builds one table per asset kind from the pack's contents, and answers loads by name from them.
 * Each asset is copied once, at construction, so repeated loads of a name share one object.
 */
#include "backends/desktop/packs/stored_level_pack.h"

#include <vector>

namespace engine::desktop {

namespace {

// The asset, holding a share of the lease for as long as it lives.
template <typename Asset>
std::shared_ptr<Asset> leased(const Asset& asset, const StoredLevelPack::Lease& lease) {
  struct Held {
    StoredLevelPack::Lease lease;
    Asset asset;
  };
  auto held = std::make_shared<Held>(Held{lease, asset});
  // The returned pointer shows only the asset but owns the whole Held, so the lease goes when the
  // last user of the asset does.
  return std::shared_ptr<Asset>(held, &held->asset);
}

template <typename Asset>
std::map<std::string, std::shared_ptr<Asset>, std::less<>> table_of(
    const std::vector<Asset>& assets, const StoredLevelPack::Lease& lease) {
  std::map<std::string, std::shared_ptr<Asset>, std::less<>> table;
  // emplace keeps the first asset when a name comes twice.
  for (const auto& asset : assets) table.emplace(asset.name, leased(asset, lease));
  return table;
}

template <typename Table>
auto find_in(const Table& table, std::string_view name) -> typename Table::mapped_type {
  // std::less<> lets the string_view be looked up without building a string.
  auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

}  // namespace

// The tables read the member lease_, since the parameter has been moved from; lease_ must
// therefore stay declared before them.
StoredLevelPack::StoredLevelPack(std::string name, const PackContents& contents, Lease lease)
    : name_(std::move(name)),
      lease_(std::move(lease)),
      videos_(table_of(contents.videos, lease_)),
      sprites_(table_of(contents.sprites, lease_)),
      audio_(table_of(contents.audio, lease_)) {}

std::shared_ptr<VideoClip> StoredLevelPack::load_video(std::string_view asset) const {
  return find_in(videos_, asset);
}

std::shared_ptr<Sprite> StoredLevelPack::load_sprite(std::string_view asset) const {
  return find_in(sprites_, asset);
}

std::shared_ptr<AudioClip> StoredLevelPack::load_audio(std::string_view asset) const {
  return find_in(audio_, asset);
}

// Clearing the tables matters as much as resetting lease_, because each entry holds a share too.
// Later loads return null.
void StoredLevelPack::unload() {
  loaded_ = false;
  lease_.reset();
  videos_.clear();
  sprites_.clear();
  audio_.clear();
}

}  // namespace engine::desktop
