/*
 * One media file becomes either a usable manifest record or a reason why not. The probe runs
 * first, and a file that does not open returns at once with empty records. Otherwise the asset's
 * kind decides which stream and measurements are required.
 */
#include "tools/packs/asset_record.h"

#include "tools/content/media_probe.h"

namespace tools {

Probed probe_asset(const game::MediaAsset& asset, const std::string& file) {
  Probed probed;
  const content::MediaProbe probe = content::probe_media(file);
  if (!probe.opened) {
    probed.why = probe.error.empty() ? "cannot be opened" : probe.error;
    return probed;
  }
  switch (asset.kind) {
    case game::MediaKind::Video:
      // The record below is filled even when this test fails, so callers must look at `why` before
      // using it: 30 frames per second with 0 frames still gives a clip.
      if (!probe.has_video || !probe.video_decodes || probe.frame_rate <= 0 ||
          probe.frame_count <= 0)
        probed.why = "holds no video with a frame rate";
      probed.clip = {asset.name, probe.frame_rate, probe.frame_count, file};
      break;
    case game::MediaKind::Picture:
      if (!probe.has_video || !probe.video_decodes || probe.width <= 0 || probe.height <= 0)
        probed.why = "holds no picture";
      probed.picture = {asset.name, probe.width, probe.height, file};
      break;
    case game::MediaKind::Audio:
      if (!probe.has_audio || !probe.audio_decodes || probe.audio_length <= 0)
        probed.why = "holds no sound";
      probed.sound = {asset.name, probe.audio_length, file};
      break;
  }
  return probed;
}

}  // namespace tools
