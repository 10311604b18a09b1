#include "game/screens/self_ads.h"

#include <string>

#include "engine/engine.h"
#include "game/screens/outside_links.h"
#include "game/state/datamanager.h"

namespace game {

void selfAds::start() {
  checkToShowAd();
}

void selfAds::checkToShowAd() {
  // The flag lives for the run and is not saved: once per run, again after a restart.
  const bool show = !Datamanager::SelfAdsShown;
  Datamanager::SelfAdsShown = true;
  if (parentAd) parentAd->set_active(show);
}

void selfAds::gotURL(std::size_t index) {
  if (index >= URLs.size()) {
    log("selfAds: no link " + std::to_string(index));
    return;
  }
  open_listed_link(engine(), URLs[index]);
}

}  // namespace game
