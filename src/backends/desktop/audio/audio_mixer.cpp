/*
 * Zeroes the output, adds the clip voices and then the stream voices, and clamps the sum. Callers
 * on other threads only change state under a lock: play and stop edit the clip list, push and
 * reset edit a stream's queue, and the next mix acts on it. Ending a voice therefore takes two
 * steps, a mark first and removal by mix once its gain is down. Where both locks are held, the
 * mixer's is taken before the voice's; the reverse order could deadlock.
 */
#include "backends/desktop/audio/audio_mixer.h"

#include <algorithm>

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

}  // namespace

// [SECTION] Stream voices

void StreamVoice::push(std::span<const float> samples, std::uint64_t generation, int pass) {
  std::lock_guard lock(mutex_);
  // Checked under the lock that reset takes, so samples decoded before a rewind cannot land in the
  // queue after it.
  if (generation != generation_ || samples.empty()) return;
  // Small pushes join the last chunk until it holds 16384 floats. A new pass needs its own chunk,
  // because mix_into reads the pass from the front chunk.
  if (!chunks_.empty() && chunks_.back().pass == pass && chunks_.back().samples.size() < 16384) {
    chunks_.back().samples.insert(chunks_.back().samples.end(), samples.begin(), samples.end());
  } else {
    chunks_.push_back({pass, std::vector<float>(samples.begin(), samples.end())});
  }
  queued_ += samples.size();
}

// The target gain survives a reset, but the current gain restarts at 0 so the new samples ramp in
// once set_playing is called again.
void StreamVoice::reset(std::uint64_t generation) {
  std::lock_guard lock(mutex_);
  chunks_.clear();
  offset_ = 0;
  queued_ = 0;
  generation_ = generation;
  playing_ = false;
  gain_ = 0;
  playing_pass_ = 0;
  played_in_pass_ = 0;
}

void StreamVoice::set_playing(bool playing) {
  std::lock_guard lock(mutex_);
  playing_ = playing;
}

void StreamVoice::set_gain(float gain) {
  std::lock_guard lock(mutex_);
  target_gain_ = std::clamp(gain, 0.0f, 1.0f);
}

double StreamVoice::played_seconds(int pass) const {
  std::lock_guard lock(mutex_);
  if (pass != playing_pass_) return -1;
  return static_cast<double>(played_in_pass_) / kMixRate;
}

// queued_ counts single floats, unlike played_in_pass_, hence the halving: 96000 queued floats are
// one second.
double StreamVoice::queued_seconds() const {
  std::lock_guard lock(mutex_);
  return static_cast<double>(queued_) / 2 / kMixRate;
}

void StreamVoice::mix_into(std::span<float> out) {
  std::lock_guard lock(mutex_);
  if (!playing_) return;
  for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
    if (chunks_.empty()) break;  // nothing decoded yet: silence, and the clock waits
    Chunk& chunk = chunks_.front();
    if (chunk.pass != playing_pass_) {
      playing_pass_ = chunk.pass;
      played_in_pass_ = 0;
    }
    const float target = closing_ ? 0.0f : target_gain_;
    gain_ = ramp(gain_, target);
    out[i] += chunk.samples[offset_] * gain_;
    out[i + 1] += chunk.samples[offset_ + 1] * gain_;
    offset_ += 2;
    queued_ -= 2;
    ++played_in_pass_;
    // Popped with its last frame, so an empty deque means nothing is left to play, which mix tests
    // when it drops closing streams.
    if (offset_ + 1 >= chunk.samples.size()) {
      chunks_.pop_front();
      offset_ = 0;
    }
  }
}

// [SECTION] Mixer

AudioMixer::VoiceId AudioMixer::play(std::shared_ptr<const Samples> samples, float gain,
                                     bool loop) {
  std::lock_guard lock(mutex_);
  const VoiceId id = next_id_++;
  clips_.push_back({id, std::move(samples), 0, loop, 0.0f, std::clamp(gain, 0.0f, 1.0f), false});
  return id;
}

void AudioMixer::set_gain(VoiceId voice, float gain) {
  std::lock_guard lock(mutex_);
  // A stopping voice is skipped, or a late gain change would undo its fade to 0.
  for (auto& clip : clips_)
    if (clip.id == voice && !clip.stopping) clip.target = std::clamp(gain, 0.0f, 1.0f);
}

void AudioMixer::stop(VoiceId voice) {
  std::lock_guard lock(mutex_);
  for (auto& clip : clips_)
    if (clip.id == voice) {
      clip.stopping = true;
      clip.target = 0;
    }
}

bool AudioMixer::playing(VoiceId voice) const {
  std::lock_guard lock(mutex_);
  return std::any_of(clips_.begin(), clips_.end(),
                     [voice](const ClipVoice& clip) { return clip.id == voice && !clip.stopping; });
}

std::shared_ptr<StreamVoice> AudioMixer::open_stream() {
  auto voice = std::make_shared<StreamVoice>();
  std::lock_guard lock(mutex_);
  streams_.push_back(voice);
  return voice;
}

void AudioMixer::close_stream(const std::shared_ptr<StreamVoice>& voice) {
  if (!voice) return;
  std::lock_guard voice_lock(voice->mutex_);
  voice->closing_ = true;  // ramped out by the next mix, then dropped
}

void AudioMixer::mix(std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  std::lock_guard lock(mutex_);
  for (auto& clip : clips_) {
    const Samples& samples = *clip.samples;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
      if (clip.at + 1 >= samples.size()) {
        // A clip shorter than one stereo frame ends even when looping, since going back to 0 would
        // still read past its end.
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
  }
  // ramp lands exactly on its target, so a stopped voice does reach 0.
  std::erase_if(clips_, [](const ClipVoice& clip) { return clip.stopping && clip.gain <= 0; });

  for (auto& voice : streams_) voice->mix_into(out);
  std::erase_if(streams_, [](const std::shared_ptr<StreamVoice>& voice) {
    std::lock_guard voice_lock(voice->mutex_);
    // A paused or starved stream no longer ramps, so its gain might never reach 0; those cases are
    // dropped at once.
    return voice->closing_ && (voice->gain_ <= 0 || !voice->playing_ || voice->chunks_.empty());
  });
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
}

}  // namespace engine::desktop
