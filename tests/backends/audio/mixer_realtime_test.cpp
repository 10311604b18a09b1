// The mixer's device side waits for nothing: `mix` allocates and frees nothing (counted by
// this binary's own operator new and delete while a mix runs on the counting thread), the
// samples of ended voices are let go on the main thread, and the main thread, a feeding
// worker and the device's thread may all run at once (the tsan preset runs this).

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <thread>
#include <vector>

#include "backends/desktop/audio/audio_mixer.h"
#include "backends/desktop/audio/decode_pool.h"

// This binary's operator new and delete are malloc and free with a count; GCC, seeing both
// inlined into one caller, takes them for a mismatched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Allocations and frees made by a thread while it has counting on.
thread_local bool counting = false;
thread_local int allocations = 0;
thread_local int frees = 0;
}  // namespace

// Every form of the global operator new and delete is replaced (the library's own nothrow
// and aligned forms included), so that each block is freed by the function family that
// made it.
namespace {
void* counted_alloc(std::size_t size, std::size_t align = 0) {
  if (counting) ++allocations;
  if (size == 0) size = 1;
  if (align > alignof(std::max_align_t)) {
    size = (size + align - 1) / align * align;
    return std::aligned_alloc(align, size);
  }
  return std::malloc(size);
}
void* counted_alloc_or_throw(std::size_t size, std::size_t align = 0) {
  if (void* p = counted_alloc(size, align)) return p;
  throw std::bad_alloc();
}
void counted_free(void* p) noexcept {
  if (counting && p) ++frees;
  std::free(p);
}
}  // namespace

void* operator new(std::size_t size) {
  return counted_alloc_or_throw(size);
}
void* operator new[](std::size_t size) {
  return counted_alloc_or_throw(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted_alloc(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return counted_alloc_or_throw(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return counted_alloc_or_throw(size, static_cast<std::size_t>(align));
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return counted_alloc(size, static_cast<std::size_t>(align));
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  return counted_alloc(size, static_cast<std::size_t>(align));
}
void operator delete(void* p) noexcept {
  counted_free(p);
}
void operator delete[](void* p) noexcept {
  counted_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  counted_free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  counted_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  counted_free(p);
}

namespace engine::testing {
namespace {

using desktop::AudioMixer;
using desktop::Samples;

std::shared_ptr<const Samples> constant(float value, std::size_t frames) {
  return std::make_shared<const Samples>(frames * 2, value);
}

// One device buffer, with the allocations and frees it made.
struct Counted {
  int allocations = 0;
  int frees = 0;
};
Counted counted_mix(AudioMixer& mixer, std::vector<float>& out) {
  counting = true;
  allocations = frees = 0;
  mixer.mix(out);
  counting = false;
  return {allocations, frees};
}

TEST(MixerRealTime, AMixAllocatesAndFreesNothingWhileVoicesStartEndAndStreamsPlay) {
  AudioMixer mixer;
  std::vector<float> out(2 * 1024);
  const auto stream = mixer.open_stream();
  stream->reset(1);
  std::vector<float> tone(2 * 600, 0.1f);
  for (int i = 0; i < 8; ++i) stream->push(tone, 1, 0);
  stream->set_playing(true);
  std::vector<AudioMixer::VoiceId> voices;
  for (int i = 0; i < 10; ++i) voices.push_back(mixer.play(constant(0.01f, 700), 1.0f, i % 2));

  int allocations = 0;
  int frees = 0;
  for (int buffer = 0; buffer < 12; ++buffer) {
    if (buffer == 3) mixer.stop(voices[1]);  // a looping voice ramps out
    if (buffer == 5) stream->reset(2);       // a rewind drops the queued chunks
    if (buffer == 6) stream->push(tone, 2, 0);
    if (buffer == 8) mixer.close_stream(stream);
    const Counted c = counted_mix(mixer, out);
    allocations += c.allocations;
    frees += c.frees;
  }
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(frees, 0);
  // The voices that ended (all but the four loops still on) went back to the main thread.
  EXPECT_EQ(mixer.held_voices(), 4u);
}

TEST(MixerRealTime, TheSamplesOfAnEndedVoiceAreLetGoOnTheMainThread) {
  AudioMixer mixer;
  auto samples = constant(0.5f, 100);
  const std::weak_ptr<const Samples> watch = samples;
  const auto voice = mixer.play(std::move(samples), 1.0f, false);
  std::vector<float> out(2 * 512);
  std::thread device([&] { mixer.mix(out); });  // the clip ends within this buffer
  device.join();
  EXPECT_FALSE(watch.expired());       // the device thread let go of nothing
  EXPECT_FALSE(mixer.playing(voice));  // this call takes the ended voice back ...
  EXPECT_TRUE(watch.expired());        // ... and lets its samples go, here
}

TEST(MixerRealTime, ARewoundStreamForgetsItsClockUntilTheDeviceHasTakenTheRewindIn) {
  AudioMixer mixer;
  const auto stream = mixer.open_stream();
  std::vector<float> samples(2 * 4800, 0.2f);
  stream->push(samples, 0, 0);
  stream->set_playing(true);
  std::vector<float> out(2 * 2400);
  mixer.mix(out);
  EXPECT_NEAR(stream->played_seconds(0), 0.05, 1e-9);
  EXPECT_NEAR(stream->queued_seconds(), 0.05, 1e-9);
  stream->reset(1);
  EXPECT_EQ(stream->played_seconds(0), -1);
  stream->push(samples, 0, 0);  // an older generation's samples are dropped
  stream->push(samples, 1, 0);
  stream->set_playing(true);
  mixer.mix(out);
  EXPECT_NEAR(stream->played_seconds(0), 0.05, 1e-9);
  EXPECT_NEAR(stream->queued_seconds(), 0.05, 1e-9);
}

TEST(MixerRealTime, TheMainThreadAFeederAndTheDeviceRunAtOnce) {
  AudioMixer mixer;
  std::atomic<bool> done{false};
  const auto stream = mixer.open_stream();
  stream->set_playing(true);
  std::thread device([&] {
    std::vector<float> out(2 * 256);
    while (!done.load()) mixer.mix(out);
  });
  std::thread feeder([&] {
    std::vector<float> samples(2 * 480, 0.1f);
    for (int i = 0; i < 2000; ++i) stream->push(samples, 0, i / 100);
  });
  auto clip = constant(0.1f, 300);
  for (int i = 0; i < 2000; ++i) {
    const auto voice = mixer.play(clip, 0.5f, i % 3 == 0);
    mixer.set_gain(voice, 0.25f);
    if (i % 2) mixer.stop(voice);
    stream->set_gain(static_cast<float>(i % 10) / 10);
    (void)stream->played_seconds(i / 100);
  }
  feeder.join();
  mixer.close_stream(stream);
  done = true;
  device.join();
  SUCCEED();  // the sanitizers judge this one
}

TEST(DecodePool, RunsEveryJobOnAtMostItsThreads) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::atomic<int> ran{0};
  {
    desktop::DecodePool pool(2);
    for (int i = 0; i < 16; ++i)
      pool.submit([&] {
        {
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        ++ran;
      });
  }  // finishes what it was given, then joins
  EXPECT_EQ(ran.load(), 16);
  EXPECT_LE(threads.size(), 2u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
}

}  // namespace
}  // namespace engine::testing
