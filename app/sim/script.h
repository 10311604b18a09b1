#pragma once

// The simulator's script language: one command a line, `#` starts a comment.
//
// Parsing is separate from running so that a script with a typo on line 40 fails before
// anything has been simulated. The language itself is documented in docs/scripting.md.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

enum class CommandKind {
  Launch,
  Quit,
  Wait,
  UntilLog,
  UntilActive,
  UntilInactive,
  Tap,
  Drag,
  Wheel,
  Key,
  Screen,
  PrefSet,
  PrefDel,
  ExpectPref,
  ExpectNoPref,
  ExpectActive,
  ExpectInactive,
  ExpectText,
  ExpectShare,
  Net,
  Focus,
  PushToken,
  PushMessage,
  PacksTime,
  PacksFail,
  Choose,
  AutoChoose,
  AutoChooseOff,
};

enum class PrefType { Int, Float, String };
enum class NetState { None, Carrier, Local };
enum class ChoiceRole { Right, Wrong, Wrong2, Random };
enum class KeyName { Escape, Enter, Space, Up, Down, Left, Right, Tab, ShiftTab };

inline constexpr double kDefaultUntilLimit = 600;  // seconds of simulated time
// The longest time one command may ask for (wait, within, packs time, autochoose after):
// about 116 simulated days, far beyond any scenario, and well inside the frame counter.
inline constexpr double kMaxSeconds = 1e7;
inline constexpr double kDefaultAutoChooseDelay = 1;
inline constexpr double kDefaultDragTime = 0.3;

// One parsed command. Only the fields its kind uses are set.
struct Command {
  CommandKind kind = CommandKind::Launch;
  int line = 0;        // 1-based line number in the script
  std::string source;  // the command as written, comment removed (for messages)

  std::string path;  // PATH of until/tap/drag/wheel/expect active|inactive|text
  std::string key;   // KEY of pref/expect pref; NAME of packs fail
  std::string text;  // TEXT, VALUE or SENDER
  PrefType pref_type = PrefType::Int;
  std::int32_t int_value = 0;  // pref set … int
  float float_value = 0;       // pref set … float
  double seconds = 0;          // wait, within, packs time, autochoose after, drag in
  float dx = 0, dy = 0;        // drag (canvas units, y up); wheel clicks in dy
  int width = 0, height = 0;   // screen
  KeyName key_name = KeyName::Escape;
  int count = 0;  // packs fail
  NetState net = NetState::None;
  bool focus = false;  // true: gain
  ChoiceRole role = ChoiceRole::Right;
};

struct Script {
  std::vector<Command> commands;
  // The leading comment block said `# expect: fail`: the run must fail to pass; with
  // `# expect: fail at line N`, it must fail on line N.
  bool expect_fail = false;
  std::optional<int> expect_fail_line;
};

struct ParseError {
  int line = 0;
  std::string message;  // "expected …, saw …"
  // A time beyond kMaxSeconds (or not finite): the run cannot start, rather than a script
  // that did not hold.
  bool out_of_bounds = false;
};

struct ParseResult {
  Script script;
  std::optional<ParseError> error;  // the first bad line; `script` is then incomplete
};

ParseResult parse_script(std::string_view text);

// Whole-text number parsing shared with the runner (expect pref compares by stored type).
std::optional<std::int32_t> parse_int32(std::string_view text);
std::optional<float> parse_float(std::string_view text);

}  // namespace sim
