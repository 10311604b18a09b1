/*
 * Picks the folders the game reads from, by testing for one font file at two places relative to
 * the executable's folder. The executable is the caller's path or, when that is empty, the target
 * of /proc/self/exe; if that cannot be read either, the build tree's folders are used.
 */
#include "cli/game_files.h"

#include <system_error>

#include "app/game_files.h"

namespace cli {

namespace {

std::filesystem::path running_executable() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : self;
}

}  // namespace

std::optional<std::filesystem::path> installed_files(const std::filesystem::path& self) {
  if (self.empty()) return std::nullopt;
  std::error_code ec;
  for (const char* relative : {app::kInstalledFilesFromBin, app::kInstalledFilesFromLibexec}) {
    // lexically_normal folds any ".." by text alone, without following symlinks on disk.
    const auto files = (self.parent_path() / relative).lexically_normal();
    // The fonts are installed with every copy; a build tree has none there.
    if (std::filesystem::is_regular_file(files / "fonts" / "DejaVuSans.ttf", ec)) return files;
  }
  return std::nullopt;
}

GameFiles game_files(const std::filesystem::path& self) {
  GameFiles files;
  files.packs_source = app::kPacksSource;
  // The packs' source is the same either way; the sample, the fonts and the installed flag depend
  // on this test.
  if (auto installed = installed_files(self.empty() ? running_executable() : self)) {
    files.sample = *installed;
    files.fonts = *installed / "fonts";
    files.installed = true;
  } else {
    files.sample = app::kSampleDir;
    files.fonts = app::kFontDir;
  }
  return files;
}

}  // namespace cli
