#pragma once

// Headless level pack delivery: synthetic packs served from a catalog function, on
// simulated time.
//
// Implements: PackDelivery, PackRequest and LevelPack. A retrieval ends at a `poll`: its
// progress runs linearly from 0 at the first poll after `retrieve` to 1 after the download
// time (the one set when it was retrieved), measured by the `now` of the polls. Then it is
// done with no error and a pack serving the catalog's assets by name; or, at its first poll,
// done with an error and no pack: NotFound for a name the catalog does not know, or the error
// injected with `fail_next`.
//
// With a network to consult, nothing moves while its reachability is None: requests stay
// pending with their progress where it was and resume when the connection is back, as the
// real service does on a dropped connection (it neither fails nor gives up).
//
// A pack on the device (one this delivery has given, or one `keep_on_device` names) is
// given from the device at the first poll, online or not, with no download time.
//
// Does not implement: archives, verification, storage or threads.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/media/assets.h"
#include "engine/platform/network.h"
#include "engine/platform/packs.h"

namespace engine::common {

// The contents of the named pack, or nothing when there is no such pack.
using PackCatalog = std::function<std::optional<PackContents>(std::string_view pack_name)>;

class SyntheticPackDelivery final : public PackDelivery {
 public:
  static constexpr double kDefaultDownloadTime = 2.0;  // seconds

  // `network` (optional, not owned) must outlive the delivery.
  explicit SyntheticPackDelivery(PackCatalog catalog, const Network* network = nullptr);
  ~SyntheticPackDelivery() override;

  // Retrievals made from now on take `seconds` (0: done at their first poll).
  void set_download_time(double seconds);
  double download_time() const { return download_time_; }
  void set_network(const Network* network) { network_ = network; }

  // The next `count` retrievals of `name` end with `error` and no pack. A count of 0 or an
  // error of None cancels the failures still to come for `name`.
  void fail_next(std::string_view name, int count, PackError error = PackError::NetworkUnavailable);

  // The device holds the pack `name`, as if fetched in an earlier run.
  void keep_on_device(std::string_view name) { on_device_.emplace(name); }
  bool on_device(std::string_view name) const { return on_device_.contains(name); }

  // Every name asked for, in order.
  const std::vector<std::string>& retrievals() const { return retrievals_; }
  // Called on each retrieval, for a live trace.
  std::function<void(std::string_view name)> on_retrieve;

  std::shared_ptr<PackRequest> retrieve(std::string_view name) override;
  void poll(double now) override;

 private:
  class Request;
  struct Failure {
    int count = 0;
    PackError error = PackError::None;
  };

  PackCatalog catalog_;
  const Network* network_;
  double download_time_ = kDefaultDownloadTime;
  std::map<std::string, Failure, std::less<>> failures_;
  std::vector<std::string> retrievals_;
  std::set<std::string, std::less<>> on_device_;
  // Requests nobody holds any more are dropped at the next poll.
  std::vector<std::weak_ptr<Request>> pending_;
  std::optional<double> last_poll_;
};

}  // namespace engine::common
