/*
 * Drives one decoder stream for a component and remembers which source that stream was opened
 * from. Play, stop and preroll compare that record with the current source fields and keep the
 * open stream on a match. In the media phase prepare may open a stream ahead of play, then advance
 * moves a playing one by the elapsed time, publishes its new picture and runs the loop handlers
 * last. The uploaded frame index and the picture serial work together: the index filters out
 * repeated frames, and the serial tells renderers that the picture changed or went away.
 */
#include "engine/media/video_player.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/media/media_system.h"

namespace engine {

// [SECTION] Playback

void VideoPlayer::play() {
  // A disabled player is not advanced, so it could not show anything.
  if (!is_active_and_enabled()) return;

  // Resuming keeps the position and the picture. If the source was changed during the pause, this
  // test fails and play starts the new source from its beginning.
  if (paused_ && stream_ && stream_matches_source()) {
    paused_ = false;
    playing_ = true;
    last_now_ = engine().time();
    notify_play();
    return;
  }
  if (source == VideoSource::Clip && !clip) {
    log("video player '" + game_object().path() + "': no clip to play");
    return;
  }
  if (source == VideoSource::Url && url.empty()) {
    log("video player '" + game_object().path() + "': no url to play");
    return;
  }
  VideoBackend& backend = *engine().platform().video;

  if (stream_ && stream_matches_source()) {
    stream_->restart();  // free for a stream still at its start (prerolled)
  } else if (!open_stream(backend)) {
    return;
  }
  // Cleared before reporting, so each fresh start logs the stream's error once, here or in a later
  // advance.
  error_reported_ = false;
  report_error();
  paused_ = false;
  playing_ = true;
  last_now_ = engine().time();
  // Without this, a restart while frame 0 is on show would take the new frame 0 for one already
  // uploaded.
  uploaded_frame_ = -1;
  notify_play();
}

void VideoPlayer::stop() {
  // Read before the flags are cleared: disabling also stops idle players, and observers should
  // hear only of playback that really ended.
  const bool was_playing = playing_ || paused_;
  playing_ = false;
  paused_ = false;
  // Rewound rather than closed: the next play of the same source starts on its first
  // picture instead of opening the file again.
  if (stream_ && stream_matches_source()) {
    stream_->restart();
    if (uploaded_frame_ >= 0) ++picture_serial_;  // no picture on show any more
    uploaded_frame_ = -1;
  } else {
    close_stream();
  }
  if (was_playing) notify_stop();
}

void VideoPlayer::pause() {
  if (!playing_) return;
  playing_ = false;
  paused_ = true;
}

void VideoPlayer::set_looping(bool looping) {
  looping_ = looping;
  if (stream_) stream_->set_looping(looping);
}

long VideoPlayer::frame() const {
  return stream_ ? stream_->frame() : -1;
}

std::string_view VideoPlayer::error() const {
  return stream_ ? stream_->error() : std::string_view();
}

const VideoPicture* VideoPlayer::picture() const {
  if (!stream_ || stream_->frame() < 0) return nullptr;
  return stream_->picture();
}

double VideoPlayer::length() const {
  if (stream_) return stream_->length();
  if (source == VideoSource::Clip && clip) return clip->length();
  return 0;
}

// Moves the clock on even when idle, so idle time is not played later. From 10.0 to 10.5 the delta
// is 0.5; a clock that steps back to 9.8 gives 0.
void VideoPlayer::advance(double now) {
  const double delta = std::max(0.0, now - last_now_);
  last_now_ = now;
  if (!playing_ || !stream_) return;

  stream_->advance(delta);
  if (!error_reported_) report_error();
  upload_picture();
  if (!stream_->reached_end()) return;
  // The stream has already wrapped when looping; otherwise playback ends on the last frame.
  if (!looping_) playing_ = false;
  // Runs last because a handler may destroy the player. The flags and picture are settled by now,
  // so a handler can call play() to start again.
  fire_loop_point();
}

void VideoPlayer::prepare() {
  if (playing_ || paused_) return;
  if (!has_source()) {
    if (stream_) close_stream();
    return;
  }
  if (stream_ && stream_matches_source()) return;
  // A source the backend refused waits for play, which reports it.
  if (source == VideoSource::Clip ? declined_clip_ == clip : declined_url_ == url) return;
  VideoBackend* backend = engine().platform().video.get();
  if (!backend) return;
  // A clip that ended by itself still shows its last frame; closing drops that picture when a new
  // source arrives.
  close_stream();
  stream_ = source == VideoSource::Clip ? backend->open(*clip) : backend->open_url(url);
  if (!stream_) {
    // Remembering the refusal keeps the backend from being asked again in every media phase; a
    // different source passes the test above.
    declined_clip_ = source == VideoSource::Clip ? clip : nullptr;
    declined_url_ = source == VideoSource::Url ? url : std::string();
    return;
  }
  stream_clip_ = source == VideoSource::Clip ? clip : nullptr;
  stream_url_ = source == VideoSource::Url ? url : std::string();
  stream_source_ = source;
  configure_stream();
}

// [SECTION] Per-track audio

void VideoPlayer::set_direct_audio_mute(int track, bool mute) {
  if (track < 0) {
    log("video player '" + game_object().path() + "': no audio track " + std::to_string(track));
    return;
  }
  // A first use creates the entry unmuted at volume 1. It outlives the stream, so configure_stream
  // can apply it to later ones.
  tracks_[track].mute = mute;
  if (stream_) stream_->set_track_audio(track, mute, tracks_[track].volume);
}

bool VideoPlayer::direct_audio_mute(int track) const {
  // Looks up without inserting, so a query adds no track for configure_stream to send.
  auto it = tracks_.find(track);
  return it != tracks_.end() && it->second.mute;
}

void VideoPlayer::set_direct_audio_volume(int track, float volume) {
  if (track < 0) {
    log("video player '" + game_object().path() + "': no audio track " + std::to_string(track));
    return;
  }
  tracks_[track].volume = std::clamp(volume, 0.0f, 1.0f);
  if (stream_) stream_->set_track_audio(track, tracks_[track].mute, tracks_[track].volume);
}

float VideoPlayer::direct_audio_volume(int track) const {
  auto it = tracks_.find(track);
  return it != tracks_.end() ? it->second.volume : 1.0f;
}

// [SECTION] Loop points

int VideoPlayer::add_loop_point_handler(LoopPointHandler handler) {
  // Ids count up and removal does not free them, so an id in a running snapshot cannot come to
  // mean a newer handler.
  const int id = next_handler_id_++;
  loop_handlers_.emplace_back(id, std::move(handler));
  return id;
}

void VideoPlayer::remove_loop_point_handler(int id) {
  std::erase_if(loop_handlers_, [id](const auto& entry) { return entry.first == id; });
}

void VideoPlayer::fire_loop_point() {
  // Handlers may detach themselves or others, attach new ones (which wait for the next
  // pass) or destroy the player, so walk a snapshot of ids and look each one up again.
  std::vector<int> ids;
  ids.reserve(loop_handlers_.size());
  for (const auto& entry : loop_handlers_) ids.push_back(entry.first);

  // Reads as empty once a handler destroys the player, which ends the walk before it touches the
  // handler list again.
  const Ref<VideoPlayer> self(*this);
  for (int id : ids) {
    auto it = std::find_if(loop_handlers_.begin(), loop_handlers_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == loop_handlers_.end()) continue;
    LoopPointHandler handler = it->second;  // a copy survives the handler detaching itself
    if (handler) handler(*this);
    if (!self) return;
  }
}

// [SECTION] Hooks

void VideoPlayer::awake() {
  engine().media().attach(*this);
}

void VideoPlayer::on_destroy() {
  engine().media().detach(*this);
  close_stream();
}

void VideoPlayer::on_enable() {
  engine().media().add(*this);
  if (play_on_awake) play();
}

void VideoPlayer::on_disable() {
  stop();
  engine().media().remove(*this);
}

// [SECTION] Streams

bool VideoPlayer::stream_matches_source() const {
  // Means something only while a stream is open: after a close the remembered clip is null and
  // would match an unset one. Clips compare by pointer, urls by text.
  if (stream_source_ != source) return false;
  return source == VideoSource::Clip ? stream_clip_ == clip : stream_url_ == url;
}

bool VideoPlayer::has_source() const {
  return source == VideoSource::Clip ? clip != nullptr : !url.empty();
}

bool VideoPlayer::open_stream(VideoBackend& backend) {
  close_stream();
  if (source == VideoSource::Clip) {
    stream_ = backend.open(*clip);
    stream_clip_ = clip;
  } else {
    stream_ = backend.open_url(url);
    stream_url_ = url;
  }
  stream_source_ = source;
  if (!stream_) {
    log("video player '" + game_object().path() + "': the video backend cannot open " +
        describe_source());
    // Also forgets the source recorded above, since no stream belongs to it.
    close_stream();
    return false;
  }
  configure_stream();
  return true;
}

void VideoPlayer::configure_stream() {
  stream_->set_looping(looping_);
  for (const auto& [track, audio] : tracks_)
    stream_->set_track_audio(track, audio.mute, audio.volume);
}

void VideoPlayer::report_error() {
  // With no error yet the flag stays false, so advance keeps asking and catches one the backend
  // learns later.
  if (!stream_ || stream_->error().empty()) return;
  error_reported_ = true;
  log("video player '" + game_object().path() + "': cannot play " + describe_source() + ": " +
      std::string(stream_->error()));
}

void VideoPlayer::close_stream() {
  if (stream_ && uploaded_frame_ >= 0) ++picture_serial_;  // the picture goes with it
  stream_.reset();
  stream_clip_.reset();
  stream_url_.clear();
  uploaded_frame_ = -1;
}

void VideoPlayer::upload_picture() {
  const long current = stream_->frame();
  // Skips a frame already published: a 30 fps clip advanced 60 times a second passes about every
  // second call.
  if (current < 0 || current == uploaded_frame_) return;
  const VideoPicture* picture = stream_->picture();
  // Leaves the frame unrecorded, so the next advance tries again for its picture.
  if (!picture) return;
  uploaded_frame_ = current;
  ++picture_serial_;
  if (target_texture) target_texture->write(*picture);  // refers to the picture, no copy
}

// [SECTION] Observers

std::string VideoPlayer::describe_source() const {
  if (source == VideoSource::Url) return "'" + url + "'";
  return clip ? "clip '" + clip->name + "'" : "no clip";
}

void VideoPlayer::notify_play() {
  // The clip is set here: a fresh start has tested it, and a resume requires it to equal the one
  // the stream was opened from.
  const std::string what = source == VideoSource::Url ? url : clip->name;
  for (EngineObserver* observer : engine().observers()) observer->on_video_play(*this, what);
}

void VideoPlayer::notify_stop() {
  for (EngineObserver* observer : engine().observers()) observer->on_video_stop(*this);
}

}  // namespace engine
