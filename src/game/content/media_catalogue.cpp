/*
 * Builds the complete asset list once, on first request, and answers later queries from it.
 * build_catalogue adds the intro and sounds, then add_level appends each level's clips, pictures
 * and audio through small makers that share one base function. Names come from media_names and the
 * lengths of right-choice clips from the Datamanager tables, so a change there reaches the list by
 * itself. Role tables are matched to the name tables by position, which makes their order part of
 * the contract.
 */
#include "game/content/media_catalogue.h"

#include <array>
#include <string_view>
#include <utility>

#include "game/content/media_names.h"
#include "game/state/datamanager.h"

namespace game {

namespace {

constexpr int kLevels = 20;
constexpr int kParts = 3;
constexpr int kReferenceWidth = 1080;
constexpr int kReferenceHeight = 1920;

// The sound holder's clips by member name, with their lengths.
constexpr std::array<std::pair<std::string_view, double>, 6> kSounds = {{{"gameover", 2},
                                                                         {"optionbtn", 0.2},
                                                                         {"rightclick", 1},
                                                                         {"lelselector", 30},
                                                                         {"levelsucess01", 2.5},
                                                                         {"levelsucess02", 2.5}}};

// Entry i is the role of media_names::kSlots entry i, so both arrays must keep the same order;
// "r0" and Right, for example, both stand at index 2.
constexpr std::array<MediaRole, 7> kSlotRoles = {
    MediaRole::Walk,        MediaRole::Idle,      MediaRole::Right,          MediaRole::Wrong,
    MediaRole::SecondWrong, MediaRole::WrongLoop, MediaRole::SecondWrongLoop};
// Paired by index with media_names::kButtons: right, wrong, wrong1.
constexpr std::array<MediaRole, 3> kPictureRoles = {
    MediaRole::RightPicture, MediaRole::WrongPicture, MediaRole::SecondWrongPicture};

std::string level_folder(int level) {
  return "level" + std::to_string(level) + "/";
}

// What every asset has; the makers below add their kind's own fields.
MediaAsset asset(MediaKind kind, std::string name, std::string_view extension, MediaHome home,
                 int level, int part, MediaRole role, const std::string& folder) {
  MediaAsset asset;
  // The path has to be built before the next line moves the name away. Folder "level4/", name
  // "Level4Part3_r0" and extension ".mp4" give "level4/Level4Part3_r0.mp4".
  asset.content_path = folder + name + std::string(extension);
  asset.name = std::move(name);
  asset.kind = kind;
  asset.home = home;
  asset.level = level;
  asset.part = part;
  asset.role = role;
  return asset;
}

MediaAsset clip(std::string name, MediaHome home, int level, int part, MediaRole role,
                double length, const std::string& folder) {
  MediaAsset made =
      asset(MediaKind::Video, std::move(name), ".mp4", home, level, part, role, folder);
  made.length = length;
  return made;
}

MediaAsset picture(std::string name, MediaHome home, int level, int part, MediaRole role, int width,
                   int height, const std::string& folder) {
  MediaAsset made =
      asset(MediaKind::Picture, std::move(name), ".png", home, level, part, role, folder);
  made.width = width;
  made.height = height;
  return made;
}

// Sounds take no part argument and are stored with part 0, as level audio serves the whole level.
MediaAsset sound(std::string name, MediaHome home, int level, MediaRole role, double length,
                 const std::string& folder) {
  MediaAsset made = asset(MediaKind::Audio, std::move(name), ".m4a", home, level, 0, role, folder);
  made.length = length;
  return made;
}

// Appends 3 × (7 clips + 3 pictures) + level audio + map picture = 32 assets for a level, and 33
// for level 20 with its tail end. Together with the intro and six sounds the catalogue holds 648.
void add_level(std::vector<MediaAsset>& list, int level) {
  const auto folder = level_folder(level);
  const auto clip_home = level == 1 ? MediaHome::ShippedFile : MediaHome::Pack;
  for (int part = 1; part <= kParts; ++part) {
    for (std::size_t i = 0; i < media_names::kSlots.size(); ++i) {
      auto slot = media_names::kSlots[i];
      auto asset = clip(media_names::video_prefix(level, part) + std::string(slot), clip_home,
                        level, part, kSlotRoles[i], slot_length(level, part, slot), folder);
      // The shipped path has its own folder layout: part 2's "r0" is kept at
      // "level1/Level1Part2_r0.mp4" in a content folder but at
      // "videos/level1/part2/Level1Part2_r0.mp4" below the shipped media folder.
      if (level == 1) asset.shipped_path = media_names::level1_file(level, part, slot);
      list.push_back(std::move(asset));
    }
    // Three pictures for every part, as the packs carry them; a two-choice part never shows
    // its third.
    for (int b = 0; b < 3; ++b) {
      auto button = media_names::kButtons[static_cast<std::size_t>(b)];
      // The two naming schemes differ in their underscores: "Level1_Part2_right" for level 1,
      // "Level4Part2right" for a pack level.
      auto name = level == 1 ? media_names::level1_picture(part, button)
                             : media_names::button_picture(level, part, button);
      list.push_back(picture(std::move(name), level == 1 ? MediaHome::Scene : MediaHome::Pack,
                             level, part, kPictureRoles[static_cast<std::size_t>(b)],
                             kButtonPictureSize, kButtonPictureSize, folder));
    }
  }
  if (level == 1) {
    list.push_back(
        sound("level1bg", MediaHome::Scene, 1, MediaRole::LevelAudio, kLevelAudioLength, folder));
  } else {
    list.push_back(sound(media_names::level_audio(level), MediaHome::Pack, level,
                         MediaRole::LevelAudio, kLevelAudioLength, folder));
  }
  if (level == kLevels) {
    list.push_back(clip(std::string(media_names::kTailEndVideo), MediaHome::Pack, level, 0,
                        MediaRole::TailEnd, kTailEndLength, folder));
  }
  // Map pictures belong to the scene for every level, including those whose other media come from
  // a pack.
  list.push_back(picture("bg" + std::to_string(level), MediaHome::Scene, level, 0,
                         MediaRole::MapPicture, kReferenceWidth, kReferenceHeight, folder));
}

std::vector<MediaAsset> build_catalogue() {
  std::vector<MediaAsset> list;
  list.push_back(clip("intro", MediaHome::Scene, 0, 0, MediaRole::Intro, kIntroLength, "game/"));
  for (auto [name, length] : kSounds) {
    list.push_back(
        sound(std::string(name), MediaHome::Scene, 0, MediaRole::Sound, length, "game/"));
  }
  for (int level = 1; level <= kLevels; ++level) add_level(list, level);
  return list;
}

}  // namespace

const std::vector<MediaAsset>& media_catalogue() {
  // A function-local static is built on the first call and lives until the program ends, so
  // callers may keep the returned reference.
  static const std::vector<MediaAsset> catalogue = build_catalogue();
  return catalogue;
}

// Returns copies, so changing them leaves the catalogue alone. The filter is plain equality: level
// 0 yields the intro and sounds, and a level with no assets yields an empty list.
std::vector<MediaAsset> level_media(int level) {
  std::vector<MediaAsset> assets;
  for (const auto& asset : media_catalogue()) {
    if (asset.level == level) assets.push_back(asset);
  }
  return assets;
}

double slot_length(int level, int part, std::string_view slot) {
  if (slot == "walk0" || slot == "idelvid") return 6;
  if (slot == "r0") {
    // Only "r0" reads the table, whose rows and columns count from zero: level 4, part 3 reads
    // timeofright[3][2], and a value of 5 there would give 8 s. Level and part must be within the
    // table, as nothing checks them here.
    return Datamanager::timeofright[static_cast<std::size_t>(level - 1)]
                                   [static_cast<std::size_t>(part - 1)] +
           3;
  }
  if (slot == "w0" || slot == "wrong2") return 8;
  return 4;  // the loops
}

int choice_count(int level, int part) {
  // This table is indexed by the level itself, unlike timeofright, which uses level - 1. Each
  // entry has one digit per part: with "232", part 2 has three choices and parts 1 and 3 have two.
  // Any digit other than '3' counts as two.
  auto digits = Datamanager::checknumberofchoice[static_cast<std::size_t>(level)];
  return digits[static_cast<std::size_t>(part - 1)] == '3' ? 3 : 2;
}

std::string_view role_caption(MediaRole role) {
  // The switch has no default, so compilers that warn about unhandled enumerators can point out a
  // new role; the return after it covers values outside the enumeration.
  switch (role) {
    case MediaRole::Intro:
      return "intro";
    case MediaRole::Walk:
      return "walk";
    case MediaRole::Idle:
      return "idle loop";
    case MediaRole::Right:
      return "right choice";
    case MediaRole::Wrong:
      return "wrong choice";
    case MediaRole::SecondWrong:
      return "second wrong choice";
    case MediaRole::WrongLoop:
      return "wrong loop";
    case MediaRole::SecondWrongLoop:
      return "second wrong loop";
    case MediaRole::TailEnd:
      return "tail end";
    case MediaRole::RightPicture:
      return "right button";
    case MediaRole::WrongPicture:
      return "wrong button";
    case MediaRole::SecondWrongPicture:
      return "second wrong button";
    case MediaRole::LevelAudio:
      return "level audio";
    case MediaRole::MapPicture:
      return "map picture";
    case MediaRole::Sound:
      return "sound";
  }
  return "asset";
}

std::string_view kind_name(MediaKind kind) {
  switch (kind) {
    case MediaKind::Video:
      return "video";
    case MediaKind::Picture:
      return "picture";
    case MediaKind::Audio:
      return "audio";
  }
  return "asset";
}

// The idle clip counts as a loop too, although slot_length gives it 6 s rather than the 4 s of the
// two wrong loops.
bool is_loop(MediaRole role) {
  return role == MediaRole::Idle || role == MediaRole::WrongLoop ||
         role == MediaRole::SecondWrongLoop;
}

}  // namespace game
