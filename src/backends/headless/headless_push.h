#pragma once

// Headless push client: delivers tokens and messages when a script or a test says so.
//
// Implements: PushClient. Each delivery calls the listener from a thread of its own, as a
// real push client does, and returns once the listener has returned (the thread is
// joined), so runs stay deterministic while the listener really runs off the main thread.
// Does not implement: any push service.

#include <string>

#include "engine/platform/push.h"

namespace engine {

class HeadlessPush final : public PushClient {
 public:
  void set_listener(PushListener* listener) override { listener_ = listener; }
  PushListener* listener() const { return listener_; }

  // Each returns false, delivering nothing, when no listener is set.
  bool deliver_token(const std::string& token);
  bool deliver_message(const std::string& sender);

 private:
  PushListener* listener_ = nullptr;
};

}  // namespace engine
