#pragma once

// Floating-point numbers to and from text, the same on every build.
//
// libc++ 13 (the web toolchain's) has std::to_chars and std::from_chars only for integers.
// `shortest_text` writes what std::to_chars(first, last, value) writes (the shortest text
// that reads back as the same number, fixed or exponent form, whichever is shorter) on
// every build, so that a trace is the same text natively and on the web. `from_chars` is
// std::from_chars for floating-point numbers where the library has it, and a form of our
// own on strtod where it has not.

#include <charconv>
#include <string>

namespace engine::portable {

std::string shortest_text(double value);
std::string shortest_text(float value);

// As std::from_chars(first, last, value) in the general format: no leading space or '+',
// "inf", "infinity" and "nan" in any case; result_out_of_range leaves `value` as it was.
std::from_chars_result from_chars(const char* first, const char* last, double& value);
std::from_chars_result from_chars(const char* first, const char* last, float& value);

// The form used where the library has no floating-point from_chars; on every build, so
// that its tests compare it with the library's.
std::from_chars_result from_chars_fallback(const char* first, const char* last, double& value);
std::from_chars_result from_chars_fallback(const char* first, const char* last, float& value);

}  // namespace engine::portable
