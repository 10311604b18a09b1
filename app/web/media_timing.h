#pragma once

// The timing of the shipped media beside the page, read from MEDIA/timing.txt, which
// scripts/web writes when it builds the page (the browser cannot tell a clip's length
// before loading it, and the game times its calls by the lengths):
//
//   video PATH FPS FRAMES     a clip below the media folder
//   audio PATH SECONDS        a sound
//   picture PATH              a picture
//
// `#` starts a comment. Paths are relative to the media folder.

#include <map>
#include <string>
#include <string_view>

#include "engine/media/assets.h"
#include "engine/result.h"
#include "game/content/scene_media.h"
#include "sim/content.h"

namespace web_app {

struct MediaTiming {
  std::map<std::string, engine::VideoClip, std::less<>> videos;  // by path; source unset
  std::map<std::string, engine::AudioClip, std::less<>> audio;
  std::map<std::string, bool, std::less<>> pictures;
};

engine::Result<MediaTiming> parse_media_timing(std::string_view text);

// The content of a page whose shipped media live at `media_url`: the scenes' media and
// level 1's clips that the timing lists, pointed at their URLs there; anything else is the
// synthetic content's. Says through `say` how many scene media the folder lacks.
sim::Content web_content(const MediaTiming& timing, const std::string& media_url,
                         const std::function<void(const std::string&)>& say);

}  // namespace web_app
