#pragma once

// The desktop platform: every seam of the engine filled for a game in a window.
//
//   preferences  SQLite in the data folder (open_desktop_preferences), or memory when the
//                store cannot be opened (said in one line)
//   packs        the desktop delivery (folder or http(s) source, its store in
//                DATA/packs); without a source, the synthetic packs of the given catalog
//   network      DesktopNetwork (the system's interfaces)
//   device       the window's drawable size as the screen; rumble on a game controller
//   application  the window's focus; links of the build's list through SDL_OpenURL
//   bridge       share to the clipboard, with the window's "Copied to the clipboard"
//   analytics    JSON lines in DATA/events.jsonl (attribution too)
//   push         none on the desktop: a client that never delivers
//   tweener      linear moves
//   video        FFmpeg decoding of the clips' files (pictures, and track-0 sound into the
//                given mixer) when `decode_video`; otherwise the clips' timing only (the
//                synthetic content has no files)
//
// The window and its renderer belong to the caller and outlive the platform.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/synthetic_packs.h"
#include "backends/common/timed_video.h"
#include "backends/desktop/video/ffmpeg_video.h"
#include "engine/platform/platform.h"

namespace engine::desktop {

class Window;
class WindowRenderer;
class DesktopApplication;
class DesktopDevice;
class DesktopPackDelivery;
class AudioMixer;

inline constexpr std::string_view kCopiedNotice = "Copied to the clipboard";

// The per-user data folder (SDL_GetPrefPath, which follows XDG_DATA_HOME); empty when the
// system has none.
std::filesystem::path default_data_folder();

// The sample content the project builds: its packs folder (catalog.json, set2.zip ...) and
// the shipped media folder inside it. Empty when the sample has not been made.
struct SampleContent {
  std::string packs;
  std::string media;
};
SampleContent find_sample_content(const std::filesystem::path& sample_dir);

// The preference store in `data_dir` (made when missing). When it cannot be kept there, one
// line says so through `log` and the game runs on memory preferences.
std::unique_ptr<PreferenceStore> open_desktop_preferences(
    const std::filesystem::path& data_dir, const std::function<void(std::string_view)>& log);

// What the game did through the platform, for a live trace; each may be empty.
struct DesktopEvents {
  std::function<void(std::string_view name)> analytics;
  std::function<void(std::string_view name, const std::map<std::string, std::string>&)> attribution;
  std::function<void(std::string_view url)> link;
  std::function<void()> vibrate;
  std::function<void(std::string_view text)> share;
};

struct DesktopOptions {
  std::filesystem::path data_dir;                // preferences.db, packs/, events.jsonl
  std::unique_ptr<PreferenceStore> preferences;  // null: open_desktop_preferences(data_dir)
  std::string packs_source;  // folder or http(s) URL of catalog.json; empty: synthetic packs
  common::PackCatalog synthetic_packs;
  std::string media_folder;                // the shipped media folder (level 1's clips)
  common::VideoClipLookup video_files;     // the timing of the clips there
  bool decode_video = false;               // the clips are files FFmpeg decodes
  bool wait_for_pictures = false;          // step by step (--fixed-step): see ffmpeg_video.h
  AudioMixer* mixer = nullptr;             // plays the clips' track 0; outlives the platform
  std::vector<std::string> allowed_links;  // the only links the application opens
  Window* window = nullptr;
  WindowRenderer* renderer = nullptr;              // shows the clipboard notice
  std::function<void(std::string_view line)> log;  // problems met by the platform
  DesktopEvents events;
};

// Observers of the platform's parts (not owning); valid while the platform lives.
struct DesktopHandles {
  DesktopApplication* application = nullptr;
  DesktopDevice* device = nullptr;
  DesktopPackDelivery* packs = nullptr;                      // null with the synthetic packs
  FfmpegVideoBackend* video = nullptr;                       // null without decoding
  common::SyntheticPackDelivery* synthetic_packs = nullptr;  // null with a pack source
};

// The platform, or why it cannot be made (a pack source that is not one).
struct DesktopPlatform {
  Platform platform;
  DesktopHandles handles;
  std::string error;
};

DesktopPlatform make_desktop_platform(DesktopOptions options);

}  // namespace engine::desktop
