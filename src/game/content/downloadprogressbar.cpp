#include "game/content/downloadprogressbar.h"

#include <string>

#include "engine/engine.h"
#include "game/flow/gamemanager.h"
#include "game/state/datamanager.h"

namespace game {

std::string_view downloadprogressbar::failure_text(engine::PackError error) {
  switch (error) {
    case engine::PackError::None:
    case engine::PackError::NetworkUnavailable:
      return "";
    case engine::PackError::NotFound:
      return "This level is not on the server yet.";
    case engine::PackError::Corrupt:
      return "The level arrived damaged. Trying again.";
    case engine::PackError::InsufficientStorage:
      return "There is not enough space on this device for the level.";
    case engine::PackError::Internal:
      return "The level could not be fetched. Trying again.";
  }
  return "";
}

void downloadprogressbar::on_enable() {
  // Each showing starts afresh: a failure seen before belongs to an earlier wait.
  failure_ = engine::PackError::None;
  failing_since_ = -1;
  if (home) home->set_active(false);
}

void downloadprogressbar::update() {
  auto* gm = Datamanager::gm.get();
  if (!gm) return;
  // The downloader works on one pack at a time, in level order: its request is the played
  // level's own once it has reached that level.
  const bool own = gm->AutoDownloadLevelNo == gm->levelno && gm->levelno > 1;
  const engine::PackRequest* request = own ? gm->bundleRequest.get() : nullptr;
  if (fillbar) fillbar->set_fill_amount(request ? request->progress() : 0);

  if (request && request->done()) {
    const engine::PackError error = request->error();
    if (!failure_text(error).empty()) {
      if (failure_ == engine::PackError::None) failing_since_ = engine().time();
      failure_ = error;
    } else if (error == engine::PackError::None) {
      failure_ = engine::PackError::None;
      failing_since_ = -1;
    }
  }
  if (message) {
    std::string_view text = failure_text(failure_);
    if (text.empty()) {
      text = own || gm->AutoDownloadLevelNo >= gm->levelno
                 ? std::string_view(waiting_text)
                 : "The levels before this one come first.";
    }
    if (message->text() != text) message->set_text(std::string(text));
  }
  if (home) {
    const bool offer = failing_since_ >= 0 && engine().time() - failing_since_ >= kWayHomeAfter;
    if (home->active_self() != offer) home->set_active(offer);
  }

  // Level 1 has no pack and so no key: the display never hides itself on its account.
  if (engine().preferences().has(gm->bundelname + std::to_string(gm->levelno))) {
    game_object().set_active(false);
  }
}

}  // namespace game
