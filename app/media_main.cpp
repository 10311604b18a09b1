// glimmerfen-media: the commands of `glimmerfen` that open the window or read and write
// clips, pictures and sounds (`glimmerfen` hands them over by running this program in its
// place). With no arguments it opens the window, or runs a short headless demo where there
// is no display.

#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "content/check_content_command.h"
#include "content/conform_command.h"
#include "content/make_content_command.h"
#include "content/timeline_command.h"
#include "packs/make_packs_command.h"
#include "play/play_command.h"
#include "sim/sim_command.h"

namespace {

// A first launch that plays level 1 through, one wrong choice and the continue count
// included, then a second launch that resumes at level 2.
constexpr std::string_view kDemoScript =
    R"(# the first launch: boot, the intro (skipped), then level 1
launch
until active videocanvas/intro/introcontrol within 10
tap videocanvas/intro/introcontrol
# part 1: a wrong choice, the game-over screen and its continue count replay the part
until active maincanvas/s1 within 30
wait 1
choose wrong
until active maincanvas/gameover within 30
until log "Startlevel level 1 part 1" within 10
# then the right choice in every part, up to the success screen
autochoose right
until active maincanvas/levelsucces within 120
wait 1
quit
# the second launch: the intro has been seen and level 1 passed, so level 2 starts
launch
until log "Startlevel level 2 part 1" within 30
quit
)";

int run_demo() {
  std::cout
      << "Glimmerfen is an interactive-video puzzle game: full-screen story clips, and two or\n"
         "three choices at each decision moment, over 20 levels of three parts.\n"
         "\n"
         "Without a display the game runs in the simulator instead of a window (glimmerfen play):\n"
         "the real game, headless, on simulated time, driven by a script. It prints a trace,\n"
         "one event a line: seconds since the first launch, then what happened (log lines,\n"
         "objects shown and hidden, preferences written, clips and sounds played).\n"
         "\n"
         "A demo: a first launch that plays level 1 (a wrong choice and the continue count,\n"
         "then the right choices up to the success screen), then a second launch that\n"
         "resumes at level 2.\n"
         "\n";
  std::cout << "---- script ----\n" << kDemoScript << "---- trace ----\n";
  int status = sim::run_builtin_script(kDemoScript, "demo", std::cout);
  std::cout
      << "\n"
         "What to try next:\n"
         "  glimmerfen sim tests/e2e/first_launch.sim      a scripted scenario with checks\n"
         "  glimmerfen sim --seed 7 tests/e2e/second_launch.sim\n"
         "  printf 'launch\\nwait 12\\n' | glimmerfen sim -  a script from standard input\n"
         "  glimmerfen sim --help                         every option\n"
         "  docs/scripting.md                             the script language and trace format\n";
  return status;
}

int run(std::span<const std::string_view> args) {
  if (args.empty()) {
    // The window when there is a display; otherwise the headless demo, and why.
    const engine::Result<void> display = play::display_available();
    if (display) return play::run_play_command({});
    std::cout << "glimmerfen: no window (" << display.error().message
              << "); running the headless demo instead\n\n";
    return run_demo();
  }
  std::string_view command = args.front();
  auto rest = std::span(args).subspan(1);
  if (command == "check-content") return content_commands::run_check_content(rest);
  if (command == "timeline") return content_commands::run_timeline(rest);
  if (command == "conform") return content_commands::run_conform(rest);
  if (command == "make-content") return content_commands::run_make_content(rest);
  if (command == "make-packs") return packs::run_make_packs_command(rest);
  if (command == "play") return play::run_play_command(rest);
  std::cerr << "glimmerfen: unknown command '" << command << "'\n";
  cli::print_commands(std::cerr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  const std::string_view command = args.empty() ? std::string_view() : args.front();
  return cli::run_command("glimmerfen", command, [&] { return run(args); });
}
