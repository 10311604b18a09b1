// The simulator's script parser on any text: it ends with commands or with the first bad
// line, never crashes, and what it accepts is within the language's bounds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "sim/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const sim::ParseResult result = sim::parse_script(text);

  int previous_line = 0;
  for (const auto& command : result.script.commands) {
    // Lines are counted from 1 and come in order; every time is one the runner can count
    // in frames.
    if (command.line <= previous_line) std::abort();
    previous_line = command.line;
    if (!(command.seconds >= 0 && command.seconds <= sim::kMaxSeconds)) std::abort();
    if (command.count < 0) std::abort();
  }
  if (result.error && result.error->line <= previous_line) std::abort();

  // The number readers take the whole text or nothing.
  if (auto value = sim::parse_int32(text)) {
    if (text.empty()) std::abort();
  }
  if (auto value = sim::parse_float(text)) {
    if (!std::isfinite(*value)) std::abort();
  }
  return 0;
}
