/*
 * Joins fixed words and plain decimal numbers into media names, with no padding and no range
 * check, so callers must pass valid levels and parts.
 */
#include "game/content/media_names.h"

namespace game::media_names {

std::string pack_name(int level) {
  return "set" + std::to_string(level);
}

std::string video_prefix(int level, int part) {
  return "Level" + std::to_string(level) + "Part" + std::to_string(part) + "_";
}

// Reuses video_prefix for the file name, so changing the prefix also changes the expected shipped
// file names.
std::string level1_file(int level, int part, std::string_view slot) {
  return "videos/level" + std::to_string(level) + "/part" + std::to_string(part) + "/" +
         video_prefix(level, part) + std::string(slot) + ".mp4";
}

std::string level_audio(int level) {
  return "LevelAudio" + std::to_string(level);
}

std::string button_picture(int level, int part, std::string_view suffix) {
  return "Level" + std::to_string(level) + "Part" + std::to_string(part) + std::string(suffix);
}

std::string level1_picture(int part, std::string_view button) {
  return "Level1_Part" + std::to_string(part) + "_" + std::string(button);
}

}  // namespace game::media_names
