/*
 * Runs a command behind the process's last exception handler, and prints the top-level help. A
 * command that returns has its own status passed on unchanged; one that throws is turned into a
 * line on standard error and kCannotRun.
 */
#include "cli/commands.h"

#include <csignal>
#include <exception>
#include <iostream>

namespace cli {

// SIGXFSZ stays ignored for the whole process after the return, since nothing here restores it.
int run_command(std::string_view program, std::string_view command,
                const std::function<int()>& run) {
  // A write past the file size limit (RLIMIT_FSIZE) fails with EFBIG, as a full disk fails
  // with ENOSPC, and every writer handles that; by default it would end the process instead.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    return run();
  } catch (const std::exception& error) {
    // The space goes in only before a command's name: an empty command gives "PROGRAM: stopped:
    // WHY", and "sim" gives "PROGRAM sim: stopped: WHY".
    std::cerr << program << (command.empty() ? "" : " ") << command << ": stopped: " << error.what()
              << "\n";
  } catch (...) {
    // A thrown value that is no std::exception has no text to show, so the line ends at "stopped".
    std::cerr << program << (command.empty() ? "" : " ") << command << ": stopped\n";
  }
  return kCannotRun;
}

void print_commands(std::ostream& out) {
  out << "usage: glimmerfen [COMMAND] [ARGS]\n"
         "\n"
         "Commands:\n"
         "  (none)      the game in a window; without a display, a short simulated demo\n"
         "  sim ...     run the game headless from a script and print a trace\n"
         "              (glimmerfen sim --help for its options)\n"
         "  make-content DIR   make the sample content (every clip, picture and sound)\n"
         "  check-content DIR|URL  lint content or a pack source before release\n"
         "  conform IN OUT  rewrite an author's clips and sounds into the game's profile\n"
         "  timeline LEVEL PART [--content DIR]  one part's schedule, as the game plays it\n"
         "  soak ...    random play over many seeds, checked for screens with no way on\n"
         "              (glimmerfen soak --help)\n"
         "  play ...    play in a window (glimmerfen play --help for its options)\n"
         "  make-packs CONTENT OUT   the level packs and their catalog from a content folder\n"
         "  help        this text (also --help)\n"
         "  --version   the version\n";
}

}  // namespace cli
