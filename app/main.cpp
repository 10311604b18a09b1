// The glimmerfen executable: `play` opens the game in a window; `sim` runs it headless from
// a script; with no arguments it opens the window, or runs a short headless demo where
// there is no display.

#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "content/check_content_command.h"
#include "content/make_content_command.h"
#include "content/timeline_command.h"
#include "packs/make_packs_command.h"
#include "play/play_command.h"
#include "sim/sim_command.h"
#include "soak/soak_command.h"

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

void print_help(std::ostream& out) {
  out << "usage: glimmerfen [COMMAND] [ARGS]\n"
         "\n"
         "Commands:\n"
         "  (none)      the game in a window; without a display, a short simulated demo\n"
         "  sim ...     run the game headless from a script and print a trace\n"
         "              (glimmerfen sim --help for its options)\n"
         "  make-content DIR   make the sample content (every clip, picture and sound)\n"
         "  check-content DIR|URL  lint content or a pack source before release\n"
         "  timeline LEVEL PART [--content DIR]  one part's schedule, as the game plays it\n"
         "  soak ...    random play over many seeds, checked for screens with no way on\n"
         "              (glimmerfen soak --help)\n"
         "  play ...    play in a window (glimmerfen play --help for its options)\n"
         "  make-packs CONTENT OUT   the level packs and their catalog from a content folder\n"
         "  help        this text\n";
}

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

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    // The window when there is a display; otherwise the headless demo, and why.
    std::string why;
    if (play::display_available(why)) return play::run_play_command({});
    std::cout << "glimmerfen: no window (" << why << "); running the headless demo instead\n\n";
    return run_demo();
  }
  std::string_view command = args.front();
  if (command == "sim") return sim::run_sim_command(std::span(args).subspan(1));
  if (command == "check-content")
    return content_commands::run_check_content(std::span(args).subspan(1));
  if (command == "timeline") return content_commands::run_timeline(std::span(args).subspan(1));
  if (command == "make-content")
    return content_commands::run_make_content(std::span(args).subspan(1));
  if (command == "soak") return soak::run_soak_command(std::span(args).subspan(1));
  if (command == "make-packs") return packs::run_make_packs_command(std::span(args).subspan(1));
  if (command == "play") return play::run_play_command(std::span(args).subspan(1));
  if (command == "help" || command == "--help" || command == "-h") {
    print_help(std::cout);
    return 0;
  }
  std::cerr << "glimmerfen: unknown command '" << command << "'\n";
  print_help(std::cerr);
  return 2;
}
