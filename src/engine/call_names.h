#pragma once

// The names of pending delayed calls, each kept once and counted by the calls that hold
// it. A call holds its name's id: its slot keeps four bytes instead of a string, names
// compare as integers, and a name is forgotten with the last call that held it.
//
// Names are found through an open-addressed index (linear probing on a key of the name)
// that stays small and in the cache: a game schedules many calls under few names.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class CallNames {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The id of `name`, or kNone when no call holds it.
  std::uint32_t find(std::string_view name) const {
    return index_[place_of(name, key_of(name))].id;
  }
  // The id of `name` (added if no call held it), with one holder more.
  std::uint32_t acquire(std::string_view name) {
    const std::uint32_t key = key_of(name);
    const std::size_t place = place_of(name, key);
    const std::uint32_t id = index_[place].id != kNone ? index_[place].id : add(name, key);
    ++names_[id].holders;
    return id;
  }
  // One holder fewer; the name is forgotten with its last.
  void release(std::uint32_t id) {
    if (--names_[id].holders == 0) forget(id);
  }

  std::string_view text(std::uint32_t id) const { return names_[id].text; }
  // Names held by at least one call.
  std::size_t size() const { return used_; }

 private:
  struct Name {
    std::string text;  // its storage stays with the id when the name is forgotten
    std::uint32_t holders = 0;
  };
  struct Indexed {
    std::uint32_t key = 0;
    std::uint32_t id = kNone;  // kNone: an empty place
  };

  static std::uint64_t load64(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static std::uint32_t load32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }
  // A key of a name from its first and last bytes (all of a short name) and its length.
  static std::uint32_t key_of(std::string_view name) {
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t key = n;
    if (n >= 8) {
      key ^= load64(p) ^ std::rotl(load64(p + n - 8), 29);
    } else if (n >= 4) {
      key ^= load32(p) | (std::uint64_t{load32(p + n - 4)} << 32);
    } else if (n > 0) {
      key ^= (std::uint64_t{static_cast<unsigned char>(p[0])} << 8) |
             (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 16) |
             (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 24);
    }
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
  }
  // Names are short: up to 16 bytes they are compared in two overlapping loads a side.
  static bool same(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16) {
      return load64(a.data()) == load64(b.data()) &&
             load64(a.data() + n - 8) == load64(b.data() + n - 8);
    }
    if (n >= 4 && n < 8) {
      return load32(a.data()) == load32(b.data()) &&
             load32(a.data() + n - 4) == load32(b.data() + n - 4);
    }
    return a == b;
  }
  // Where a probe for `key` starts: its top bits, the best mixed.
  std::size_t home(std::uint32_t key) const { return key >> shift_; }
  // Where `name` is indexed, or the empty place that ends its probe.
  std::size_t place_of(std::string_view name, std::uint32_t key) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t i = home(key);; i = (i + 1) & mask) {
      const Indexed& at = index_[i];
      if (at.id == kNone || (at.key == key && same(names_[at.id].text, name))) return i;
    }
  }
  std::uint32_t add(std::string_view name, std::uint32_t key);
  void forget(std::uint32_t id);
  void grow();

  std::vector<Name> names_;
  std::vector<std::uint32_t> free_ids_;
  std::vector<Indexed> index_ = std::vector<Indexed>(16);  // a power of two, at most half full
  int shift_ = 32 - 4;                                     // 32 - log2 of its size
  std::size_t used_ = 0;
};

}  // namespace engine
