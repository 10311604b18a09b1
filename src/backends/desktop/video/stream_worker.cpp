/*
 * Runs one thread per clip that decodes pictures into a queue, while the owner takes them with
 * front() and pop(). One mutex guards the shared state, and one condition variable wakes both
 * sides after a change. Two numbers keep them in step: the generation grows at each rewind(), so
 * work begun before it can be recognised as stale, and the pass counts the loops within a
 * generation. Decoding and seeking happen with the mutex released, so the owner is not held up by
 * them.
 */
#include "backends/desktop/video/stream_worker.h"

namespace engine::desktop {

StreamWorker::StreamWorker(std::string path, StreamAudioSink audio, int audio_rate) {
  thread_ = std::thread([this, path = std::move(path), audio = std::move(audio),
                         audio_rate]() mutable { run(path, std::move(audio), audio_rate); });
}

// quit_ is set under the lock so the worker cannot miss it between testing its condition and going
// to sleep. The join lasts until a decode already under way returns.
StreamWorker::~StreamWorker() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

ClipInfo StreamWorker::info() const {
  std::lock_guard lock(mutex_);
  return info_;
}

ClipInfo StreamWorker::wait_info() const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return info_.opened; });
  return info_;
}

// Returns a copy, usable after the lock is gone. The worker only appends, so a following pop()
// removes this same picture as long as one thread does both and does not rewind in between.
std::optional<QueuedPicture> StreamWorker::front() const {
  std::lock_guard lock(mutex_);
  if (queue_.empty()) return std::nullopt;
  return queue_.front();
}

void StreamWorker::pop() {
  {
    std::lock_guard lock(mutex_);
    if (!queue_.empty()) queue_.pop_front();
  }
  changed_.notify_all();
}

bool StreamWorker::pass_finished(int pass) const {
  std::lock_guard lock(mutex_);
  // A clip with an error counts as finished for every pass. Otherwise, with decoding_pass_ at 2,
  // passes 0 and 1 are finished. Their last pictures may still be queued, so a caller must look at
  // front() too.
  return (info_.opened && !info_.error.empty()) || decoding_pass_ > pass || ended_pass_ >= pass;
}

void StreamWorker::wait_for_picture(int pass) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return picture_or_end(pass); });
}

// May return on the timeout with nothing queued, and does not say so; the caller has to check
// front().
void StreamWorker::wait_for_picture(int pass, double seconds) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                    [&] { return picture_or_end(pass); });
}

// Call with mutex_ held. A queued picture of any pass is enough, not just one of `pass`.
bool StreamWorker::picture_or_end(int pass) const {
  return !queue_.empty() || (info_.opened && !info_.error.empty()) || decoding_pass_ > pass ||
         ended_pass_ >= pass;
}

void StreamWorker::set_capacity(int pictures) {
  {
    std::lock_guard lock(mutex_);
    // At 0 the worker would never find room and the first picture would never come.
    capacity_ = std::max(1, pictures);
  }
  changed_.notify_all();
}

void StreamWorker::set_looping(bool looping) {
  {
    std::lock_guard lock(mutex_);
    looping_ = looping;
  }
  changed_.notify_all();
}

std::uint64_t StreamWorker::rewind() {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    // A decode in progress is not interrupted; the new number makes the worker drop its picture
    // and rewind the decoder before the next one.
    generation = ++generation_;
    decoding_pass_ = 0;
    ended_pass_ = -1;
  }
  changed_.notify_all();
  return generation;
}

void StreamWorker::run(const std::string& path, StreamAudioSink audio, int audio_rate) {
  AudioSink tagged;
  if (audio) {
    tagged = [this, audio = std::move(audio)](std::span<const float> samples) {
      audio(samples, audio_generation_, audio_pass_);
    };
  }
  ClipDecoderOptions options;
  options.audio = std::move(tagged);
  options.audio_rate = audio_rate;
  auto opened = ClipDecoder::open(path, std::move(options));
  std::unique_ptr<ClipDecoder> decoder = opened ? opened.release_value() : nullptr;
  {
    std::lock_guard lock(mutex_);
    // Set on failure as well, otherwise wait_info() would block forever.
    info_.opened = true;
    if (!decoder) {
      info_.error = opened.error().message;
    } else {
      info_.frame_rate = decoder->frame_rate();
      info_.length = decoder->length();
      info_.frame_count = decoder->frame_count();
      info_.width = decoder->width();
      info_.height = decoder->height();
      info_.has_audio = decoder->has_audio();
    }
  }
  changed_.notify_all();
  if (!decoder) return;

  std::uint64_t generation = 0;
  bool at_start = true;  // nothing decoded since the open or the last rewind
  bool any_picture = false;
  for (;;) {
    int pass = 0;
    {
      std::unique_lock lock(mutex_);
      // Sleeps until told to quit, rewound, given room in an unfinished pass, or asked to loop
      // after the end. With a capacity of 1 and one picture queued, it waits for a pop().
      changed_.wait(lock, [&] {
        return quit_ || generation_ != generation ||
               (ended_pass_ < decoding_pass_ && static_cast<int>(queue_.size()) < capacity_) ||
               (ended_pass_ == decoding_pass_ && looping_ && info_.error.empty());
      });
      if (quit_) return;
      if (generation_ == generation && ended_pass_ == decoding_pass_) {
        // Looping was switched on after the end: go on with the next pass.
        lock.unlock();
        const bool rewound = decoder->rewind();
        at_start = true;
        lock.lock();
        // The owner may have rewound while the lock was released; counting up then would start the
        // new generation at pass 1 instead of 0.
        if (generation_ == generation && rewound) ++decoding_pass_;
        lock.unlock();
        changed_.notify_all();
        continue;
      }
      if (generation_ != generation) {
        generation = generation_;
        // The decoder already stands at the beginning, so adopting the new generation is enough.
        if (at_start) continue;
        lock.unlock();
        decoder->rewind();
        at_start = true;
        continue;
      }
      pass = decoding_pass_;
      audio_generation_ = generation;
      audio_pass_ = pass;
    }

    std::optional<DecodedFrame> decoded = decoder->next();
    at_start = false;
    std::unique_lock lock(mutex_);
    if (generation_ != generation) continue;  // rewound meanwhile: the picture is stale
    if (!decoded && any_picture && !damage_told_) {
      // The end of a whole pass: its damage, if any, is told once for the clip.
      damage_told_ = true;
      info_.damage = decoder->damage();
    }
    if (decoded) {
      any_picture = true;
      queue_.push_back({std::move(*decoded), pass});
    } else if (!any_picture) {
      // Not one picture: the clip is corrupt.
      info_.error = decoder->error().empty() ? "no picture could be decoded" : decoder->error();
      // The error also keeps the wait above from starting another pass when looping is on.
      ended_pass_ = pass;
    } else if (looping_) {
      lock.unlock();
      const bool rewound = decoder->rewind();
      at_start = true;
      lock.lock();
      if (generation_ != generation) continue;
      if (rewound) {
        // The next pass starts while this one's pictures may still be queued: with a capacity of
        // 3, two of pass 0 can be followed by the first of pass 1.
        ++decoding_pass_;
      } else {
        ended_pass_ = pass;
      }
    } else {
      ended_pass_ = pass;
    }
    lock.unlock();
    changed_.notify_all();
  }
}

}  // namespace engine::desktop
