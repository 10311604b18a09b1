/*
 * Pulls pictures one at a time out of a media file and pushes the sound met on the way to a
 * callback. open() builds the FFmpeg contexts inside Impl, and next() feeds packets to the
 * decoders until the video one yields a picture, so sound read in between reaches the sink before
 * that picture is returned. Both kinds of packet come from one demuxer and share one position in
 * the file. Once the input has run out, next() gives pictures again only after a successful
 * rewind().
 */
#include "backends/desktop/video/clip_decoder.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "backends/desktop/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace engine::desktop {
namespace {

// av_frame_free takes the address of a pointer and nulls it; here that is the deleter's own copy.
// Freeing the frame also drops its references to the picture buffers.
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

std::shared_ptr<AVFrame> shared_frame(AVFrame* frame) {
  return std::shared_ptr<AVFrame>(frame, FrameFree{});
}

// The J variant has the same plane layout and differs in its full colour range, so both pass
// through without conversion.
bool is_yuv420(int format) {
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

struct ClipDecoder::Impl {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  SwrContext* resampler = nullptr;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  AVFrame* audio_frame = nullptr;
  int video_index = -1;
  int audio_index = -1;
  std::int64_t start_pts = AV_NOPTS_VALUE;
  double time_base = 0;
  double frame_rate = 0;
  bool input_done = false;  // every packet read and the decoder drained of input
  AudioSink audio_sink;
  int audio_rate = 48000;
  std::vector<float> audio_out;

  // The free calls accept members that are still null, so open() can give up at any step and let
  // this destructor release what exists so far.
  ~Impl() {
    sws_freeContext(scaler);
    swr_free(&resampler);
    av_frame_free(&decoded);
    av_frame_free(&audio_frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    avformat_close_input(&format);
  }

  // Sets up the decoder and resampler for the sound. audio_index is 0 or more only if this
  // succeeds, which is what has_audio() and the packet dispatch in next() rely on. audio_rate must
  // be set before the call.
  bool open_audio() {
    audio_index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audio_index < 0) return false;
    const AVCodecParameters* params = format->streams[audio_index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(params->codec_id);
    if (!codec) return fail_audio();
    audio = avcodec_alloc_context3(codec);
    if (!audio || avcodec_parameters_to_context(audio, params) < 0) return fail_audio();
    audio->thread_count = 1;
    if (avcodec_open2(audio, codec, nullptr) < 0) return fail_audio();
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, audio_rate, &audio->ch_layout,
                            audio->sample_fmt, audio->sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0)
      return fail_audio();
    audio_frame = av_frame_alloc();
    return true;
  }

  // A clip whose sound cannot be decoded still plays its pictures, silently.
  bool fail_audio() {
    avcodec_free_context(&audio);
    swr_free(&resampler);
    audio_index = -1;
    return false;
  }

  // Sends one packet, then takes out every frame it yields, so the decoder has room for the next
  // packet. A null packet drains the decoder at the end of the file. A packet it refuses is
  // dropped.
  void decode_audio(const AVPacket* audio_packet) {
    if (avcodec_send_packet(audio, audio_packet) < 0) return;
    while (avcodec_receive_frame(audio, audio_frame) >= 0) {
      // An upper bound in samples per channel, counting what the resampler still holds; stereo
      // needs twice as many floats. If 1114 samples come out, the sink gets 2228 floats, however
      // much room was reserved.
      const int room = swr_get_out_samples(resampler, audio_frame->nb_samples);
      if (room <= 0) continue;
      audio_out.resize(static_cast<std::size_t>(room) * 2);
      // Interleaved output has a single plane, so one pointer is enough for both channels.
      auto* out = reinterpret_cast<std::uint8_t*>(audio_out.data());
      const int made =
          swr_convert(resampler, &out, room, const_cast<const std::uint8_t**>(audio_frame->data),
                      audio_frame->nb_samples);
      // The span points into audio_out, which the next frame overwrites, so the sink must use or
      // copy the samples before it returns.
      if (made > 0) audio_sink(std::span<const float>(audio_out.data(), std::size_t(made) * 2));
    }
  }

  // The picture in 4:2:0 planes: decoders' own frames are referenced, others converted.
  std::shared_ptr<AVFrame> to_yuv420(AVFrame* frame) {
    AVFrame* out = av_frame_alloc();
    if (!out) return {};
    if (is_yuv420(frame->format)) {
      // Moves the buffer references without copying pixels and leaves the source frame empty for
      // the next receive.
      av_frame_move_ref(out, frame);
      return shared_frame(out);
    }
    // Takes ownership before the steps that can fail, so the early returns below free the frame.
    auto owned = shared_frame(out);
    out->format = AV_PIX_FMT_YUV420P;
    out->width = frame->width;
    out->height = frame->height;
    // The buffer sizes are worked out from the format, width and height, which must be set first.
    if (av_frame_get_buffer(out, 0) < 0) return {};
    // Reuses the scaler while size and format stay the same. When they change, the call frees the
    // old context and returns another, so the result must replace the member.
    scaler = sws_getCachedContext(
        scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
        frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return {};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, out->data, out->linesize);
    out->pts = frame->pts;
    out->best_effort_timestamp = frame->best_effort_timestamp;
    av_frame_unref(frame);
    return owned;
  }
};

ClipDecoder::ClipDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ClipDecoder::~ClipDecoder() = default;

bool ClipDecoder::has_audio() const {
  return impl_->audio_index >= 0;
}

std::unique_ptr<ClipDecoder> ClipDecoder::open(const std::string& path, std::string& error,
                                               AudioSink audio, int audio_rate) {
  auto impl = std::make_unique<Impl>();
  int code = avformat_open_input(&impl->format, path.c_str(), nullptr, nullptr);
  if (code < 0) {
    error = code == AVERROR(ENOENT) ? "file not found"
                                    : "cannot read the file (" + av_error_text(code) + ")";
    return nullptr;
  }
  // MP4 headers already describe every stream; probing packets costs 12-19 ms more.
  const bool described = std::strstr(impl->format->iformat->name, "mp4") != nullptr;
  if (!described && (code = avformat_find_stream_info(impl->format, nullptr)) < 0) {
    error = "not a readable clip (" + av_error_text(code) + ")";
    return nullptr;
  }
  impl->video_index = av_find_best_stream(impl->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (impl->video_index < 0) {
    error = "no video stream in the file";
    return nullptr;
  }
  AVStream* stream = impl->format->streams[impl->video_index];
  const AVCodecParameters* params = stream->codecpar;
  const AVCodec* codec = avcodec_find_decoder(params->codec_id);
  if (!codec) {
    const char* name = avcodec_get_name(params->codec_id);
    error = std::string("unsupported video codec '") + (name ? name : "unknown") + "'";
    return nullptr;
  }
  impl->video = avcodec_alloc_context3(codec);
  if (!impl->video || avcodec_parameters_to_context(impl->video, params) < 0) {
    error = "cannot set up the video decoder";
    return nullptr;
  }
  impl->video->thread_count = 1;
  if ((code = avcodec_open2(impl->video, codec, nullptr)) < 0) {
    error =
        std::string("unsupported video codec '") + codec->name + "' (" + av_error_text(code) + ")";
    return nullptr;
  }

  // Prefers the average rate and falls back on the stream's base rate when the average is unknown.
  // If neither is usable the rate stays 0 and the clip is refused below, because indexes and
  // length depend on it.
  AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  impl->frame_rate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  impl->time_base = av_q2d(stream->time_base);
  impl->start_pts = stream->start_time;
  impl->packet = av_packet_alloc();
  impl->decoded = av_frame_alloc();
  impl->audio_rate = audio_rate;
  if (audio) {
    impl->audio_sink = std::move(audio);
    impl->open_audio();
  }
  // The demuxer skips the packets of every stream that is not played (the sound too, with
  // no one to hear it) instead of reading them only to drop them.
  for (unsigned i = 0; i < impl->format->nb_streams; ++i) {
    const int index = static_cast<int>(i);
    if (index != impl->video_index && index != impl->audio_index)
      impl->format->streams[i]->discard = AVDISCARD_ALL;
  }
  if (impl->frame_rate <= 0 || params->width <= 0 || params->height <= 0) {
    error = "the video stream has no frame rate or size";
    return nullptr;
  }

  // Only the pointer moves: Impl and its format context stay where they are, so stream and params
  // remain valid below.
  auto decoder = std::unique_ptr<ClipDecoder>(new ClipDecoder(std::move(impl)));
  decoder->frame_rate_ = decoder->impl_->frame_rate;
  decoder->width_ = params->width;
  decoder->height_ = params->height;
  if (stream->nb_frames > 0) {
    decoder->frame_count_ = static_cast<long>(stream->nb_frames);
  } else {
    // Without a stored frame count, the duration gives an estimate: 2.5 seconds at 24 frames per
    // second make 60. The stream's duration is in its own time base, the container's in
    // AV_TIME_BASE units.
    double seconds = stream->duration != AV_NOPTS_VALUE
                         ? static_cast<double>(stream->duration) * decoder->impl_->time_base
                         : static_cast<double>(decoder->impl_->format->duration) / AV_TIME_BASE;
    decoder->frame_count_ = std::max(0L, std::lround(seconds * decoder->frame_rate_));
  }
  decoder->length_ = decoder->frame_count_ / decoder->frame_rate_;
  if (decoder->frame_count_ <= 0) {
    error = "the video stream has no frames";
    return nullptr;
  }
  return decoder;
}

// Asks the decoder for a picture first and reads another packet only when it wants more input. One
// picture may take several packets, and one packet may release several pictures over successive
// calls.
std::optional<DecodedFrame> ClipDecoder::next() {
  Impl& d = *impl_;
  for (;;) {
    const int received = avcodec_receive_frame(d.video, d.decoded);
    if (received >= 0) {
      std::int64_t pts = d.decoded->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = d.decoded->pts;
      // When the container gives no start time, the first picture's timestamp becomes zero for the
      // clip, and rewind() later seeks to it.
      if (d.start_pts == AV_NOPTS_VALUE) d.start_pts = pts == AV_NOPTS_VALUE ? 0 : pts;
      const double time =
          pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts - d.start_pts) * d.time_base;
      DecodedFrame out;
      out.time = std::max(0.0, time);
      // Rounding absorbs coarse timestamps: with a time base of 1/1000 at 30 frames per second, a
      // picture at 33 gives 0.033 × 30 = 0.99, which is index 1, where truncation would give 0.
      out.index = std::lround(out.time * d.frame_rate);
      out.frame = d.to_yuv420(d.decoded);
      if (!out.frame) {
        error_ = "out of memory for a picture";
        return std::nullopt;
      }
      return out;
    }
    // The decoder is fully drained. error_ stays as it is, so a read error noted earlier can still
    // be seen by the caller.
    if (received == AVERROR_EOF) return std::nullopt;
    if (received != AVERROR(EAGAIN)) {
      error_ = "cannot decode the video (" + av_error_text(received) + ")";
      return std::nullopt;
    }
    if (d.input_done) return std::nullopt;

    const int read = av_read_frame(d.format, d.packet);
    if (read < 0) {
      // The end of the file (or a read error, treated as a shorter clip): drain the decoder.
      if (read != AVERROR_EOF) error_ = "the clip ends early (" + av_error_text(read) + ")";
      d.input_done = true;
      // A null packet makes the decoder release the pictures it holds back for reordering; without
      // it the last ones would be lost. The loop then collects them until AVERROR_EOF.
      avcodec_send_packet(d.video, nullptr);
      if (d.audio) d.decode_audio(nullptr);
      continue;
    }
    if (d.packet->stream_index == d.video_index) {
      const int sent = avcodec_send_packet(d.video, d.packet);
      // A damaged packet loses its picture; the decoder goes on with the next one.
      (void)sent;
    } else if (d.packet->stream_index == d.audio_index && d.audio) {
      d.decode_audio(d.packet);
    }
    // The packet is reused for each read, so its data must be released whichever stream it
    // belonged to.
    av_packet_unref(d.packet);
  }
}

bool ClipDecoder::rewind() {
  Impl& d = *impl_;
  const std::int64_t start = d.start_pts == AV_NOPTS_VALUE ? 0 : d.start_pts;
  // The backward flag picks a keyframe at or before the start, from which decoding can begin.
  const int code = av_seek_frame(d.format, d.video_index, start, AVSEEK_FLAG_BACKWARD);
  if (code < 0) {
    error_ = "cannot go back to the start of the clip (" + av_error_text(code) + ")";
    return false;
  }
  // Discards pictures left from the old position and ends the drained state, in which the decoder
  // accepts no more packets.
  avcodec_flush_buffers(d.video);
  if (d.audio) {
    avcodec_flush_buffers(d.audio);
    // Closing drops the samples buffered from the old position, so they don't sound at the new
    // start; the resampler must then be initialised again.
    swr_close(d.resampler);
    swr_init(d.resampler);
  }
  d.input_done = false;
  error_.clear();
  return true;
}

}  // namespace engine::desktop
