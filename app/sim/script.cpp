/*
 * Parses a simulator script into a list of commands, or into one error with its line number.
 * parse_script cuts the text into lines, strips comments and hands the rest to parse_command,
 * which finds the verb in a table and calls its reader. The readers take their arguments from a
 * Cursor that moves along the line and fill in a Command. A Failure travels up through TRY to
 * parse_script, which adds the line number and stops. Comment lines before the first command may
 * also carry an `expect:` directive, which is stored with the script.
 */
#include "sim/script.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/portable/charconv.h"
#include "engine/result.h"
#include "sim/text_lines.h"

namespace sim {

namespace {

// [SECTION] Lines and words ---------------------------------------------------------------

bool is_space(char c) {
  // Counting '\r' as white space keeps the carriage return of a CRLF line out of the last word.
  return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the same text, so it is valid only as long as that text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// A `#` at the start of a word, outside quotes, starts a comment; one inside a word
// ("level#2") or a quoted text does not.
std::string_view strip_comment(std::string_view line) {
  // Quotes are followed here with the same escapes as in Cursor, so that both agree on where a
  // quoted text ends.
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '\\') {
        // Skips the escaped character, so \" does not end the quoted text.
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '#' && (i == 0 || is_space(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  // With a quote left open the whole line comes back, and a '#' after the quote stays part of it.
  return line;
}

// Carries no line number, since the readers do not know it; parse_script adds it.
struct Failure {
  std::string message;
  // Set when the word is a number but too large for a time, as opposed to no number at all.
  // read_log_text decides by it, and parse_script passes it on.
  bool out_of_bounds = false;
};

// What a reader gives back: the value read, or why the line is bad.
template <typename T>
using Read = engine::Result<T, Failure>;

// Reads the words of one command: bare words end at white space; a word in double quotes
// may hold spaces and the escapes \" \\ \n \r \t.
class Cursor {
 public:
  // rest_ starts trimmed and is trimmed again after each word. That is why at_end needs only a
  // test for empty, and why the next character is always the start of a word.
  explicit Cursor(std::string_view rest) : rest_(trim(rest)) {}

  bool at_end() const { return rest_.empty(); }
  std::string_view peek_rest() const { return rest_; }

  // The next word, or nullopt at the end of the line; a Failure on a broken quote.
  Read<std::optional<std::string>> word() {
    if (rest_.empty()) return std::optional<std::string>();
    std::string out;
    if (rest_.front() == '"') {
      // `used` counts both quotes: for `"a b" c` it is 5, which leaves `c`. An empty quoted word
      // comes back as an empty string, not as nullopt.
      std::size_t used = TRY(read_quoted(rest_, out));
      rest_ = trim(rest_.substr(used));
      return out;
    }
    std::size_t end = 0;
    while (end < rest_.size() && !is_space(rest_[end])) ++end;
    out = std::string(rest_.substr(0, end));
    rest_ = trim(rest_.substr(end));
    return std::optional<std::string>(std::move(out));
  }

  // Everything left: one quoted text (unquoted), or the raw text as written.
  Read<std::string> text() {
    std::string out;
    if (!rest_.empty() && rest_.front() == '"') {
      std::size_t used = TRY(read_quoted(rest_, out));
      // A bare text runs to the end of the line anyway, but words after a closing quote would be
      // lost without this check.
      if (!trim(rest_.substr(used)).empty()) {
        return Failure{"expected the end of the line after the quoted text, saw '" +
                       std::string(trim(rest_.substr(used))) + "'"};
      }
    } else {
      out = std::string(rest_);
    }
    // Marks the line as used up, so that at_end holds after a text.
    rest_ = {};
    return out;
  }

 private:
  // `s` must begin with the opening quote, which the loop skips by starting at 1. Appends the
  // unescaped text to `out` and returns how many characters were read, closing quote included.
  static Read<std::size_t> read_quoted(std::string_view s, std::string& out) {
    for (std::size_t i = 1; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') return i + 1;
      if (c == '\\' && i + 1 < s.size()) {
        char e = s[++i];
        switch (e) {
          case 'n':
            out += '\n';
            break;
          case 'r':
            out += '\r';
            break;
          case 't':
            out += '\t';
            break;
          default:
            // An escape without a meaning of its own gives the character itself, so \x reads as x.
            out += e;
            break;  // \" and \\ stand for themselves
        }
      } else {
        out += c;
      }
    }
    return Failure{"expected a closing '\"', saw the end of the line"};
  }

  // A view into the line being parsed, which must outlive the cursor.
  std::string_view rest_;
};

// [SECTION] Argument readers --------------------------------------------------------------

std::string describe(const std::optional<std::string>& word) {
  return word ? "'" + *word + "'" : std::string("the end of the line");
}

// An empty quoted word counts as missing, so paths, keys and names are never empty.
Read<std::string> need_word(Cursor& in, std::string_view what) {
  auto w = TRY(in.word());
  if (!w || w->empty()) return Failure{"expected " + std::string(what) + ", saw " + describe(w)};
  return *w;
}

Read<double> need_seconds(Cursor& in, std::string_view what) {
  auto w = TRY(in.word());
  if (w) {
    double value = 0;
    auto [end, ec] = engine::portable::from_chars(w->data(), w->data() + w->size(), value);
    // The number must fill the word: "5s" is not whole and ends in the plain failure below. "-1"
    // is whole but gets the same plain failure, because only numbers that are too large are marked
    // out of bounds.
    const bool whole = end == w->data() + w->size() && !w->empty();
    if (whole && ec == std::errc() && std::isfinite(value) && value >= 0 && value <= kMaxSeconds)
      return value;
    // A number too large for a double, an infinity or a NaN, or just too long a time.
    if (whole &&
        (ec == std::errc::result_out_of_range || !std::isfinite(value) || value > kMaxSeconds)) {
      return Failure{"expected " + std::string(what) + " (at most 10000000), saw " + describe(w),
                     true};
    }
  }
  return Failure{"expected " + std::string(what) + ", saw " + describe(w)};
}

// Without this check, extra words after a complete command would be ignored silently.
Read<void> need_end(Cursor& in) {
  if (!in.at_end())
    return Failure{"expected the end of the line, saw '" + std::string(in.peek_rest()) + "'"};
  return {};
}

// `[within S]` or `[after S]` at the end of a command.
Read<double> optional_seconds(Cursor& in, std::string_view keyword, double fallback) {
  // The fallback applies only when nothing is left. Another word in this place is an error, so a
  // misspelt keyword cannot pass for the default. After the keyword the number is required, and it
  // must end the line.
  if (in.at_end()) return fallback;
  auto w = TRY(in.word());
  // `w` holds a value here, since the end of the line was ruled out above.
  if (*w != keyword)
    return Failure{"expected '" + std::string(keyword) + " SECONDS' or the end of the line, saw " +
                   describe(w)};
  double s = TRY(need_seconds(in, "a number of seconds after '" + std::string(keyword) + "'"));
  TRY(need_end(in));
  return s;
}

template <typename Enum>
Read<Enum> need_choice(Cursor& in,
                       std::initializer_list<std::pair<std::string_view, Enum>> options) {
  auto w = TRY(in.word());
  // Grows while the options are tried. If none matches it holds the full list for the message,
  // such as "none|carrier|local".
  std::string names;
  for (const auto& [name, value] : options) {
    if (w && *w == name) return value;
    names += names.empty() ? "" : "|";
    names += name;
  }
  return Failure{"expected " + names + ", saw " + describe(w)};
}

// `until log TEXT [within S]`: a bare text ends before a trailing "within NUMBER".
Read<void> read_log_text(Cursor& in, Command& c) {
  std::string_view rest = in.peek_rest();
  if (!rest.empty() && rest.front() == '"') {
    // The closing quote settles where the text ends, so only the limit can follow, and "within"
    // inside the quotes is plain text.
    c.text = *TRY(in.word());
    c.seconds = TRY(optional_seconds(in, "within", kDefaultUntilLimit));
    return {};
  }
  c.seconds = kDefaultUntilLimit;
  std::string text = TRY(in.text());
  // The last "within" is the candidate: "a within 3 within 5" gives the text "a within 3" and a
  // limit of 5. The white space before it is part of the search, so a text that begins with
  // "within" is not cut there.
  std::size_t cut = text.rfind(" within ");
  if (cut == std::string::npos) cut = text.rfind("\twithin ");
  if (cut != std::string::npos) {
    // 8 is the length of " within " with both its blanks, and of the form with a tab.
    Cursor tail(std::string_view(text).substr(cut + 8));
    Read<double> s = need_seconds(tail, "a number of seconds after 'within'");
    // The number must also be the last word. In "loaded within 5 minutes" the word "minutes" is
    // left over, so the whole line stays the text and the default limit holds.
    if (s && tail.at_end()) {
      c.seconds = *s;
      // The trimmed part is copied into a new string before it is assigned, because the view
      // points into `text` itself.
      text = std::string(trim(std::string_view(text).substr(0, cut)));
    } else if (!s && s.error().out_of_bounds && tail.at_end()) {
      // A trailing number that is too large is clearly meant as a limit, so it is reported and not
      // taken as part of the text.
      return s.release_error();
    }
    // Otherwise not a limit: "within" is part of the text.
  }
  if (text.empty())
    return Failure{"expected a log text after 'until log', saw the end of the line"};
  c.text = std::move(text);
  return {};
}

// [SECTION] Commands ----------------------------------------------------------------------

// Each reads the words after its verb into `c`.

Read<void> parse_launch(Cursor& in, Command& c) {
  c.kind = CommandKind::Launch;
  return need_end(in);
}

Read<void> parse_quit(Cursor& in, Command& c) {
  c.kind = CommandKind::Quit;
  return need_end(in);
}

Read<void> parse_wait(Cursor& in, Command& c) {
  c.kind = CommandKind::Wait;
  c.seconds = TRY(need_seconds(in, "a number of seconds after 'wait'"));
  return need_end(in);
}

Read<void> parse_until(Cursor& in, Command& c) {
  // The second word decides the command kind, and with it which arguments follow.
  std::string what = TRY(need_word(in, "log|active|inactive after 'until'"));
  if (what == "log") {
    c.kind = CommandKind::UntilLog;
    return read_log_text(in, c);
  }
  if (what == "active" || what == "inactive") {
    c.kind = what == "active" ? CommandKind::UntilActive : CommandKind::UntilInactive;
    c.path = TRY(need_word(in, "an object path"));
    c.seconds = TRY(optional_seconds(in, "within", kDefaultUntilLimit));
    return {};
  }
  return Failure{"expected log|active|inactive after 'until', saw '" + what + "'"};
}

Read<void> parse_tap(Cursor& in, Command& c) {
  c.kind = CommandKind::Tap;
  c.path = TRY(need_word(in, "an object path after 'tap'"));
  return need_end(in);
}

// A distance or a number of wheel clicks: any finite number up to a million either way.
Read<float> need_amount(Cursor& in, std::string_view what) {
  std::string word = TRY(need_word(in, what));
  // parse_float takes no leading '-': read the sign here.
  const bool negative = word.starts_with('-');
  // The sign is put back after the limit check: "-300" is checked as 300 and returned as -300.
  auto v = parse_float(std::string_view(word).substr(negative ? 1 : 0));
  if (!v || *v > 1e6f) return Failure{"expected " + std::string(what) + ", saw '" + word + "'"};
  return negative ? -*v : *v;
}

Read<void> parse_drag(Cursor& in, Command& c) {
  c.kind = CommandKind::Drag;
  c.path = TRY(need_word(in, "an object path after 'drag'"));
  // The distance across comes before the distance up, and the time is optional: `drag PATH 0 300
  // in 0.5` sets dx to 0, dy to 300 and seconds to 0.5.
  c.dx = TRY(need_amount(in, "a distance across (canvas units)"));
  c.dy = TRY(need_amount(in, "a distance up (canvas units)"));
  c.seconds = TRY(optional_seconds(in, "in", kDefaultDragTime));
  return {};
}

Read<void> parse_wheel(Cursor& in, Command& c) {
  c.kind = CommandKind::Wheel;
  c.path = TRY(need_word(in, "an object path after 'wheel'"));
  c.dy = TRY(need_amount(in, "a number of wheel clicks (up: more than 0)"));
  return need_end(in);
}

Read<void> parse_key(Cursor& in, Command& c) {
  c.kind = CommandKind::Key;
  c.key_name = TRY(need_choice<KeyName>(in, {{"escape", KeyName::Escape},
                                             {"enter", KeyName::Enter},
                                             {"space", KeyName::Space},
                                             {"up", KeyName::Up},
                                             {"down", KeyName::Down},
                                             {"left", KeyName::Left},
                                             {"right", KeyName::Right},
                                             {"tab", KeyName::Tab},
                                             {"shift-tab", KeyName::ShiftTab}}));
  return need_end(in);
}

Read<void> parse_screen(Cursor& in, Command& c) {
  c.kind = CommandKind::Screen;
  // Reads the width first and then the height with the same checks; the pointer tells which of the
  // two the message is about.
  for (int* side : {&c.width, &c.height}) {
    std::string word =
        TRY(need_word(in, side == &c.width ? "a width in pixels" : "a height in pixels"));
    auto n = parse_int32(word);
    if (!n || *n < 1 || *n > 16384)
      return Failure{"expected a size in pixels (1 to 16384), saw '" + word + "'"};
    *side = *n;
  }
  return need_end(in);
}

Read<void> parse_pref(Cursor& in, Command& c) {
  std::string what = TRY(need_word(in, "set|del after 'pref'"));
  if (what == "del") {
    c.kind = CommandKind::PrefDel;
    c.key = TRY(need_word(in, "a key after 'pref del'"));
    return need_end(in);
  }
  if (what != "set") return Failure{"expected set|del after 'pref', saw '" + what + "'"};
  c.kind = CommandKind::PrefSet;
  c.key = TRY(need_word(in, "a key after 'pref set'"));
  c.pref_type = TRY(need_choice<PrefType>(
      in, {{"int", PrefType::Int}, {"float", PrefType::Float}, {"string", PrefType::String}}));
  // Tested before the text is read, so a missing value is an error while a quoted "" is a valid
  // empty string.
  if (in.at_end()) return Failure{"expected a value, saw the end of the line"};
  c.text = TRY(in.text());
  // The value stays in `text` for all types; a number is also parsed here, so that a bad one is
  // reported with its line and not when the script runs.
  if (c.pref_type == PrefType::Int) {
    auto v = parse_int32(c.text);
    if (!v) return Failure{"expected a whole number (32-bit), saw '" + c.text + "'"};
    c.int_value = *v;
  } else if (c.pref_type == PrefType::Float) {
    auto v = parse_float(c.text);
    if (!v) return Failure{"expected a number, saw '" + c.text + "'"};
    c.float_value = *v;
  }
  return {};
}

// What follows a path or a key: a text to the end of the line.
Read<void> need_text(Cursor& in, Command& c, std::string_view after) {
  // Only a missing text is refused. A quoted "" passes, which is how a script expects an empty
  // text.
  if (in.at_end())
    return Failure{"expected a text after " + std::string(after) + ", saw the end of the line"};
  c.text = TRY(in.text());
  return {};
}

Read<void> parse_expect(Cursor& in, Command& c) {
  std::string what = TRY(need_word(in, "pref|nopref|active|inactive|text|share after 'expect'"));
  if (what == "pref") {
    c.kind = CommandKind::ExpectPref;
    c.key = TRY(need_word(in, "a key after 'expect pref'"));
    if (in.at_end()) return Failure{"expected a value after the key, saw the end of the line"};
    // No type is given here, unlike in `pref set`, so the value is kept as text and not checked as
    // a number.
    c.text = TRY(in.text());
    return {};
  }
  if (what == "nopref") {
    c.kind = CommandKind::ExpectNoPref;
    c.key = TRY(need_word(in, "a key after 'expect nopref'"));
    return need_end(in);
  }
  if (what == "active" || what == "inactive") {
    c.kind = what == "active" ? CommandKind::ExpectActive : CommandKind::ExpectInactive;
    c.path = TRY(need_word(in, "an object path"));
    return need_end(in);
  }
  if (what == "text") {
    c.kind = CommandKind::ExpectText;
    c.path = TRY(need_word(in, "an object path after 'expect text'"));
    return need_text(in, c, "the path (\"\" for none)");
  }
  if (what == "share") {
    c.kind = CommandKind::ExpectShare;
    return need_text(in, c, "'expect share'");
  }
  return Failure{"expected pref|nopref|active|inactive|text|share after 'expect', saw '" + what +
                 "'"};
}

Read<void> parse_net(Cursor& in, Command& c) {
  c.kind = CommandKind::Net;
  c.net = TRY(need_choice<NetState>(
      in, {{"none", NetState::None}, {"carrier", NetState::Carrier}, {"local", NetState::Local}}));
  return need_end(in);
}

Read<void> parse_focus(Cursor& in, Command& c) {
  c.kind = CommandKind::Focus;
  c.focus = TRY(need_choice<bool>(in, {{"lose", false}, {"gain", true}}));
  return need_end(in);
}

Read<void> parse_push(Cursor& in, Command& c) {
  std::string what = TRY(need_word(in, "token|message after 'push'"));
  if (what == "token") {
    c.kind = CommandKind::PushToken;
    return need_end(in);
  }
  if (what == "message") {
    c.kind = CommandKind::PushMessage;
    if (in.at_end())
      return Failure{"expected a sender after 'push message', saw the end of the line"};
    c.text = TRY(in.text());
    return {};
  }
  return Failure{"expected token|message after 'push', saw '" + what + "'"};
}

Read<void> parse_packs(Cursor& in, Command& c) {
  std::string what = TRY(need_word(in, "time|fail after 'packs'"));
  if (what == "time") {
    c.kind = CommandKind::PacksTime;
    c.seconds = TRY(need_seconds(in, "a number of seconds after 'packs time'"));
    return need_end(in);
  }
  if (what == "fail") {
    c.kind = CommandKind::PacksFail;
    c.key = TRY(need_word(in, "a pack name after 'packs fail'"));
    std::string count = TRY(need_word(in, "a count after the pack name"));
    auto n = parse_int32(count);
    // 0 is accepted as a count, a negative number is not.
    if (!n || *n < 0)
      return Failure{"expected a count (a whole number, 0 or more), saw '" + count + "'"};
    c.count = *n;
    return need_end(in);
  }
  return Failure{"expected time|fail after 'packs', saw '" + what + "'"};
}

Read<void> parse_choose(Cursor& in, Command& c) {
  c.kind = CommandKind::Choose;
  c.role = TRY(need_choice<ChoiceRole>(in, {{"right", ChoiceRole::Right},
                                            {"wrong", ChoiceRole::Wrong},
                                            {"wrong2", ChoiceRole::Wrong2}}));
  return need_end(in);
}

Read<void> parse_autochoose(Cursor& in, Command& c) {
  // Read as a plain word and not through need_choice, because "off" selects another command kind
  // while the other words select a role. "random" exists only here, and "wrong2" only in `choose`.
  auto w = TRY(in.word());
  if (w && *w == "off") {
    c.kind = CommandKind::AutoChooseOff;
    return need_end(in);
  }
  c.kind = CommandKind::AutoChoose;
  if (w && *w == "right") {
    c.role = ChoiceRole::Right;
  } else if (w && *w == "wrong") {
    c.role = ChoiceRole::Wrong;
  } else if (w && *w == "random") {
    c.role = ChoiceRole::Random;
  } else {
    return Failure{"expected right|wrong|random|off after 'autochoose', saw " + describe(w)};
  }
  c.seconds = TRY(optional_seconds(in, "after", kDefaultAutoChooseDelay));
  return {};
}

// Pairs a command's first word with the function that reads the rest of its line.
struct Verb {
  std::string_view name;
  Read<void> (*parse)(Cursor&, Command&);
};

// A new command needs an entry here to be found. The order matters only for the list in the error
// message, as the names differ.
constexpr Verb kVerbs[] = {
    {"launch", parse_launch},
    {"quit", parse_quit},
    {"wait", parse_wait},
    {"until", parse_until},
    {"tap", parse_tap},
    {"drag", parse_drag},
    {"wheel", parse_wheel},
    {"key", parse_key},
    {"screen", parse_screen},
    {"pref", parse_pref},
    {"expect", parse_expect},
    {"net", parse_net},
    {"focus", parse_focus},
    {"push", parse_push},
    {"packs", parse_packs},
    {"choose", parse_choose},
    {"autochoose", parse_autochoose},
};

Read<void> parse_command(Cursor& in, Command& c) {
  std::string verb = TRY(need_word(in, "a command"));
  for (const Verb& v : kVerbs) {
    // The cursor already stands behind the verb, so the reader sees only the arguments.
    if (v.name == verb) return v.parse(in, c);
  }
  std::string names;
  for (const Verb& v : kVerbs) names += (names.empty() ? "" : ", ") + std::string(v.name);
  return Failure{"expected a command (" + names + "), saw '" + verb + "'"};
}

// `# expect: fail` or `# expect: fail at line N` (the text after '#'): true, with `line`
// set for the second form; false for any other comment.
Read<bool> read_expect_fail(std::string_view comment, std::optional<int>& line_out) {
  // "expect:" commits the comment to being a directive: what follows must then be well formed, or
  // the script is rejected. Other comments return false and are ignored.
  comment = trim(comment);
  if (!comment.starts_with("expect:")) return false;
  Cursor in(comment.substr(7));
  // Consumes a word whether or not it matches, so the calls below must follow the order of the
  // words.
  auto is = [&](std::string_view word) -> Read<bool> {
    auto w = TRY(in.word());
    return w && *w == word;
  };
  if (!TRY(is("fail")))
    return Failure{"expected 'expect: fail', saw '" + std::string(comment) + "'"};
  // A later directive replaces the line of an earlier one; a bare `expect: fail` clears it.
  line_out.reset();
  if (in.at_end()) return true;
  std::optional<std::int32_t> line;
  if (TRY(is("at")) && TRY(is("line"))) {
    auto w = TRY(in.word());
    if (w) line = parse_int32(*w);
  }
  if (!line || *line < 1 || !in.at_end())
    return Failure{"expected 'expect: fail at line N', saw '" + std::string(comment) + "'"};
  line_out = *line;
  return true;
}

}  // namespace

std::optional<std::int32_t> parse_int32(std::string_view text) {
  std::int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // One sign at most: "+5" is 5, "+-5" is not a number.
  if (first != last && *first == '+') {
    // std::from_chars does not take a leading '+', so it is skipped here.
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  auto [end, ec] = std::from_chars(first, last, value);
  // The whole text must be the number. "12a" stops early, "" has no digits and 2147483648 does not
  // fit into 32 bits; each gives nullopt.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

std::optional<float> parse_float(std::string_view text) {
  float value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  auto [end, ec] = engine::portable::from_chars(first, last, value);
  // Besides leftover characters and numbers out of range, infinities and NaN are refused, so
  // callers get a finite value or nothing.
  if (ec != std::errc() || end != last || first == last || !std::isfinite(value))
    return std::nullopt;
  return value;
}

// Stops at the first error. The result then still holds the commands read before it, so look at
// `error` before using the script.
ParseResult parse_script(std::string_view text) {
  ParseResult result;
  bool leading_comments = true;  // directives are read only before the first command
  int line_no = 0;
  while (!text.empty()) {
    ++line_no;
    // take_line must shorten `text` each time, since the loop ends only when the text is empty.
    // Blank and comment lines are counted too, so that the numbers match the file.
    std::string_view line = take_line(text);

    std::string_view code = trim(strip_comment(line));
    if (code.empty()) {
      // Nothing but white space or a comment is left. The comment is read again from the full
      // line, because strip_comment has removed it from `code`.
      std::string_view whole = trim(line);
      if (!leading_comments || !whole.starts_with("#")) continue;
      Read<bool> expect_fail = read_expect_fail(whole.substr(1), result.script.expect_fail_line);
      if (!expect_fail) {
        result.error = ParseError{line_no, expect_fail.error().message};
        return result;
      }
      if (*expect_fail) result.script.expect_fail = true;
      continue;
    }
    // From here on a comment that looks like a directive is an ordinary one. A comment behind a
    // command is never read as a directive either, because its line has code.
    leading_comments = false;

    Command command;
    command.line = line_no;
    // An own copy of the command without its comment, since `code` is only a view into the
    // caller's text.
    command.source = std::string(code);
    Cursor in(code);
    if (Read<void> parsed = parse_command(in, command); !parsed) {
      const Failure& failure = parsed.error();
      result.error = ParseError{line_no, failure.message, failure.out_of_bounds};
      return result;
    }
    result.script.commands.push_back(std::move(command));
  }
  return result;
}

}  // namespace sim
