#include "game/screens/native_share.h"

#include "engine/engine.h"
#include "engine/task.h"
#include "game/build_settings.h"
#include "game/screens/share_messages.h"
#include "game/screens/share_sheet.h"

namespace game {

Native_share::Native_share() {
  for (std::size_t i = 0; i < ar_messages.size(); ++i) ar_messages[i] = kShareMessages[i];
}

void Native_share::awake() {
  // Until the platform reports a change, the focus is what it is now.
  isFocus = engine().platform().application->has_focus();
}

void Native_share::start() {
  if (!shareButton) {
    log("Native_share: no share button to listen to");
    return;
  }
  shareButton->add_listener([self = engine::Ref<Native_share>(this)] {
    if (self) self->ShareText();
  });
}

void Native_share::on_disable() {
  // The wait for the focus ends with the object; a share left waiting must not keep the
  // button busy for good when it is shown again.
  isProcessing = false;
}

void Native_share::on_application_focus(bool focused) {
  isFocus = focused;
}

void Native_share::ShareText() {
  if (isProcessing) return;
  start_task(ShareTextInAnroid());
}

std::string Native_share::share_text(std::size_t index) const {
  std::string text = ar_messages.at(index);
  text += kShareSuffix;
  text += build_settings::kAppListingUrl;
  return text;
}

engine::Task Native_share::ShareTextInAnroid() {
  int count = static_cast<int>(ar_messages.size());
  auto index = static_cast<std::size_t>(engine().random().range(0, count));
  std::string text = share_text(index);
  isProcessing = true;
  open_share_sheet(*engine().platform().bridge, text);
  co_await engine::until([this] { return isFocus; });
  isProcessing = false;
}

}  // namespace game
