#include "game/content/synthetic_content.h"

#include <charconv>
#include <string>

#include "game/content/media_catalogue.h"
#include "game/content/media_names.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

constexpr double kFps = 30;

engine::VideoClip clip(std::string name, double seconds) {
  // The cast cuts off the fraction, so adding 0.5 first rounds to the nearest frame: 6 s gives
  // 180.5 and so 180 frames.
  return {std::move(name), kFps, static_cast<long>(seconds * kFps + 0.5), {}};
}

}  // namespace

SceneMedia synthetic_scene_media() {
  SceneMedia media;
  auto intro = clip("intro", kIntroLength);
  media.intro = std::make_shared<engine::VideoClip>(intro);
  media.level1bg =
      std::make_shared<engine::AudioClip>(engine::AudioClip{"level1bg", kLevelAudioLength, {}});
  // Part is the outer loop, so a picture's index is (part - 1) × 3 + button: part 2's "wrong" is
  // entry 4.
  for (int part = 1; part <= 3; ++part) {
    for (auto button : media_names::kButtons) {
      media.level1imgs.push_back(std::make_shared<engine::Sprite>(
          engine::Sprite{media_names::level1_picture(part, button), 290, 290, {}}));
    }
  }
  for (int level = 1; level <= 20; ++level) {
    media.backgrounds.push_back(std::make_shared<engine::Sprite>(
        engine::Sprite{"bg" + std::to_string(level), 1080, 1920, {}}));
  }
  // Repeats the names and lengths of the catalogue's sound table, which is local to its own source
  // file; a change to one needs the same change in the other.
  const std::pair<const char*, double> sounds[] = {{"gameover", 2},        {"optionbtn", 0.2},
                                                   {"rightclick", 1},      {"lelselector", 30},
                                                   {"levelsucess01", 2.5}, {"levelsucess02", 2.5}};
  for (auto [name, length] : sounds) {
    media.sounds[name] = std::make_shared<engine::AudioClip>(engine::AudioClip{name, length, {}});
  }
  return media;
}

std::optional<engine::PackContents> synthetic_pack(std::string_view pack_name) {
  // The prefix test must come first, because substr(3) throws on a name shorter than three
  // characters.
  if (!pack_name.starts_with("set")) return std::nullopt;
  int level = 0;
  auto digits = pack_name.substr(3);
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
  // Rebuilding the name rejects other spellings of a valid number: "set07" parses as 7, but
  // pack_name(7) is "set7". The end check refuses "set4x", and the range check refuses "set1" and
  // "set21".
  if (error != std::errc{} || end != digits.data() + digits.size() || level < 2 || level > 20 ||
      media_names::pack_name(level) != pack_name) {
    return std::nullopt;
  }
  engine::PackContents pack;
  for (int part = 1; part <= 3; ++part) {
    for (auto slot : media_names::kSlots) {
      pack.videos.push_back(clip(media_names::video_prefix(level, part) + std::string(slot),
                                 slot_length(level, part, slot)));
    }
    for (auto suffix : media_names::kButtons) {
      pack.sprites.push_back({media_names::button_picture(level, part, suffix), 290, 290, {}});
    }
  }
  pack.audio.push_back({media_names::level_audio(level), kLevelAudioLength, {}});
  if (level == 20)
    pack.videos.push_back(clip(std::string(media_names::kTailEndVideo), kTailEndLength));
  return pack;
}

std::optional<engine::VideoClip> synthetic_file(std::string_view relative_path) {
  // Finds the path by building all 21 level-1 names and comparing each exactly, so no path has to
  // be parsed; anything else gives nullopt.
  for (int part = 1; part <= 3; ++part) {
    for (auto slot : media_names::kSlots) {
      if (media_names::level1_file(1, part, slot) == relative_path) {
        return clip(media_names::video_prefix(1, part) + std::string(slot),
                    slot_length(1, part, slot));
      }
    }
  }
  return std::nullopt;
}

}  // namespace game
