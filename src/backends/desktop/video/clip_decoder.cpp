/*
 * Turns one media file or memory buffer into a sequence of timed pictures, with its sound pushed
 * to a callback along the way. Both open functions hand their input to start(), which picks the
 * streams, opens the decoders and fixes the rate, size and frame count. From then on next() drives
 * everything: it reads packets, feeds both decoders and returns one picture per call, while sound
 * reaches the sink inside that same call. rewind() clears what a pass leaves behind so that next()
 * can run again, and the damage functions compare what the pass delivered with the frame count
 * fixed at opening.
 */
#include "backends/desktop/video/clip_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "backends/desktop/audio/frame_resampler.h"
#include "backends/desktop/av_error.h"
#include "backends/desktop/video/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace engine::desktop {
namespace {

// FFmpeg allocated the frame, so it must be freed by FFmpeg. av_frame_free also nulls the pointer
// it is given, which here is only the parameter's copy.
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

std::shared_ptr<AVFrame> shared_frame(AVFrame* frame) {
  return std::shared_ptr<AVFrame>(frame, FrameFree{});
}

// The two formats share one plane layout and differ in sample range (YUVJ is full range), so both
// pass unconverted and the frame's own format still tells which it is.
bool is_yuv420(int format) {
  return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
}

}  // namespace

// The FFmpeg state behind a decoder. The destructor body runs before the members are destroyed, so
// the codec contexts go while `input`, which owns `format`, is still alive.
struct ClipDecoder::Impl {
  std::unique_ptr<MediaInput> input;
  AVFormatContext* format = nullptr;  // input's
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  std::unique_ptr<FrameResampler> resampler;
  SwsContext* scaler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* decoded = nullptr;
  AVFrame* audio_frame = nullptr;
  int video_index = -1;
  int audio_index = -1;
  // The timestamp that counts as second 0, in ticks of `time_base`. It comes from the stream, or
  // from the first decoded picture when the stream has none, and is kept across rewinds so each
  // pass gives the same times.
  std::int64_t start_pts = AV_NOPTS_VALUE;
  double time_base = 0;
  double frame_rate = 0;
  bool input_done = false;  // every packet read and the decoder drained of input
  AudioSink audio_sink;
  int audio_rate = 48000;
  MediaLimits limits;
  // Reused for each sound frame to keep its capacity; the span given to the sink is therefore
  // valid only during that call.
  std::vector<float> audio_out;
  // This pass's count, for the damage line.
  long pictures_out = 0;
  // Pictures that decoded but that to_yuv420 turned down.
  long pictures_refused = 0;

  ~Impl() {
    sws_freeContext(scaler);
    av_frame_free(&decoded);
    av_frame_free(&audio_frame);
    av_packet_free(&packet);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
  }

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
    // Set up from each decoded frame, not from what the header declares.
    resampler = std::make_unique<FrameResampler>(audio_rate);
    audio_frame = av_frame_alloc();
    if (!audio_frame) return fail_audio();
    return true;
  }

  // A clip whose sound cannot be decoded still plays its pictures, silently.
  bool fail_audio() {
    // A null `audio` is what next() and rewind() test before touching sound, and an index of -1
    // makes start() discard the track's packets, so all three are cleared together.
    avcodec_free_context(&audio);
    resampler.reset();
    audio_index = -1;
    return false;
  }

  // Sends one packet and passes on every frame it yields, since a packet may hold several or none.
  // A null packet means the end of the sound: the decoder gives up its delayed frames, then the
  // resampler its remaining samples. A packet the decoder rejects is skipped.
  void decode_audio(const AVPacket* audio_packet) {
    if (avcodec_send_packet(audio, audio_packet) < 0) return;
    while (avcodec_receive_frame(audio, audio_frame) >= 0) {
      audio_out.clear();
      resampler->convert(*audio_frame, audio_out);
      av_frame_unref(audio_frame);
      if (!audio_out.empty()) audio_sink(std::span<const float>(audio_out));
    }
    if (!audio_packet) {
      audio_out.clear();
      resampler->flush(audio_out);
      if (!audio_out.empty()) audio_sink(std::span<const float>(audio_out));
    }
  }

  // The picture in 4:2:0 planes: decoders' own frames are referenced, others converted.
  // The scaler is set up from the frame's own size and format (which may change within a
  // clip, whatever its header said). A frame that cannot be shown safely is refused.
  std::shared_ptr<AVFrame> to_yuv420(AVFrame* frame) {
    // On success `frame` is left empty, ready for the next receive; on refusal it is untouched and
    // the caller must unref it.
    const auto pixels = static_cast<AVPixelFormat>(frame->format);
    const bool described = frame->width > 0 && frame->height > 0 &&
                           av_pix_fmt_desc_get(pixels) != nullptr &&
                           !limits.refuse(frame->width, frame->height);
    if (!described) return {};
    AVFrame* out = av_frame_alloc();
    if (!out) return {};
    auto owned = shared_frame(out);
    if (is_yuv420(frame->format)) {
      if (!frame->data[0] || !frame->data[1] || !frame->data[2]) return {};
      // Moves the buffer references without copying pixels. The buffers are reference counted, so
      // the picture stays valid after the decoder moves on.
      av_frame_move_ref(out, frame);
      return owned;
    }
    if (!sws_isSupportedInput(pixels)) return {};
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    out->format = AV_PIX_FMT_YUV420P;
    out->width = frame->width;
    out->height = frame->height;
    if (av_frame_get_buffer(out, 0) < 0) return {};
    // Returns the same context while size and format stay the same, and otherwise frees it and
    // makes a new one, so the result must replace `scaler`.
    scaler = sws_getCachedContext(scaler, frame->width, frame->height, pixels, frame->width,
                                  frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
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

// Also false for a clip that has sound when no sink was given, since the track is then not looked
// for.
bool ClipDecoder::has_audio() const {
  return impl_->audio_index >= 0;
}

Result<std::unique_ptr<ClipDecoder>> ClipDecoder::open(const std::string& path,
                                                       ClipDecoderOptions options) {
  return start(TRY(MediaInput::open_file(path, options.limits)), std::move(options));
}

Result<std::unique_ptr<ClipDecoder>> ClipDecoder::open_memory(std::span<const std::uint8_t> bytes,
                                                              ClipDecoderOptions options) {
  return start(TRY(MediaInput::open_memory(bytes, options.limits)), std::move(options));
}

namespace {

// Frames per second, or 0 when unknown. The average rate is preferred, with r_frame_rate as the
// fallback; 30000/1001 gives about 29.97. The check on `den` keeps a 0/0 rate from being divided.
double rate_of(const AVStream& stream) {
  const AVRational rate =
      stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
}

}  // namespace

Result<std::unique_ptr<ClipDecoder>> ClipDecoder::start(std::unique_ptr<MediaInput> input,
                                                        ClipDecoderOptions options) {
  auto impl = std::make_unique<Impl>();
  // Taken before `input` is moved from on the next line.
  impl->format = input->format();
  impl->input = std::move(input);
  impl->limits = options.limits;
  AVFormatContext* format = impl->format;
  int code = 0;
  // MP4 headers usually describe every stream; probing packets costs 12-19 ms more.
  bool probed = std::strstr(format->iformat->name, "mp4") == nullptr;
  // The demuxer's name is a comma-separated list that contains "mp4" among others, hence the
  // substring search above.
  if (probed && (code = avformat_find_stream_info(format, nullptr)) < 0)
    return Error{"not a readable clip (" + av_error_text(code) + ")"};
  impl->video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (impl->video_index < 0 && !probed) {
    probed = true;  // a header that names no video stream may still hold one
    if ((code = avformat_find_stream_info(format, nullptr)) < 0)
      return Error{"not a readable clip (" + av_error_text(code) + ")"};
    impl->video_index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  }
  if (impl->video_index < 0) return Error{"no video stream in the file"};
  AVStream* stream = format->streams[impl->video_index];
  if (!probed &&
      (rate_of(*stream) <= 0 || stream->codecpar->width <= 0 || stream->codecpar->height <= 0)) {
    // The header leaves the picture's size or rate to the stream itself (MPEG-4 part 2
    // in MP4): this file is probed after all.
    if ((code = avformat_find_stream_info(format, nullptr)) < 0)
      return Error{"not a readable clip (" + av_error_text(code) + ")"};
  }
  const AVCodecParameters* params = stream->codecpar;
  // The size is checked three times: here from the header, in the decoder through max_pixels, and
  // in to_yuv420 for each frame, because a stream may change size after its header.
  if (auto refused = impl->limits.refuse(params->width, params->height)) return Error{*refused};
  const AVCodec* codec = avcodec_find_decoder(params->codec_id);
  if (!codec) {
    const char* name = avcodec_get_name(params->codec_id);
    return Error{std::string("unsupported video codec '") + (name ? name : "unknown") + "'"};
  }
  impl->video = avcodec_alloc_context3(codec);
  if (!impl->video || avcodec_parameters_to_context(impl->video, params) < 0)
    return Error{"cannot set up the video decoder"};
  impl->video->thread_count = 1;
  // The decoder itself refuses pictures past the limit, whatever a frame's header says.
  impl->video->max_pixels = std::max<std::int64_t>(
      1, std::min<std::int64_t>(std::int64_t{impl->limits.max_width} * impl->limits.max_height,
                                impl->limits.max_picture_bytes / 4));
  if ((code = avcodec_open2(impl->video, codec, nullptr)) < 0)
    return Error{std::string("unsupported video codec '") + codec->name + "' (" +
                 av_error_text(code) + ")"};

  impl->frame_rate = rate_of(*stream);
  impl->time_base = av_q2d(stream->time_base);
  impl->start_pts = stream->start_time;
  impl->packet = av_packet_alloc();
  impl->decoded = av_frame_alloc();
  if (!impl->packet || !impl->decoded) return Error{"out of memory"};
  impl->audio_rate = options.audio_rate;
  if (options.audio) {
    impl->audio_sink = std::move(options.audio);
    // The result is ignored on purpose: without usable sound the clip opens as a silent one. This
    // must come before the loop below, which relies on the final `audio_index`.
    impl->open_audio();
  }
  // The demuxer skips the packets of every stream that is not played (the sound too, with
  // no one to hear it) instead of reading them only to drop them.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const int index = static_cast<int>(i);
    if (index != impl->video_index && index != impl->audio_index)
      format->streams[i]->discard = AVDISCARD_ALL;
  }
  // Also guards the division by the frame rate further down.
  if (impl->frame_rate <= 0 || params->width <= 0 || params->height <= 0)
    return Error{"the video stream has no frame rate or size"};

  auto decoder = std::unique_ptr<ClipDecoder>(new ClipDecoder(std::move(impl)));
  const Impl& d = *decoder->impl_;
  decoder->frame_rate_ = d.frame_rate;
  decoder->width_ = params->width;
  decoder->height_ = params->height;
  // Uses the container's own count when it has one, capped so that it fits a 32-bit long.
  // Otherwise the count is duration times rate: 2.5 s at 24 frames per second gives 60. An unset
  // container duration is a huge negative number, which clamps to 0 and is refused below.
  if (stream->nb_frames > 0) {
    decoder->frame_count_ = static_cast<long>(std::min<std::int64_t>(stream->nb_frames, 1 << 30));
  } else {
    const double seconds = stream->duration != AV_NOPTS_VALUE
                               ? static_cast<double>(stream->duration) * d.time_base
                               : static_cast<double>(format->duration) / AV_TIME_BASE;
    const double frames = seconds * decoder->frame_rate_;
    decoder->frame_count_ =
        std::isfinite(frames) ? static_cast<long>(std::clamp(std::round(frames), 0.0, 1e9)) : 0;
  }
  decoder->length_ = static_cast<double>(decoder->frame_count_) / decoder->frame_rate_;
  if (decoder->frame_count_ <= 0) return Error{"the video stream has no frames"};
  return decoder;
}

std::optional<DecodedFrame> ClipDecoder::next() {
  Impl& d = *impl_;
  for (;;) {
    // Pictures are taken before any packet is read, as one packet can release several. A packet is
    // read only once the decoder answers EAGAIN, so it has room for the next one.
    const int received = avcodec_receive_frame(d.video, d.decoded);
    if (received >= 0) {
      // The timestamps are read before to_yuv420, which empties `decoded`.
      std::int64_t pts = d.decoded->best_effort_timestamp;
      if (pts == AV_NOPTS_VALUE) pts = d.decoded->pts;
      if (d.start_pts == AV_NOPTS_VALUE) d.start_pts = pts == AV_NOPTS_VALUE ? 0 : pts;
      const double time =
          pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(pts - d.start_pts) * d.time_base;
      DecodedFrame out;
      // Pictures stamped before the start get time 0. With a time base of 1/90000, a start of 3000
      // and a pts of 6000, the time is 3000/90000 = 0.033 s, which at 30 frames per second is
      // index 1.
      out.time = std::isfinite(time) ? std::clamp(time, 0.0, 1e9) : 0;
      out.index = std::lround(out.time * d.frame_rate);
      out.frame = d.to_yuv420(d.decoded);
      if (!out.frame) {
        // A picture that cannot be shown safely (its own size past the limits, an unknown
        // format) is dropped; the clip goes on with the next one.
        av_frame_unref(d.decoded);
        ++d.pictures_refused;
        continue;
      }
      ++d.pictures_out;
      return out;
    }
    // `error_` may already be set here: after a read error the pictures still inside the decoder
    // are returned first, and only then does the clip end.
    if (received == AVERROR_EOF) return std::nullopt;
    if (received != AVERROR(EAGAIN)) {
      error_ = "cannot decode the video (" + av_error_text(received) + ")";
      return std::nullopt;
    }
    // Everything has been read and the drain requested, so a decoder still asking for input ends
    // the clip instead of looping.
    if (d.input_done) return std::nullopt;

    const int read = av_read_frame(d.format, d.packet);
    if (read < 0) {
      // The end of the file (or a read error, treated as a shorter clip): drain the decoder.
      if (read != AVERROR_EOF) error_ = "the clip ends early (" + av_error_text(read) + ")";
      d.input_done = true;
      // A null packet starts the drain: the decoder then returns the pictures it held back for
      // reordering, and EOF after them.
      avcodec_send_packet(d.video, nullptr);
      if (d.audio) d.decode_audio(nullptr);
      continue;
    }
    if (d.packet->stream_index == d.video_index) {
      // A damaged packet loses its picture; the decoder goes on with the next one (the
      // loss is counted at the end of the pass).
      avcodec_send_packet(d.video, d.packet);
    } else if (d.packet->stream_index == d.audio_index && d.audio) {
      d.decode_audio(d.packet);
    }
    // Each packet read holds a reference that must be dropped before the next read, including
    // packets of neither stream.
    av_packet_unref(d.packet);
  }
}

bool ClipDecoder::rewind() {
  Impl& d = *impl_;
  const std::int64_t start = d.start_pts == AV_NOPTS_VALUE ? 0 : d.start_pts;
  // Seeks to a keyframe at or before the start, since decoding can only begin cleanly from one.
  // `start` is in the video stream's ticks because that stream's index is passed.
  const int code = av_seek_frame(d.format, d.video_index, start, AVSEEK_FLAG_BACKWARD);
  if (code < 0) {
    error_ = "cannot go back to the start of the clip (" + av_error_text(code) + ")";
    return false;
  }
  // A drained decoder answers only EOF until it is flushed; the flush also drops reference
  // pictures from the old position.
  avcodec_flush_buffers(d.video);
  if (d.audio) {
    avcodec_flush_buffers(d.audio);
    d.resampler->reset();
  }
  d.input_done = false;
  d.pictures_out = 0;
  d.pictures_refused = 0;
  error_.clear();
  return true;
}

long ClipDecoder::lost_pictures() const {
  // With 60 pictures expected and 48 returned, 12 are lost. When the container undercounts, say 10
  // expected, 12 returned and 3 refused, the difference is -2 and the refused count wins. Before
  // the end of a pass, pictures not yet reached count as lost too.
  return std::max(impl_->pictures_refused, frame_count_ - impl_->pictures_out);
}

int ClipDecoder::dropped_sound_frames() const {
  return impl_->resampler ? impl_->resampler->dropped_frames() : 0;
}

std::string ClipDecoder::damage() const {
  std::string line;
  // Capped at the frame count so that the line cannot say "5 of 2" when more pictures were refused
  // than the container announced.
  if (const long lost = lost_pictures(); lost > 0)
    line = std::to_string(std::min(lost, frame_count_)) + " of " + std::to_string(frame_count_) +
           " pictures could not be decoded";
  if (const int dropped = dropped_sound_frames(); dropped > 0)
    line += (line.empty() ? "" : "; ") + std::to_string(dropped) +
            " sound frames could not be converted";
  return line;
}

}  // namespace engine::desktop
