/*
 * Hands tokens and messages to the listener on a short-lived thread, holding one mutex from
 * reading the listener until that thread is joined.
 */
#include "backends/headless/headless_push.h"

#include <thread>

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
  // The join is what lets the thread borrow `token` by reference. The mutex is still held, so the
  // callback must not call this object's methods.
  std::thread([listener, &token] { listener->on_token_received(token); }).join();
  return true;
}

bool HeadlessPush::deliver_message(const std::string& sender) {
  std::lock_guard lock(mutex_);
  PushListener* listener = listener_;
  if (!listener) return false;
  std::thread([listener, &sender] { listener->on_message_received(sender); }).join();
  return true;
}

}  // namespace engine::headless
