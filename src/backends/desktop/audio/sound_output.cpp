/*
 * Opens an SDL audio device whose callback, on SDL's own thread, has the mixer fill each buffer;
 * if opening fails, the mixer is told that nothing will call mix.
 */
#include "backends/desktop/audio/sound_output.h"

#include <SDL.h>

namespace engine::desktop {

SoundOutput::SoundOutput(AudioMixer& mixer, const LogLine& log, int buffer_frames) : mixer_(mixer) {
  if (!SDL_WasInit(SDL_INIT_AUDIO)) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (log) log(std::string("sound: no audio device (") + SDL_GetError() + "), playing silent");
      mixer_.set_mixed(false);
      return;
    }
    own_subsystem_ = true;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kMixRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = static_cast<Uint16>(buffer_frames);
  wanted.callback = &SoundOutput::fill;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, 0);
  if (device_ == 0) {
    if (log) log(std::string("sound: no audio device (") + SDL_GetError() + "), playing silent");
    if (own_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    own_subsystem_ = false;
    mixer_.set_mixed(false);
    return;
  }
  if (const char* name = SDL_GetCurrentAudioDriver()) driver_ = name;
  // The dummy driver still calls fill, so voices advance and are handed back, but the mix counts
  // as unheard.
  mixer_.set_device_running(driver_ != "dummy");
  SDL_PauseAudioDevice(device_, 0);
}

SoundOutput::~SoundOutput() {
  if (device_ != 0) {
    mixer_.set_device_running(false);
    // Once this returns the callback no longer runs, so nothing reaches mixer_ through this object
    // afterwards.
    SDL_CloseAudioDevice(device_);
  }
  if (own_subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundOutput::fill(void* self, unsigned char* stream, int bytes) {
  auto* output = static_cast<SoundOutput*>(self);
  // SDL counts bytes and mix counts floats: 1024 stereo frames arrive as 8192 bytes and become
  // 2048 floats.
  output->mixer_.mix(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(bytes) / 4));
}

}  // namespace engine::desktop
