// The glimmerfen executable: `sim` runs the game headless from a script, `soak` plays it at
// random; every other command (the window, the content tools; no command at all) is
// glimmerfen-media's, which this program becomes by running it in its own place, so that
// a simulator run loads no window, video or sound library.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/game_files.h"
#include "cli/commands.h"
#include "cli/game_files.h"
#include "sim/sim_command.h"
#include "soak/soak_command.h"

namespace {

// Runs glimmerfen-media from this program's own folder with the same arguments; returns
// only when it cannot.
int hand_over(char** argv) {
#ifdef __EMSCRIPTEN__
  (void)argv;
  std::cerr << "glimmerfen: the web build runs only sim and soak (the window and the content "
               "commands are glimmerfen-media's, in the native build)\n";
  return 127;
#else
  constexpr const char* kMediaProgram = "glimmerfen-media";
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path program = kMediaProgram;
  if (!ec) {
    // Beside glimmerfen in a build tree; in the package's libexec folder when installed.
    program = self.parent_path() / kMediaProgram;
    if (auto files = cli::installed_files(self); files && !std::filesystem::exists(program, ec))
      program = (*files / app::kLibexecFromFiles / kMediaProgram).lexically_normal();
  }
  std::vector<char*> args;
  std::string name = program.string();
  args.push_back(name.data());
  for (char** arg = argv + 1; *arg; ++arg) args.push_back(*arg);
  args.push_back(nullptr);
  ::execv(name.c_str(), args.data());
  std::cerr << "glimmerfen: cannot run " << name << " (" << std::strerror(errno)
            << "); it plays the window and the content commands and belongs beside glimmerfen\n";
  return 127;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return hand_over(argv);
  std::string_view command = args.front();
  auto rest = std::span(args).subspan(1);
  if (command == "sim")
    return cli::run_command("glimmerfen", command, [&] { return sim::run_sim_command(rest); });
  if (command == "soak")
    return cli::run_command("glimmerfen", command, [&] { return soak::run_soak_command(rest); });
  if (command == "--version" || command == "version") {
    std::cout << "glimmerfen " << app::kVersion << "\n";
    return 0;
  }
  if (command == "help" || command == "--help" || command == "-h") {
    cli::print_commands(std::cout);
    return 0;
  }
  return hand_over(argv);
}
