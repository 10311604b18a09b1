#include "backends/desktop/packs/pack_source.h"

#include "backends/desktop/packs/folder_source.h"
#include "backends/desktop/packs/http_source.h"

namespace engine {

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

}  // namespace engine
