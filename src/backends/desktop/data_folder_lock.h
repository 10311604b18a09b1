#pragma once

// The running game's claim on its data folder, held for as long as the object lives. Two
// copies of the game on one folder would overwrite each other's preferences and move each
// other's packs aside; the second one to start finds the lock taken and stops.
//
// Implements: an exclusive advisory lock (flock) on the data folder itself, which cannot be
// removed while it holds the game's files and whose replacement is another folder, so the
// claim cannot be dodged by deleting or replacing a file; and the same lock on the file
// `glimmerfen.lock` in it, opened without following links, where the holder writes its
// process id for the other's message. A lock file that is a symbolic link or not a regular
// file is refused (nothing is opened through it). The locks hold between processes and
// between two objects of one process, and go with the process however it ends (kill -9
// included), so a stale lock file never keeps the game out. Does not implement: locking on
// file systems without flock (some network shares), where the lock is taken as held.

#include <filesystem>
#include <optional>
#include <string>

namespace engine::desktop {

class DataFolderLock {
 public:
  enum class State {
    Held,           // this object holds the folder
    HeldByAnother,  // another process (or another object) holds it
    Refused,        // the lock file is a link or not a regular file: the folder is not used
    Unavailable,    // the lock file cannot be made or opened; nothing guards the folder
  };

  inline static const char* const kFileName = "glimmerfen.lock";

  // Takes the lock on `folder`, making the folder when missing; never blocks.
  explicit DataFolderLock(const std::filesystem::path& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  State state() const { return state_; }
  bool held() const { return state_ == State::Held; }
  // HeldByAnother: the id of the process holding the lock, when it wrote one.
  std::optional<long> holder() const { return holder_; }
  // Why the lock is not held, in plain words (empty when it is).
  const std::string& message() const { return message_; }

 private:
  int folder_fd_ = -1;
  int fd_ = -1;
  State state_ = State::Unavailable;
  std::optional<long> holder_;
  std::string message_;
};

}  // namespace engine::desktop
