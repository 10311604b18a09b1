#pragma once

// The game's own verdict on a media file, for the content tools' check: a clip is opened
// exactly as the game's players open it (ClipDecoder, with the same probing or none) and
// its first pictures and sound are decoded; a sound is decoded whole as the sound clips
// decode it; a picture card is held to the same size limit as in the window. So anything
// the game cannot play fails here with the very line the game would log.

#include <string>

#include "engine/result.h"

namespace engine::desktop {

struct ClipReport {
  double frame_rate = 0;
  double length = 0;  // seconds
  long frame_count = 0;
  int width = 0;
  int height = 0;
  bool has_audio = false;
  long pictures_decoded = 0;  // of the first ones asked for
  long sound_samples = 0;     // stereo frames of sound decoded along those pictures
};

// Fails with the game's line: "file not found", "no video stream in the file", "a picture
// of WxH is larger than the limit of 4096x4096", "no picture could be decoded" ...
Result<ClipReport> check_clip(const std::string& path, int first_pictures = 3);

struct SoundReport {
  double seconds = 0;  // as decoded, at the mixer's rate
};

Result<SoundReport> check_sound(const std::string& path);

// A picture card: refused when its PNG header says it is past the window's size limit.
Result<void> check_picture(const std::string& path);

}  // namespace engine::desktop
