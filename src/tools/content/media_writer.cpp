/*
 * Encodes drawn pictures and generated samples into an MP4 through FFmpeg. The encoders are opened
 * and given a stream each before the header is written, because the header describes those
 * streams. One loop then asks the callers' sources for whichever of picture or sound is due next
 * and passes it through the encoder to the muxer. The encoders are flushed after the loop, and the
 * trailer comes last. FFmpeg objects sit in owning wrappers, so an early return through TRY frees
 * them, and the work happens on a partial path that write_whole supplies.
 */
#include "tools/content/media_writer.h"

#include "backends/desktop/av_error.h"
#include "tools/content/whole_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace content {

namespace {

engine::Error av_failure(int code, const char* what) {
  return engine::Error{std::string(what) + ": " + engine::desktop::av_error_text(code)};
}

// Only negative codes are failures: FFmpeg calls such as avformat_write_header may also return
// positive values on success, so a test for non-zero would reject good files.
engine::Result<void> check(int code, const char* what) {
  if (code < 0) return av_failure(code, what);
  return {};
}

// FFmpeg's free functions take the address of a pointer to null it. Here that nulls only the
// by-value parameter, which is enough because unique_ptr drops its own copy.
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// Owns the muxer context and the file opened on it. The streams made with avformat_new_stream
// belong to the context too, so their plain pointers are valid only while this object lives.
class Output {
 public:
  Output() = default;
  ~Output() {
    // The file handle is stored inside the context, so it must be closed before the context is
    // freed. It is null when a step before avio_open failed.
    if (format_ && format_->pb) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  engine::Result<void> open(const std::filesystem::path& path) {
    // The format is named outright, so the ending of the path cannot select another muxer for an
    // .m4a or a temporary name. This only allocates the context and creates no file yet.
    return check(avformat_alloc_output_context2(&format_, nullptr, "mp4", path.c_str()),
                 "mp4 output");
  }
  AVFormatContext* get() const { return format_; }

 private:
  AVFormatContext* format_ = nullptr;
};

engine::Result<const AVCodec*> h264_encoder() {
  // libx264 comes first because the preset, crf and x264-params set in open_video are its private
  // options. Any other H.264 encoder is a fallback.
  if (const auto* codec = avcodec_find_encoder_by_name("libx264")) return codec;
  if (const auto* codec = avcodec_find_encoder(AV_CODEC_ID_H264)) return codec;
  return engine::Error{"this FFmpeg has no H.264 encoder (install Debian's libavcodec)"};
}

engine::Result<CodecPtr> open_video(const VideoSpec& spec, AVFormatContext* format) {
  const AVCodec* codec = TRY(h264_encoder());
  CodecPtr c(avcodec_alloc_context3(codec));
  if (!c) return av_failure(AVERROR(ENOMEM), "H.264 encoder");
  c->width = spec.width;
  c->height = spec.height;
  // One tick is one frame, so a frame's index serves directly as its pts in write_file.
  c->time_base = AVRational{1, spec.fps};
  c->framerate = AVRational{spec.fps, 1};
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->gop_size = spec.fps;  // a keyframe every second
  c->keyint_min = spec.fps;
  c->max_b_frames = 0;
  c->thread_count = 1;  // one clip per worker: the workers fill the cores
  // MP4 keeps the codec's setup data in its header rather than in the packets. The flag must be
  // set before avcodec_open2, which produces that data, and add_stream then copies it into the
  // stream.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // superfast at CRF 30: a quarter less work than veryfast for a third more bytes on these
  // flat pictures, so the whole sample is made in under three minutes on four cores.
  av_opt_set(c->priv_data, "preset", "superfast", 0);
  // The results of these av_opt_set calls are not checked, so an encoder that lacks an option
  // still opens, with its own settings.
  av_opt_set(c->priv_data, "crf", "30", 0);
  // With scene-cut detection off, the encoder adds no keyframes of its own at sudden changes, and
  // closed groups keep pictures from referring back across a keyframe.
  av_opt_set(c->priv_data, "x264-params", "scenecut=0:bframes=0:open-gop=0:forced-idr=1", 0);
  TRY(check(avcodec_open2(c.get(), codec, nullptr), "H.264 encoder"));
  return c;
}

engine::Result<CodecPtr> open_audio(const AudioSpec& spec, AVFormatContext* format) {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec) return engine::Error{"this FFmpeg has no AAC encoder"};
  CodecPtr c(avcodec_alloc_context3(codec));
  if (!c) return av_failure(AVERROR(ENOMEM), "AAC encoder");
  c->sample_rate = spec.sample_rate;
  // Planar float with the single channel set below puts all samples in the frame's first plane,
  // which is why write_file fills only data[0] as floats.
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->bit_rate = 96000;
  av_opt_set(c->priv_data, "aac_coder", "fast", 0);  // several times faster than the default search
  c->time_base = AVRational{1, spec.sample_rate};
  av_channel_layout_default(&c->ch_layout, 1);
  if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  TRY(check(avcodec_open2(c.get(), codec, nullptr), "AAC encoder"));
  return c;
}

// A stream of `format` for what `codec` encodes.
engine::Result<AVStream*> add_stream(AVFormatContext* format, const AVCodecContext* codec,
                                     const char* what) {
  AVStream* stream = avformat_new_stream(format, nullptr);
  if (!stream) return av_failure(AVERROR(ENOMEM), what);
  TRY(check(avcodec_parameters_from_context(stream->codecpar, codec), what));
  // This is a wish rather than a fixed value: the muxer may choose another time base when the
  // header is written, so encode rescales each packet.
  stream->time_base = codec->time_base;
  return stream;
}

// Sends `frame` (nullptr: flush) and writes every packet the encoder gives back.
engine::Result<void> encode(AVCodecContext* c, AVFrame* frame, AVStream* stream,
                            AVFormatContext* format, AVPacket* packet) {
  TRY(check(avcodec_send_frame(c, frame), "encoding"));
  while (true) {
    int status = avcodec_receive_packet(c, packet);
    // EAGAIN means the encoder wants another frame before it can give more, and EOF that a flush
    // has drained it. Both end the loop normally.
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return {};
    TRY(check(status, "encoding"));
    // Times go from encoder ticks to the stream's. If the muxer settled on 1/15360 for a 30 fps
    // clip, frame 1 goes from pts 1 to 512.
    av_packet_rescale_ts(packet, c->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same one can be
    // filled again in the next round.
    TRY(check(av_interleaved_write_frame(format, packet), "writing"));
  }
}

// Copies `picture` into the encoder's frame, whose rows may be padded.
void copy_picture(const YuvFrame& picture, AVFrame* frame) {
  // The picture's rows lie back to back, while the frame's start linesize bytes apart, so each row
  // is copied alone. The chroma planes have half the width and height: 640x360 gives 360 rows of
  // 640 bytes, then 180 rows of 320 in each of u and v. This is why both sizes must be even.
  const int width = picture.width, height = picture.height;
  for (int row = 0; row < height; ++row) {
    std::memcpy(frame->data[0] + row * frame->linesize[0], &picture.y[row * width],
                static_cast<std::size_t>(width));
  }
  for (int row = 0; row < height / 2; ++row) {
    std::memcpy(frame->data[1] + row * frame->linesize[1], &picture.u[row * (width / 2)],
                static_cast<std::size_t>(width / 2));
    std::memcpy(frame->data[2] + row * frame->linesize[2], &picture.v[row * (width / 2)],
                static_cast<std::size_t>(width / 2));
  }
}

// The whole file at `path`; on an error what was written is left for the caller to remove.
engine::Result<void> write_file(const std::filesystem::path& path, const VideoSpec& video,
                                const FrameSource& frames, const AudioSpec& audio,
                                const SampleSource& samples) {
  // Declared first so that it is destroyed last, after the codecs, frames and packet below.
  Output output;
  TRY(output.open(path));
  AVFormatContext* format = output.get();
  CodecPtr vc, ac;
  AVStream* vs = nullptr;
  AVStream* as = nullptr;
  if (video.frame_count > 0) {
    vc = TRY(open_video(video, format));
    vs = TRY(add_stream(format, vc.get(), "video stream"));
    vs->avg_frame_rate = vc->framerate;
  }
  if (audio.sample_count > 0) {
    ac = TRY(open_audio(audio, format));
    as = TRY(add_stream(format, ac.get(), "audio stream"));
  }
  // Creating the file waits until both encoders have opened, so a bad spec fails before anything
  // is on disk.
  TRY(check(avio_open(&format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the file"));
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  int status = avformat_write_header(format, &options);
  // FFmpeg leaves unused options in the dictionary, so it is freed before the status is checked;
  // returning first would leak it.
  av_dict_free(&options);
  TRY(check(status, "writing the header"));

  PacketPtr packet(av_packet_alloc());
  if (!packet) return av_failure(AVERROR(ENOMEM), "encoding");
  FramePtr vframe, aframe;
  YuvFrame picture;
  if (vc) {
    vframe.reset(av_frame_alloc());
    if (!vframe) return av_failure(AVERROR(ENOMEM), "video frame");
    vframe->format = vc->pix_fmt;
    vframe->width = vc->width;
    vframe->height = vc->height;
    TRY(check(av_frame_get_buffer(vframe.get(), 0), "video frame"));
    picture = YuvFrame(video.width, video.height);
  }
  int audio_block = 0;
  if (ac) {
    // An encoder that reports a frame size of 0 accepts blocks of any length, and 1024 is used
    // then.
    audio_block = ac->frame_size > 0 ? ac->frame_size : 1024;
    aframe.reset(av_frame_alloc());
    if (!aframe) return av_failure(AVERROR(ENOMEM), "audio frame");
    aframe->format = ac->sample_fmt;
    aframe->nb_samples = audio_block;
    aframe->sample_rate = ac->sample_rate;
    TRY(check(av_channel_layout_copy(&aframe->ch_layout, &ac->ch_layout), "audio layout"));
    TRY(check(av_frame_get_buffer(aframe.get(), 0), "audio frame"));
  }

  // Video and audio in time order, so the muxer interleaves without buffering much.
  long next_frame = 0, next_sample = 0;
  while ((vc && next_frame < video.frame_count) || (ac && next_sample < audio.sample_count)) {
    // 1e300 stands for a stream that is absent or finished, so the other one wins each comparison.
    // Ties go to video. At 30 fps and 44100 Hz with blocks of 1024, the order is picture 0,
    // samples 0 and 1024 (0.023 s), then picture 1 (0.033 s), before sample 2048 (0.046 s).
    double video_time =
        vc && next_frame < video.frame_count ? double(next_frame) / video.fps : 1e300;
    double audio_time =
        ac && next_sample < audio.sample_count ? double(next_sample) / audio.sample_rate : 1e300;
    if (video_time <= audio_time) {
      frames(next_frame, picture);
      // The encoder may still hold a reference to the buffer of the frame sent before. This call
      // gives the frame a buffer of its own in that case, so the copy cannot alter a picture still
      // being encoded.
      TRY(check(av_frame_make_writable(vframe.get()), "video frame"));
      copy_picture(picture, vframe.get());
      vframe->pts = next_frame;
      // The first frame and every second start a new group, so a loop rewinds to a keyframe.
      vframe->pict_type = next_frame % video.fps == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
      TRY(encode(vc.get(), vframe.get(), vs, format, packet.get()));
      ++next_frame;
    } else {
      // The last block may be short: 44100 samples in blocks of 1024 make 43 full blocks and one
      // of 68.
      int count = static_cast<int>(std::min<long>(audio_block, audio.sample_count - next_sample));
      TRY(check(av_frame_make_writable(aframe.get()), "audio frame"));
      auto* out = reinterpret_cast<float*>(aframe->data[0]);
      std::fill_n(out, audio_block, 0.0f);
      samples(next_sample, count, out);
      aframe->nb_samples = count;
      aframe->pts = next_sample;
      TRY(encode(ac.get(), aframe.get(), as, format, packet.get()));
      next_sample += count;
    }
  }
  // A null frame makes the encoder hand over the packets it still holds. Without it the end of the
  // stream would be lost, and it has to happen before the trailer closes the file.
  if (vc) TRY(encode(vc.get(), nullptr, vs, format, packet.get()));
  if (ac) TRY(encode(ac.get(), nullptr, as, format, packet.get()));
  return check(av_write_trailer(format), "writing the index");
}

}  // namespace

// An FFmpeg error inside write_file comes back through the callback as its result. The log level
// set here belongs to the whole process and is not restored afterwards.
engine::Result<void> write_mp4(const std::filesystem::path& path, const VideoSpec& video,
                               const FrameSource& frames, const AudioSpec& audio,
                               const SampleSource& samples) {
  // The encoders' chatter (settings, statistics) would bury the progress bar.
  av_log_set_level(AV_LOG_ERROR);
  return write_whole(path, [&](const std::filesystem::path& partial) {
    return write_file(partial, video, frames, audio, samples);
  });
}

}  // namespace content
