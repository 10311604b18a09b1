#pragma once

// Every media asset the game asks for, in one list: the level-1 files below the shipped
// media folder, the assets of the packs "set2" … "set20", and the media the scenes carry
// (intro, level 1's audio and pictures, the level map's pictures, the interface sounds).
// The content tools make, pack and lint content from this list, and the synthetic content
// takes its lengths from it, so the three always agree with the names the game builds.

#include <string>
#include <string_view>
#include <vector>

namespace game {

enum class MediaKind { Video, Picture, Audio };

// Where the game finds an asset.
enum class MediaHome {
  ShippedFile,  // level 1's clips, below the shipped media folder
  Pack,         // an asset of the level's pack "setL"
  Scene,        // carried by the scenes (intro, level 1's audio and pictures, map, sounds)
};

enum class MediaRole {
  Intro,
  Walk,
  Idle,
  Right,
  Wrong,
  SecondWrong,
  WrongLoop,
  SecondWrongLoop,
  TailEnd,
  RightPicture,
  WrongPicture,
  SecondWrongPicture,
  LevelAudio,
  MapPicture,
  Sound,
};

struct MediaAsset {
  std::string name;  // the name the game asks for ("Level4Part3_r0", "LevelAudio4", "bg4")
  MediaKind kind = MediaKind::Video;
  MediaHome home = MediaHome::Pack;
  int level = 0;  // 1 … 20; 0 for the game-wide assets (intro, sounds)
  int part = 0;   // 1 … 3; 0 when the asset belongs to no part
  MediaRole role = MediaRole::Intro;
  double length = 0;  // seconds, for clips and sounds; 0 for pictures
  int width = 0;      // pictures: pixels at the 1080×1920 reference screen
  int height = 0;
  // Where a content folder keeps it: "level4/Level4Part3_r0.mp4", "game/intro.mp4".
  std::string content_path;
  // For level-1 clips, the file below the shipped media folder; empty otherwise.
  std::string shipped_path;
};

// The whole list, game-wide assets first, then level by level and part by part.
const std::vector<MediaAsset>& media_catalogue();
// The assets of one level (1 … 20), in catalogue order; for level 20 the tail end too.
std::vector<MediaAsset> level_media(int level);

// The length the sample and synthetic content give a slot's clip: walk and idle 6 s,
// right `timeofright` + 3 s, the wrong outcomes 8 s, the loops 4 s.
double slot_length(int level, int part, std::string_view slot);
// Choice buttons of a part (2 or 3), from `Datamanager::checknumberofchoice`.
int choice_count(int level, int part);

// "right choice", "idle loop", "level audio" … as a caption names the role.
std::string_view role_caption(MediaRole role);
std::string_view kind_name(MediaKind kind);
bool is_loop(MediaRole role);

inline constexpr double kIntroLength = 8;
inline constexpr double kTailEndLength = 12;
inline constexpr double kLevelAudioLength = 60;
inline constexpr int kButtonPictureSize = 290;  // at the 1080-wide reference screen

}  // namespace game
