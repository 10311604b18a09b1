/*
 * Judges content files and words each problem as a Finding. ContentFolder lists a folder once and
 * sorts an asset's candidates by extension, and choice_findings says what is wrong with that
 * choice. Once the file is probed, file_findings runs fault_findings first and stops there if the
 * file cannot be read. Otherwise the rules for the asset's kind append to one vector, and the
 * result of the game's own decoder is weighed last. Nothing here opens a media file: the judgement
 * rests on the MediaProbe and the catalogue entry.
 */
#include "tools/content/content_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace content {

namespace {

namespace fs = std::filesystem;
using game::MediaKind;

// Entries must be lower case and keep their dot: files_of lowers a file's extension before
// comparing it with them.
constexpr std::array<std::string_view, 4> kClipExtensions = {".mp4", ".m4v", ".mov", ".webm"};
constexpr std::array<std::string_view, 3> kPictureExtensions = {".png", ".jpg", ".jpeg"};
constexpr std::array<std::string_view, 7> kSoundExtensions = {".m4a",  ".aac", ".mp3", ".ogg",
                                                              ".opus", ".wav", ".flac"};

// How well a codec travels: the game's profile, one the window plays but not every phone's
// browser, or one only the window could play.
enum class Reach { Profile, NotEverywhere, WindowOnly };

// Codec names are FFmpeg's, as the probe gets them from avcodec_get_name. A name not listed falls
// to WindowOnly, so a clip in "mpeg4" is an error, while "hevc" is only a warning.
Reach video_reach(std::string_view codec) {
  if (codec == "h264") return Reach::Profile;
  if (codec == "hevc" || codec == "vp8" || codec == "vp9" || codec == "av1")
    return Reach::NotEverywhere;
  return Reach::WindowOnly;
}

// FFmpeg names each raw sample format apart (pcm_s16le, pcm_f32le), so the prefix takes them
// together.
Reach sound_reach(std::string_view codec) {
  if (codec == "aac" || codec == "mp3") return Reach::Profile;
  if (codec == "opus" || codec == "vorbis" || codec == "flac" || codec.starts_with("pcm_"))
    return Reach::NotEverywhere;
  return Reach::WindowOnly;
}

constexpr std::string_view kConform =
    "rewrite it in the game's profile: glimmerfen conform (H.264 without B-frames, AAC)";

std::string size_text(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// byte outside ASCII can be as a plain char.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

Finding error(std::string what, std::string fix) {
  return {Severity::Error, std::move(what), std::move(fix), {}};
}
// The order is what, fix, effect, as in Finding. All three are strings, so a swapped pair would
// still compile.
Finding warning(std::string what, std::string fix, std::string effect) {
  return {Severity::Warning, std::move(what), std::move(fix), std::move(effect)};
}

// The rules on a file's faults as a whole.
bool fault_findings(const MediaProbe& probe, std::vector<Finding>& out) {
  // Returns true when the file cannot be judged further, and the caller then skips the rules for
  // its kind. The probe's texts for NoIndex and CutOff already read as a phrase ("is cut off:
  // ..."), so they are used as they stand; the other texts are put in brackets after one.
  switch (probe.fault) {
    case FileFault::None:
      break;
    case FileFault::Empty:
      out.push_back(error("is empty (0 bytes)", "export it again; the file holds nothing"));
      return true;
    case FileFault::NoIndex:
      out.push_back(error(probe.error, "export it again, or wait for the copy to finish"));
      return true;
    case FileFault::CutOff:
      out.push_back(error(probe.error, "export or copy it again whole"));
      return true;
    case FileFault::NotMedia:
      out.push_back(error("is not a media file FFmpeg can read (" + probe.error + ")",
                          "export it again as the kind of file its name says"));
      return true;
    case FileFault::Undecodable:
      out.push_back(error("does not decode (" + probe.error + ")", std::string(kConform)));
      return true;
  }
  // Catches a probe that has an error but no fault, such as "no decoder for its video". A file
  // over the size limit passes here, since the probe leaves early with `opened` set and no error,
  // and the size rule can then name the limit.
  if (!probe.opened || !probe.error.empty()) {
    out.push_back(
        error("does not decode (" + (probe.error.empty() ? "unreadable" : probe.error) + ")",
              std::string(kConform)));
    return true;
  }
  return false;
}

// Only a missing video track ends the check early. The later rules are independent, so one clip
// can gather several findings, such as a codec warning and a rotation warning.
void clip_findings(const MediaProbe& probe, std::vector<Finding>& out) {
  if (!probe.has_video) {
    out.push_back(probe.has_audio
                      ? error("holds only sound (" + probe.audio_codec + "), no pictures",
                              "export the clip with its video track")
                      : error("has no video track", "export the clip with its video track"));
    return;
  }
  if (auto refused = engine::desktop::MediaLimits{}.refuse(probe.width, probe.height)) {
    out.push_back(error(
        "is " + size_text(probe.width, probe.height) + ", over the game's limit (" + *refused + ")",
        std::string(kConform) + " at the content's size"));
  }
  switch (video_reach(probe.video_codec)) {
    case Reach::Profile:
      break;
    case Reach::NotEverywhere:
      out.push_back(warning("is " + probe.video_codec + " video, not H.264", std::string(kConform),
                            "the window plays it; a phone's browser may show nothing"));
      break;
    case Reach::WindowOnly:
      out.push_back(error("is " + probe.video_codec + " video, which no phone's browser plays",
                          std::string(kConform)));
      break;
  }
  // Sound the profile lacks is only a warning in a clip, even when its reach is WindowOnly,
  // because the pictures still play. sound_findings makes that same reach an error for a sound
  // asset.
  if (probe.has_audio && sound_reach(probe.audio_codec) != Reach::Profile) {
    out.push_back(warning("has " + probe.audio_codec + " sound, not AAC", std::string(kConform),
                          "the window plays it; a phone's browser may play it silent"));
  }
  // The slowest rate comes from the longest gap between pictures and the fastest from the
  // shortest: gaps of 1/15 s and 1/30 s read "15 to 30". Three significant digits print 23.976 as
  // 24.
  if (probe.variable_rate) {
    char what[160];
    std::snprintf(what, sizeof what,
                  "has a variable frame rate (%.3g to %.3g fps between pictures, %.3g on average)",
                  probe.slowest_rate, probe.fastest_rate, probe.frame_rate);
    out.push_back(warning(what, std::string(kConform) + " at a constant rate",
                          "the game counts its pictures at one rate: motion and timing drift"));
  }
  // The probe rounds the rotation to 0, 90, 180 or 270, so whatever is neither 0 nor 180 is a
  // quarter turn one way or the other.
  if (probe.rotation != 0) {
    // The window draws a clip's pictures as stored; a browser turns them by the metadata.
    out.push_back(warning(
        probe.rotation == 180
            ? "is stored upside down: its metadata turns it a half turn when played"
            : "is stored on its side: its metadata turns it a quarter turn when played",
        "export it with the pictures upright and no rotation (re-encoding it with the ffmpeg "
        "command turns them)",
        "the window shows the pictures as stored, turned from the way a phone's browser shows "
        "them"));
  }
  if (probe.frame_rate <= 0) out.push_back(error("has no frame rate", std::string(kConform)));
  if (probe.frame_count <= 0) out.push_back(error("has no pictures", std::string(kConform)));
}

void picture_findings(const game::MediaAsset& asset, const MediaProbe& probe,
                      std::vector<Finding>& out) {
  // FFmpeg opens a still image as a video stream, so has_video is the right test for a picture
  // too.
  if (!probe.has_video || probe.width <= 0) {
    out.push_back(error(probe.has_audio ? "holds only sound, not a picture" : "is not a picture",
                        "save it as PNG or JPEG"));
    return;
  }
  const std::string size = size_text(probe.width, probe.height);
  // Returning here keeps the memory warning below from being added to a picture that is refused
  // anyway.
  if (auto refused = engine::desktop::MediaLimits{}.refuse(probe.width, probe.height)) {
    out.push_back(error("is " + size + ", over the game's limit (" + *refused + ")",
                        "scale it down to " + size_text(asset.width, asset.height)));
    return;
  }
  // A picture is kept whole in memory: one far beyond the size it is shown at costs its
  // pixels for nothing.
  const double use = static_cast<double>(asset.width) * asset.height;
  // For a picture shown at 1920x1080 the bound is 8,294,400 pixels. 3840x2160 is exactly 4 times
  // and passes; 4096x2304 is 4.55 times, printed as 5, and at 4 bytes a pixel takes 36 MB. An
  // asset with no size of its own has a use of 0 and skips the rule. The products are made in
  // double, so large sizes do not overflow an int.
  const double pixels = static_cast<double>(probe.width) * probe.height;
  if (use > 0 && pixels > 4 * use) {
    char what[160];
    std::snprintf(what, sizeof what, "is %s, %.0f times the %s it is shown at (%.0f MB in memory)",
                  size.c_str(), pixels / use, size_text(asset.width, asset.height).c_str(),
                  pixels * 4 / (1 << 20));
    out.push_back(warning(what, "scale it down to " + size_text(asset.width, asset.height),
                          "it shows, at that cost in memory while its level plays"));
  }
}

void sound_findings(const MediaProbe& probe, std::vector<Finding>& out) {
  if (!probe.has_audio) {
    out.push_back(error(probe.has_video ? "holds pictures, no sound" : "has no sound",
                        "export it with its audio track"));
    return;
  }
  // The probe takes the length from the stream, or else from the container, so 0 means that
  // neither gave one.
  if (probe.audio_length <= 0) {
    out.push_back(error("has no length", "export it again as AAC (.m4a)"));
    return;
  }
  if (sound_reach(probe.audio_codec) == Reach::WindowOnly) {
    out.push_back(error("is " + probe.audio_codec + " sound, which no browser plays",
                        "export it as AAC (.m4a)"));
  } else if (sound_reach(probe.audio_codec) == Reach::NotEverywhere) {
    out.push_back(warning("is " + probe.audio_codec + " sound, not AAC", "export it as AAC (.m4a)",
                          "the window plays it; a phone's browser may play it silent"));
  }
}

}  // namespace

// The spans view constant arrays, so they stay valid for the whole run. A value outside the enum
// gets an empty span, which makes files_of put each file it finds under `other`.
std::span<const std::string_view> accepted_extensions(MediaKind kind) {
  switch (kind) {
    case MediaKind::Video:
      return kClipExtensions;
    case MediaKind::Picture:
      return kPictureExtensions;
    case MediaKind::Audio:
      return kSoundExtensions;
  }
  return {};
}

// Nothing is read yet; each folder is listed when files_of first needs it.
ContentFolder::ContentFolder(fs::path root) : root_(std::move(root)) {}

// Matches on folder and stem alone, so the extension in content_path plays no part:
// "level4/Level4Part3_r0.mp4" also finds Level4Part3_r0.webm. A kept copy named
// Level4Part3_r0.mp4.replaced has the stem "Level4Part3_r0.mp4" and is not matched.
AssetFiles ContentFolder::files_of(const game::MediaAsset& asset) const {
  const fs::path relative(asset.content_path);
  const std::string folder = relative.parent_path().string();
  // The cache is filled from a const method without a lock, so threads must not share one
  // ContentFolder unguarded. Files added after a folder's first listing are not seen.
  auto listed = folders_.find(folder);
  if (listed == folders_.end()) {
    // The entry goes in before the listing, so a missing folder is remembered as empty and not
    // tried again.
    listed = folders_.emplace(folder, std::multimap<std::string, fs::path>{}).first;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / folder, ec)) {
      if (entry.is_regular_file(ec) && !entry.path().filename().string().starts_with("."))
        listed->second.emplace(entry.path().stem().string(), entry.path());
    }
  }
  AssetFiles files;
  const auto accepted = accepted_extensions(asset.kind);
  // The stem must match in case too, while the extension need not: bg4.PNG serves bg4, BG4.png
  // does not.
  auto [from, to] = listed->second.equal_range(relative.stem().string());
  for (auto it = from; it != to; ++it) {
    const std::string extension = lower(it->second.extension().string());
    const bool ok = std::find(accepted.begin(), accepted.end(), extension) != accepted.end();
    (ok ? files.accepted : files.other).push_back(it->second);
  }
  // A directory is listed in no set order; sorting keeps the findings the same from run to run.
  std::sort(files.accepted.begin(), files.accepted.end());
  std::sort(files.other.begin(), files.other.end());
  return files;
}

// One accepted file gives no finding, whatever lies beside it: bg4.png with bg4.psd passes,
// bg4.psd alone is an error, and bg4.png with bg4.jpg is an error. No file at all gives nothing
// here, so the caller must report a missing asset.
std::vector<Finding> choice_findings(const game::MediaAsset& asset, const AssetFiles& files,
                                     const fs::path& relative_to) {
  std::vector<Finding> out;
  auto name = [&](const fs::path& file) {
    std::error_code ec;
    auto relative = fs::relative(file, relative_to, ec);
    // fs::relative gives an empty path when the two share no root; the full path is shown then.
    return (ec || relative.empty() ? file : relative).string();
  };
  if (files.accepted.size() > 1) {
    std::string names;
    for (const auto& file : files.accepted) names += (names.empty() ? "" : " and ") + name(file);
    out.push_back(error("has two files: " + names, "keep one of them"));
  }
  if (files.accepted.empty() && !files.other.empty()) {
    std::string takes;
    for (auto extension : accepted_extensions(asset.kind))
      takes += (takes.empty() ? "" : " ") + std::string(extension);
    out.push_back(
        error(name(files.other.front()) + " is not a kind of file the game takes for a " +
                  std::string(game::kind_name(asset.kind)) + " (" + takes + ")",
              asset.kind == MediaKind::Picture ? "save it as PNG" : std::string(kConform)));
  }
  return out;
}

// None for a picture means the probe makes no trial, so game_tried stays false and the last rule
// of file_findings does not apply.
GamePath game_path(MediaKind kind) {
  switch (kind) {
    case MediaKind::Video:
      return GamePath::Clip;
    case MediaKind::Audio:
      return GamePath::Sound;
    case MediaKind::Picture:
      return GamePath::None;
  }
  return GamePath::None;
}

std::vector<Finding> file_findings(const game::MediaAsset& asset, const MediaProbe& probe) {
  std::vector<Finding> out;
  if (fault_findings(probe, out)) return out;
  switch (asset.kind) {
    case MediaKind::Video:
      clip_findings(probe, out);
      break;
    case MediaKind::Picture:
      picture_findings(asset, probe, out);
      break;
    case MediaKind::Audio:
      sound_findings(probe, out);
      break;
  }
  // What the game itself makes of the file: anything it cannot play is an error, whatever
  // the rules above found.
  if (probe.game_tried && !probe.game_plays && !has_error(out)) {
    out.push_back(error("the game cannot play it (" +
                            (probe.game_error.empty() ? "not opened" : probe.game_error) + ")",
                        std::string(kConform)));
  }
  return out;
}

// False for an empty list and for one with warnings alone.
bool has_error(const std::vector<Finding>& findings) {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.severity == Severity::Error; });
}

}  // namespace content
