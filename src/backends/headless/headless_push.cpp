#include "backends/headless/headless_push.h"

#include <thread>

namespace engine {

bool HeadlessPush::deliver_token(const std::string& token) {
  PushListener* listener = listener_;
  if (!listener) return false;
  std::thread([listener, &token] { listener->on_token_received(token); }).join();
  return true;
}

bool HeadlessPush::deliver_message(const std::string& sender) {
  PushListener* listener = listener_;
  if (!listener) return false;
  std::thread([listener, &sender] { listener->on_message_received(sender); }).join();
  return true;
}

}  // namespace engine
