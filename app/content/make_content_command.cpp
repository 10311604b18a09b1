/*
 * Reads the options for the sample content, has make_content write it, and reports what was made,
 * replaced, left as it was or failed. Some limits are enforced by CLI11 while parsing, and the
 * size and frame rate by hand afterwards, all before any asset is made. The exit status depends on
 * the failures, not on the replacements.
 */
#include "content/make_content_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "content/cli_args.h"
#include "tools/content/make_content.h"
#include "tools/content/progress_bar.h"

namespace content_commands {

int run_make_content(std::span<const std::string_view> args) {
  CLI::App app{
      "Makes the sample content: every clip, picture and sound the game asks for, by "
      "the game's own names, into DIR (docs/content.md).",
      "glimmerfen make-content"};
  // The default is text like a given --size, so it goes through the same parsing and the help can
  // show it.
  std::string dir, size = "540x960";
  content::MakeOptions options;
  app.add_option("DIR", dir, "the content folder to write (made if missing)")->required();
  app.add_option("--size", size, "clip and picture size WxH, both even")->capture_default_str();
  app.add_option("--fps", options.sample.fps, "clip frame rate")->capture_default_str();
  app.add_option("--sample-rate", options.sample.sample_rate, "audio sample rate in Hz")
      ->capture_default_str()
      ->check(CLI::IsMember({8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000}));
  app.add_option("--jobs", options.jobs, "assets made at once (default: one per core)")
      ->check(CLI::Range(1, kMaxJobs))
      ->type_name("N");
  app.add_option("--font", options.sample.font,
                 "a TrueType font for the captions (default: $GLIMMERFEN_FONT, else DejaVu Sans "
                 "Bold from fonts-dejavu-core)")
      ->type_name("FILE");
  app.add_option("--only", options.only,
                 "make only these assets (by the game's names; default: every asset)")
      ->type_name("NAME");
  app.add_flag("--force", options.force, "remake every asset, up to date or not");
  if (auto status = parse(app, args)) return *status;
  // Parsing writes straight into the sample's width and height, which may hold half a result when
  // it fails; the return below keeps such values from being used.
  if (!parse_size(size, options.sample.width, options.sample.height) || options.sample.width % 2 ||
      options.sample.height % 2) {
    std::cerr
        << "glimmerfen make-content: --size: expected WxH with both even, such as 540x960, saw '"
        << size << "'\n";
    return 2;
  }
  // CLI11 has checked just that --fps is a number, so 0 or 500 gets as far as this test.
  if (options.sample.fps < 1 || options.sample.fps > 240) {
    std::cerr << "glimmerfen make-content: --fps: expected 1 to 240, saw " << options.sample.fps
              << "\n";
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  content::ProgressBar bar(std::cerr, isatty(STDERR_FILENO) != 0, "make-content");
  // The callback is given the fraction ready made, apart from the two counts, so the bar's
  // position need not equal done / total.
  auto made = content::make_content(dir, options, [&](int done, int total, double fraction) {
    bar.update(done, total, fraction, std::chrono::steady_clock::now() - start, done == total);
  });
  bar.finish();
  if (!made) {
    std::cerr << "glimmerfen make-content: " << made.error().message << "\n";
    return 2;
  }
  const content::MakeSummary& summary = *made;
  // A replaced file is one that was changed after it was made. It is reported on standard error so
  // that its owner learns where the changed copy is kept, but it is no failure.
  for (const auto& replaced : summary.replaced)
    std::cerr << "glimmerfen make-content: " << replaced
              << " had changed since make-content made it; replaced by the sample's, and kept as "
              << replaced << ".replaced\n";
  for (const auto& failure : summary.failures)
    std::cerr << "glimmerfen make-content: " << failure << "\n";
  std::cout << "make-content: " << summary.made << " made";
  if (!summary.replaced.empty()) std::cout << " (" << summary.replaced.size() << " replaced)";
  // The size is printed as it was typed or defaulted, not rebuilt from the parsed numbers.
  std::cout << ", " << summary.up_to_date << " up to date, " << summary.failures.size()
            << " failed in " << content::ProgressBar::clock_text(summary.seconds) << " (" << size
            << " at " << options.sample.fps << " fps) into " << dir << "\n";
  // Assets already up to date count as success, so a second run with nothing left to make also
  // ends with 0.
  return summary.failures.empty() ? 0 : 1;
}

}  // namespace content_commands
