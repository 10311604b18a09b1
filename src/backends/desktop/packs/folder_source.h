#pragma once

// A pack source in a local folder: `catalog.json` and the archives it names, copied into
// the store's download file in chunks (so that progress moves and a shutdown is heard).
//
// Implements: PackSource. A missing file, or something other than a regular file in its
// place (a folder, a FIFO, a device), is NotFound, and nothing there is ever waited on; a
// file that cannot be read is NetworkUnavailable (the source is there but cannot be
// reached, as with a lost drive). A text's version is its size, time and inode.

#include <atomic>
#include <filesystem>

#include "backends/desktop/packs/pack_source.h"

namespace engine::desktop {

class FolderSource final : public PackSource {
 public:
  explicit FolderSource(std::filesystem::path root);

  std::string location(std::string_view file) const override;
  Result<FetchedText> fetch_text(std::string_view file, std::uint64_t max_bytes,
                                 const TextVersion& known) override;
  Result<FetchedFile> fetch_file(std::string_view file, std::uint64_t size,
                                 const std::filesystem::path& partial,
                                 const Listener& listener) override;
  void interrupt() override { stop_ = true; }
  void resume() override { stop_ = false; }

 private:
  std::filesystem::path root_;
  std::atomic<bool> stop_{false};
};

}  // namespace engine::desktop
