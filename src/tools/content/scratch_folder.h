#pragma once

// A scratch folder for one run of a content tool (fetched archives, a pack store), removed
// when the run ends, however it ends: by the destructor, by the handler of SIGINT, SIGTERM
// and SIGHUP (which removes every scratch folder alive, then ends the process as the signal
// would), and, for a process killed outright (kill -9), by the next tool that makes one:
// a folder's name carries its process's id, and the folders of processes that are gone are
// removed then.

#include <filesystem>
#include <memory>
#include <string>

#include "engine/result.h"

namespace content {

class ScratchFolder {
 public:
  // Makes TMP/glimmerfen-PURPOSE-PID-XXXXXX; `purpose` names the tool ("check", "timeline").
  // An error says which folder could not be made and why. Held by pointer: the folder is
  // registered for the signal handler where it stands.
  static engine::Result<std::unique_ptr<ScratchFolder>> make(const std::string& purpose);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The folders of `purpose` left behind by processes that are gone; returns how many.
  static int remove_abandoned(const std::string& purpose);

 private:
  explicit ScratchFolder(std::filesystem::path path);

  std::filesystem::path path_;
  int slot_ = -1;
};

}  // namespace content
