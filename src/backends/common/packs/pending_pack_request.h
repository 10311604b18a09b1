#pragma once

// A retrieval a delivery moves on from its own `poll`: progress that only rises, then done
// once, with an error or the pack.

#include <algorithm>
#include <memory>

#include "engine/platform/packs.h"

namespace engine::common {

class PendingPackRequest : public PackRequest {
 public:
  bool done() const override { return done_; }
  PackError error() const override { return error_; }
  float progress() const override { return progress_; }
  std::shared_ptr<LevelPack> pack() const override { return pack_; }

  void set_progress(float progress) { progress_ = std::clamp(progress, progress_, 1.0f); }
  void finish(PackError error, std::shared_ptr<LevelPack> pack) {
    done_ = true;
    error_ = error;
    pack_ = std::move(pack);
    if (error == PackError::None) progress_ = 1;
  }

 private:
  bool done_ = false;
  PackError error_ = PackError::None;
  float progress_ = 0;
  std::shared_ptr<LevelPack> pack_;
};

}  // namespace engine::common
