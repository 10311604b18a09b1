/*
 * Gives `write` a neighbouring path, then renames the result or clears it away, with one cleanup
 * for both kinds of failure.
 */
#include "tools/content/whole_file.h"

#include <string>
#include <system_error>

namespace content {

engine::Result<void> write_whole(
    const std::filesystem::path& path,
    const std::function<engine::Result<void>(const std::filesystem::path& partial)>& write) {
  auto partial = path;
  // Appended, not replaced: clip.mp4 becomes clip.mp4.part in the same folder, so the rename stays
  // within one file system.
  partial += ".part";
  auto written = write(partial);
  std::error_code error;
  if (written) std::filesystem::rename(partial, path, error);
  if (!written || error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
  }
  if (!written) return written;
  if (error) return engine::Error{"cannot rename " + partial.string() + ": " + error.message()};
  return {};
}

}  // namespace content
