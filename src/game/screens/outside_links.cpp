/*
 * Gates outgoing links by comparing them with the build's four single links and its self-promotion
 * list; open_listed_link asks is_listed_link first, and only a match reaches the platform.
 */
#include "game/screens/outside_links.h"

#include <algorithm>
#include <string>

#include "engine/text_escape.h"
#include "game/build_settings.h"

namespace game {

bool is_listed_link(std::string_view url) {
  namespace bs = build_settings;
  for (std::string_view link :
       {bs::kAppListingUrl, bs::kPrivacyPolicyUrl, bs::kUserAgreementUrl, bs::kSocialPageUrl}) {
    // The whole text must match: a different case or an added slash makes a link unlisted.
    if (url == link) return true;
  }
  return std::find(bs::kSelfPromotionUrls.begin(), bs::kSelfPromotionUrls.end(), url) !=
         bs::kSelfPromotionUrls.end();
}

bool open_listed_link(engine::Engine& engine, std::string_view url) {
  if (!is_listed_link(url)) {
    engine.log("outside link \"" + engine::escape_text(url) +
               "\" is not one of the build's links; not opened");
    return false;
  }
  engine.platform().application->open_url(url);
  return true;
}

}  // namespace game
