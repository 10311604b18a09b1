#pragma once

// A video player: plays a clip (or a file location) into a render texture.
//
// Contract:
//   play()       starts from the beginning; a play while playing restarts; a play while
//                paused resumes. Needs a clip (Clip mode) or a url (Url mode) and the
//                component enabled on an active object; otherwise it does nothing (a
//                missing source also logs a line).
//   stop()       ends playback: is_playing() false, frame() -1. The stream stays open and
//                goes back to its start, so the next play shows its first picture at once.
//   pause()      holds the current frame; is_playing() false until play().
//   frame()      index of the frame on show; -1 until the first frame is out, -1 after stop.
//                At the end of a non-looping clip playback stops and frame() stays on the
//                last frame.
//   loop points  handlers run once each time playback passes the clip's end, after the
//                player has wrapped (looping) or stopped (not looping); a handler may
//                detach itself or others, and handlers attached meanwhile wait for the next.
//   picture()    the picture on show (the stream's current one), null before the first
//                frame and after stop; each new picture is also written into
//                `target_texture`, which refers to it rather than copying it.
// Observers hear on_video_play at each play that starts or resumes playback, and
// on_video_stop when stop() (or disabling) ends it; a clip that ends by itself reports only
// its loop point. The player registers with the media system while enabled and is
// advanced in the media phase. Disabling it (or deactivating its object) stops it. With
// `play_on_awake` it plays each time it becomes enabled.
// Prerolling: once the player has woken, a source assigned while it is not playing is
// opened in the next media phase, enabled or not (so a clip slot assigned seconds before
// it plays starts on its first picture); a source taken away closes the stream. A stream
// that cannot play logs its error at each play that starts it (or, when the backend learns
// it later, at the first advance that knows it).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/media/assets.h"
#include "engine/media/render_texture.h"
#include "engine/media/video_backend.h"

namespace engine {

enum class VideoSource { Clip, Url };

class VideoPlayer final : public Component {
 public:
  using LoopPointHandler = std::function<void(VideoPlayer&)>;

  // --- Source and target (read at play) -----------------------------------------------
  VideoSource source = VideoSource::Clip;
  std::string url;
  std::shared_ptr<VideoClip> clip;
  std::shared_ptr<RenderTexture> target_texture;
  bool play_on_awake = false;

  // --- Playback -----------------------------------------------------------------------
  void play();
  void stop();
  void pause();
  bool is_playing() const { return playing_; }
  bool is_paused() const { return paused_; }
  bool is_looping() const { return looping_; }
  void set_looping(bool looping);

  long frame() const;
  // Why the open stream cannot play (its file cannot be read or decoded), or empty while
  // it can or none is open. Such a stream never shows a frame.
  std::string_view error() const;
  // The picture of frame(), or null; valid until the next media phase. A renderer that
  // keeps one texture per player draws this.
  const VideoPicture* picture() const;
  // Changes with every new picture on show, so a renderer knows when to upload again.
  std::uint64_t picture_serial() const { return picture_serial_; }
  // Length of the clip in seconds: the open stream's, else the clip's; 0 when none.
  double length() const;

  // --- Audio of the clip's own tracks -------------------------------------------------
  // Unset tracks are unmuted at full volume. Volume is clamped to 0..1.
  void set_direct_audio_mute(int track, bool mute);
  bool direct_audio_mute(int track) const;
  void set_direct_audio_volume(int track, float volume);
  float direct_audio_volume(int track) const;

  // --- Loop-point notification --------------------------------------------------------
  int add_loop_point_handler(LoopPointHandler handler);
  void remove_loop_point_handler(int id);

  // The media phase: moves playback to `now`. Called by MediaSystem.
  void advance(double now);
  // Opens a stream for a newly assigned source, or closes one whose source went, while
  // not playing. Called by MediaSystem at the start of the media phase.
  void prepare();

 protected:
  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void on_destroy() override;

 private:
  struct TrackAudio {
    bool mute = false;
    float volume = 1;
  };

  // True when the open stream was made from the current source, so a replay can restart
  // it instead of opening the source again.
  bool stream_matches_source() const;
  bool has_source() const;
  bool open_stream(VideoBackend& backend);
  void configure_stream();
  void report_error();
  void close_stream();
  void upload_picture();
  void fire_loop_point();
  void notify_play();
  void notify_stop();
  std::string describe_source() const;

  std::unique_ptr<VideoStream> stream_;
  VideoSource stream_source_ = VideoSource::Clip;
  std::shared_ptr<VideoClip> stream_clip_;
  std::string stream_url_;
  std::shared_ptr<VideoClip> declined_clip_;  // the last source the backend gave no stream
  std::string declined_url_;

  bool playing_ = false;
  bool paused_ = false;
  bool looping_ = false;
  double last_now_ = 0;
  long uploaded_frame_ = -1;
  bool error_reported_ = false;  // the stream's error was logged for this play
  std::uint64_t picture_serial_ = 0;
  std::map<int, TrackAudio> tracks_;
  std::vector<std::pair<int, LoopPointHandler>> loop_handlers_;
  int next_handler_id_ = 1;
};

}  // namespace engine
