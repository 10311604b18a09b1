/*
 * Runs a simulator script from the command line or from text built into the program, and turns the
 * outcome into an exit status. run_sim_command parses the options, reads and parses the script,
 * then prepares content, data folder lock, pack store, preference store and trace output, in that
 * order. The first step that fails ends the command with status 2, before any simulation. Both
 * entry points finish in run_script, which runs the commands and weighs the result against the
 * script's '# expect: fail' line. Messages go to standard error, apart from the trace.
 */
#include "sim/sim_command.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "cli/options.h"
#include "sim/content_manifest.h"
#include "sim/preference_stores.h"
#include "sim/script.h"
#include "sim/simulator.h"
#ifndef __EMSCRIPTEN__
#include "backends/desktop/data_folder_lock.h"
#include "backends/desktop/packs/pack_source.h"
#endif

namespace sim {

namespace {

// Exit statuses. The footer in make_sim_app states these numbers to the user, so change both
// together.
constexpr int kHeld = 0;
constexpr int kFailed = 1;
constexpr int kCannotRun = 2;

// An optional left unset selects the default its help text names: preferences in memory, synthetic
// media, synthetic packs, trace to standard output.
struct CommandLine {
  SimOptions options;
  std::optional<std::filesystem::path> data_dir;
  std::optional<std::filesystem::path> content_dir;
  std::optional<std::filesystem::path> trace_file;
  std::optional<std::string> packs;
  std::string script = "-";
};

// The options of `glimmerfen sim`, bound to `cl`.
std::unique_ptr<CLI::App> make_sim_app(CommandLine& cl) {
  // The options keep references into `cl`, so `cl` must outlive the returned app and must not move
  // while it is in use.
  auto app = std::make_unique<CLI::App>(
      "Runs the game headless, driven by SCRIPT (or standard input), and prints a trace.",
      "glimmerfen sim");
  app->add_option("--seed", cl.options.seed, "seed of the game's random generator (default 0)")
      ->type_name("N");
  app->add_option_function<int>(
         "--fps", [&cl](int fps) { cl.options.fps = fps; },
         "simulated frames per second (default 60)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000));
  app->add_option_function<std::string>(
         "--screen",
         [&cl](const std::string& text) {
           // `size` is dereferenced without a test: CLI11 runs the size_validator check below
           // before this callback, so a text that check refuses does not get here.
           auto size = cli::parse_size(text);
           cl.options.screen_width = size->first;
           cl.options.screen_height = size->second;
         },
         "screen size in pixels (default 1080x1920)")
      ->type_name("WxH")
      ->check(cli::size_validator("1080x1920"));
  app->add_option("--data", cl.data_dir,
                  "keep preferences in a SQLite store in DIR (default: in memory)")
      ->type_name("DIR");
  app->add_option("--content", cl.content_dir,
                  "media named in DIR/content.txt (default: synthetic media)")
      ->type_name("DIR");
  app->add_option("--packs", cl.packs,
                  "level packs from the real delivery service, from a folder or an http(s) "
                  "server with catalog.json (default: synthetic packs)")
      ->type_name("DIR|URL");
  app->add_option("--trace", cl.trace_file, "write the trace to FILE instead of standard output")
      ->type_name("FILE");
  app->add_option("script", cl.script, "the script, or - for standard input (default)")
      ->type_name("SCRIPT|-");
  app->footer(
      "Exit status: 0 the script held, 1 it did not, 2 the run could not start.\n"
      "The script language and the trace format: docs/scripting.md");
  return app;
}

// A folder made for this run's pack store, removed with what it holds when the run ends.
class TemporaryStore {
 public:
  // The error_code overload keeps a failed removal from throwing out of the destructor. An empty
  // path means make() was not called or failed, so there is nothing to remove.
  ~TemporaryStore() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  engine::Result<void> make() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "glimmerfen-sim-packs-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer. `path_` is set
    // only once the folder exists.
    if (!mkdtemp(pattern.data())) {
      return engine::Error{"cannot make a temporary pack store in " +
                           std::filesystem::temp_directory_path().string()};
    }
    path_ = pattern;
    return {};
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `--packs`: a source the real delivery can use, and its store (in the data folder when
// there is one, so that packs outlive the run as preferences do).
engine::Result<void> set_up_packs(const CommandLine& cl, SimOptions& options,
                                  TemporaryStore& temporary) {
#ifdef __EMSCRIPTEN__
  // The web build's packs come from the browser's platform, not from the simulator.
  (void)options;
  (void)temporary;
  return engine::Error{"--packs '" + *cl.packs +
                       "': the web build has no pack delivery of its own"};
#else
  const std::string& source = *cl.packs;
  // Made only to find out early whether the source is acceptable. What the simulator gets is the
  // text, through packs_source.
  auto made = engine::desktop::make_pack_source(source);
  if (!made) return engine::Error{"--packs: " + made.error().message};
  std::error_code ec;
  if (source.find("://") == std::string::npos && !std::filesystem::is_directory(source, ec))
    return engine::Error{"--packs: no folder '" + source + "'"};
  options.packs_source = source;
  if (cl.data_dir) {
    options.pack_store = (*cl.data_dir / "packs").string();
  } else {
    TRY(temporary.make());
    options.pack_store = temporary.path().string();
  }
  return {};
#endif
}

}  // namespace

void print_sim_usage(std::ostream& out) {
  CommandLine cl;
  out << make_sim_app(cl)->help();
}

int run_sim_command(std::span<const std::string_view> args) {
  CommandLine cl;
  auto app = make_sim_app(cl);
  // A status here means the command is already over, so it is returned before the script is read.
  if (auto status = cli::parse(*app, {args.begin(), args.end()}, "sim")) return *status;

  auto text = read_script(cl.script);
  if (!text) {
    std::cerr << "glimmerfen sim: " << text.error().message << "\n";
    return kCannotRun;
  }
  // A parse error is not reported here: run_script has to see it, since a '# expect: fail' script
  // may be meant to fail that way.
  ParseResult parsed = parse_script(*text);

  Content content;
  if (cl.content_dir) {
    ManifestResult loaded = load_content_manifest(*cl.content_dir);
    if (!loaded) {
      std::cerr << "glimmerfen sim: " << loaded.error().message << "\n";
      return kCannotRun;
    }
    content = loaded.release_value();
    cl.options.media_folder = cl.content_dir->string();
  } else {
    content = synthetic_content();
  }

#ifndef __EMSCRIPTEN__  // the web build refuses --data (open_data_store)
  // The data folder is this run's alone while it lasts (its store and its packs).
  std::optional<engine::desktop::DataFolderLock> data_lock;
  if (cl.data_dir) {
    // The lock is taken before the pack and preference stores are opened in the folder. Being
    // declared before them, it is also released after they are destroyed.
    data_lock.emplace(*cl.data_dir);
    if (data_lock->state() == engine::desktop::DataFolderLock::State::HeldByAnother) {
      std::cerr << "glimmerfen sim: " << data_lock->message()
                << "; let it finish, or give another --data folder\n";
      return kCannotRun;
    }
    if (data_lock->state() == engine::desktop::DataFolderLock::State::Refused) {
      std::cerr << "glimmerfen sim: " << data_lock->message() << "\n";
      return kCannotRun;
    }
    // Neither held by another nor refused, yet not held: the run goes on with a warning.
    if (!data_lock->held()) std::cerr << "glimmerfen sim: " << data_lock->message() << "\n";
  }
#endif

  // Declared outside the `if` so that the folder lasts until run_script has returned and its
  // simulator is gone.
  TemporaryStore temporary_packs;
  if (cl.packs) {
    if (auto set_up = set_up_packs(cl, cl.options, temporary_packs); !set_up) {
      std::cerr << "glimmerfen sim: " << set_up.error().message << "\n";
      return kCannotRun;
    }
  }

  auto store = cl.data_dir
                   ? open_data_store(*cl.data_dir)
                   : engine::Result<std::unique_ptr<engine::PreferenceStore>>(make_memory_store());
  if (!store) {
    std::cerr << "glimmerfen sim: " << store.error().message << "\n";
    return kCannotRun;
  }

  std::ofstream trace_file;
  if (cl.trace_file) {
    // Opening truncates the file, so it waits until the other set-up has succeeded; an earlier
    // failure leaves an old trace as it was.
    trace_file.open(*cl.trace_file, std::ios::binary | std::ios::trunc);
    if (!trace_file) {
      std::cerr << "glimmerfen sim: cannot write the trace to '" << cl.trace_file->string()
                << "'\n";
      return kCannotRun;
    }
  }
  std::ostream& trace_out = cl.trace_file ? static_cast<std::ostream&>(trace_file) : std::cout;
  std::string name = cl.script == "-" ? "<stdin>" : cl.script;
  const int status = run_script(parsed, name, cl.options, std::move(content), **store, trace_out);
  if (!trace_out) {
    // A full disk or a closed pipe: a trace cut short must not pass for a whole one.
    std::cerr << "glimmerfen sim: cannot write the whole trace to "
              << (cl.trace_file ? "'" + cl.trace_file->string() + "'" : "standard output")
              << "; what was written is cut short\n";
    // Replaces whatever run_script returned, even when the script held.
    return kCannotRun;
  }
  return status;
}

int run_script(const ParseResult& parsed, std::string_view script_name, SimOptions options,
               Content content, engine::PreferenceStore& store, std::ostream& trace_out,
               const std::function<void(Simulator&)>& started) {
  // Tested before expect_fail, so a time such as 2e7 seconds, past kMaxSeconds, gives status 2
  // even in a script that expects to fail.
  if (parsed.error && parsed.error->out_of_bounds) {
    std::cerr << script_name << ": line " << parsed.error->line << ": " << parsed.error->message
              << "\n";
    return kCannotRun;
  }
  std::optional<ScriptFailure> failure;
  // A parse error counts as a failure at its line. No simulator is made and `started` is not
  // called.
  if (parsed.error) {
    failure = ScriptFailure{parsed.error->line, parsed.error->message};
  } else {
    Simulator simulator(std::move(options), std::move(content), store, trace_out);
    if (started) started(simulator);
    failure = simulator.run(parsed.script);
  }
  // Buffered output may meet a full disk only when flushed, so run_sim_command's test of the
  // stream depends on this.
  trace_out.flush();
  if (failure) {
    std::cerr << script_name << ": line " << failure->line << ": " << failure->message << "\n";
  }
  if (parsed.script.expect_fail) {
    const auto& want_line = parsed.script.expect_fail_line;
    if (failure && (!want_line || *want_line == failure->line)) {
      std::cerr << script_name << ": failed as its '# expect: fail' line says it should\n";
      return kHeld;
    }
    std::cerr << script_name << ": expected the script to fail";
    if (want_line) std::cerr << " at line " << *want_line;
    std::cerr << " (it says '# expect: fail'), saw "
              << (failure ? "it fail at line " + std::to_string(failure->line) : "every line hold")
              << "\n";
    return kFailed;
  }
  return failure ? kFailed : kHeld;
}

// A folder opens like a file but reads as nothing, which would run as an empty script that
// holds.
engine::Result<std::string> read_script(const std::string& name) {
  std::stringstream text;
  if (name == "-") {
    // Prompts only when a person is typing; piped input stays silent.
    if (isatty(STDIN_FILENO))
      std::cerr << "glimmerfen: reading a script from standard input (end it with Ctrl-D)\n";
    text << std::cin.rdbuf();
    return text.str();
  }
  std::error_code ec;
  if (std::filesystem::is_directory(name, ec))
    return engine::Error{"the script '" + name + "' is a folder, not a file"};
  std::ifstream in(name, std::ios::binary);
  if (!in) return engine::Error{"cannot read the script '" + name + "'"};
  // An empty file sets the fail bit on `text`, not on `in`, and str() then returns an empty
  // script, not an error.
  text << in.rdbuf();
  if (in.bad()) return engine::Error{"cannot read the script '" + name + "'"};
  return text.str();
}

// Uses default options, synthetic content and a fresh memory store, so it needs no set-up and
// keeps no preferences between calls. The statuses are those of run_script.
int run_builtin_script(std::string_view script_text, std::string_view script_name,
                       std::ostream& out) {
  ParseResult parsed = parse_script(script_text);
  auto store = make_memory_store();
  return run_script(parsed, script_name, SimOptions{}, synthetic_content(), *store, out);
}

}  // namespace sim
