// Writes the game's level packs for the given levels, and their catalog, into a fresh
// folder that `glimmerfen sim --packs` can fetch from, so no archive is committed.
//
//   make_level_packs OUT_DIR LEVEL...

#include <charconv>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <vector>

#include "backends/packs/game_packs.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: make_level_packs OUT_DIR LEVEL...\n";
    return 2;
  }
  std::vector<int> levels;
  for (int i = 2; i < argc; ++i) {
    const std::string_view text = argv[i];
    int level = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), level);
    if (error != std::errc{} || end != text.data() + text.size() || level < 2 || level > 20) {
      std::cerr << "make_level_packs: expected a level from 2 to 20, saw '" << text << "'\n";
      return 2;
    }
    levels.push_back(level);
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::remove_all(folder);
    engine::test_packs::write_game_packs(folder, levels);
  } catch (const std::exception& e) {
    std::cerr << "make_level_packs: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
