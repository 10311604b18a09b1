/*
 * Creates requests and moves them on together: join gives the caller the owning pointer and keeps
 * a weak one, so dropping the request is enough to cancel interest.
 */
#include "backends/common/packs/pack_requests.h"

#include <algorithm>

namespace engine::common {

std::shared_ptr<PackRequest> finished_request(PackError error, std::shared_ptr<LevelPack> pack) {
  auto request = std::make_shared<PendingPackRequest>();
  request->finish(error, std::move(pack));
  return request;
}

std::shared_ptr<PackRequest> PackRequests::join(float progress) {
  auto request = std::make_shared<PendingPackRequest>();
  request->set_progress(progress);
  requests_.push_back(request);
  return request;
}

bool PackRequests::wanted() const {
  return std::any_of(requests_.begin(), requests_.end(),
                     [](const std::weak_ptr<PendingPackRequest>& weak) { return !weak.expired(); });
}

void PackRequests::set_progress(float progress) {
  // lock() gives null for a dropped request and keeps a live one alive during the call.
  for (auto& weak : requests_)
    if (auto request = weak.lock()) request->set_progress(progress);
}

}  // namespace engine::common
