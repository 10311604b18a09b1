#pragma once

// Media assets: named, immutable once made, shared by whoever holds them.
//
// `source` says where the data lives for a decoding backend (a file path or an entry of a
// pack archive); the headless backend needs only the name and the timing.

#include <string>

namespace engine {

struct VideoClip {
  std::string name;
  double frame_rate = 30;
  long frame_count = 0;
  std::string source;

  double length() const { return frame_rate > 0 ? frame_count / frame_rate : 0; }
};

struct AudioClip {
  std::string name;
  double length = 0;  // seconds
  std::string source;
};

struct Sprite {
  std::string name;
  int width = 0;
  int height = 0;
  std::string source;
};

}  // namespace engine
