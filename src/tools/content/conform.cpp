/*
 * Turns a folder of media into files of one profile: clips are decoded, scaled and encoded again,
 * sounds that are not AAC in an .m4a are encoded from mono samples, and the rest is copied.
 * conform_content lists the jobs and settles one size and rate for the clips before worker threads
 * take jobs by an atomic index. The workers share the summary, changing its counts and failures
 * under a mutex. Each result is written under a temporary name next to its target and renamed on
 * success, so a failed job leaves an earlier target as it was.
 */
#include "tools/content/conform.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "backends/desktop/audio/sound_clips.h"
#include "backends/desktop/video/clip_decoder.h"
#include "game/content/media_catalogue.h"
#include "tools/content/content_rules.h"
#include "tools/content/media_probe.h"
#include "tools/content/media_writer.h"
#include "tools/content/worker_count.h"

namespace content {

namespace {

namespace fs = std::filesystem;
using engine::desktop::ClipDecoder;

constexpr int kRate = 48000;  // what the game's decoders hand over: stereo float at 48 kHz

// Stereo into mono, the sample's own form.
std::vector<float> mono(std::span<const float> stereo) {
  // Left and right lie side by side, so two floats make one sample. Averaging keeps the result
  // within the range of its inputs: 0.8 and 0.4 give 0.6.
  std::vector<float> out(stereo.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
  return out;
}

struct ScalerFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

// The pictures of one clip in order, each scaled to the output's size; frame i of the output
// is the clip's picture on show at i / fps.
class PictureSource {
 public:
  PictureSource(std::unique_ptr<ClipDecoder> decoder, int width, int height, int fps)
      : decoder_(std::move(decoder)), width_(width), height_(height), fps_(fps) {}

  // Indexes must come in rising order, since the decoder is only read forwards. Past the clip's
  // end the last picture is repeated; false means that the clip gave no picture at all or that no
  // scaler could be made.
  bool draw(long index, YuvFrame& frame) {
    const double due = static_cast<double>(index) / fps_;
    while (!ended_) {
      if (!next_) next_ = decoder_->next();
      if (!next_) {
        ended_ = true;
        break;
      }
      // One picture is held ahead and taken only once it is due. At 30 fps, frame 4 is due at
      // 0.133 s, so a 25 fps clip shows its picture of 0.12 s and keeps that of 0.16 s waiting.
      // The first picture is taken even when it starts late, as there is nothing else to show.
      if (current_ && next_->time > due + 1e-6) break;
      current_ = std::move(next_);
      // A moved-from optional still counts as filled, so without the reset the loop would not read
      // the next picture.
      next_.reset();
    }
    if (!current_) return false;
    const AVFrame* picture = current_->frame.get();
    // sws_getCachedContext either hands back the old context or frees it and makes another, so the
    // pointer has to give up ownership first or it would be freed twice.
    scaler_.reset(sws_getCachedContext(scaler_.release(), picture->width, picture->height,
                                       static_cast<AVPixelFormat>(picture->format), width_, height_,
                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!scaler_) return false;
    std::uint8_t* planes[3] = {frame.y.data(), frame.u.data(), frame.v.data()};
    const int strides[3] = {width_, width_ / 2, width_ / 2};
    sws_scale(scaler_.get(), picture->data, picture->linesize, 0, picture->height, planes, strides);
    return true;
  }

 private:
  std::unique_ptr<ClipDecoder> decoder_;
  int width_, height_, fps_;
  std::optional<engine::desktop::DecodedFrame> current_, next_;
  bool ended_ = false;
  std::unique_ptr<SwsContext, ScalerFree> scaler_;
};

// The whole sound is held in memory. The length passed on counts mono samples: 96000 stereo floats
// make 48000 samples, which is one second.
engine::Result<void> write_sound(const fs::path& in, const fs::path& out) {
  auto decoded = engine::desktop::decode_sound_file(in.string());
  if (!decoded) return decoded.error();
  const std::vector<float> samples = mono(**decoded);
  AudioSpec audio{kRate, static_cast<long>(samples.size())};
  return write_mp4(out, VideoSpec{}, {}, audio, [&](long first, int count, float* to) {
    std::copy_n(samples.begin() + first, count, to);
  });
}

}  // namespace

engine::Result<void> conform_clip(const fs::path& in, const fs::path& out, int width, int height,
                                  int fps) {
  // The 4:2:0 output has one chroma sample for every 2x2 pixels, hence the even sides.
  if (width < 2 || height < 2 || width % 2 || height % 2 || fps < 1)
    return engine::Error{"the size must be even in both directions and the rate at least 1"};
  // The sound first, whole, from a pass of its own: the encoder asks for it by time.
  std::vector<float> stereo;
  engine::desktop::ClipDecoderOptions listening;
  listening.audio = [&stereo](std::span<const float> s) {
    stereo.insert(stereo.end(), s.begin(), s.end());
  };
  double length = 0;
  {
    // The block closes the listening decoder, whose callback refers to stereo, before the file is
    // opened again for its pictures.
    auto first = ClipDecoder::open(in.string(), std::move(listening));
    if (!first) return first.error();
    std::unique_ptr<ClipDecoder> listened = first.release_value();
    while (listened->next()) {
    }
    length = listened->length();
  }
  const std::vector<float> sound = mono(stereo);

  auto decoder = ClipDecoder::open(in.string());
  if (!decoder) return decoder.error();
  PictureSource pictures(decoder.release_value(), width, height, fps);
  // A clip of 2.5 s at 30 fps gets 75 pictures. One of 0.01 s would round to 0 and is raised to 1.
  VideoSpec video{width, height, fps, std::max(1L, std::lround(length * fps))};
  AudioSpec audio{kRate, static_cast<long>(sound.size())};
  // Latches the first failure: draw stands left of the && so that it still runs for later frames,
  // while one false keeps drawn false.
  bool drawn = true;
  TRY(write_mp4(
      out, video,
      [&](long index, YuvFrame& frame) { drawn = pictures.draw(index, frame) && drawn; }, audio,
      [&](long from, int count, float* to) {
        for (int i = 0; i < count; ++i) {
          const auto at = static_cast<std::size_t>(from + i);
          to[i] = at < sound.size() ? sound[at] : 0.0f;
        }
      }));
  // Known only once the file has been written; conform_content removes its partial file on this
  // error.
  if (!drawn) return engine::Error{"some of its pictures could not be decoded or scaled"};
  return {};
}

// Only trouble with the two folders returns an Error. A fault in a single asset becomes an entry
// in failures and the other jobs go on. progress is called on the caller's thread.
engine::Result<ConformSummary> conform_content(const fs::path& in, const fs::path& out,
                                               const ConformOptions& options,
                                               const std::function<void(int, int)>& progress) {
  std::error_code ec;
  if (!fs::is_directory(in, ec)) return engine::Error{"no folder " + in.string()};
  fs::create_directories(out, ec);
  if (ec) return engine::Error{"cannot make " + out.string() + " (" + ec.message() + ")"};

  struct Job {
    game::MediaAsset asset;
    fs::path file;
    bool rewrite = false;
  };
  std::vector<Job> jobs;
  ConformSummary summary;
  const ContentFolder folder(in);
  std::map<std::tuple<int, int, long>, int> shapes;  // width, height, fps×1000 → clips
  for (const auto& asset : game::media_catalogue()) {
    const AssetFiles files = folder.files_of(asset);
    if (files.accepted.empty()) continue;
    if (files.accepted.size() > 1) {
      summary.failures.push_back(asset.content_path + ": " +
                                 choice_findings(asset, files, in).front().what);
      continue;
    }
    Job job{asset, files.file(), false};
    const MediaProbe probe = probe_media(job.file);
    if (asset.kind == game::MediaKind::Video) {
      // Clips are rewritten whatever their codec. One that cannot be probed has no vote on the
      // shape but stays a job, so that its failure gets reported.
      job.rewrite = true;
      if (probe.has_video && probe.frame_rate > 0)
        ++shapes[{probe.width, probe.height, std::lround(probe.frame_rate * 1000)}];
    } else if (asset.kind == game::MediaKind::Audio) {
      job.rewrite = probe.audio_codec != "aac" || job.file.extension() != ".m4a";
    }
    jobs.push_back(std::move(job));
  }
  // The content's size and rate are OUT's own clips' when it has them (the sample's, or
  // the author's earlier ones), else IN's.
  std::map<std::tuple<int, int, long>, int> out_shapes;
  const ContentFolder target_folder(out);
  for (const auto& asset : game::media_catalogue()) {
    if (asset.kind != game::MediaKind::Video) continue;
    const fs::path file = target_folder.files_of(asset).file();
    if (file.empty()) continue;
    const MediaProbe probe = probe_media(file);
    if (probe.has_video && probe.frame_rate > 0)
      ++out_shapes[{probe.width, probe.height, std::lround(probe.frame_rate * 1000)}];
  }
  // A replacement, not a merge: a single readable clip in OUT outweighs a hundred in IN.
  if (!out_shapes.empty()) shapes = std::move(out_shapes);
  summary.width = options.width;
  summary.height = options.height;
  summary.fps = options.fps;
  if (!shapes.empty()) {
    // On a tie the first key in map order wins, which is the smaller width, then height, then
    // rate.
    auto [w, h, rate] = std::max_element(shapes.begin(), shapes.end(), [](auto& a, auto& b) {
                          return a.second < b.second;
                        })->first;
    // Odd sides are rounded up: 853 becomes 854, while 480 stays. A width of 0 stands for the
    // whole size, so a height given alone is overwritten.
    if (summary.width == 0) summary.width = (w + 1) / 2 * 2, summary.height = (h + 1) / 2 * 2;
    if (summary.fps == 0) summary.fps = static_cast<int>(std::lround(rate / 1000.0));
  }
  if (summary.fps == 0) summary.fps = 30;

  std::atomic<std::size_t> next{0};
  std::atomic<int> done{0};
  std::mutex mutex;
  auto worker = [&] {
    // Each index is handed out once. The increment of done sits in the loop header so that
    // continue passes through it too; otherwise a failed job would keep the progress loop below
    // waiting forever.
    for (std::size_t i; (i = next.fetch_add(1)) < jobs.size(); ++done) {
      const Job& job = jobs[i];
      const fs::path target = out / job.asset.content_path;
      std::error_code error;
      fs::create_directories(target.parent_path(), error);
      // Written under a temporary name, renamed when whole.
      const fs::path partial = target.string() + ".conform.mp4";
      engine::Result<void> written = engine::Error{""};
      if (!job.rewrite) {
        fs::copy_file(job.file, partial, fs::copy_options::overwrite_existing, error);
        written =
            error ? engine::Result<void>(engine::Error{error.message()}) : engine::Result<void>();
      } else if (job.asset.kind == game::MediaKind::Video) {
        written = conform_clip(job.file, partial, summary.width, summary.height, summary.fps);
      } else {
        written = write_sound(job.file, partial);
      }
      if (written) fs::rename(partial, target, error);
      // Encoding runs outside the lock, so workers queue only for the bookkeeping and the removal
      // of other files.
      std::lock_guard lock(mutex);
      if (!written || error) {
        fs::remove(partial, error);
        // remove and relative have reused error by now, so the text depends on written alone: if
        // that succeeded, it was the rename that failed.
        summary.failures.push_back(fs::relative(job.file, in, error).string() + ": " +
                                   (written ? "cannot write it" : written.error().message));
        continue;
      }
      (job.rewrite ? summary.conformed : summary.copied) += 1;
      // The asset's other files in OUT (another extension) would be a second file for it.
      for (const auto& other : ContentFolder(out).files_of(job.asset).accepted)
        if (other != target) fs::remove(other, error);
    }
  };
  {
    // The jthreads join at the end of this block, so the summary can be read afterwards without
    // the lock.
    std::vector<std::jthread> workers;
    for (int i = 0; i < worker_count(options.jobs); ++i) workers.emplace_back(worker);
    while (progress && done < static_cast<int>(jobs.size())) {
      progress(done, static_cast<int>(jobs.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  if (progress) progress(static_cast<int>(jobs.size()), static_cast<int>(jobs.size()));
  // Workers finish in no fixed order; sorting makes the list the same from run to run.
  std::sort(summary.failures.begin(), summary.failures.end());
  return summary;
}

}  // namespace content
