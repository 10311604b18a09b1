// A pack archive's manifest.json as a hostile archive may hold it: parsing ends with a
// manifest or a Corrupt failure, and matching it with the archive's files never accepts a
// record without a file or a file without a record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::desktop;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = parse_pack_manifest(text);
  if (!manifest) {
    if (manifest.error().code != engine::PackError::Corrupt || manifest.error().message.empty())
      std::abort();
    return 0;
  }
  if (!is_valid_pack_name(manifest->pack)) std::abort();

  // The files an archive made for this manifest would hold: one per record.
  std::vector<std::string> files;
  for (const auto& clip : manifest->contents.videos) files.push_back("video/" + clip.name + ".mp4");
  for (const auto& sprite : manifest->contents.sprites)
    files.push_back("sprite/" + sprite.name + ".png");
  for (const auto& audio : manifest->contents.audio)
    files.push_back("audio/" + audio.name + ".ogg");
  for (const auto& file : files) {
    auto asset = asset_of_entry(file);
    if (!asset) return 0;  // a record whose name no archive entry can carry
  }
  engine::PackContents matched = manifest->contents;
  if (!assign_sources(matched, files)) std::abort();
  // One file too many is refused.
  files.push_back("video/not_in_the_manifest_" + std::to_string(files.size()) + ".mp4");
  engine::PackContents extra = manifest->contents;
  if (assign_sources(extra, files)) std::abort();
  return 0;
}
