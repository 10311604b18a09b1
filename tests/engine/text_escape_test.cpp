// The one escaping of free text for the log, the trace and the bridge's call record.

#include "engine/text_escape.h"

#include <gtest/gtest.h>

namespace engine::testing {
namespace {

struct EscapeCase {
  std::string in;
  std::string out;
  std::string quoted_out;  // with Quotes::Escaped
};

TEST(TextEscape, EachClassOfCharacter) {
  const EscapeCase cases[] = {
      {"plain text", "plain text", "plain text"},
      {"a\\b", "a\\\\b", "a\\\\b"},
      {"back\\n slash", "back\\\\n slash", "back\\\\n slash"},  // cannot fake an escape
      {"cr\rlf\ntab\t", "cr\\rlf\\ntab\\t", "cr\\rlf\\ntab\\t"},
      {"esc\x1b[31m", "esc\\x1b[31m", "esc\\x1b[31m"},
      {std::string("nul\0end", 7), "nul\\x00end", "nul\\x00end"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      {"next\xc2\x85line", "next\\u0085line", "next\\u0085line"},  // NEL
      {"c1 \xc2\x9f end", "c1 \\u009f end", "c1 \\u009f end"},
      {"caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},  // not controls
      {"cut \xc2", "cut \xc2", "cut \xc2"},  // a lone lead byte at the end is kept
      {"say \"hi\"", "say \"hi\"", "say \\\"hi\\\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(escape_text(c.in), c.out) << c.in;
    EXPECT_EQ(escape_text(c.in, Quotes::Escaped), c.quoted_out) << c.in;
  }
}

TEST(TextEscape, NoOutputHoldsALineBreakOrAControlCharacter) {
  std::string every_byte;
  for (int b = 0; b < 256; ++b) every_byte += static_cast<char>(b);
  for (auto quotes : {Quotes::Kept, Quotes::Escaped}) {
    for (unsigned char c : escape_text(every_byte + "\xc2\x85", quotes)) {
      EXPECT_FALSE(c < 0x20 || c == 0x7f) << static_cast<int>(c);
    }
  }
}

}  // namespace
}  // namespace engine::testing
