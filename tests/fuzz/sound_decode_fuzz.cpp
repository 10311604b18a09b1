// A sound file as a hostile pack may deliver it, decoded whole from memory as the sound
// clips decode it: the decode ends with finite samples at the mixer's format or a one-line
// reason.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" {
#include <libavutil/log.h>
}

#include "backends/desktop/audio/sound_clips.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::desktop;
  av_log_set_level(AV_LOG_QUIET);
  auto decoded = decode_sound_bytes(std::span<const std::uint8_t>(data, size));
  if (!decoded) {
    if (decoded.error().message.empty()) std::abort();
    return 0;
  }
  const Samples& samples = *decoded.value();
  if (samples.empty() || samples.size() % 2 != 0) std::abort();
  for (float sample : samples)
    if (!std::isfinite(sample)) std::abort();
  return 0;
}
