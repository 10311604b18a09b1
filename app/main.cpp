// The glimmerfen executable: `sim` runs the game headless from a script; `play` will open
// the window build; with no arguments it introduces itself and runs a short demo.

#include <iostream>
#include <span>
#include <string_view>
#include <vector>

#include "sim/sim_command.h"

namespace {

// Two launches: the first plays the intro and asks for level 1; the second skips it.
constexpr std::string_view kDemoScript =
    R"(# the first launch: boot, intro, the level start being requested
launch
until log Startlevel within 60
wait 1
quit
# the second launch: the intro has been seen, so the level starts at once
launch
wait 5
quit
)";

void print_help(std::ostream& out) {
  out << "usage: glimmerfen [COMMAND] [ARGS]\n"
         "\n"
         "Commands:\n"
         "  (none)      introduce Glimmerfen and run a short simulated demo\n"
         "  sim ...     run the game headless from a script and print a trace\n"
         "              (glimmerfen sim --help for its options)\n"
         "  play        the window build (coming)\n"
         "  help        this text\n";
}

int run_demo() {
  std::cout
      << "Glimmerfen is an interactive-video puzzle game: full-screen story clips, and two or\n"
         "three choices at each decision moment, over 20 levels of three parts.\n"
         "\n"
         "The window build (glimmerfen play) is coming. What runs today is the simulator:\n"
         "the real game, headless, on simulated time, driven by a script. It prints a trace,\n"
         "one event a line: seconds since the first launch, then what happened (log lines,\n"
         "objects shown and hidden, preferences written, clips and sounds played).\n"
         "\n"
         "A demo: a first launch (boot, intro, the start of level 1), then a second launch,\n"
         "which skips the intro.\n"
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
  if (args.empty()) return run_demo();
  std::string_view command = args.front();
  if (command == "sim") return sim::run_sim_command(std::span(args).subspan(1));
  if (command == "play") {
    std::cout << "glimmerfen play: the window build (SDL2 + FFmpeg) is coming. Until then, try\n"
                 "'glimmerfen' for a demo or 'glimmerfen sim --help' for the simulator.\n";
    return 0;
  }
  if (command == "help" || command == "--help" || command == "-h") {
    print_help(std::cout);
    return 0;
  }
  std::cerr << "glimmerfen: unknown command '" << command << "'\n";
  print_help(std::cerr);
  return 2;
}
