#include "backends/desktop/audio/audio_mixer.h"

#include <algorithm>
#include <cstring>

namespace engine::desktop {
namespace {

// With 240 ramp frames a full 0 to 1 change takes 240 stereo frames, and a change of 0.5 takes
// 120.
constexpr float kRampStep = 1.0f / kRampFrames;

// One step of a gain ramp toward its target.
float ramp(float gain, float target) {
  if (gain < target) return std::min(target, gain + kRampStep);
  if (gain > target) return std::max(target, gain - kRampStep);
  return gain;
}

constexpr int kPassShift = 40;
constexpr std::uint64_t kFramesMask = (std::uint64_t{1} << kPassShift) - 1;

}  // namespace

// [SECTION] Stream voices: the feeding thread

StreamVoice::~StreamVoice() {
  // Nobody mixes the voice any more (the mixer hands a stream back before letting go).
  delete current_;
  Chunk* chunk = nullptr;
  while (queue_.pop(chunk)) delete chunk;
  while (returned_.pop(chunk)) delete chunk;
}

void StreamVoice::push(std::span<const float> samples, std::uint64_t generation, int pass) {
  if (generation != generation_.load(std::memory_order_acquire)) return;
  while (samples.size() >= 2) {
    Chunk* chunk = nullptr;
    if (!returned_.pop(chunk)) {
      if (chunks_made_ >= kChunks + 1) {
        dropped_.fetch_add(samples.size(), std::memory_order_relaxed);
        return;
      }
      chunk = new Chunk();
      ++chunks_made_;
    }
    const std::size_t count = std::min(kChunkSamples, samples.size() & ~std::size_t{1});
    std::memcpy(chunk->samples.get(), samples.data(), count * sizeof(float));
    chunk->size = count;
    chunk->generation = generation;
    chunk->pass = pass;
    queued_.fetch_add(static_cast<std::int64_t>(count), std::memory_order_relaxed);
    if (!queue_.push(chunk)) {  // cannot happen: there are never more chunks than slots
      queued_.fetch_sub(static_cast<std::int64_t>(count), std::memory_order_relaxed);
      delete chunk;
      --chunks_made_;
      return;
    }
    samples = samples.subspan(count);
  }
}

// [SECTION] Stream voices: the main thread

void StreamVoice::reset(std::uint64_t generation) {
  playing_.store(false, std::memory_order_relaxed);
  generation_.store(generation, std::memory_order_release);
}

void StreamVoice::set_playing(bool playing) {
  playing_.store(playing, std::memory_order_relaxed);
}

void StreamVoice::set_gain(float gain) {
  target_gain_.store(std::clamp(gain, 0.0f, 1.0f), std::memory_order_relaxed);
}

double StreamVoice::played_seconds(int pass) const {
  if (device_generation_.load(std::memory_order_acquire) !=
      generation_.load(std::memory_order_acquire))
    return -1;
  const std::uint64_t played = played_.load(std::memory_order_acquire);
  if (static_cast<int>(played >> kPassShift) != pass) return -1;
  return static_cast<double>(played & kFramesMask) / kMixRate;
}

double StreamVoice::queued_seconds() const {
  return static_cast<double>(std::max<std::int64_t>(0, queued_.load(std::memory_order_relaxed))) /
         2 / kMixRate;
}

// [SECTION] Stream voices: the device's thread

void StreamVoice::hand_back(Chunk* chunk) {
  returned_.push(chunk);  // never full: it has room for every chunk there is
}

void StreamVoice::mix_into(std::span<float> out) {
  const std::uint64_t generation = generation_.load(std::memory_order_acquire);
  std::int64_t consumed = 0;
  if (generation != device_generation_.load(std::memory_order_relaxed)) {
    // A rewind: start the new generation from silence.
    if (current_) {
      consumed += static_cast<std::int64_t>(current_->size - offset_);
      hand_back(current_);
      current_ = nullptr;
    }
    gain_ = 0;
    playing_pass_ = 0;
    played_in_pass_ = 0;
    played_.store(0, std::memory_order_release);
    device_generation_.store(generation, std::memory_order_release);
  }
  // The next chunk of this generation (older ones are dropped, playing or not).
  auto next_chunk = [&] {
    while (!current_) {
      Chunk* chunk = nullptr;
      if (!queue_.pop(chunk)) return false;
      if (chunk->generation == generation) {
        current_ = chunk;
        offset_ = 0;
      } else {
        consumed += static_cast<std::int64_t>(chunk->size);
        hand_back(chunk);
      }
    }
    return true;
  };
  const bool playing = playing_.load(std::memory_order_relaxed);
  const float target = closing_.load(std::memory_order_relaxed)
                           ? 0.0f
                           : target_gain_.load(std::memory_order_relaxed);
  if (playing) {
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
      if (!next_chunk()) break;  // nothing decoded yet: silence, and the clock waits
      if (current_->pass != playing_pass_) {
        playing_pass_ = current_->pass;
        played_in_pass_ = 0;
      }
      gain_ = ramp(gain_, target);
      out[i] += current_->samples[offset_] * gain_;
      out[i + 1] += current_->samples[offset_ + 1] * gain_;
      offset_ += 2;
      consumed += 2;
      ++played_in_pass_;
      if (offset_ + 1 >= current_->size) {
        hand_back(current_);
        current_ = nullptr;
      }
    }
    played_.store(
        (static_cast<std::uint64_t>(playing_pass_) << kPassShift) | (played_in_pass_ & kFramesMask),
        std::memory_order_release);
  } else {
    next_chunk();  // drops what an older generation left
  }
  if (consumed) queued_.fetch_sub(consumed, std::memory_order_relaxed);
}

bool StreamVoice::finished() const {
  if (!closing_.load(std::memory_order_relaxed)) return false;
  return gain_ <= 0 || !playing_.load(std::memory_order_relaxed) ||
         (!current_ && queued_.load(std::memory_order_relaxed) <= 0);
}

// [SECTION] Mixer: the main thread

AudioMixer::~AudioMixer() = default;

void AudioMixer::send(const Command& command) {
  if (commands_.push(command)) return;
  // Full: the device has not run for a thousand commands. A start that finds no room never
  // sounds, and the mixer keeps nothing for it.
  if (command.kind == Command::Kind::Play) held_.erase(command.id);
  if (command.kind == Command::Kind::OpenStream) held_streams_.erase(command.stream);
}

void AudioMixer::collect() {
  Done done;
  while (done_.pop(done)) {
    if (done.stream)
      held_streams_.erase(done.stream);  // the last reference may free it, here
    else
      held_.erase(done.id);
  }
}

AudioMixer::VoiceId AudioMixer::play(std::shared_ptr<const Samples> samples, float gain,
                                     bool loop) {
  std::lock_guard lock(main_);
  collect();
  const VoiceId id = next_id_++;
  if (!samples || !mixed_) return id;  // nothing would ever play it
  Command command;
  command.kind = Command::Kind::Play;
  command.id = id;
  command.samples = samples.get();
  command.gain = std::clamp(gain, 0.0f, 1.0f);
  command.loop = loop;
  held_[id] = Held{std::move(samples), false};
  send(command);
  return id;
}

void AudioMixer::set_gain(VoiceId voice, float gain) {
  std::lock_guard lock(main_);
  collect();
  auto it = held_.find(voice);
  if (it == held_.end() || it->second.stopped) return;
  Command command;
  command.kind = Command::Kind::Gain;
  command.id = voice;
  command.gain = std::clamp(gain, 0.0f, 1.0f);
  send(command);
}

void AudioMixer::stop(VoiceId voice) {
  std::lock_guard lock(main_);
  collect();
  auto it = held_.find(voice);
  if (it == held_.end() || it->second.stopped) return;
  it->second.stopped = true;
  Command command;
  command.kind = Command::Kind::Stop;
  command.id = voice;
  send(command);
}

bool AudioMixer::playing(VoiceId voice) {
  std::lock_guard lock(main_);
  collect();
  auto it = held_.find(voice);
  return it != held_.end() && !it->second.stopped;
}

std::size_t AudioMixer::held_voices() {
  std::lock_guard lock(main_);
  collect();
  return held_.size();
}

std::shared_ptr<StreamVoice> AudioMixer::open_stream() {
  auto voice = std::make_shared<StreamVoice>();
  std::lock_guard lock(main_);
  collect();
  if (!mixed_) return voice;  // fed and never heard; freed with its stream
  held_streams_[voice.get()] = voice;
  Command command;
  command.kind = Command::Kind::OpenStream;
  command.stream = voice.get();
  send(command);
  return voice;
}

void AudioMixer::close_stream(const std::shared_ptr<StreamVoice>& voice) {
  if (!voice) return;
  voice->closing_.store(true, std::memory_order_relaxed);  // ramped out, then handed back
  std::lock_guard lock(main_);
  collect();
}

// [SECTION] Mixer: the device's thread

void AudioMixer::take_commands() {
  Command command;
  while (commands_.pop(command)) {
    switch (command.kind) {
      case Command::Kind::Play:
        if (clip_count_ < clips_.size()) {
          clips_[clip_count_++] =
              ClipVoice{command.id, command.samples, 0, command.loop, 0.0f, command.gain, false};
        } else {
          done_.push(Done{command.id, nullptr});  // no room: the voice never sounds
        }
        break;
      case Command::Kind::Gain:
      case Command::Kind::Stop:
        for (std::size_t i = 0; i < clip_count_; ++i) {
          ClipVoice& clip = clips_[i];
          if (clip.id != command.id) continue;
          if (command.kind == Command::Kind::Stop) {
            clip.stopping = true;
            clip.target = 0;
          } else if (!clip.stopping) {
            clip.target = command.gain;
          }
        }
        break;
      case Command::Kind::OpenStream:
        if (stream_count_ < streams_.size()) {
          streams_[stream_count_++] = command.stream;
        } else {
          done_.push(Done{0, command.stream});  // no room: the stream plays silent
        }
        break;
    }
  }
}

void AudioMixer::mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  take_commands();

  for (std::size_t v = 0; v < clip_count_;) {
    ClipVoice& clip = clips_[v];
    const Samples& samples = *clip.samples;
    for (std::size_t i = 0; i + 1 < out.size() && !(clip.stopping && clip.gain <= 0); i += 2) {
      if (clip.at + 1 >= samples.size()) {
        if (!clip.loop || samples.size() < 2) {
          clip.stopping = true;
          clip.gain = 0;
          break;
        }
        clip.at = 0;
      }
      clip.gain = ramp(clip.gain, clip.target);
      out[i] += samples[clip.at] * clip.gain;
      out[i + 1] += samples[clip.at + 1] * clip.gain;
      clip.at += 2;
    }
    // A voice that is over goes back to the main thread, which lets go of its samples; if
    // the hand-back queue is full, it stays (silent) until the next buffer.
    if (clip.stopping && clip.gain <= 0 && done_.push(Done{clip.id, nullptr})) {
      clips_[v] = clips_[--clip_count_];
      continue;
    }
    ++v;
  }

  for (std::size_t s = 0; s < stream_count_;) {
    StreamVoice* voice = streams_[s];
    voice->mix_into(out);
    if (voice->finished() && done_.push(Done{0, voice})) {
      streams_[s] = streams_[--stream_count_];
      continue;
    }
    ++s;
  }
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace engine::desktop
