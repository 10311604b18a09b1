/*
 * Works on clips through FFmpeg's C API in two ways: one function decodes the video stream to
 * pixels, the other copies packets into a new MP4 without decoding them. Both open the input, read
 * its stream details, loop over packets, finish what is still buffered and then free what they
 * allocated. A file that does not open throws.
 */
#include "content/decode_frames.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <stdexcept>

namespace content::testing {

std::vector<std::vector<std::uint8_t>> decode_luma(const std::filesystem::path& file) {
  std::vector<std::vector<std::uint8_t>> frames;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("open");
  avformat_find_stream_info(input, nullptr);
  int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* codec = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One packet may give no picture, one or several, so this reads until the decoder has none
  // ready.
  auto drain = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      std::vector<std::uint8_t> luma;
      for (int row = 0; row < frame->height; ++row) {
        // Copies row by row because linesize can exceed the width through padding. The result is
        // tightly packed, width × height bytes: 64 × 112 gives 7168.
        luma.insert(luma.end(), frame->data[0] + row * frame->linesize[0],
                    frame->data[0] + row * frame->linesize[0] + frame->width);
      }
      frames.push_back(std::move(luma));
    }
  };
  while (av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) drain();
    av_packet_unref(packet);
  }
  // The null packet marks the end of the input and makes the decoder release the pictures it still
  // holds; without it the last ones could be lost.
  avcodec_send_packet(decoder, nullptr);
  drain();
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  return frames;
}

void copy_without_first_keyframe(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, from.c_str(), nullptr, nullptr) < 0)
    throw std::runtime_error("open");
  avformat_find_stream_info(input, nullptr);
  AVFormatContext* output = nullptr;
  avformat_alloc_output_context2(&output, nullptr, "mp4", to.c_str());
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    AVStream* s = avformat_new_stream(output, nullptr);
    avcodec_parameters_copy(s->codecpar, input->streams[i]->codecpar);
    // Zero lets the MP4 muxer choose its own tag, as the input's tag may not suit the output
    // container.
    s->codecpar->codec_tag = 0;
    s->time_base = input->streams[i]->time_base;
  }
  avio_open(&output->pb, to.c_str(), AVIO_FLAG_WRITE);
  if (avformat_write_header(output, nullptr) < 0) throw std::runtime_error("header");
  AVPacket* packet = av_packet_alloc();
  // Set by the first video packet only; sound packets before and after it are still copied.
  bool skipped = false;
  while (av_read_frame(input, packet) >= 0) {
    const auto type = input->streams[packet->stream_index]->codecpar->codec_type;
    if (type == AVMEDIA_TYPE_VIDEO && !skipped) {
      skipped = true;
    } else {
      // The muxer may replace the time base set above when it writes the header, so times are
      // converted to the one the output stream has now.
      av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                           output->streams[packet->stream_index]->time_base);
      // Takes over the packet's reference and leaves it blank, so the unref below matters for the
      // skipped packet.
      av_interleaved_write_frame(output, packet);
    }
    av_packet_unref(packet);
  }
  // Writes out the MP4's index, so it has to come before the file is closed.
  av_write_trailer(output);
  av_packet_free(&packet);
  avio_closep(&output->pb);
  avformat_free_context(output);
  avformat_close_input(&input);
}

}  // namespace content::testing
