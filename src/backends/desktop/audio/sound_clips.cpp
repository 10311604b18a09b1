#include "backends/desktop/audio/sound_clips.h"

#include <algorithm>

#include "backends/desktop/audio/frame_resampler.h"
#include "backends/desktop/av_error.h"
#include "backends/desktop/video/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace engine::desktop {
namespace {

// The FFmpeg objects of one decode, freed together.
struct SoundDecode {
  AVFormatContext* format = nullptr;  // the input's
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  ~SoundDecode() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }
};

// The longest sound kept (about 230 MB of samples): a longer file, or a damaged one that
// claims to be, is cut there.
constexpr std::size_t kMaxSamples = std::size_t{10} * 60 * kMixRate * 2;

}  // namespace

Result<std::shared_ptr<const Samples>> decode_sound_file(const std::string& path) {
  return decode_sound(TRY(MediaInput::open_file(path)));
}

Result<std::shared_ptr<const Samples>> decode_sound_bytes(std::span<const std::uint8_t> bytes) {
  return decode_sound(TRY(MediaInput::open_memory(bytes)));
}

Result<std::shared_ptr<const Samples>> decode_sound(std::unique_ptr<MediaInput> input) {
  SoundDecode d;
  if (!d.packet || !d.frame) return Error{"out of memory"};
  d.format = input->format();
  int code = 0;
  if ((code = avformat_find_stream_info(d.format, nullptr)) < 0)
    return Error{"not a readable sound file (" + av_error_text(code) + ")"};
  const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) return Error{"no audio stream in the file"};
  const AVCodecParameters* params = d.format->streams[index]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
  if (!decoder)
    return Error{std::string("unsupported audio codec '") + avcodec_get_name(params->codec_id) +
                 "'"};
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec || avcodec_parameters_to_context(d.codec, params) < 0 ||
      avcodec_open2(d.codec, decoder, nullptr) < 0)
    return Error{std::string("cannot open the audio decoder '") + decoder->name + "'"};
  for (unsigned i = 0; i < d.format->nb_streams; ++i)
    if (static_cast<int>(i) != index) d.format->streams[i]->discard = AVDISCARD_ALL;

  // Converted frame by frame from what each frame says it holds (see FrameResampler).
  FrameResampler resampler(kMixRate);
  auto samples = std::make_shared<Samples>();
  // Room for the length the file states, so the samples do not grow by doubling (a
  // minute of music would peak at twice its size and keep up to half of it unused).
  if (d.format->duration > 0) {
    const double seconds = static_cast<double>(d.format->duration) / AV_TIME_BASE;
    const double stated = (seconds + 0.1) * kMixRate * 2;
    samples->reserve(static_cast<std::size_t>(std::min(stated, static_cast<double>(kMaxSamples))));
  }
  bool cut = false;
  auto drain = [&] {
    while (avcodec_receive_frame(d.codec, d.frame) >= 0) {
      if (samples->size() < kMaxSamples) resampler.convert(*d.frame, *samples);
      av_frame_unref(d.frame);
    }
  };
  while (!cut && av_read_frame(d.format, d.packet) >= 0) {
    // A damaged packet loses its sound; the decoder goes on with the next one.
    if (d.packet->stream_index == index && avcodec_send_packet(d.codec, d.packet) >= 0) drain();
    av_packet_unref(d.packet);
    cut = samples->size() >= kMaxSamples;
  }
  avcodec_send_packet(d.codec, nullptr);
  drain();
  resampler.flush(*samples);  // what the converter still holds
  if (samples->size() > kMaxSamples) samples->resize(kMaxSamples);
  if (samples->capacity() > samples->size() + samples->size() / 16) samples->shrink_to_fit();
  if (samples->empty()) {
    if (resampler.dropped_frames() > 0)
      return Error{"no sound could be decoded (" + std::to_string(resampler.dropped_frames()) +
                   " frames describe sound that cannot be converted)"};
    return Error{"no sound could be decoded"};
  }
  return std::shared_ptr<const Samples>(std::move(samples));
}

SoundClips::~SoundClips() {
  finish();
}

void SoundClips::finish() {
  // Once all results are ready, collect leaves no entry behind and every waiting future gets its
  // value.
  for (auto& [path, decoding] : decoding_) decoding.result.wait();
  collect();
}

SoundClips::Pending SoundClips::get(const std::string& path) {
  auto done = [](std::shared_ptr<const Samples> samples) {
    std::promise<std::shared_ptr<const Samples>> promise;
    promise.set_value(std::move(samples));
    return promise.get_future().share();
  };
  if (auto it = cache_.find(path); it != cache_.end())
    if (auto samples = it->second.lock()) return done(std::move(samples));
  if (failed_.count(path)) return done(nullptr);
  if (auto it = decoding_.find(path); it != decoding_.end()) return it->second.pending;
  Decoding decoding;
  auto task = std::make_shared<std::packaged_task<Decoded()>>([path] {
    Decoded decoded;
    auto samples = decode_sound_file(path);
    if (samples)
      decoded.samples = samples.release_value();
    else
      decoded.error = samples.error().message;
    return decoded;
  });
  decoding.result = task->get_future();
  pool_.submit([task] { (*task)(); });
  // The players get the samples from `collect`, on the main thread, with the cache entry
  // or the log line.
  decoding.pending = decoding.samples.get_future().share();
  Pending pending = decoding.pending;
  decoding_.emplace(path, std::move(decoding));
  return pending;
}

void SoundClips::collect() {
  for (auto it = decoding_.begin(); it != decoding_.end();) {
    Decoding& decoding = it->second;
    // A zero wait only polls, so an unfinished decode does not hold up the frame.
    if (decoding.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    Decoded decoded = decoding.result.get();
    if (decoded.samples) {
      cache_[it->first] = decoded.samples;
    } else {
      failed_[it->first] = true;
      if (log_) log_("sound: cannot play '" + it->first + "': " + decoded.error);
    }
    // Comes after the cache entry because it moves the samples away. Futures already handed out
    // keep the value after the entry is erased.
    decoding.samples.set_value(std::move(decoded.samples));
    it = decoding_.erase(it);
  }
}

}  // namespace engine::desktop
