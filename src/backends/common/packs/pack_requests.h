#pragma once

// The retrievals waiting for one pack, as a delivery keeps them while it fetches the pack:
// held weakly, so that a retrieval nobody holds any more is let go of (and a pack nobody
// waits for is not fetched); each moved on together from the delivery's own `poll`.

#include <memory>
#include <vector>

#include "backends/common/packs/pending_pack_request.h"

namespace engine::common {

// A retrieval done at once, with `error` or `pack`.
std::shared_ptr<PackRequest> finished_request(PackError error, std::shared_ptr<LevelPack> pack);

class PackRequests {
 public:
  // A new retrieval of the pack, at `progress` so far.
  std::shared_ptr<PackRequest> join(float progress = 0);
  // Whether anyone still holds one of them.
  bool wanted() const;
  void set_progress(float progress);
  // Done with `error`, or with no error and a pack of its own for each (`make_pack()`).
  template <typename MakePack>
  void finish(PackError error, MakePack make_pack) {
    for (auto& weak : requests_)
      if (auto request = weak.lock()) request->finish(error, make_pack());
  }
  void finish(PackError error, const std::shared_ptr<LevelPack>& pack = nullptr) {
    finish(error, [&] { return pack; });
  }

 private:
  std::vector<std::weak_ptr<PendingPackRequest>> requests_;
};

}  // namespace engine::common
