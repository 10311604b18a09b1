/*
 * Picks the kind of pack source from the form of its text, and readies the file a download is
 * written to.
 */
#include "backends/desktop/packs/pack_source.h"

#include <cstring>

#include "backends/desktop/packs/folder_source.h"
#include "backends/desktop/packs/http_source.h"
#include "backends/desktop/packs/partial_file.h"

namespace engine::desktop {

Result<std::unique_ptr<PackSource>> make_pack_source(std::string_view source,
                                                     const TransferLimits& limits) {
  if (source.empty())
    return pack_failure(PackError::NotFound,
                        "no pack source given (a folder or an http(s):// URL)");
  if (source.starts_with("http://") || source.starts_with("https://"))
    return std::unique_ptr<PackSource>(std::make_unique<HttpSource>(std::string(source), limits));
  if (source.find("://") != std::string_view::npos)
    return pack_failure(PackError::NotFound, "unsupported pack source '" + std::string(source) +
                                                 "' (a folder, or an http:// or https:// URL)");
  return std::unique_ptr<PackSource>(
      std::make_unique<FolderSource>(std::filesystem::path(std::string(source))));
}

Result<void> open_download(PartialFile& out, const std::filesystem::path& partial,
                           std::uint64_t size, const PackSource::Listener& listener) {
  if (!out.open(partial))
    return pack_failure(
        PackError::InsufficientStorage,
        std::string("cannot open the download file (") + std::strerror(out.error_number()) + ")");
  // A file longer than the whole, say 1200 bytes for a pack of 1000, cannot be a beginning of it.
  // One of 1000 or fewer is kept, for the caller to go on from.
  if (out.size() > size) {
    if (!out.truncate())
      return pack_failure(PackError::InsufficientStorage, "cannot empty the download file");
    // Told only after the file is really empty. The test is needed because calling an empty
    // std::function throws.
    if (listener.restarted) listener.restarted();
  }
  return {};
}

}  // namespace engine::desktop
