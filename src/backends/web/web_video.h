#pragma once

// Web video: the browser's own decoder, one <video> element a stream.
//
// Implements: VideoBackend. A stream is opened (prerolled) as soon as a player is given its
// source: the element loads and waits, paused on its first picture. The first advance
// after a restart plays it; a stream that was not advanced in a frame (its player paused
// or stopped) is paused at the frame's end (`end_frame`). The frame index is the media
// time of the last picture the element presented (requestVideoFrameCallback) that the page
// has ready to draw (web/video_pictures.js), times the clip's frame rate, -1 until one has
// been since the play; a looping element's wrap, or a non-looping one's end, is the loop
// point of the next advance. The clip's length and rate are the content's (the shipped
// media's timing file, the pack's records), else the element's duration at 30 frames a
// second. Track 0's sound is the element's own (muted and volume), the only track a clip
// has.
//
// Pictures: the renderer draws the element's latest picture (gf_draw_video); a stream's
// `picture()`
// is a 1 × 1 stand-in whose `keep` names the element (`element_of`), so a render texture
// written with it still leads the renderer to the element.
//
// Does not implement: fixed steps (`--fixed-step`); a browser's clips run on its clock.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/media/video_backend.h"

namespace engine::web {

// The timing of a file location's clip, or nothing when the content does not know it.
using ClipTiming = std::function<std::optional<VideoClip>(std::string_view url)>;

class WebVideoBackend final : public VideoBackend {
 public:
  explicit WebVideoBackend(ClipTiming timing = {});
  ~WebVideoBackend() override;

  std::unique_ptr<VideoStream> open(const VideoClip& clip) override;
  std::unique_ptr<VideoStream> open_url(std::string_view url) override;

  // Pauses the elements of the streams no player advanced since the last call; call once
  // after each engine step.
  void end_frame();

  // The element a picture of one of these streams stands for; 0 for any other picture.
  static int element_of(const VideoPicture* picture);

  struct Stream;

 private:
  ClipTiming timing_;
  std::shared_ptr<struct StreamList> streams_;
};

}  // namespace engine::web
