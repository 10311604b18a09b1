/*
 * Each retrieval becomes a request whose outcome is settled at once from injected failures, the
 * catalog and the packs on the device, but is shown only later. `poll` turns the clock into a time
 * step, passes it to the pending requests and drops those that finish or that no caller holds. A
 * pack given this way joins the device set, so a later retrieval of its name skips the download
 * time.
 */
#include "backends/common/synthetic_packs.h"

#include <algorithm>

#include "backends/common/packs/contents_level_pack.h"
#include "engine/clock.h"  // kTimeEpsilon: a time that close to an end counts as reached

namespace engine::common {

class SyntheticPackDelivery::Request final : public PackRequest {
 public:
  Request(std::string name, double duration, std::optional<PackContents> contents,
          PackError outcome, bool from_device)
      : name_(std::move(name)),
        duration_(duration),
        contents_(std::move(contents)),
        outcome_(outcome),
        from_device_(from_device) {}

  const std::string& name() const { return name_; }

  bool done() const override { return done_; }
  PackError error() const override { return error_; }
  float progress() const override { return static_cast<float>(progress_); }
  std::shared_ptr<LevelPack> pack() const override { return pack_; }

  // Moves the request on by `delta` seconds of connected time; true once it is done.
  bool advance(double delta, bool connected) {
    // Must come before the connection test below, or a pack on the device would wait for the
    // network.
    if (from_device_) connected = true;  // no transfer: the network plays no part
    if (!started_) {
      started_ = true;  // time counts from this first poll
    } else if (connected) {
      elapsed_ += delta;
    }
    if (!connected) return false;
    if (outcome_ != PackError::None) {
      error_ = outcome_;
      done_ = true;
      return true;
    }
    // With a duration of 2 and polls at 10.0, 10.5 and 12.0, elapsed time is 0, 0.5 and 2.0:
    // progress 0, then 0.25, then done. A duration of 0 never gets into this branch, so the
    // division is by a positive number.
    if (elapsed_ + kTimeEpsilon < duration_) {
      progress_ = elapsed_ / duration_;
      return false;
    }
    progress_ = 1;
    // `contents_` holds a value here: `retrieve` leaves the outcome at None only when the catalog
    // gave contents. It is emptied next, so `advance` must not run again after returning true;
    // `poll` drops the request then.
    pack_ = make_contents_level_pack(name_, *contents_);
    contents_.reset();
    done_ = true;
    return true;
  }

 private:
  std::string name_;
  double duration_;
  std::optional<PackContents> contents_;
  PackError outcome_;
  bool from_device_;

  bool started_ = false;
  double elapsed_ = 0;
  double progress_ = 0;
  bool done_ = false;
  PackError error_ = PackError::None;
  std::shared_ptr<LevelPack> pack_;
};

SyntheticPackDelivery::SyntheticPackDelivery(PackCatalog catalog, const Network* network)
    : catalog_(std::move(catalog)), network_(network) {}

SyntheticPackDelivery::~SyntheticPackDelivery() = default;

void SyntheticPackDelivery::set_download_time(double seconds) {
  download_time_ = std::max(0.0, seconds);
}

// A new call replaces the count still left for the name rather than adding to it.
void SyntheticPackDelivery::fail_next(std::string_view name, int count, PackError error) {
  if (count <= 0 || error == PackError::None) {
    if (auto it = failures_.find(name); it != failures_.end()) failures_.erase(it);
    return;
  }
  failures_.insert_or_assign(std::string(name), Failure{count, error});
}

std::shared_ptr<PackRequest> SyntheticPackDelivery::retrieve(std::string_view name) {
  retrievals_.emplace_back(name);
  if (on_retrieve) on_retrieve(name);

  PackError outcome = PackError::None;
  std::optional<PackContents> contents;
  bool from_device = false;
  // An injected failure wins over the catalog and the device, and the catalog isn't asked. Counts
  // are stored above zero, so a count of 2 goes to 1, then to 0 and is erased.
  if (auto it = failures_.find(name); it != failures_.end()) {
    outcome = it->second.error;
    if (--it->second.count == 0) failures_.erase(it);
  } else {
    if (catalog_) contents = catalog_(name);
    if (!contents) outcome = PackError::NotFound;
    from_device = contents && on_device(name);
  }
  auto request = std::make_shared<Request>(std::string(name), from_device ? 0.0 : download_time_,
                                           std::move(contents), outcome, from_device);
  pending_.push_back(request);
  return request;
}

void SyntheticPackDelivery::poll(double now) {
  // The first poll has no earlier one to measure from and a clock that steps back counts as no
  // time. `last_poll_` moves on even while offline, so time spent disconnected isn't added on
  // reconnecting.
  const double delta = last_poll_ ? std::max(0.0, now - *last_poll_) : 0.0;
  last_poll_ = now;
  const bool connected = !network_ || network_->reachability() != Reachability::None;
  std::erase_if(pending_, [&](const std::weak_ptr<Request>& weak) {
    auto request = weak.lock();
    if (!request) return true;
    if (!request->advance(delta, connected)) return false;
    if (request->pack()) on_device_.insert(request->name());
    return true;
  });
}

}  // namespace engine::common
