// A clip file as a hostile pack may deliver it, read from memory through the decoder's own
// reading context: opening it ends with a decoder or a one-line reason, and decoding its
// first pictures and their sound gives pictures within the limits and finite samples.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "backends/desktop/video/clip_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::desktop;
  av_log_set_level(AV_LOG_QUIET);
  ClipDecoderOptions options;
  // Small limits keep each run short; the checks are the same at any size.
  options.limits = MediaLimits{.max_width = 256, .max_height = 256, .max_picture_bytes = 1 << 18};
  options.audio = [](std::span<const float> samples) {
    for (float sample : samples)
      if (!std::isfinite(sample)) std::abort();
  };
  auto opened = ClipDecoder::open_memory(std::span<const std::uint8_t>(data, size), options);
  if (!opened) {
    if (opened.error().message.empty()) std::abort();
    return 0;
  }
  ClipDecoder& decoder = *opened.value();
  if (decoder.frame_rate() <= 0 || decoder.frame_count() <= 0) std::abort();
  for (int i = 0; i < 8; ++i) {
    auto picture = decoder.next();
    if (!picture) break;
    const AVFrame& frame = *picture->frame;
    if (frame.width <= 0 || frame.height <= 0 || frame.width > 256 || frame.height > 256)
      std::abort();
    if (!frame.data[0] || !frame.data[1] || !frame.data[2]) std::abort();
  }
  decoder.rewind();
  (void)decoder.next();
  return 0;
}
