#include "backends/desktop/audio/frame_resampler.h"

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace engine::desktop {
namespace {

// Past these a frame is damage, not sound: libswresample takes at most 64 channels, and
// no codec the game plays makes more than a few thousand samples a frame.
constexpr int kMaxChannels = 64;
constexpr int kMaxRate = 768000;
constexpr int kMaxFrameSamples = 1 << 16;

// Whether every plane the frame's description calls for is there and holds its samples.
bool planes_present(const AVFrame& frame) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const int channels = frame.ch_layout.nb_channels;
  const int planes = av_sample_fmt_is_planar(format) ? channels : 1;
  const int per_plane = av_sample_fmt_is_planar(format) ? 1 : channels;
  const std::int64_t bytes =
      static_cast<std::int64_t>(frame.nb_samples) * per_plane * av_get_bytes_per_sample(format);
  if (!frame.extended_data || frame.linesize[0] < bytes) return false;
  for (int i = 0; i < planes; ++i)
    if (!frame.extended_data[i]) return false;
  return true;
}

}  // namespace

FrameResampler::~FrameResampler() {
  swr_free(&context_);
}

bool FrameResampler::configure(const AVFrame& frame) {
  const AVChannelLayout& layout = frame.ch_layout;
  const std::uint64_t mask = layout.order == AV_CHANNEL_ORDER_NATIVE ? layout.u.mask : 0;
  if (context_ && frame.sample_rate == in_rate_ && frame.format == in_format_ &&
      layout.nb_channels == in_channels_ && mask == in_mask_ &&
      static_cast<int>(layout.order) == in_order_)
    return true;
  swr_free(&context_);
  in_rate_ = 0;
  // A layout without named channels (a damaged header's count alone) is mixed down as the
  // usual layout of that many channels.
  AVChannelLayout in{};
  if (layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&layout) == 0) {
    av_channel_layout_default(&in, layout.nb_channels);
  } else if (av_channel_layout_copy(&in, &layout) < 0) {
    return false;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  const bool made = swr_alloc_set_opts2(&context_, &stereo, AV_SAMPLE_FMT_FLT, out_rate_, &in,
                                        static_cast<AVSampleFormat>(frame.format),
                                        frame.sample_rate, 0, nullptr) >= 0 &&
                    swr_init(context_) >= 0;
  av_channel_layout_uninit(&in);
  if (!made) {
    swr_free(&context_);
    return false;
  }
  in_rate_ = frame.sample_rate;
  in_format_ = frame.format;
  in_channels_ = layout.nb_channels;
  in_mask_ = mask;
  in_order_ = static_cast<int>(layout.order);
  return true;
}

bool FrameResampler::convert(const AVFrame& frame, std::vector<float>& out) {
  const bool described = frame.nb_samples > 0 && frame.nb_samples <= kMaxFrameSamples &&
                         frame.ch_layout.nb_channels > 0 &&
                         frame.ch_layout.nb_channels <= kMaxChannels && frame.sample_rate > 0 &&
                         frame.sample_rate <= kMaxRate && frame.format >= 0 &&
                         frame.format < AV_SAMPLE_FMT_NB &&
                         av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame.format)) > 0;
  if (!described || !planes_present(frame)) {
    ++dropped_;
    return false;
  }
  // A change of description mid-stream: what the old converter holds is let out first.
  if (context_ && (frame.sample_rate != in_rate_ || frame.format != in_format_ ||
                   frame.ch_layout.nb_channels != in_channels_))
    flush(out);
  if (!configure(frame)) {
    ++dropped_;
    return false;
  }
  const int room = swr_get_out_samples(context_, frame.nb_samples);
  if (room <= 0) return true;  // all of it held back by the converter for now
  run(frame.extended_data, frame.nb_samples, room, out);
  return true;
}

void FrameResampler::flush(std::vector<float>& out) {
  if (!context_) return;
  const int room = swr_get_out_samples(context_, 0);
  if (room > 0) run(nullptr, 0, room, out);
}

void FrameResampler::reset() {
  swr_free(&context_);
  in_rate_ = 0;
}

void FrameResampler::run(const std::uint8_t* const* in, int in_samples, int out_room,
                         std::vector<float>& out) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(out_room) * 2);
  auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
  const int made =
      swr_convert(context_, &target, out_room, const_cast<const std::uint8_t**>(in), in_samples);
  out.resize(at + static_cast<std::size_t>(std::max(made, 0)) * 2);
}

}  // namespace engine::desktop
