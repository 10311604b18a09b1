/*
 * Turns sound files into sample buffers on background threads and hands them out through shared
 * futures. get answers from the cache, the failed list or a decode under way, and otherwise starts
 * a decode. That thread only fills its own result; collect later moves the result into the cache
 * or failed list and then fulfils the promise the callers wait on, so nothing becomes ready until
 * collect or finish runs. The maps have no lock, so get, collect and finish belong on one thread.
 */
#include "backends/desktop/audio/sound_clips.h"

#include "backends/desktop/av_error.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace engine::desktop {
namespace {

// The FFmpeg objects of one decode, freed together.
struct SoundDecode {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // These calls accept pointers that are still null, so an early return from decode_sound_file
  // frees just what had been made.
  ~SoundDecode() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resampler);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }
};

// Appends one frame's converted sound to `out`; a null frame flushes the resampler instead. The
// buffer grows by an upper bound and is then cut to what was made: room for 1100 frames adds 2200
// floats, and 1024 made keeps 2048 of them.
void convert(SoundDecode& d, const AVFrame* frame, Samples& out) {
  const int room = swr_get_out_samples(d.resampler, frame ? frame->nb_samples : 0);
  if (room <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(room) * 2);
  // Interleaved output has a single plane, so the address of this one pointer serves as the plane
  // array.
  auto* target = reinterpret_cast<std::uint8_t*>(out.data() + at);
  const int made = swr_convert(d.resampler, &target, room,
                               frame ? const_cast<const std::uint8_t**>(frame->data) : nullptr,
                               frame ? frame->nb_samples : 0);
  out.resize(at + static_cast<std::size_t>(std::max(made, 0)) * 2);
}

}  // namespace

std::shared_ptr<const Samples> decode_sound_file(const std::string& path, std::string& error) {
  SoundDecode d;
  int code = avformat_open_input(&d.format, path.c_str(), nullptr, nullptr);
  if (code < 0) {
    error = code == AVERROR(ENOENT) ? "file not found"
                                    : "cannot read the file (" + av_error_text(code) + ")";
    return nullptr;
  }
  if ((code = avformat_find_stream_info(d.format, nullptr)) < 0) {
    error = "not a readable sound file (" + av_error_text(code) + ")";
    return nullptr;
  }
  const int index = av_find_best_stream(d.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (index < 0) {
    error = "no audio stream in the file";
    return nullptr;
  }
  const AVCodecParameters* params = d.format->streams[index]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(params->codec_id);
  if (!decoder) {
    error = std::string("unsupported audio codec '") + avcodec_get_name(params->codec_id) + "'";
    return nullptr;
  }
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec || avcodec_parameters_to_context(d.codec, params) < 0 ||
      avcodec_open2(d.codec, decoder, nullptr) < 0) {
    error = std::string("cannot open the audio decoder '") + decoder->name + "'";
    return nullptr;
  }
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&d.resampler, &stereo, AV_SAMPLE_FMT_FLT, kMixRate, &d.codec->ch_layout,
                          d.codec->sample_fmt, d.codec->sample_rate, 0, nullptr) < 0 ||
      swr_init(d.resampler) < 0) {
    error = "cannot convert the sound to 48 kHz stereo";
    return nullptr;
  }

  auto samples = std::make_shared<Samples>();
  // One packet may yield no frame or several, so frames are taken until the decoder wants more
  // input or has ended.
  auto drain = [&] {
    while (avcodec_receive_frame(d.codec, d.frame) >= 0) convert(d, d.frame, *samples);
  };
  while (av_read_frame(d.format, d.packet) >= 0) {
    if (d.packet->stream_index == index && avcodec_send_packet(d.codec, d.packet) >= 0) drain();
    // Each packet read holds a reference, so it is released even when it belongs to another stream
    // or was refused.
    av_packet_unref(d.packet);
  }
  // The null packet makes the decoder give up its delayed frames. They must pass through the
  // resampler before it is flushed, or the clip's end would be lost.
  avcodec_send_packet(d.codec, nullptr);
  drain();
  convert(d, nullptr, *samples);  // what the resampler still holds
  if (samples->empty()) {
    error = "no sound could be decoded";
    return nullptr;
  }
  return samples;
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
  // A failed file is not tried again; its callers get a ready future holding null.
  if (failed_.count(path)) return done(nullptr);
  if (auto it = decoding_.find(path); it != decoding_.end()) return it->second.pending;
  Decoding decoding;
  // The path is copied into the thread, since the caller's string may be gone before the decode
  // ends.
  decoding.result = std::async(std::launch::async, [path] {
    Decoded decoded;
    decoded.samples = decode_sound_file(path, decoded.error);
    return decoded;
  });
  // The players get the samples from `collect`, on the main thread, with the cache entry
  // or the log line.
  decoding.pending = decoding.samples.get_future().share();
  // Copied first, because the move below empties `decoding`.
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
