/*
 * Turns the text of a simulator script into a list of Command values, without running anything.
 * parse_script takes the text line by line, strips the comment and hands the rest to parse_command
 * through a Cursor, which gives out single words or the whole remainder. The readers report a bad
 * line by throwing Failure; parse_script catches it, adds the line number and stops there.
 * Comments ahead of the first command may also hold a directive about the expected outcome, which
 * goes into the Script and not into a command.
 */
#include "sim/script.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "sim/text_lines.h"

namespace sim {

namespace {

// [SECTION] Lines and words ---------------------------------------------------------------

bool is_space(char c) {
  // With '\r' counted as white space, a line that still ends in "\r" reads the same as one that
  // does not.
  return c == ' ' || c == '\t' || c == '\r';
}

// The result is a view into the same characters, so it is valid only as long as the text it was
// cut from.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// A `#` at the start of a word, outside quotes, starts a comment; one inside a word
// ("level#2") or a quoted text does not.
std::string_view strip_comment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '\\') {
        // Skips the escaped character, so that `\"` does not close the quote: in `"a\" # b"` the
        // '#' is still quoted.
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
  // A line whose quote is not closed comes back whole, with any '#' after that quote.
  return line;
}

// Thrown by the readers below, which do not know the line number. `out_of_bounds` travels through
// ParseError to run_script, where it turns the exit status from 1 into 2.
struct Failure {
  std::string message;
  bool out_of_bounds = false;
};

// Reads the words of one command: bare words end at white space; a word in double quotes
// may hold spaces and the escapes \" \\ \n \r \t.
class Cursor {
 public:
  // `rest_` is trimmed here and again after each word. at_end() can therefore just test for
  // emptiness, and the front character is the start of a word.
  explicit Cursor(std::string_view rest) : rest_(trim(rest)) {}

  bool at_end() const { return rest_.empty(); }
  std::string_view peek_rest() const { return rest_; }

  // The next word, or nullopt at the end of the line. Throws Failure on a broken quote.
  std::optional<std::string> word() {
    if (rest_.empty()) return std::nullopt;
    std::string out;
    if (rest_.front() == '"') {
      // `used` counts both quotes. The next word starts right behind the closing one, even without
      // a space: `"a b"c` gives `a b` and then `c`.
      std::size_t used = read_quoted(rest_, out);
      rest_ = trim(rest_.substr(used));
      // For `""` this is an empty word and not nullopt; need_word refuses both, but its message
      // tells them apart.
      return out;
    }
    std::size_t end = 0;
    while (end < rest_.size() && !is_space(rest_[end])) ++end;
    out = std::string(rest_.substr(0, end));
    rest_ = trim(rest_.substr(end));
    return out;
  }

  // Everything left: one quoted text (unquoted), or the raw text as written.
  std::string text() {
    std::string out;
    if (!rest_.empty() && rest_.front() == '"') {
      std::size_t used = read_quoted(rest_, out);
      // Text after the closing quote is an error, because dropping it silently would change what
      // the script says.
      if (!trim(rest_.substr(used)).empty()) {
        throw Failure{"expected the end of the line after the quoted text, saw '" +
                      std::string(trim(rest_.substr(used))) + "'"};
      }
    } else {
      // Unquoted text is kept as it stands: inner runs of spaces stay and backslashes are not
      // escapes.
      out = std::string(rest_);
    }
    rest_ = {};
    return out;
  }

 private:
  // `s` must begin with the opening quote, which is why the loop starts at 1. Appends the
  // unescaped text to `out` and returns the number of characters read, both quotes included: 5 for
  // `"a b"`.
  static std::size_t read_quoted(std::string_view s, std::string& out) {
    for (std::size_t i = 1; i < s.size(); ++i) {
      char c = s[i];
      if (c == '"') return i + 1;
      // A backslash at the very end has nothing to escape; it is taken as a plain character, and
      // the loop then ends in the failure below.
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
            out += e;
            break;  // \" and \\ stand for themselves
        }
      } else {
        out += c;
      }
    }
    throw Failure{"expected a closing '\"', saw the end of the line"};
  }

  // What is still unread. It points into the caller's text, which must outlive the Cursor.
  std::string_view rest_;
};

// [SECTION] Argument readers --------------------------------------------------------------

std::string describe(const std::optional<std::string>& word) {
  return word ? "'" + *word + "'" : std::string("the end of the line");
}

std::string need_word(Cursor& in, std::string_view what) {
  auto w = in.word();
  // A quoted empty word counts as no word here, so a key or path cannot be empty.
  if (!w || w->empty()) throw Failure{"expected " + std::string(what) + ", saw " + describe(w)};
  return *w;
}

// Reads one word as a time from 0 to kMaxSeconds. A word that is no number, or a negative one,
// gives an ordinary failure; a number that is too large gives one marked out of bounds.
double need_seconds(Cursor& in, std::string_view what) {
  auto w = in.word();
  if (w) {
    double value = 0;
    auto [end, ec] = std::from_chars(w->data(), w->data() + w->size(), value);
    // from_chars stops at the first character it cannot use, so "5s" parses as 5 with `end` short
    // of the word's end. This test is what refuses it.
    const bool whole = end == w->data() + w->size() && !w->empty();
    if (whole && ec == std::errc() && std::isfinite(value) && value >= 0 && value <= kMaxSeconds)
      return value;
    // A number too large for a double, an infinity or a NaN, or just too long a time.
    if (whole &&
        (ec == std::errc::result_out_of_range || !std::isfinite(value) || value > kMaxSeconds)) {
      // 20000000 ends up here; "-5" and "5s" go on to the ordinary failure below.
      throw Failure{"expected " + std::string(what) + " (at most 10000000), saw " + describe(w),
                    true};
    }
  }
  throw Failure{"expected " + std::string(what) + ", saw " + describe(w)};
}

// Commands with a fixed number of words call this last, so that a stray word is reported and not
// ignored.
void need_end(Cursor& in) {
  if (!in.at_end())
    throw Failure{"expected the end of the line, saw '" + std::string(in.peek_rest()) + "'"};
}

// `[within S]` or `[after S]` at the end of a command.
double optional_seconds(Cursor& in, std::string_view keyword, double fallback) {
  if (in.at_end()) return fallback;
  auto w = in.word();
  // `w` needs no test for nullopt, since at_end() was false just above.
  if (*w != keyword)
    throw Failure{"expected '" + std::string(keyword) + " SECONDS' or the end of the line, saw " +
                  describe(w)};
  double s = need_seconds(in, "a number of seconds after '" + std::string(keyword) + "'");
  need_end(in);
  return s;
}

// The names for the message are collected while the loop looks for a match, so the list is
// complete exactly when nothing matched: "none|carrier|local". Callers name Enum themselves, as it
// cannot be deduced from the nested braces.
template <typename Enum>
Enum need_choice(Cursor& in, std::initializer_list<std::pair<std::string_view, Enum>> options) {
  auto w = in.word();
  std::string names;
  for (const auto& [name, value] : options) {
    if (w && *w == name) return value;
    names += names.empty() ? "" : "|";
    names += name;
  }
  throw Failure{"expected " + names + ", saw " + describe(w)};
}

// `until log TEXT [within S]`: a bare text ends before a trailing "within NUMBER".
void read_log_text(Cursor& in, Command& c) {
  std::string_view rest = in.peek_rest();
  if (!rest.empty() && rest.front() == '"') {
    // The closing quote marks the end of the text, so a "within" inside the quotes belongs to it.
    c.text = *in.word();
    c.seconds = optional_seconds(in, "within", kDefaultUntilLimit);
    return;
  }
  c.seconds = kDefaultUntilLimit;
  std::string text = in.text();
  // The last "within" is the candidate: `ready within reach within 5` gives the text "ready within
  // reach" and 5 seconds. The space in front is required, so `until log within 5` looks for the
  // text "within 5".
  std::size_t cut = text.rfind(" within ");
  if (cut == std::string::npos) cut = text.rfind("\twithin ");
  if (cut != std::string::npos) {
    // 8 is the length of " within " and of its tab form. `tail` looks into `text`, so it must not
    // be read after `text` is replaced below.
    Cursor tail(std::string_view(text).substr(cut + 8));
    try {
      double s = need_seconds(tail, "a number of seconds after 'within'");
      // Words after the number make it all plain text: `done within 5 tries` keeps every word and
      // the default limit.
      if (tail.at_end()) {
        c.seconds = s;
        text = std::string(trim(std::string_view(text).substr(0, cut)));
      }
    } catch (const Failure& failure) {
      // `within 99999999` at the end of the line is plainly a limit, only too long, so the error
      // stands. With more words after it, it is text again.
      if (failure.out_of_bounds && tail.at_end()) throw;
      // Not a limit: "within" is part of the text.
    }
  }
  // Reached with an empty text only when nothing follows `until log`.
  if (text.empty()) throw Failure{"expected a log text after 'until log', saw the end of the line"};
  c.text = std::move(text);
}

// [SECTION] Commands ----------------------------------------------------------------------

void parse_command(Cursor& in, Command& c) {
  // A branch sets `kind`, takes its words in written order and then makes sure nothing is left,
  // through need_end, optional_seconds or a reader that takes the whole remainder. Fields of a
  // command that throws are half filled; parse_script drops that command.
  std::string verb = need_word(in, "a command");
  auto sub = [&](std::string_view what) { return need_word(in, what); };

  if (verb == "launch" || verb == "quit") {
    c.kind = verb == "launch" ? CommandKind::Launch : CommandKind::Quit;
    need_end(in);
  } else if (verb == "wait") {
    c.kind = CommandKind::Wait;
    c.seconds = need_seconds(in, "a number of seconds after 'wait'");
    need_end(in);
  } else if (verb == "until") {
    std::string what = sub("log|active|inactive after 'until'");
    if (what == "log") {
      c.kind = CommandKind::UntilLog;
      read_log_text(in, c);
    } else if (what == "active" || what == "inactive") {
      c.kind = what == "active" ? CommandKind::UntilActive : CommandKind::UntilInactive;
      c.path = sub("an object path");
      c.seconds = optional_seconds(in, "within", kDefaultUntilLimit);
    } else {
      throw Failure{"expected log|active|inactive after 'until', saw '" + what + "'"};
    }
  } else if (verb == "tap") {
    c.kind = CommandKind::Tap;
    c.path = sub("an object path after 'tap'");
    need_end(in);
  } else if (verb == "pref") {
    std::string what = sub("set|del after 'pref'");
    if (what == "set") {
      c.kind = CommandKind::PrefSet;
      c.key = sub("a key after 'pref set'");
      c.pref_type = need_choice<PrefType>(
          in, {{"int", PrefType::Int}, {"float", PrefType::Float}, {"string", PrefType::String}});
      // Tested before text() because an empty value is allowed when written as `""`, and text()
      // returns the same empty string for both.
      if (in.at_end()) throw Failure{"expected a value, saw the end of the line"};
      c.text = in.text();
      if (c.pref_type == PrefType::Int) {
        // Converted while parsing, so that a bad value stops the script before its first command
        // runs. 3000000000 is refused, being beyond 32 bits.
        auto v = parse_int32(c.text);
        if (!v) throw Failure{"expected a whole number (32-bit), saw '" + c.text + "'"};
        c.int_value = *v;
      } else if (c.pref_type == PrefType::Float) {
        auto v = parse_float(c.text);
        if (!v) throw Failure{"expected a number, saw '" + c.text + "'"};
        c.float_value = *v;
      }
    } else if (what == "del") {
      c.kind = CommandKind::PrefDel;
      c.key = sub("a key after 'pref del'");
      need_end(in);
    } else {
      throw Failure{"expected set|del after 'pref', saw '" + what + "'"};
    }
  } else if (verb == "expect") {
    std::string what = sub("pref|nopref|active|inactive|text|share after 'expect'");
    if (what == "pref") {
      c.kind = CommandKind::ExpectPref;
      c.key = sub("a key after 'expect pref'");
      if (in.at_end()) throw Failure{"expected a value after the key, saw the end of the line"};
      // The command names no type, so the text stays as it is and is converted at run time to the
      // type found in the store.
      c.text = in.text();
    } else if (what == "nopref") {
      c.kind = CommandKind::ExpectNoPref;
      c.key = sub("a key after 'expect nopref'");
      need_end(in);
    } else if (what == "active" || what == "inactive") {
      c.kind = what == "active" ? CommandKind::ExpectActive : CommandKind::ExpectInactive;
      c.path = sub("an object path");
      need_end(in);
    } else if (what == "text") {
      c.kind = CommandKind::ExpectText;
      c.path = sub("an object path after 'expect text'");
      if (in.at_end())
        throw Failure{"expected a text after the path (\"\" for none), saw the end of the line"};
      c.text = in.text();
    } else if (what == "share") {
      c.kind = CommandKind::ExpectShare;
      if (in.at_end())
        throw Failure{"expected a text after 'expect share', saw the end of the line"};
      c.text = in.text();
    } else {
      throw Failure{"expected pref|nopref|active|inactive|text|share after 'expect', saw '" + what +
                    "'"};
    }
  } else if (verb == "net") {
    c.kind = CommandKind::Net;
    c.net = need_choice<NetState>(
        in, {{"none", NetState::None}, {"carrier", NetState::Carrier}, {"local", NetState::Local}});
    need_end(in);
  } else if (verb == "focus") {
    c.kind = CommandKind::Focus;
    c.focus = need_choice<bool>(in, {{"lose", false}, {"gain", true}});
    need_end(in);
  } else if (verb == "push") {
    std::string what = sub("token|message after 'push'");
    if (what == "token") {
      c.kind = CommandKind::PushToken;
      need_end(in);
    } else if (what == "message") {
      c.kind = CommandKind::PushMessage;
      if (in.at_end())
        throw Failure{"expected a sender after 'push message', saw the end of the line"};
      c.text = in.text();
    } else {
      throw Failure{"expected token|message after 'push', saw '" + what + "'"};
    }
  } else if (verb == "packs") {
    std::string what = sub("time|fail after 'packs'");
    if (what == "time") {
      c.kind = CommandKind::PacksTime;
      c.seconds = need_seconds(in, "a number of seconds after 'packs time'");
      need_end(in);
    } else if (what == "fail") {
      c.kind = CommandKind::PacksFail;
      c.key = sub("a pack name after 'packs fail'");
      std::string count = sub("a count after the pack name");
      auto n = parse_int32(count);
      // Zero is a valid count; only negative numbers and non-numbers are refused.
      if (!n || *n < 0)
        throw Failure{"expected a count (a whole number, 0 or more), saw '" + count + "'"};
      c.count = *n;
      need_end(in);
    } else {
      throw Failure{"expected time|fail after 'packs', saw '" + what + "'"};
    }
  } else if (verb == "choose") {
    c.kind = CommandKind::Choose;
    c.role = need_choice<ChoiceRole>(in, {{"right", ChoiceRole::Right},
                                          {"wrong", ChoiceRole::Wrong},
                                          {"wrong2", ChoiceRole::Wrong2}});
    need_end(in);
  } else if (verb == "autochoose") {
    // Read with word() and not need_word(), so that a missing word gets the message with the full
    // list of choices. `random` exists only here and `wrong2` only in `choose`.
    auto w = in.word();
    if (w && *w == "off") {
      c.kind = CommandKind::AutoChooseOff;
      need_end(in);
      // `off` takes no delay, so it must not reach optional_seconds below.
      return;
    }
    c.kind = CommandKind::AutoChoose;
    if (w && *w == "right") {
      c.role = ChoiceRole::Right;
    } else if (w && *w == "wrong") {
      c.role = ChoiceRole::Wrong;
    } else if (w && *w == "random") {
      c.role = ChoiceRole::Random;
    } else {
      throw Failure{"expected right|wrong|random|off after 'autochoose', saw " + describe(w)};
    }
    c.seconds = optional_seconds(in, "after", kDefaultAutoChooseDelay);
  } else {
    throw Failure{
        "expected a command (launch, quit, wait, until, tap, pref, expect, net, focus, "
        "push, packs, choose, autochoose), saw '" +
        verb + "'"};
  }
}

// `# expect: fail` or `# expect: fail at line N` (the text after '#'): true, with `line`
// set for the second form; false for any other comment.
bool read_expect_fail(std::string_view comment, std::optional<int>& line_out) {
  comment = trim(comment);
  // A comment that does not begin this way is an ordinary remark.
  if (!comment.starts_with("expect:")) return false;
  Cursor in(comment.substr(7));
  // A call uses up one word whether it matches or not, so the calls must follow the order of the
  // words.
  auto is = [&](std::string_view word) {
    auto w = in.word();
    return w && *w == word;
  };
  // After "expect:" a misspelling is an error. Taken for a remark, it would let the script run as
  // one that should hold.
  if (!is("fail")) throw Failure{"expected 'expect: fail', saw '" + std::string(comment) + "'"};
  line_out.reset();
  if (in.at_end()) return true;
  std::optional<std::int32_t> line;
  // A wrong word here leaves `line` empty, which the test below turns into the failure.
  if (is("at") && is("line")) {
    auto w = in.word();
    if (w) line = parse_int32(*w);
  }
  if (!line || *line < 1 || !in.at_end())
    throw Failure{"expected 'expect: fail at line N', saw '" + std::string(comment) + "'"};
  line_out = *line;
  return true;
}

}  // namespace

// The whole text must be the number, with no white space around it. from_chars accepts a '-' but
// not a '+', so the plus sign is taken off by hand.
std::optional<std::int32_t> parse_int32(std::string_view text) {
  std::int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // One sign at most: "+5" is 5, "+-5" is not a number.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  auto [end, ec] = std::from_chars(first, last, value);
  // "12a" leaves `end` short, 2147483648 sets `ec` to out of range, and a lone "+" leaves nothing
  // to read.
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

// Follows the rules of parse_int32. from_chars also reads "inf" and "nan", which the isfinite test
// refuses; "1e39" is already out of range for a float.
std::optional<float> parse_float(std::string_view text) {
  float value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return std::nullopt;
  }
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || first == last || !std::isfinite(value))
    return std::nullopt;
  return value;
}

ParseResult parse_script(std::string_view text) {
  ParseResult result;
  bool leading_comments = true;  // directives are read only before the first command
  int line_no = 0;
  while (!text.empty()) {
    // Blank lines and comments are counted too, so that messages match the line numbers an editor
    // shows.
    ++line_no;
    std::string_view line = take_line(text);

    std::string_view code = trim(strip_comment(line));
    if (code.empty()) {
      std::string_view whole = trim(line);
      // A blank line does not end the leading block; only a command does.
      if (!leading_comments || !whole.starts_with("#")) continue;
      try {
        if (read_expect_fail(whole.substr(1), result.script.expect_fail_line))
          result.script.expect_fail = true;
      } catch (const Failure& failure) {
        result.error = ParseError{line_no, failure.message};
        return result;
      }
      continue;
    }
    // Set before the command is parsed, so a command ends the block from here on.
    leading_comments = false;

    Command command;
    command.line = line_no;
    // An own copy, because `code` is only a view of the caller's text.
    command.source = std::string(code);
    try {
      Cursor in(code);
      parse_command(in, command);
    } catch (const Failure& failure) {
      // The commands and the directive read so far stay in `result`. run_script needs the
      // directive: a script marked `# expect: fail` holds when one of its lines cannot be read.
      result.error = ParseError{line_no, failure.message, failure.out_of_bounds};
      return result;
    }
    result.script.commands.push_back(std::move(command));
  }
  return result;
}

}  // namespace sim
