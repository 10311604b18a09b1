#pragma once

// A pack manifest record from what a content file really holds, probed with FFmpeg
// (tools/content/media_probe.h): a clip's frame rate and picture count, a picture's size,
// a sound's length. The record's source is the file.

#include <string>
#include <vector>

#include "engine/media/assets.h"
#include "game/content/media_catalogue.h"

namespace tools {

// The record of `asset`'s kind is filled in; `why` says why the file cannot be packed
// (the errors check-content finds in it, by the same rules: tools/content/content_rules.h),
// empty when it can; `warnings` are what check-content warns of.
struct Probed {
  engine::VideoClip clip;
  engine::Sprite picture;
  engine::AudioClip sound;
  std::string why;
  std::vector<std::string> warnings;
};

Probed probe_asset(const game::MediaAsset& asset, const std::string& file);

}  // namespace tools
