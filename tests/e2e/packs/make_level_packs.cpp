// Writes the game's level packs for the given levels, and their catalog, into a fresh
// folder that `glimmerfen sim --packs` can fetch from, so no archive is committed. A level
// given as LEVEL:REVISION (a revision above 1) is that pack republished with other bytes,
// under another archive name, as a publisher's update of it.
//
//   make_level_packs OUT_DIR LEVEL[:REVISION]...

#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "backends/packs/game_packs.h"

namespace {

std::optional<int> number(std::string_view text, int low, int high) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_level_packs OUT_DIR LEVEL[:REVISION]...\n";
    return 2;
  }
  std::vector<engine::test_packs::PublishedPack> packs;
  for (int i = 2; i < argc; ++i) {
    const std::string_view text = argv[i];
    const auto colon = text.find(':');
    const auto level = number(text.substr(0, colon), 2, 20);
    const auto revision =
        colon == std::string_view::npos ? std::optional(1) : number(text.substr(colon + 1), 1, 999);
    if (!level || !revision) {
      std::cerr << "make_level_packs: expected a level from 2 to 20, with a revision from 1 to "
                   "999 after a ':' if any, saw '"
                << text << "'\n";
      return 2;
    }
    packs.push_back({*level, *revision});
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::remove_all(folder);
    engine::test_packs::write_game_packs(folder, packs);
  } catch (const std::exception& e) {
    std::cerr << "make_level_packs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
