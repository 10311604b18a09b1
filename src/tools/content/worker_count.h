#pragma once

#include <sched.h>

#include <algorithm>
#include <thread>

namespace content {

// `asked` workers, or one per core this process may run on (taskset and container limits
// included) when `asked` is 0.
inline int worker_count(int asked) {
  if (asked > 0) return asked;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace content
