/*
 * Measures a media file by really decoding it: a clip's first pictures with their sound, or a
 * whole sound, while a picture card is only held to the size limit. Failures come back as the
 * error text of the step that refused the file.
 */
#include "backends/desktop/video/media_check.h"

#include <span>

#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/audio/sound_clips.h"
#include "backends/desktop/media_limits.h"
#include "backends/desktop/video/clip_decoder.h"

namespace engine::desktop {

Result<ClipReport> check_clip(const std::string& path, int first_pictures) {
  ClipReport report;
  ClipDecoderOptions options;
  options.audio_rate = kMixRate;
  options.audio = [&report](std::span<const float> samples) {
    // The samples interleave two channels, so 1024 floats count as 512 stereo frames.
    report.sound_samples += static_cast<long>(samples.size() / 2);
  };
  auto decoder = TRY(ClipDecoder::open(path, std::move(options)));
  report.frame_rate = decoder->frame_rate();
  report.length = decoder->length();
  report.frame_count = decoder->frame_count();
  report.width = decoder->width();
  report.height = decoder->height();
  report.has_audio = decoder->has_audio();
  while (report.pictures_decoded < first_pictures && decoder->next()) ++report.pictures_decoded;
  // A clip that opens but yields no picture still fails, with the decoder's own reason when it has
  // one.
  if (report.pictures_decoded == 0)
    return Error{decoder->error().empty() ? "no picture could be decoded" : decoder->error()};
  return report;
}

Result<SoundReport> check_sound(const std::string& path) {
  auto samples = TRY(decode_sound_file(path));
  return SoundReport{static_cast<double>(samples->size()) / 2 / kMixRate};
}

Result<void> check_picture(const std::string& path) {
  if (auto refused = MediaLimits{}.refuse_png(path)) return Error{*refused};
  return {};
}

}  // namespace engine::desktop
