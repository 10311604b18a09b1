#pragma once

// Push registration: listens to the push-messaging client's token and message
// notifications from the component's start for as long as it lives, and logs them.
//
// The client calls the handlers on a thread of its own. They touch nothing but the
// engine's log, whose writes from other threads are queued for the main thread. The token
// is never written to the log; a sender's identifier comes from outside the game and is
// logged with its control characters escaped, so it cannot forge log lines.

#include <string>

#include "engine/component.h"
#include "engine/log.h"
#include "engine/platform/push.h"

namespace game {

class PushMessage final : public engine::Component {
 public:
  // Any thread.
  void OnTokenReceived(const std::string& token);
  void OnMessageReceived(const std::string& sender);

 protected:
  void start() override;
  void on_destroy() override;

 private:
  // The client's view of this component: the log is all the handlers need, fixed before
  // the client may call.
  class Listener final : public engine::PushListener {
   public:
    explicit Listener(PushMessage& owner) : owner_(owner) {}
    void on_token_received(const std::string& token) override { owner_.OnTokenReceived(token); }
    void on_message_received(const std::string& sender) override {
      owner_.OnMessageReceived(sender);
    }

   private:
    PushMessage& owner_;
  };

  Listener listener_{*this};
  engine::Log* log_ = nullptr;
  engine::PushClient* client_ = nullptr;
};

}  // namespace game
