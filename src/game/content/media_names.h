#pragma once

// How the game names its media: clip slots, level-1 files, pack names and pack assets.
// The part controller, the content tools and the synthetic content all build names here.

#include <array>
#include <string>
#include <string_view>

namespace game::media_names {

// The seven indexed clip slots of the part controller, in child order.
inline constexpr std::array<std::string_view, 7> kSlots = {
    "walk0", "idelvid", "r0", "w0", "wrong2", "wroung1loop", "wroung2loop"};
// Choice buttons of the three-choice panel, in the order right, wrong, second wrong.
inline constexpr std::array<std::string_view, 3> kButtons = {"right", "wrong", "wrong1"};

inline constexpr std::string_view kTailEndVideo = "tailendvideo";

// "set" + level: the pack of levels 2 to 20.
std::string pack_name(int level);
// "Level" + level + "Part" + part + "_": the clip-name prefix of a part.
std::string video_prefix(int level, int part);
// Below the shipped media folder: videos/levelL/partP/LevelLPartP_<slot>.mp4.
std::string level1_file(int level, int part, std::string_view slot);
// "LevelAudio" + level.
std::string level_audio(int level);
// "Level" + level + "Part" + part + suffix ("right", "wrong", "wrong1").
std::string button_picture(int level, int part, std::string_view suffix);
// Level-1 pictures kept in the scene: "Level1_PartP_<button>".
std::string level1_picture(int part, std::string_view button);

}  // namespace game::media_names
