#pragma once

// The background pack downloader. From the moment it starts it fetches the level packs
// "set2" … "set20" one at a time, in level order, puts each into its slot of the game
// state and records it in the preference store under the pack's name, so that later
// levels are on the device before the player reaches them. It registers itself in
// `Datamanager::autodownload`; the game manager hands the packs it loads itself to
// `set_assetbundel_in_datamanager` through that reference.
//
// Every step writes an "AutoDownload…" line to the engine's log. Nothing is shown to the
// player here; the game manager's popups are the player's view of it.

#include <memory>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/platform/packs.h"
#include "engine/task_handle.h"

namespace game {

class bundelautodownload final : public engine::Component {
 public:
  // The download plan: waits for the game manager, then for N = 2 … 20 starts a fetch of
  // "setN" when its key is missing, moves `gamemanager::AutoDownloadLevelNo` to N and waits
  // for the key, pausing 2 s between steps; writes "downloaded_once" at the end.
  engine::Task WaitForDownloadLevel();
  // Waits for the game manager and a connection, then runs `download` inside itself.
  engine::Task DownloadBundle(std::string bundleName);
  // Retrieval attempts until one succeeds, each kept in `gamemanager::bundleRequest`; on
  // success the pack is stored, then its key written. A failed attempt stores nothing and
  // is followed by the next one in the same task (at once while online, once the
  // connection is back otherwise).
  engine::Task download(std::string bundleName);

  // Puts a loaded pack into the slot of `bundleName` ("set2" … "set20"; any other name is
  // logged and ignored). Without `ab` the pack comes from the finished background request
  // in `gamemanager::bundleRequest`; when there is no such pack the slot is left as it was.
  void set_assetbundel_in_datamanager(std::string_view bundleName,
                                      std::shared_ptr<engine::LevelPack> ab);

 protected:
  void start() override;
};

}  // namespace game
