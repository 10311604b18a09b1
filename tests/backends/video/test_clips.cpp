/*
 * Makes the tests' media files by running the ffmpeg tool through the shell, and reads back the
 * frame marks drawn into them. Everything goes into one folder per process, created on first use
 * and removed at exit. A file that cannot be made is recorded as a test failure, yet its path is
 * still returned.
 */
#include "backends/video/test_clips.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "support/grown_moov.h"

namespace engine::testing {

namespace {

// The clips of one test process, removed when it exits: every test runs in a process of its
// own, and some make clips of hundreds of megabytes. A forked child leaves them to its parent.
class ClipFolder {
 public:
  ClipFolder()
      : owner_(::getpid()),
        path_((std::filesystem::path(::testing::TempDir()) /
               ("glimmerfen-video-" + std::to_string(owner_)))
                  .string()) {
    std::filesystem::create_directories(path_);
  }
  ~ClipFolder() {
    std::error_code ignored;
    if (::getpid() == owner_) std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would remove the folder while the other object still used it.
  ClipFolder(const ClipFolder&) = delete;
  ClipFolder& operator=(const ClipFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  // Declared before `path_`, whose initializer reads it.
  pid_t owner_;
  std::string path_;
};

}  // namespace

std::string test_folder() {
  static const ClipFolder folder;
  return folder.path();
}

std::string test_clip(const ClipSpec& spec) {
  static std::map<std::string, std::string> made;
  // Only the name is compared: a second spec with the same name gets the first file, whatever its
  // other fields say.
  if (auto it = made.find(spec.name); it != made.end()) return it->second;
  const std::string path = test_folder() + "/" + spec.name;
  const std::string seconds = std::to_string(spec.seconds);
  std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y";
  if (spec.picture) {
    // Frame 0 has luma 16, frame 31 has 233, and frame 32 starts again at 16. The backslash keeps
    // the filter parser from ending the expression at the comma.
    command += " -f lavfi -i \"color=c=black:s=" + std::to_string(spec.width) + "x" +
               std::to_string(spec.height) + ":r=" + std::to_string(spec.frame_rate) +
               ":d=" + seconds + ",format=yuv420p,geq=lum='16+7*mod(N\\,32)':cb=128:cr=128\"";
  }
  // The silent source has no end of its own, so -t bounds it.
  if (spec.sound && spec.silent)
    command += " -f lavfi -t " + seconds + " -i \"anullsrc=r=48000:cl=mono\"";
  else if (spec.sound)
    command += " -f lavfi -i \"sine=f=440:d=" + seconds + ":sample_rate=48000\"";
  // Lossless coding keeps each mark's luma exact.
  if (spec.picture) command += " -c:v libx264 -qp 0 -bf 0 -g 30";
  if (spec.sound) command += " -c:a aac";
  if (spec.index_first) command += " -movflags +faststart";
  command += " " + spec.extra + " \"" + path + "\"";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "could not make the test clip: " << command;
    // Not remembered, so the next request tries again.
    return path;
  }
  made[spec.name] = path;
  return path;
}

std::string clip_with_moov_of(const std::string& clip, const std::string& name,
                              std::int64_t moov_bytes, bool large_size) {
  const std::string path = test_folder() + "/" + name;
  try {
    test_support::write_with_moov_of(clip, path, moov_bytes, large_size);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  return path;
}

long marked_index(const VideoPicture* picture) {
  if (!picture || !picture->valid()) return -1;
  // Undoes the marking: luma 51 gives 35 / 7 = 5. Frame 35 reads as 3, since marks repeat every 32
  // frames.
  return std::lround((picture->planes[0][0] - 16) / 7.0);
}

}  // namespace engine::testing
