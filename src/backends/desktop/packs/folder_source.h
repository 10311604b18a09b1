#pragma once

// A pack source in a local folder: `catalog.json` and the archives it names, copied into
// the store's download file in chunks (so that progress moves and a shutdown is heard).
//
// Implements: PackSource. A missing file is NotFound; a file that cannot be read is
// NetworkUnavailable (the source is there but cannot be reached, as with a lost drive).

#include <atomic>
#include <filesystem>

#include "backends/desktop/packs/pack_source.h"

namespace engine::desktop {

class FolderSource final : public PackSource {
 public:
  explicit FolderSource(std::filesystem::path root);

  std::string location(std::string_view file) const override;
  FetchResult fetch_text(std::string_view file, std::uint64_t max_bytes,
                         std::string& text) override;
  FetchResult fetch_file(std::string_view file, std::uint64_t size,
                         const std::filesystem::path& partial, const Listener& listener) override;
  void interrupt() override { stop_ = true; }

 private:
  std::filesystem::path root_;
  std::atomic<bool> stop_{false};
};

}  // namespace engine::desktop
