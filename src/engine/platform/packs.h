#pragma once

// Level pack delivery: retrieve a named pack asynchronously.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/assets.h"

namespace engine {

enum class PackError {
  None = 0,  // the distinct no-error value
  NetworkUnavailable,
  NotFound,
  Corrupt,
  InsufficientStorage,
  Internal,
};

std::string_view to_string(PackError error);

// What a pack holds, by asset: how content is described to a delivery that makes packs
// (the headless one, the content tools).
struct PackContents {
  std::vector<VideoClip> videos;
  std::vector<Sprite> sprites;
  std::vector<AudioClip> audio;
};

// A loaded pack: named clips, pictures and audio. After `unload` it reads as empty (every
// load returns null), while assets already taken from it stay usable.
class LevelPack {
 public:
  virtual ~LevelPack() = default;
  virtual const std::string& name() const = 0;
  virtual bool loaded() const = 0;
  virtual std::shared_ptr<VideoClip> load_video(std::string_view asset) const = 0;
  virtual std::shared_ptr<Sprite> load_sprite(std::string_view asset) const = 0;
  virtual std::shared_ptr<AudioClip> load_audio(std::string_view asset) const = 0;
  virtual void unload() = 0;
};

// One retrieval. Polled on the main thread; `pack` is set once done with no error.
class PackRequest {
 public:
  virtual ~PackRequest() = default;
  virtual bool done() const = 0;
  virtual PackError error() const = 0;
  virtual float progress() const = 0;  // 0..1
  virtual std::shared_ptr<LevelPack> pack() const = 0;
};

class PackDelivery {
 public:
  virtual ~PackDelivery() = default;
  // Never null: a retrieval that cannot even begin is a request done with its error.
  virtual std::shared_ptr<PackRequest> retrieve(std::string_view name) = 0;
  // Called once a frame on the main thread (by the engine's media phase) so that the
  // delivery can move requests on without threads of its own where it has none.
  virtual void poll(double /*now*/) {}
};

}  // namespace engine
