/*
 * Checks a content folder or a pack source and reports what it finds. The source's kind is settled
 * first and decides which checker runs, whether stray files are looked for, and how the summary is
 * worded. The problems found go into one list, from which the JSON, the table and the exit status
 * are all made.
 */
#include "content/check_content_command.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "content/cli_args.h"
#include "tools/content/content_check.h"
#include "tools/content/pack_source_check.h"
#include "tools/content/progress_bar.h"
#include "tools/content/stray_files.h"

namespace content_commands {

int run_check_content(std::span<const std::string_view> args) {
  CLI::App app{
      "Lints a content folder before release: every clip, picture and sound the game "
      "asks for is there, decodes, and keeps to the game's timings.",
      "glimmerfen check-content"};
  std::string source;
  content::CheckOptions options;
  app.add_option("SOURCE", source,
                 "a content folder (as make-content writes it), or a pack source: a folder with a "
                 "catalog.json or a URL (as make-packs writes it)")
      ->required();
  app.add_option("--jobs", options.jobs, "files probed at once (default: one per core)")
      ->check(CLI::Range(1, kMaxJobs))
      ->type_name("N");
  app.add_flag("--decode-all", options.decode_all,
               "decode every picture of every clip, not only the first");
  app.add_option("--level", options.level, "only this level's assets (1 to 20; default: all)")
      ->check(CLI::Range(1, 20))
      ->type_name("N");
  bool json = false;
  app.add_flag("--json", json, "print the problems as one JSON document (for CI)");
  if (auto status = parse(app, args)) return *status;

  std::error_code error;
  // A pack source may be a URL, which no folder test would pass, so that test is made just for the
  // other kind.
  const bool packs = content::is_pack_source(source);
  if (!packs && !std::filesystem::is_directory(source, error)) {
    std::cerr << "glimmerfen check-content: " << source << " is not a folder\n";
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  // The bar is off with --json, and when standard error is not a terminal, so that logs do not
  // fill with its updates.
  content::ProgressBar bar(std::cerr, !json && isatty(STDERR_FILENO) != 0,
                           packs ? "check-content (packs)" : "check-content");
  auto progress = [&](int done, int total) {
    // With nothing to do the total is 0; the fraction is then 1, which avoids dividing by zero.
    bar.update(done, total, total ? double(done) / total : 1,
               std::chrono::steady_clock::now() - start, done == total);
  };
  auto problems = packs ? content::check_pack_source(source, options, progress)
                        : content::check_assets(content::folder_locator(source), options, progress);
  bar.finish();
  // Strays are added before breaks_a_level looks at the list, so the status and both forms of
  // output take them into account.
  if (!packs) {
    auto strays = content::stray_files(source, options);
    problems.insert(problems.end(), strays.begin(), strays.end());
  }
  const bool broken = content::breaks_a_level(problems);
  if (json) {
    std::cout << content::problem_json(problems, source);
    // Returning here keeps the summary lines out of standard output, which then holds the JSON
    // document alone.
    return broken ? 1 : 0;
  }
  // With --level 3 this reads "level 3's assets"; a level of 0 means the whole catalogue, and its
  // size is given.
  const std::string checked = packs ? "the packs and level 1's clips"
                              : options.level
                                  ? "level " + std::to_string(options.level) + "'s assets"
                                  : std::to_string(game::media_catalogue().size()) + " assets";
  if (problems.empty()) {
    std::cout << "check-content: " << checked << ", no problems in " << source << "\n";
    return 0;
  }
  std::cout << content::problem_table(problems);
  std::cout << "check-content: " << checked << ", " << content::problem_counts(problems)
            << (broken ? ": some levels will not play as they should\n" : "\n");
  // Problems that break no level are still listed, but the status stays 0.
  return broken ? 1 : 0;
}

}  // namespace content_commands
