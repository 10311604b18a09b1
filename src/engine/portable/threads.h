#pragma once

// Whether this build has threads. The web build has none (threads there need a
// cross-origin-isolated page): what would run on a thread of its own runs in place.

#include <utility>

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define GLIMMERFEN_HAS_THREADS 0
#else
#define GLIMMERFEN_HAS_THREADS 1
#include <thread>
#endif

namespace engine::portable {

inline constexpr bool kHasThreads = GLIMMERFEN_HAS_THREADS;

// Runs `work` on a thread of its own and returns once it has ended; in place where there
// are no threads.
template <typename F>
void run_apart_and_wait(F&& work) {
#if GLIMMERFEN_HAS_THREADS
  std::thread(std::forward<F>(work)).join();
#else
  std::forward<F>(work)();
#endif
}

}  // namespace engine::portable
