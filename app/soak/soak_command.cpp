/*
 * Turns the words after "soak" into a seed range and a level limit, then plays the seeds one after
 * another and prints what went wrong. Arguments are all checked before the first run starts, so a
 * bad one costs no playing time. Each run hands back a result that is printed at once and counted,
 * and the count of dead ends alone decides between exit status 0 and 1.
 */
#include "soak/soak_command.h"

#include <charconv>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

#include "soak/soak_run.h"

namespace soak {

namespace {

constexpr int kClean = 0;
constexpr int kDeadEnds = 1;
constexpr int kBadArguments = 2;

// The caller picks the stream: standard output when help was asked for, standard error after a bad
// argument.
void print_usage(std::ostream& out) {
  out << "usage: glimmerfen soak --seeds A..B [--levels N]\n"
         "\n"
         "  --seeds A..B   play one random run per seed from A to B (or one seed: --seeds A)\n"
         "  --levels N     end a run once N levels are passed (1 ... 20; default 20, which\n"
         "                 plays on through the tail end to the final popup's OK)\n"
         "  --verbose      a line per seed: levels passed, simulated time\n"
         "\n"
         "Prints one line per seed that met a dead end, with its replay script, then\n"
         "\"soak: S seeds, D dead ends\".\n";
}

// Accepts plain decimal digits only. Empty text, a sign, or a value beyond 64 bits sets `ec`, and
// "12x" stops before the end of the text, so each gives nullopt.
std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

int run_soak_command(std::span<const std::string_view> args) {
  std::optional<std::uint64_t> first, last;
  int levels = 20;
  bool verbose = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--verbose" || arg == "-v") {
      verbose = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      print_usage(std::cout);
      return kClean;
    }
    // A flag that is the last word has no value to take, so it falls through to the
    // unexpected-argument error below.
    if ((arg == "--seeds" || arg == "--levels") && i + 1 < args.size()) {
      std::string_view value = args[++i];
      if (arg == "--levels") {
        auto n = number(value);
        if (!n || *n < 1 || *n > 20) {
          std::cerr << "glimmerfen soak: --levels takes 1 ... 20, saw '" << value << "'\n";
          return kBadArguments;
        }
        levels = static_cast<int>(*n);
        continue;
      }
      // "3..9" gives 3 and 9; "7" has no dots, so both ends become 7; "3.." leaves an empty second
      // half, which `number` rejects.
      auto dots = value.find("..");
      first = number(value.substr(0, dots));
      last = dots == std::string_view::npos ? first : number(value.substr(dots + 2));
      if (!first || !last || *last < *first) {
        std::cerr << "glimmerfen soak: --seeds takes A..B with A <= B, saw '" << value << "'\n";
        return kBadArguments;
      }
      continue;
    }
    std::cerr << "glimmerfen soak: unexpected argument '" << arg << "'\n";
    print_usage(std::cerr);
    return kBadArguments;
  }
  if (!first) {
    std::cerr << "glimmerfen soak: --seeds is required\n";
    print_usage(std::cerr);
    return kBadArguments;
  }

  std::uint64_t seeds = 0, dead_ends = 0;
  // The loop ends by the equality test at its foot, after the last seed has run: a `seed <= *last`
  // condition would hold forever if the range ended at the largest 64-bit value.
  for (std::uint64_t seed = *first;; ++seed) {
    SoakResult result = run_soak({.seed = seed, .levels = levels});
    ++seeds;
    if (verbose) {
      std::cout << "seed " << seed << ": " << result.levels_passed << " levels passed in "
                << static_cast<long>(result.simulated_seconds) << " simulated seconds, "
                << result.script.size() << " script lines\n";
    }
    if (result.dead_end) {
      ++dead_ends;
      std::cout << "seed " << seed << ": dead end " << result.message << "\n"
                << "---- replay: glimmerfen sim --seed " << seed << " SCRIPT, with SCRIPT:\n";
      for (const auto& line : result.script) std::cout << line << "\n";
      std::cout << "---- the trace's last lines:\n";
      for (const auto& line : result.trace_tail) std::cout << line << "\n";
      std::cout << "----\n";
    }
    if (seed == *last) break;
  }
  std::cout << "soak: " << seeds << " seeds, " << dead_ends << " dead ends\n";
  return dead_ends == 0 ? kClean : kDeadEnds;
}

}  // namespace soak
