/*
 * Reads the make-packs options, then either creates a signing key and stops, or fills the options
 * for tools::make_packs and reports what it did. Progress, warnings and errors go to stderr, while
 * the change report and the closing summary go to stdout, so the result can be piped without the
 * bar. The signing key is read before any building starts, so a bad key file ends the command
 * early.
 */
#include "packs/make_packs_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tools/packs/make_packs.h"

namespace packs {

namespace {

// One line redrawn in place on a terminal; one line per step elsewhere (a log, CI).
class ProgressBar {
 public:
  // Asks about stderr because the bar is drawn there; redirecting stdout alone keeps the bar.
  ProgressBar() : terminal_(::isatty(STDERR_FILENO) == 1) {}

  // `done` must lie between 0 and 1, since both parts of the bar use it as a string length: 0.26
  // gives 10 marks, 30 dots and "26%".
  void show(double done, std::string_view step) {
    if (!terminal_) {
      // Many reports can come within one step; comparing with the last one logs a step once, when
      // it begins.
      if (step != last_step_) std::cerr << "make-packs: " << step << "\n";
      last_step_ = std::string(step);
      return;
    }
    constexpr int kWidth = 40;
    const int filled = static_cast<int>(std::lround(done * kWidth));
    // The carriage return goes back over the old line, and the closing escape sequence clears what
    // a longer earlier step name would leave behind.
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
              << static_cast<int>(std::lround(done * 100)) << "% " << step << "\x1b[K"
              << std::flush;
    drawn_ = true;
  }
  // Moves off the bar's line so that the next message starts on its own; prints nothing if no bar
  // was drawn.
  void end() {
    if (drawn_) std::cerr << "\n";
  }

 private:
  bool terminal_;
  bool drawn_ = false;
  std::string last_step_;
};

// A new signing key in `file`, readable by its owner only, never over an existing file.
int make_key(const std::string& file) {
  const auto key = engine::desktop::new_signing_key();
  const std::string text = engine::desktop::signing_key_text(key);
  // O_EXCL makes the open fail if the name exists, and mode 0600 applies from creation, so the key
  // is never readable by others even briefly.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::cerr << "glimmerfen make-packs: cannot make " << file << " (" << std::strerror(errno)
              << ")\n";
    return 2;
  }
  // A short write counts as a failure; it is not continued.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Closed whether or not the write worked, and checked because some file systems report a write
  // error only here.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    std::cerr << "glimmerfen make-packs: cannot write " << file << "\n";
    ::unlink(file.c_str());
    // The partial file is removed first, otherwise O_EXCL would refuse a second try under the same
    // name.
    return 1;
  }
  std::cout << "public key: " << engine::desktop::public_key_hex(key.public_key) << "\n"
            << "build the game with -DGLIMMERFEN_CATALOG_KEYS=<public key> to take only "
               "catalogs signed with it; keep "
            << file << " secret (docs/packs.md)\n";
  return 0;
}

// Prints the reason itself when the key does not parse, so the caller only has to exit. The parser
// is given at most the first 256 bytes.
std::optional<engine::desktop::SigningKey> read_key(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto key = engine::desktop::parse_signing_key(text.substr(0, 256));
  if (!key) {
    std::cerr << "glimmerfen make-packs: " << file << ": " << key.error().message << "\n";
    return std::nullopt;
  }
  return *key;
}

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
  // Neither folder is marked required, because --new-key works without them; they are checked by
  // hand after that case.
  app.add_option("CONTENT", content, "the content folder (CONTENT/levelL/NAME.EXT)");
  app.add_option("OUT", out, "where catalog.json, the packs' archives and media/ are written");
  bool diff = false;
  bool prune = false;
  std::string sign;
  std::string new_key;
  app.add_option("--level", levels,
                 "only these levels' packs (2 to 20; repeatable); the others stay as OUT's "
                 "catalog has them")
      ->check(CLI::Range(2, 20))
      ->allow_extra_args(false);  // one level a --level, so CONTENT and OUT may follow
  app.add_flag("--diff", diff,
               "build in a scratch folder and only say which packs would change in OUT, and why");
  app.add_flag("--prune", prune,
               "also remove the archives the replaced catalog named (kept one publish by "
               "default, for clients that read it just before)");
  app.add_option("--sign", sign,
                 "sign the catalog with the Ed25519 key in this file (64 hex digits) and write "
                 "catalog.json.sig beside it")
      ->check(CLI::ExistingFile);
  app.add_option("--new-key", new_key,
                 "make a new signing key into this file (which must not exist) and print its "
                 "public key; CONTENT and OUT are then not needed");
  std::vector<std::string> argv(args.begin(), args.end());
  std::reverse(argv.begin(), argv.end());  // CLI11 takes its arguments last first
  try {
    app.parse(argv);
  } catch (const CLI::ParseError& error) {
    // --help also arrives as an exception: exit prints the text and returns 0, which is kept,
    // while every real parse error becomes 2.
    return app.exit(error) == 0 ? 0 : 2;
  }

  // Comes before the other checks, so the build options have no effect when a key is being made.
  if (!new_key.empty()) return make_key(new_key);
  if (content.empty() || out.empty()) {
    std::cerr << "glimmerfen make-packs: CONTENT and OUT are required\n" << app.help();
    return 2;
  }

  tools::MakePacksOptions options;
  if (!sign.empty()) {
    auto key = read_key(sign);
    if (!key) return 2;
    options.signing_key = *key;
  }
  options.content = content;
  options.out = out;
  // Without --level the field keeps its default instead of being set to an empty list.
  if (!levels.empty()) options.levels = levels;
  options.dry_run = diff;
  options.prune = prune;
  ProgressBar bar;
  // Captures the bar by reference, so `bar` has to outlive the make_packs call.
  options.progress = [&](double done, std::string_view step) { bar.show(done, step); };
  options.warning = [](std::string_view line) {
    std::cerr << "make-packs: warning: " << line << "\n";
  };
  auto made = tools::make_packs(options);
  // Ends the bar before either outcome is reported, so an error does not land on the bar's line.
  bar.end();
  if (!made) {
    std::cerr << "glimmerfen make-packs: " << made.error().message << "\n";
    // NotFound shares status 2 with bad options; other build failures give 1.
    return made.error().code == engine::PackError::NotFound ? 2 : 1;
  }
  std::cout << tools::change_report(made->changes);
  // A dry run stops at the report, since the lines below state what was signed, removed and
  // written.
  if (diff) return 0;
  if (options.signing_key)
    std::cout << "signed the catalog with the key "
              << engine::desktop::public_key_hex(options.signing_key->public_key) << "\n";
  for (const auto& file : made->removed) std::cout << "removed " << file << "\n";
  // Counts the entries of the change report: 1 prints "1 pack", 0 prints "0 packs".
  const std::size_t packs = made->changes.size();
  std::cout << "make-packs: wrote " << out << "/catalog.json, " << packs
            << (packs == 1 ? " pack" : " packs") << " and " << out << "/media/\n";
  return 0;
}

}  // namespace packs
