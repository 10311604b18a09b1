/*
 * Draws advance one 64-bit state and scramble its old value into 32 bits; both ranges consume
 * these draws, so call order affects later results.
 */
#include "engine/random.h"

namespace engine {

// PCG32 (O'Neill): small, fast and the same sequence on every compiler.
void Random::set_seed(std::uint64_t seed) {
  state_ = 0;
  // Kept odd, as the generator needs for its full 2^64 period.
  increment_ = (seed << 1u) | 1u;
  next_u32();
  state_ += 0x853c49e6748fea9bULL ^ seed;
  next_u32();
}

std::uint32_t Random::next_u32() {
  std::uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
  auto rot = static_cast<std::uint32_t>(old >> 59u);
  // When rot is 0 the mask makes the left shift 0; a shift by 32 would be undefined.
  return (xorshifted >> rot) | (xorshifted << ((-rot) & 31u));
}

int Random::range(int a, int b) {
  if (b <= a) return a;
  auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a);
  // Rejection sampling keeps every value equally likely.
  std::uint32_t limit = UINT32_MAX - (UINT32_MAX % span);
  // For span 10 the limit is 4294967290, so the six highest draws are retried.
  std::uint32_t x;
  do {
    x = next_u32();
  } while (x >= limit);
  return static_cast<int>(a + static_cast<std::int64_t>(x % span));
}

float Random::range(float a, float b) {
  if (b <= a) return a;
  // 24 bits fit a float exactly, which keeps unit below 1.
  float unit = static_cast<float>(next_u32() >> 8) / static_cast<float>(1u << 24);
  return a + (b - a) * unit;
}

}  // namespace engine
