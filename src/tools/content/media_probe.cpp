#include "tools/content/media_probe.h"

#include "backends/desktop/audio/sound_clips.h"
#include "backends/desktop/av_error.h"
#include "backends/desktop/video/clip_decoder.h"
#include "backends/desktop/video/media_memory.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <span>
#include <vector>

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

// `fast`: every picture is decoded to see that it decodes, not to be looked at, so the
// deblocking filter (a fifth of H.264's decoding, and no part of reading the stream) is
// skipped.
// The turn a player gives the pictures, from the stream's display matrix, rounded to a
// quarter turn.
int display_rotation(const AVStream* stream) {
  std::size_t size = 0;
  const auto* matrix = reinterpret_cast<const std::int32_t*>(
      av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
  if (!matrix || size < 9 * sizeof(std::int32_t)) return 0;
  const double angle = av_display_rotation_get(matrix);
  if (std::isnan(angle)) return 0;
  const long quarter = std::lround(angle / 90);
  return static_cast<int>(((quarter % 4) + 4) % 4) * 90;
}

std::unique_ptr<AVCodecContext, CodecDeleter> open_decoder(const AVStream* stream,
                                                           bool fast = false) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  std::unique_ptr<AVCodecContext, CodecDeleter> c(avcodec_alloc_context3(codec));
  if (avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
  c->thread_count = 1;
  if (fast) c->skip_loop_filter = AVDISCARD_ALL;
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

// The top-level boxes of an ISO media file (MP4, MOV, M4A): whether it is one, whether it
// has its index (moov), and whether a box runs past the end of the file.
struct Boxes {
  bool iso = false;
  bool index = false;
  bool cut = false;
};

Boxes read_boxes(const std::filesystem::path& file, std::uintmax_t bytes) {
  Boxes boxes;
  std::ifstream in(file, std::ios::binary);
  std::uintmax_t at = 0;
  for (int count = 0; in && at + 8 <= bytes && count < 10000; ++count) {
    unsigned char head[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;
    std::uintmax_t size = (std::uintmax_t{head[0]} << 24) | (std::uintmax_t{head[1]} << 16) |
                          (std::uintmax_t{head[2]} << 8) | head[3];
    const std::string type(reinterpret_cast<char*>(head + 4), 4);
    if (count == 0) {
      boxes.iso = type == "ftyp";
      if (!boxes.iso) return boxes;
    }
    if (size == 1) {
      if (!in.read(reinterpret_cast<char*>(head + 8), 8)) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | head[i];
    } else if (size == 0) {
      size = bytes - at;  // to the end of the file
    }
    if (type == "moov") boxes.index = true;
    if (size < 8 || at + size > bytes) {
      boxes.cut = true;
      break;
    }
    at += size;
  }
  return boxes;
}

// The pictures' rate from the spacing of their times: varying when two pictures are further
// apart or closer than the usual spacing by more than a rounding of the time base.
void rate_spacing(std::vector<std::int64_t>& times, double time_base, MediaProbe& probe) {
  std::sort(times.begin(), times.end());
  std::vector<std::int64_t> gaps;
  for (std::size_t i = 1; i < times.size(); ++i)
    if (times[i] > times[i - 1]) gaps.push_back(times[i] - times[i - 1]);
  if (gaps.size() < 2 || time_base <= 0) return;
  auto [shortest, longest] = std::minmax_element(gaps.begin(), gaps.end());
  std::vector<std::int64_t> sorted = gaps;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  const double usual = static_cast<double>(sorted[sorted.size() / 2]);
  const double slack = std::max(1.5, usual * 0.1);
  probe.slowest_rate = 1 / (static_cast<double>(*longest) * time_base);
  probe.fastest_rate = 1 / (static_cast<double>(*shortest) * time_base);
  probe.variable_rate = static_cast<double>(*longest) - usual > slack ||
                        usual - static_cast<double>(*shortest) > slack;
}

void try_game_path(const std::filesystem::path& file, GamePath game, MediaProbe& probe) {
  probe.game_tried = game != GamePath::None;
  if (game == GamePath::Clip) {
    std::size_t samples = 0;
    engine::desktop::ClipDecoderOptions options;
    options.audio = [&samples](std::span<const float> s) { samples += s.size(); };
    auto decoder = engine::desktop::ClipDecoder::open(file.string(), std::move(options));
    if (!decoder) {
      probe.game_error = decoder.error().message;
      return;
    }
    int pictures = 0;
    while (pictures < 3 && (*decoder)->next()) ++pictures;
    if (pictures == 0) {
      probe.game_error =
          (*decoder)->error().empty() ? "no picture could be decoded" : (*decoder)->error();
      return;
    }
    probe.game_plays = true;
  } else if (game == GamePath::Sound) {
    auto decoded = engine::desktop::decode_sound_file(file.string());
    if (!decoded) {
      probe.game_error = decoded.error().message;
      return;
    }
    probe.game_plays = true;
  }
}

}  // namespace

MediaProbe probe_media(const std::filesystem::path& file, bool decode_all, GamePath game) {
  av_log_set_level(AV_LOG_FATAL);  // problems are reported in the probe, not on the terminal
  MediaProbe probe;
  std::error_code ec;
  probe.bytes = std::filesystem::file_size(file, ec);
  if (!ec && probe.bytes == 0) {
    probe.fault = FileFault::Empty;
    probe.error = "is empty (0 bytes)";
    return probe;
  }
  const Boxes boxes = read_boxes(file, probe.bytes);
  if (boxes.iso && !boxes.index) {
    probe.fault = FileFault::NoIndex;
    probe.error = "is cut off: it has no index (no moov box), so it was not written whole";
    return probe;
  }
  engine::desktop::bound_media_allocations();  // as the game opens it
  AVFormatContext* raw = nullptr;
  if (int status = avformat_open_input(&raw, file.c_str(), nullptr, nullptr); status < 0) {
    probe.fault = FileFault::NotMedia;
    probe.error = engine::desktop::av_error_text(status);
    return probe;
  }
  std::unique_ptr<AVFormatContext, InputCloser> input(raw);
  // An MP4's header describes its streams, and the game opens it so, without reading packets
  // to find out more; anything it leaves unknown is found by probing, as the game then does.
  bool described = boxes.iso && input->nb_streams > 0;
  for (unsigned i = 0; described && i < input->nb_streams; ++i) {
    const AVCodecParameters* params = input->streams[i]->codecpar;
    if (params->codec_type == AVMEDIA_TYPE_VIDEO) {
      const AVStream* s = input->streams[i];
      described = params->width > 0 && params->height > 0 &&
                  (s->avg_frame_rate.num > 0 || s->r_frame_rate.num > 0);
    } else if (params->codec_type == AVMEDIA_TYPE_AUDIO) {
      described = params->sample_rate > 0 && params->ch_layout.nb_channels > 0;
    }
  }
  if (int status = described ? 0 : avformat_find_stream_info(input.get(), nullptr); status < 0) {
    probe.fault = FileFault::NotMedia;
    probe.error = engine::desktop::av_error_text(status);
    return probe;
  }
  probe.opened = true;
  probe.container = input->iformat->name;
  int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  int audio = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  std::unique_ptr<AVCodecContext, CodecDeleter> vdec, adec;
  double video_time_base = 0;
  if (video >= 0) {
    const AVStream* s = input->streams[video];
    probe.has_video = true;
    probe.video_codec = avcodec_get_name(s->codecpar->codec_id);
    probe.width = s->codecpar->width;
    probe.height = s->codecpar->height;
    AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    probe.frame_rate = rate.den > 0 ? av_q2d(rate) : 0;
    video_time_base = av_q2d(s->time_base);
    probe.rotation = display_rotation(s);
    // The game refuses such a file from its size before decoding anything, and the rules
    // say so; decoding it here would only fail on FFmpeg's bound on one allocation.
    if (engine::desktop::MediaLimits{}.refuse(probe.width, probe.height)) return probe;
    vdec = open_decoder(s, decode_all);
    if (!vdec) probe.error = "no decoder for its video";
  }
  if (audio >= 0) {
    const AVStream* s = input->streams[audio];
    probe.has_audio = true;
    probe.audio_codec = avcodec_get_name(s->codecpar->codec_id);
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
  std::vector<std::int64_t> times;
  // An MP4's index lists every picture with its time, place and size: enough to count them,
  // see their spacing and find a file cut short, without reading them. Then only the first
  // picture and sound are read and decoded.
  AVStream* indexed = video >= 0 && boxes.iso && !decode_all ? input->streams[video] : nullptr;
  if (indexed && avformat_index_get_entries_count(indexed) > 0) {
    const int entries = avformat_index_get_entries_count(indexed);
    std::uintmax_t end = 0;
    for (int i = 0; i < entries; ++i) {
      const AVIndexEntry* entry = avformat_index_get_entry(indexed, i);
      if (i == 0) probe.starts_on_keyframe = (entry->flags & AVINDEX_KEYFRAME) != 0;
      times.push_back(entry->timestamp);
      end = std::max(end, static_cast<std::uintmax_t>(entry->pos) + entry->size);
    }
    packets = entries;
    if (end > probe.bytes) {
      probe.fault = FileFault::CutOff;
      probe.error = "is cut off: " + std::to_string(probe.bytes) + " of the " +
                    std::to_string(end) + " bytes its index names";
    }
    int read_status = 0;
    for (int read = 0; read < 1000 && (pictures == 0 || (adec && !probe.audio_decodes)) &&
                       (read_status = av_read_frame(input.get(), packet.get())) >= 0;
         ++read) {
      if (packet->stream_index == video && vdec && pictures == 0) {
        // The game's decoder decodes the first pictures below; twice would be waste.
        if (game == GamePath::Clip)
          pictures = 1;
        else
          pictures += decode(vdec.get(), packet.get(), frame.get(), video_failed);
      } else if (packet->stream_index == audio && adec && !probe.audio_decodes) {
        probe.audio_decodes = decode(adec.get(), packet.get(), frame.get(), audio_failed) > 0;
      }
      av_packet_unref(packet.get());
    }
  } else {
    int read_status = 0;
    while ((read_status = av_read_frame(input.get(), packet.get())) >= 0) {
      if (packet->stream_index == video) {
        if (first_video) probe.starts_on_keyframe = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        first_video = false;
        ++packets;
        if (packet->pts != AV_NOPTS_VALUE) times.push_back(packet->pts);
        if (vdec && (decode_all || pictures == 0))
          pictures += decode(vdec.get(), packet.get(), frame.get(), video_failed);
      } else if (packet->stream_index == audio && adec && !probe.audio_decodes) {
        probe.audio_decodes = decode(adec.get(), packet.get(), frame.get(), audio_failed) > 0;
      }
      av_packet_unref(packet.get());
    }
    if (read_status != AVERROR_EOF && probe.error.empty()) {
      probe.fault = FileFault::CutOff;
      probe.error = "is cut off: " + engine::desktop::av_error_text(read_status);
    }
    // The index at the front says how many pictures there are; a file cut short has fewer.
    if (video >= 0 && probe.error.empty() && input->streams[video]->nb_frames > packets) {
      probe.fault = FileFault::CutOff;
      probe.error = "is cut off: " + std::to_string(packets) + " of " +
                    std::to_string(input->streams[video]->nb_frames) + " pictures";
    }
  }
  if (vdec && (decode_all || pictures == 0))
    pictures += decode(vdec.get(), nullptr, frame.get(), video_failed);
  if (adec && !probe.audio_decodes)
    probe.audio_decodes = decode(adec.get(), nullptr, frame.get(), audio_failed) > 0;
  probe.video_decodes = pictures > 0 && !(decode_all && video_failed);
  probe.frame_count = decode_all ? pictures : packets;
  // A still picture has one time; a clip's spacing tells whether its rate holds.
  if (probe.frame_count > 2) rate_spacing(times, video_time_base, probe);
  if (probe.has_video && !probe.video_decodes && probe.error.empty()) {
    probe.fault = FileFault::Undecodable;
    probe.error = "its pictures do not decode";
  }
  if (probe.has_audio && !probe.audio_decodes && probe.error.empty()) {
    probe.fault = FileFault::Undecodable;
    probe.error = "its sound does not decode";
  }
  if (probe.error.empty()) try_game_path(file, game, probe);
  return probe;
}

}  // namespace content
