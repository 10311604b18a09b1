#pragma once

// What a media file really holds, read with libavformat/libavcodec (not guessed from its
// name): its streams, size, frame rate, frames, lengths, whether it starts on a keyframe
// and whether its first pictures and sounds decode.

#include <filesystem>
#include <string>

namespace content {

struct MediaProbe {
  bool opened = false;
  std::string error;  // why it could not be opened or decoded; empty when it could

  bool has_video = false;
  int width = 0, height = 0;
  double frame_rate = 0;
  long frame_count = 0;  // video packets, or decoded pictures with `decode_all`
  bool starts_on_keyframe = false;
  bool video_decodes = false;

  bool has_audio = false;
  double audio_length = 0;  // seconds
  bool audio_decodes = false;

  double video_length() const { return frame_rate > 0 ? frame_count / frame_rate : 0; }
};

// Reads every packet of `file` and decodes its first picture and sound; with
// `decode_all`, decodes every picture and counts those instead.
MediaProbe probe_media(const std::filesystem::path& file, bool decode_all = false);

}  // namespace content
