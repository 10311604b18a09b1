#include "engine/media/media_system.h"

#include "engine/media/audio_source.h"
#include "engine/media/video_player.h"

namespace engine {

void MediaSystem::advance(double now, double /*delta*/) {
  // Each player measures its own step from the time it last moved (or started), so one
  // that started during this frame's update moves by the part of the frame since then.
  known_players_.walk([](VideoPlayer& player) { player.prepare(); });
  players_.walk([now](VideoPlayer& player) { player.advance(now); });
  sources_.walk([now](AudioSource& source) { source.advance(now); });
}

void MediaSystem::add(VideoPlayer& player) {
  players_.add(player);
}
void MediaSystem::remove(VideoPlayer& player) {
  players_.remove(player);
}
void MediaSystem::attach(VideoPlayer& player) {
  known_players_.add(player);
}
void MediaSystem::detach(VideoPlayer& player) {
  known_players_.remove(player);
}
void MediaSystem::add(AudioSource& source) {
  sources_.add(source);
}
void MediaSystem::remove(AudioSource& source) {
  sources_.remove(source);
}

std::vector<VideoPlayer*> MediaSystem::video_players() const {
  return players_.live();
}
std::vector<AudioSource*> MediaSystem::audio_sources() const {
  return sources_.live();
}

}  // namespace engine
