/*
 * Keeps one listener pointer under a mutex and holds that mutex through each delivery, so
 * deliveries run one at a time.
 */
#include "backends/headless/headless_push.h"

#include "engine/portable/threads.h"

namespace engine::headless {

void HeadlessPush::set_listener(PushListener* listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
}

PushListener* HeadlessPush::listener() const {
  std::lock_guard lock(mutex_);
  return listener_;
}

bool HeadlessPush::deliver_token(const std::string& token) {
  std::lock_guard lock(mutex_);
  PushListener* listener = listener_;
  if (!listener) return false;
  // Capturing `token` by reference works because this call waits for the lambda. A listener that
  // calls back into this object would need the mutex already held here.
  engine::portable::run_apart_and_wait([listener, &token] { listener->on_token_received(token); });
  return true;
}

bool HeadlessPush::deliver_message(const std::string& sender) {
  std::lock_guard lock(mutex_);
  PushListener* listener = listener_;
  if (!listener) return false;
  engine::portable::run_apart_and_wait(
      [listener, &sender] { listener->on_message_received(sender); });
  return true;
}

}  // namespace engine::headless
