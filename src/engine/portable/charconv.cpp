#include "engine/portable/charconv.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#define FMT_HEADER_ONLY
#include <fmt/format.h>

namespace engine::portable {

namespace {

// {fmt} gives the shortest digits that read back as `value`, though not always in the
// form std::to_chars would choose ({fmt} writes 1e10 as "10000000000", to_chars as
// "1e+10"): the digits are taken from it and laid out as to_chars lays them out.
template <typename T>
std::string shortest(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const std::string text = fmt::format("{}", value);
  const bool negative = text[0] == '-';
  std::string digits;
  int point = 0;  // the value is 0.<digits> x 10^point
  bool after_point = false;
  std::size_t i = negative ? 1 : 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] == '.') {
      after_point = true;
      continue;
    }
    digits += text[i];
    if (!after_point) ++point;
  }
  if (i < text.size()) point += std::atoi(text.c_str() + i + 1);
  const std::string sign = negative ? "-" : "";
  const std::size_t lead = digits.find_first_not_of('0');
  if (lead == std::string::npos) return sign + "0";
  digits.erase(0, lead);
  point -= static_cast<int>(lead);
  digits.erase(digits.find_last_not_of('0') + 1);

  const int count = static_cast<int>(digits.size());
  std::string fixed;
  if (point <= 0) {
    fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point > count) {
    // A whole number past its shortest digits: to_chars writes its exact value (as many
    // characters as the digits and their zeros).
    fixed = fmt::format("{:.0f}", std::fabs(value));
  } else if (point == count) {
    fixed = digits;
  } else {
    fixed = digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  std::string exponent_form = digits.substr(0, 1);
  if (count > 1) exponent_form += "." + digits.substr(1);
  const int exponent = point - 1;
  exponent_form += exponent < 0 ? "e-" : "e+";
  if (std::abs(exponent) < 10) exponent_form += '0';
  exponent_form += std::to_string(std::abs(exponent));
  // The shorter form; fixed on a tie.
  return sign + (fixed.size() <= exponent_form.size() ? fixed : exponent_form);
}

bool equals_folded(std::string_view text, std::string_view lower) {
  if (text.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The end of the longest number at `first` in from_chars' general format, or `first`.
const char* number_end(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const std::string_view rest(p, static_cast<std::size_t>(last - p));
  if (equals_folded(rest, "infinity")) return p + 8;
  if (equals_folded(rest, "inf")) return p + 3;
  if (equals_folded(rest, "nan")) {
    p += 3;
    // "nan(chars)", the chars letters, digits and '_'; without its ')' only "nan" is read.
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last &&
             (is_digit(*q) || *q == '_' || (*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z')))
        ++q;
      if (q != last && *q == ')') p = q + 1;
    }
    return p;
  }
  int mantissa_digits = 0;
  while (p != last && is_digit(*p)) ++p, ++mantissa_digits;
  if (p != last && *p == '.') {
    ++p;
    while (p != last && is_digit(*p)) ++p, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return first;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (q != last && is_digit(*q)) {
      while (q != last && is_digit(*q)) ++q;
      p = q;
    }
  }
  return p;
}

template <typename T>
std::from_chars_result parse(const char* first, const char* last, T& value) {
  const char* end = number_end(first, last);
  if (end == first) return {first, std::errc::invalid_argument};
  // strtod reads up to a terminator and in the C locale (the game never sets another).
  const std::string text(first, end);
  char* stop = nullptr;
  errno = 0;
  T parsed;
  if constexpr (std::is_same_v<T, float>) {
    parsed = std::strtof(text.c_str(), &stop);
  } else {
    parsed = std::strtod(text.c_str(), &stop);
  }
  // Too large, or too small for anything but zero (strtod also says ERANGE of a number that
  // is only subnormal: that one is read).
  if (errno == ERANGE && (std::isinf(parsed) || parsed == 0))
    return {end, std::errc::result_out_of_range};
  value = parsed;
  return {end, std::errc()};
}

}  // namespace

std::string shortest_text(double value) {
  return shortest(value);
}
std::string shortest_text(float value) {
  return shortest(value);
}

std::from_chars_result from_chars_fallback(const char* first, const char* last, double& value) {
  return parse(first, last, value);
}
std::from_chars_result from_chars_fallback(const char* first, const char* last, float& value) {
  return parse(first, last, value);
}

#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
#else
std::from_chars_result from_chars(const char* first, const char* last, double& value) {
  return parse(first, last, value);
}
std::from_chars_result from_chars(const char* first, const char* last, float& value) {
  return parse(first, last, value);
}
#endif

}  // namespace engine::portable
