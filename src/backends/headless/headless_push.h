#pragma once

// Headless push client: delivers tokens and messages when a script or a test says so.
//
// Implements: PushClient. Each delivery calls the listener from a thread of its own, as a
// real push client does, and returns once the listener has returned (the thread is
// joined), so runs stay deterministic while the listener really runs off the main thread
// (in place on the web build, which has no threads).
// Deliveries may be asked for from any thread. `set_listener` waits for a delivery in
// progress, so once it returns the previous listener is no longer called (a listener must
// not set the listener itself).
// Does not implement: any push service.

#include <mutex>
#include <string>

#include "engine/platform/push.h"

namespace engine::headless {

class HeadlessPush final : public PushClient {
 public:
  void set_listener(PushListener* listener) override;
  PushListener* listener() const;

  // Each returns false, delivering nothing, when no listener is set.
  bool deliver_token(const std::string& token);
  bool deliver_message(const std::string& sender);

 private:
  mutable std::mutex mutex_;  // held for the whole of a delivery
  PushListener* listener_ = nullptr;
};

}  // namespace engine::headless
