#pragma once

// A level pack read from the store: its assets by name, each pointing at its unpacked file
// (`source`) with the manifest's timing and size, for a decoder to open.
//
// The pack and every asset taken from it share a lease: while any of them lives, the files
// they name may still be opened, so the delivery does not put an update of the pack in
// their place (it watches the lease through a weak pointer). Unloading gives up the pack's
// own share; assets already taken keep theirs.

#include <map>
#include <memory>
#include <string>

#include "engine/platform/packs.h"

namespace engine::desktop {

class StoredLevelPack final : public LevelPack {
 public:
  using Lease = std::shared_ptr<const void>;
  StoredLevelPack(std::string name, const PackContents& contents, Lease lease);

  const std::string& name() const override { return name_; }
  bool loaded() const override { return loaded_; }
  std::shared_ptr<VideoClip> load_video(std::string_view asset) const override;
  std::shared_ptr<Sprite> load_sprite(std::string_view asset) const override;
  std::shared_ptr<AudioClip> load_audio(std::string_view asset) const override;
  // Assets already handed out are shared, so they stay usable.
  void unload() override;

 private:
  template <typename Asset>
  using Table = std::map<std::string, std::shared_ptr<Asset>, std::less<>>;

  std::string name_;
  Lease lease_;
  bool loaded_ = true;
  Table<VideoClip> videos_;
  Table<Sprite> sprites_;
  Table<AudioClip> audio_;
};

}  // namespace engine::desktop
