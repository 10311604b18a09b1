/*
 * Reads the options for rewriting an author's media, hands the work to conform_content and reports
 * the outcome. Control runs straight down: CLI11's checks, the size check made by hand, the work
 * under a progress bar, then the messages. Failures go to standard error and the closing count to
 * standard output.
 */
#include "content/conform_command.h"

#include <unistd.h>

#include <chrono>
#include <iostream>

#include "content/cli_args.h"
#include "tools/content/conform.h"
#include "tools/content/progress_bar.h"

namespace content_commands {

int run_conform(std::span<const std::string_view> args) {
  CLI::App app{
      "Rewrites an author's media into the game's profile: each clip as H.264 without "
      "B-frames, a keyframe a second, with AAC sound, at the content's size and frame rate; "
      "each sound that is not AAC as .m4a; pictures and AAC sounds copied. IN is laid out as "
      "a content folder (IN/levelL/NAME.EXT); each file goes to OUT at its content path, in "
      "place of the sample's.",
      "glimmerfen conform"};
  std::string in, out, size;
  content::ConformOptions options;
  app.add_option("IN", in, "the author's files, as a content folder")->required();
  app.add_option("OUT", out, "the content folder to write them into (made if missing)")->required();
  app.add_option("--size", size,
                 "the clips' size WxH, both even (default: most of OUT's clips', else IN's)")
      ->type_name("WxH");
  app.add_option("--fps", options.fps,
                 "the clips' frame rate (default: most of OUT's clips', else IN's)")
      ->type_name("N")
      ->check(CLI::Range(1, 240));
  app.add_option("--jobs", options.jobs, "files at once (default: one per core)")
      ->check(CLI::Range(1, kMaxJobs))
      ->type_name("N");
  if (auto status = parse(app, args)) return *status;
  // Without --size the width and height stay as ConformOptions set them, and the size is taken
  // from the clips as the option's help says. A given size must be two positive even numbers:
  // 541x960 is refused because 541 % 2 is 1.
  if (!size.empty() && (!parse_size(size, options.width, options.height) || options.width % 2 ||
                        options.height % 2)) {
    std::cerr << "glimmerfen conform: --size: expected WxH with both even, such as 540x960, saw '"
              << size << "'\n";
    return 2;
  }

  const auto start = std::chrono::steady_clock::now();
  content::ProgressBar bar(std::cerr, isatty(STDERR_FILENO) != 0, "conform");
  auto made = content::conform_content(in, out, options, [&](int done, int total) {
    bar.update(done, total, total ? double(done) / total : 1,
               std::chrono::steady_clock::now() - start, done == total);
  });
  // The bar is finished before the result is looked at, so that messages are not printed into a
  // bar still being drawn.
  bar.finish();
  // An error here means the run as a whole gave no result, hence 2. Single files that failed are
  // listed in a result that is otherwise good, and give 1.
  if (!made) {
    std::cerr << "glimmerfen conform: " << made.error().message << "\n";
    return 2;
  }
  for (const auto& failure : made->failures) std::cerr << "glimmerfen conform: " << failure << "\n";
  std::cout << "conform: " << made->conformed << " rewritten at " << made->width << "x"
            << made->height << " " << made->fps << " fps, " << made->copied << " copied, "
            << made->failures.size() << " failed, into " << out << "\n";
  return made->failures.empty() ? 0 : 1;
}

}  // namespace content_commands
