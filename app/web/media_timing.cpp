/*
 * Turns the timing text into tables keyed by path, then uses them to point synthetic content at
 * shipped files. web_content starts from the synthetic content, maps scene asset names to
 * catalogue paths and passes the scene's assets through the take functions, which put an updated
 * copy in the slot. An asset with no listing keeps its synthetic form and adds to a shared count.
 * Clips requested by path go through a lookup that tries the timing first and the synthetic lookup
 * second.
 */
#include "web/media_timing.h"

#include <memory>
#include <sstream>

#include "game/content/media_catalogue.h"

namespace web_app {

// Stops at the first bad line and returns an error naming it, so a caller gets either the whole
// table or none. Words after the expected ones are ignored, and a path listed twice keeps its last
// entry.
engine::Result<MediaTiming> parse_media_timing(std::string_view text) {
  MediaTiming timing;
  std::istringstream lines{std::string(text)};
  std::string line;
  // The number goes up in the loop header, so blank and comment lines skipped by `continue` still
  // count and errors give the line's place in the text.
  for (int number = 1; std::getline(lines, line); ++number) {
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string kind, path;
    if (!(words >> kind)) continue;
    const std::string where = "timing.txt line " + std::to_string(number) + ": ";
    if (!(words >> path)) return engine::Error{where + "expected a path after '" + kind + "'"};
    if (kind == "video") {
      engine::VideoClip clip;
      // The rate must be above zero, but a count of zero passes: `video a.mp4 30 0` is accepted
      // and `video a.mp4 0 30` is an error.
      if (!(words >> clip.frame_rate >> clip.frame_count) || clip.frame_rate <= 0 ||
          clip.frame_count < 0)
        return engine::Error{where + "expected 'video PATH FPS FRAMES'"};
      timing.videos[path] = clip;
    } else if (kind == "audio") {
      engine::AudioClip clip;
      if (!(words >> clip.length) || clip.length < 0)
        return engine::Error{where + "expected 'audio PATH SECONDS'"};
      timing.audio[path] = clip;
    } else if (kind == "picture") {
      timing.pictures[path] = true;
    } else {
      return engine::Error{where + "expected video, audio or picture, saw '" + kind + "'"};
    }
  }
  return timing;
}

namespace {

// Points `asset` at its URL when the timing lists its file; copied, not changed, as others
// may hold it.
void take_video(const MediaTiming& timing, const std::map<std::string, std::string>& paths,
                const std::string& base, std::shared_ptr<engine::VideoClip>& clip, int& missing) {
  if (!clip) return;
  auto path = paths.find(clip->name);
  // Two lookups, name to path and path to timing. A miss in either gives `videos.end()`, so one
  // test below covers both.
  auto found = path == paths.end() ? timing.videos.end() : timing.videos.find(path->second);
  if (found == timing.videos.end()) {
    ++missing;
    return;
  }
  auto updated = std::make_shared<engine::VideoClip>(*clip);
  updated->frame_rate = found->second.frame_rate;
  updated->frame_count = found->second.frame_count;
  updated->source = base + found->first;
  clip = std::move(updated);
}

void take_audio(const MediaTiming& timing, const std::map<std::string, std::string>& paths,
                const std::string& base, std::shared_ptr<engine::AudioClip>& clip, int& missing) {
  if (!clip) return;
  auto path = paths.find(clip->name);
  auto found = path == paths.end() ? timing.audio.end() : timing.audio.find(path->second);
  if (found == timing.audio.end()) {
    ++missing;
    return;
  }
  auto updated = std::make_shared<engine::AudioClip>(*clip);
  updated->length = found->second.length;
  updated->source = base + found->first;
  clip = std::move(updated);
}

void take_sprite(const MediaTiming& timing, const std::map<std::string, std::string>& paths,
                 const std::string& base, std::shared_ptr<engine::Sprite>& sprite, int& missing) {
  if (!sprite) return;
  auto path = paths.find(sprite->name);
  // Only the key's presence matters for a picture; the stored bool is not read.
  if (path == paths.end() || !timing.pictures.count(path->second)) {
    ++missing;
    return;
  }
  // The size stays the one the scenes lay the picture out at; the page scales the file.
  auto updated = std::make_shared<engine::Sprite>(*sprite);
  updated->source = base + path->second;
  sprite = std::move(updated);
}

}  // namespace

sim::Content web_content(const MediaTiming& timing, const std::string& media_url,
                         const std::function<void(const std::string&)>& say) {
  sim::Content content = sim::synthetic_content();
  // Paths are appended directly, so "media" becomes "media/", while an empty URL stays empty and
  // leaves the paths relative.
  const std::string base =
      media_url.empty() || media_url.back() == '/' ? media_url : media_url + "/";
  std::map<std::string, std::string> paths;  // a scene asset's name: its file
  for (const auto& asset : game::media_catalogue()) {
    if (asset.home == game::MediaHome::Scene) paths[asset.name] = asset.content_path;
  }
  // Counts filled slots without a listed file, so an asset held in two slots counts twice. Empty
  // slots are not counted.
  int missing = 0;
  game::SceneMedia& media = content.scene;
  take_video(timing, paths, base, media.intro, missing);
  take_audio(timing, paths, base, media.level1bg, missing);
  for (auto& sprite : media.level1imgs) take_sprite(timing, paths, base, sprite, missing);
  for (auto& sprite : media.backgrounds) take_sprite(timing, paths, base, sprite, missing);
  for (auto& [name, sound] : media.sounds) take_audio(timing, paths, base, sound, missing);
  if (missing > 0 && say) {
    say(std::to_string(missing) + " of the scenes' media are not in " + media_url +
        "; those play without their files");
  }
  // Level 1's clips: the files the timing lists, the synthetic ones' names.
  content.file = [videos = timing.videos, base, synthetic = content.file](
                     std::string_view relative) -> std::optional<engine::VideoClip> {
    // The table, the base and the earlier lookup are captured by value, so this still works after
    // web_content has returned and `timing` is gone.
    auto found = videos.find(relative);
    if (found == videos.end()) return synthetic ? synthetic(relative) : std::nullopt;
    engine::VideoClip clip = found->second;
    auto slash = relative.find_last_of('/');
    auto dot = relative.find_last_of('.');
    // For "video/clip0.mp4" slash is 5 and dot is 11, so 5 characters from 6 give "clip0". With no
    // slash, npos wraps round in the unsigned subtraction and the length comes out as dot itself.
    clip.name = std::string(
        relative.substr(slash == std::string_view::npos ? 0 : slash + 1,
                        dot == std::string_view::npos ? relative.npos : dot - slash - 1));
    clip.source = base + found->first;
    return clip;
  };
  return content;
}

}  // namespace web_app
