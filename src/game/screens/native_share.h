#pragma once

// The share button: shares a promotional text, drawn at random from ten, through the
// platform's share sheet. One share at a time: from the tap until the first frame on which
// the app has the focus again, further taps are ignored.

#include <array>
#include <string>

#include "engine/component.h"
#include "engine/object.h"
#include "engine/task_handle.h"
#include "engine/ui/button.h"

namespace game {

class Native_share final : public engine::Component {
 public:
  engine::Ref<engine::Button> shareButton;
  bool isFocus = false;
  bool isProcessing = false;
  std::array<std::string, 10> ar_messages;

  Native_share();

  // Starts a share unless one is under way.
  void ShareText();
  // The share: the text, the share sheet, then the wait for the focus to come back.
  engine::Task ShareTextInAnroid();

  // The text shared with message `index`: the message, the suffix and the app listing link.
  std::string share_text(std::size_t index) const;

 protected:
  void awake() override;
  void start() override;
  void on_disable() override;
  void on_application_focus(bool focused) override;
};

}  // namespace game
