#pragma once

// Content from a folder: DIR/content.txt lists every clip, picture and sound by name with
// its timing (the headless backend needs no more), one asset a line:
//
//   video PACK|scene NAME SECONDS [FPS]     a clip (FPS 30 unless given)
//   sprite PACK|scene NAME [WxH]            a picture
//   audio PACK|scene NAME SECONDS           a sound or the level audio
//   file RELATIVE_PATH SECONDS [FPS]        a level-1 clip below the shipped media folder
//
// `scene` (or `-`) stands for the media the scenes carry: the video "intro", the audio
// "level1bg" and the sound holder's sounds, the pictures "bg1" … "bg20" (level
// backgrounds) and any other picture as a level-1 button picture. `#` starts a comment.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "sim/content.h"

namespace sim {

// The content, or an error message naming the file and the line.
using ManifestResult = engine::Result<Content>;

// `source_name` names the text in messages; `dir` is where file entries' media live.
ManifestResult parse_content_manifest(std::string_view text, std::string_view source_name,
                                      const std::filesystem::path& dir);
// Reads DIR/content.txt.
ManifestResult load_content_manifest(const std::filesystem::path& dir);

}  // namespace sim
