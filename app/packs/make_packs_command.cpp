#include "packs/make_packs_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "tools/packs/make_packs.h"

namespace packs {

namespace {

// One line redrawn in place on a terminal; one line per step elsewhere (a log, CI).
class ProgressBar {
 public:
  ProgressBar() : terminal_(::isatty(STDERR_FILENO) == 1) {}

  void show(double done, std::string_view step) {
    if (!terminal_) {
      if (step != last_step_) std::cerr << "make-packs: " << step << "\n";
      last_step_ = std::string(step);
      return;
    }
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(std::lround(done * kWidth));
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
              << static_cast<int>(std::lround(done * 100)) << "% " << step << "\x1b[K"
              << std::flush;
    drawn_ = true;
  }
  void end() {
    if (drawn_) std::cerr << "\n";
  }

 private:
  bool terminal_;
  bool drawn_ = false;
  std::string last_step_;
};

}  // namespace

int run_make_packs_command(std::span<const std::string_view> args) {
  CLI::App app{
      "Builds level 1's media folder and the packs set2 ... set20 with their catalog from a "
      "content folder. OUT can then be served by any static HTTP server or given to --packs "
      "(docs/packs.md).",
      "glimmerfen make-packs"};
  std::string content;
  std::string out;
  std::vector<int> levels;
  app.add_option("CONTENT", content, "the content folder (CONTENT/levelL/NAME.EXT)")->required();
  app.add_option("OUT", out, "where catalog.json, setL.zip and media/ are written")->required();
  bool diff = false;
  bool prune = false;
  app.add_option("--level", levels,
                 "only these levels' packs (2 to 20; repeatable); the others stay as OUT's "
                 "catalog has them")
      ->check(CLI::Range(2, 20));
  app.add_flag("--diff", diff,
               "build in a scratch folder and only say which packs would change in OUT, and why");
  app.add_flag("--prune", prune,
               "also remove the archives the replaced catalog named (kept one publish by "
               "default, for clients that read it just before)");
  std::vector<std::string> argv(args.begin(), args.end());
  std::reverse(argv.begin(), argv.end());  // CLI11 takes its arguments last first
  try {
    app.parse(argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? 0 : 2;
  }

  tools::MakePacksOptions options;
  options.content = content;
  options.out = out;
  if (!levels.empty()) options.levels = levels;
  options.dry_run = diff;
  options.prune = prune;
  ProgressBar bar;
  options.progress = [&](double done, std::string_view step) { bar.show(done, step); };
  auto made = tools::make_packs(options);
  bar.end();
  if (!made) {
    std::cerr << "glimmerfen make-packs: " << made.failure().message << "\n";
    return made.error() == engine::PackError::NotFound ? 2 : 1;
  }
  std::cout << tools::change_report(made->changes);
  if (diff) return 0;
  for (const auto& file : made->removed) std::cout << "removed " << file << "\n";
  const std::size_t packs = made->changes.size();
  std::cout << "make-packs: wrote " << out << "/catalog.json, " << packs
            << (packs == 1 ? " pack" : " packs") << " and " << out << "/media/\n";
  return 0;
}

}  // namespace packs
