/*
 * Opens a media file with libavformat, notes what its best video and audio streams declare, then
 * reads the packets through to the end so the declarations can be set against what is there. Up to
 * two decoders run alongside the reading, the audio one until its first sound, the video one until
 * its first picture or, with `decode_all`, over the whole clip. Problems found in the media end up
 * as text in the probe, and the first one stays, since later checks write `error` only while it is
 * empty.
 */
#include "tools/content/media_probe.h"

#include "backends/desktop/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include <memory>

namespace content {

namespace {

struct InputCloser {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Returns null when FFmpeg has no decoder for the stream or cannot open it; the caller turns that
// into a message. A single thread avoids frame threading, which would hold pictures back until
// more packets had been sent.
std::unique_ptr<AVCodecContext, CodecDeleter> open_decoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecDeleter> c(avcodec_alloc_context3(codec));
  if (avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
  c->thread_count = 1;
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
  return c;
}

// Feeds `packet` (nullptr: flush) and counts the frames that come out.
int decode(AVCodecContext* c, const AVPacket* packet, AVFrame* frame, bool& failed) {
  // The loop below drains the decoder until EAGAIN, so it has room for the next packet. `failed`
  // is set here but not cleared, so one bad packet marks the whole run.
  if (avcodec_send_packet(c, packet) < 0) {
    failed = true;
    return 0;
  }
  int frames = 0;
  while (true) {
    int status = avcodec_receive_frame(c, frame);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) break;
    if (status < 0) {
      failed = true;
      break;
    }
    ++frames;
  }
  return frames;
}

}  // namespace

MediaProbe probe_media(const std::filesystem::path& file, bool decode_all) {
  av_log_set_level(AV_LOG_FATAL);  // problems are reported in the probe, not on the terminal
  MediaProbe probe;
  AVFormatContext* raw = nullptr;
  if (int status = avformat_open_input(&raw, file.c_str(), nullptr, nullptr); status < 0) {
    probe.error = engine::desktop::av_error_text(status);
    return probe;
  }
  // Ownership starts only after a successful open: on failure libavformat has already freed the
  // context.
  std::unique_ptr<AVFormatContext, InputCloser> input(raw);
  if (int status = avformat_find_stream_info(input.get(), nullptr); status < 0) {
    probe.error = engine::desktop::av_error_text(status);
    return probe;
  }
  probe.opened = true;
  int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  std::unique_ptr<AVCodecContext, CodecDeleter> vdec, adec;
  if (video >= 0) {
    const AVStream* s = input->streams[video];
    probe.has_video = true;
    probe.width = s->codecpar->width;
    probe.height = s->codecpar->height;
    // A container may leave the average rate unset (0/0); the stream's base rate then stands in.
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    probe.frame_rate = rate.den > 0 ? av_q2d(rate) : 0;
    vdec = open_decoder(s);
    if (!vdec) probe.error = "no decoder for its video";
  }
  if (audio >= 0) {
    const AVStream* s = input->streams[audio];
    probe.has_audio = true;
    // A stream's duration counts ticks of its own time base: 441000 ticks of 1/44100 are 10 s. The
    // container's duration, in microseconds, is the fallback.
    if (s->duration != AV_NOPTS_VALUE && s->duration > 0) {
      probe.audio_length = static_cast<double>(s->duration) * av_q2d(s->time_base);
    } else if (input->duration > 0) {
      probe.audio_length = static_cast<double>(input->duration) / AV_TIME_BASE;
    }
    adec = open_decoder(s);
    if (!adec && probe.error.empty()) probe.error = "no decoder for its audio";
  }

  std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
  long packets = 0, pictures = 0;
  bool first_video = true, video_failed = false, audio_failed = false;
  int read_status = 0;
  while ((read_status = av_read_frame(input.get(), packet.get())) >= 0) {
    if (packet->stream_index == video) {
      if (first_video) probe.starts_on_keyframe = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      first_video = false;
      ++packets;
      if (vdec && (decode_all || pictures == 0))
        pictures += decode(vdec.get(), packet.get(), frame.get(), video_failed);
    } else if (packet->stream_index == audio && adec && !probe.audio_decodes) {
      probe.audio_decodes = decode(adec.get(), packet.get(), frame.get(), audio_failed) > 0;
    }
    av_packet_unref(packet.get());
  }
  if (read_status != AVERROR_EOF && probe.error.empty())
    probe.error = "cut off: " + engine::desktop::av_error_text(read_status);
  // The index at the front says how many pictures there are; a file cut short has fewer.
  if (video >= 0 && probe.error.empty() && input->streams[video]->nb_frames > packets) {
    probe.error = "cut off: " + std::to_string(packets) + " of " +
                  std::to_string(input->streams[video]->nb_frames) + " pictures";
  }
  // A decoder may hold pictures back until it is flushed, so a very short clip may give its first
  // one only here.
  if (vdec && (decode_all || pictures == 0))
    pictures += decode(vdec.get(), nullptr, frame.get(), video_failed);
  if (adec && !probe.audio_decodes)
    probe.audio_decodes = decode(adec.get(), nullptr, frame.get(), audio_failed) > 0;
  // One picture is enough for the quick probe; with `decode_all`, 299 good pictures and one
  // rejected packet still count as not decoding.
  probe.video_decodes = pictures > 0 && !(decode_all && video_failed);
  probe.frame_count = decode_all ? pictures : packets;
  if (probe.has_video && !probe.video_decodes && probe.error.empty())
    probe.error = "its pictures do not decode";
  if (probe.has_audio && !probe.audio_decodes && probe.error.empty())
    probe.error = "its sound does not decode";
  return probe;
}

}  // namespace content
