#pragma once

// Turns decoded sound frames into interleaved stereo float at one rate. The converter is
// set up from each frame's own layout, rate and sample format, never from what the
// stream's header declared, and set up again whenever they change: a damaged header may
// declare 24 channels at 32 kHz while its frames carry something else. A frame whose
// description cannot be converted (no channels, an unknown format, planes missing) is
// dropped and counted, never handed to the converter.
//
// Shared by the sound clips' whole-file decode and the clip decoder's track 0, so the game
// and the content tools' check hear the same sound from the same file.

#include <cstdint>
#include <vector>

struct AVFrame;
struct SwrContext;

namespace engine::desktop {

class FrameResampler {
 public:
  explicit FrameResampler(int out_rate) : out_rate_(out_rate) {}
  ~FrameResampler();
  FrameResampler(const FrameResampler&) = delete;
  FrameResampler& operator=(const FrameResampler&) = delete;

  // Appends `frame`'s samples, converted, to `out` (interleaved stereo). False, with
  // nothing appended, when the frame is dropped.
  bool convert(const AVFrame& frame, std::vector<float>& out);
  // Appends what the converter still holds (the end of the sound).
  void flush(std::vector<float>& out);
  // Forgets what the converter holds (a seek back to the start).
  void reset();

  int dropped_frames() const { return dropped_; }

 private:
  bool configure(const AVFrame& frame);
  void run(const std::uint8_t* const* in, int in_samples, int out_room, std::vector<float>& out);

  int out_rate_;
  SwrContext* context_ = nullptr;
  // What the converter was set up for.
  int in_rate_ = 0;
  int in_format_ = -1;
  int in_channels_ = 0;
  std::uint64_t in_mask_ = 0;
  int in_order_ = -1;
  int dropped_ = 0;
};

}  // namespace engine::desktop
