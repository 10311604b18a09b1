#pragma once

// The engine's shared random generator: seedable and identical on every platform
// (standard distributions differ between libraries, so none is used).

#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { set_seed(seed); }
  void set_seed(std::uint64_t seed);
  // A whole number in [a, b); a when b <= a.
  int range(int a, int b);
  // A number in [a, b).
  float range(float a, float b);
  std::uint32_t next_u32();

 private:
  std::uint64_t state_ = 0;
  std::uint64_t increment_ = 0;
};

}  // namespace engine
