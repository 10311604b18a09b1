#pragma once

// What a media file really holds, read with libavformat/libavcodec (not guessed from its
// name): its container and codecs, streams, size, frame rate (and whether it holds), frames,
// lengths, whether it starts on a keyframe, whether the file is whole, and whether its first
// pictures and sounds decode. Asked to, it also opens the file the way the game does (the
// window's clip decoder, or its sound decoder) and says what the game makes of it.

#include <cstdint>
#include <filesystem>
#include <string>

namespace content {

// What is wrong with a file as a whole, before any rule about its use.
enum class FileFault {
  None,
  Empty,        // 0 bytes
  NoIndex,      // an MP4 whose index (moov) is missing: written only in part
  CutOff,       // shorter than its own index says
  NotMedia,     // FFmpeg cannot read it as any media
  Undecodable,  // it opens, but its pictures or sound do not decode
};

struct MediaProbe {
  bool opened = false;
  std::string error;  // why it could not be opened or decoded; empty when it could
  FileFault fault = FileFault::None;
  std::uintmax_t bytes = 0;
  std::string container;  // FFmpeg's name of the format ("mov,mp4,m4a,3gp,3g2,mj2", "png_pipe")

  bool has_video = false;
  std::string video_codec;  // "h264", "mpeg4", "png" …
  int width = 0, height = 0;
  double frame_rate = 0;
  // The pictures' spacing varies (beyond a rounding of their times): the slowest and the
  // fastest rate between two pictures.
  bool variable_rate = false;
  double slowest_rate = 0, fastest_rate = 0;
  long frame_count = 0;  // video packets, or decoded pictures with `decode_all`
  bool starts_on_keyframe = false;
  bool video_decodes = false;
  // Degrees a player turns the pictures by, from the stream's display matrix (a phone's
  // upright recording is stored on its side with a quarter turn): 0, 90, 180 or 270,
  // counter-clockwise as FFmpeg counts.
  int rotation = 0;

  bool has_audio = false;
  std::string audio_codec;  // "aac", "vorbis", "pcm_s16le" …
  double audio_length = 0;  // seconds
  bool audio_decodes = false;

  // With a game path: the game's decoder opened the file and decoded its first pictures
  // (or its sound); else what the game says about it.
  bool game_tried = false;
  bool game_plays = false;
  std::string game_error;

  double video_length() const { return frame_rate > 0 ? frame_count / frame_rate : 0; }
};

// Which of the game's own decoders is also tried on the file.
enum class GamePath { None, Clip, Sound };

// Reads every packet of `file` (or the index of an MP4, which lists them) and decodes its
// first picture and sound; with `decode_all`, decodes every picture and counts those
// instead. With a game path, opens the file with that decoder of the game too.
MediaProbe probe_media(const std::filesystem::path& file, bool decode_all = false,
                       GamePath game = GamePath::None);

}  // namespace content
