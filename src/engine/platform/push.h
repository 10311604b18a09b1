#pragma once

#include <string>

namespace engine {

// Receives push-messaging notifications. Called on the push client's own thread.
class PushListener {
 public:
  virtual ~PushListener() = default;
  virtual void on_token_received(const std::string& token) = 0;
  virtual void on_message_received(const std::string& sender) = 0;
};

class PushClient {
 public:
  virtual ~PushClient() = default;
  // The listener must outlive the client or be replaced by null first.
  virtual void set_listener(PushListener* listener) = 0;
};

}  // namespace engine
