/*
 * Connects the push client to the log between start and destruction.
 */
#include "game/screens/push_message.h"

#include "engine/engine.h"
#include "engine/text_escape.h"

namespace game {

void PushMessage::start() {
  client_ = engine().platform().push.get();
  log_ = &engine().logger();
  // Registered last, so log_ is already set when the client's thread calls a handler.
  client_->set_listener(&listener_);
}

void PushMessage::on_destroy() {
  // Detaches the listener, a member that dies with this component.
  if (client_) client_->set_listener(nullptr);
  client_ = nullptr;
}

void PushMessage::OnTokenReceived(const std::string& /*token*/) {
  if (log_) log_->write("Received Registration Token: ");
}

void PushMessage::OnMessageReceived(const std::string& sender) {
  if (log_) log_->write("Received a new message from: " + engine::escape_text(sender));
}

}  // namespace game
