#include "backends/desktop/packs/pack_source.h"

#include <cstring>

#include "backends/desktop/packs/folder_source.h"
#include "backends/desktop/packs/http_source.h"
#include "backends/desktop/packs/partial_file.h"

namespace engine::desktop {

std::variant<std::unique_ptr<PackSource>, std::string> make_pack_source(
    std::string_view source, const TransferLimits& limits) {
  if (source.empty()) return std::string("no pack source given (a folder or an http(s):// URL)");
  if (source.starts_with("http://") || source.starts_with("https://"))
    return std::unique_ptr<PackSource>(std::make_unique<HttpSource>(std::string(source), limits));
  if (source.find("://") != std::string_view::npos)
    return "unsupported pack source '" + std::string(source) +
           "' (a folder, or an http:// or https:// URL)";
  return std::unique_ptr<PackSource>(
      std::make_unique<FolderSource>(std::filesystem::path(std::string(source))));
}

FetchResult fetch_failed(PackError error, std::string message) {
  return FetchResult{error, std::move(message), false, 0};
}

std::optional<FetchResult> open_download(PartialFile& out, const std::filesystem::path& partial,
                                         std::uint64_t size, const PackSource::Listener& listener) {
  if (!out.open(partial))
    return fetch_failed(
        PackError::InsufficientStorage,
        std::string("cannot open the download file (") + std::strerror(out.error_number()) + ")");
  if (out.size() > size) {
    if (!out.truncate())
      return fetch_failed(PackError::InsufficientStorage, "cannot empty the download file");
    if (listener.restarted) listener.restarted();
  }
  return std::nullopt;
}

}  // namespace engine::desktop
