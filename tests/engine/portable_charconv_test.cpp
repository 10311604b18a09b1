// Numbers as text, the same on every build: compared here with the standard library's
// to_chars and from_chars, which the native build has and the web build lacks.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/portable/charconv.h"

namespace engine::portable {
namespace {

// The expected text for a value. Without a format or precision, to_chars writes the shortest text
// that reads back as the same value, in fixed or exponent form, whichever is shorter.
template <typename T>
std::string library_text(T value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  EXPECT_EQ(ec, std::errc());
  // to_chars writes no terminating zero, so the string has to be cut at the returned end.
  return std::string(buffer, end);
}

// Values where a number formatter tends to go wrong: both zeros, the limits of the type,
// subnormals, infinities and powers of ten where fixed and exponent form trade places.
template <typename T>
std::vector<T> edge_values() {
  using limits = std::numeric_limits<T>;
  // The float literals are widened when T is double and keep their float rounding, so 0.1f becomes
  // 0.10000000149011612 and exercises long digit strings too.
  std::vector<T> values = {0,
                           -0.0f,
                           1,
                           -1,
                           100,
                           0.1f,
                           0.5f,
                           1.5f,
                           1e10f,
                           1e-5f,
                           123456.f,
                           1e15f,
                           1e16f,
                           1e21f,
                           0.0001f,
                           0.00001f,
                           1234567.f,
                           1e7f,
                           33.333f,
                           limits::max(),
                           limits::min(),
                           limits::denorm_min(),
                           limits::lowest(),
                           limits::epsilon(),
                           limits::infinity(),
                           -limits::infinity()};
  // Up to 3e30 everything still fits a float, whose largest value is about 3.4e38, so the casts
  // never overflow.
  for (int e = -30; e <= 30; ++e) values.push_back(static_cast<T>(std::pow(10.0, e)));
  for (int e = -30; e <= 30; ++e) values.push_back(static_cast<T>(3.0 * std::pow(10.0, e)));
  return values;
}

// Random bit patterns cover every exponent and digit count; a fixed seed keeps the run the
// same each time.
template <typename T, typename Bits>
std::vector<T> random_values(int count) {
  std::mt19937_64 random(7);
  std::vector<T> values;
  // Counts the values kept, not the draws: infinities and NaNs are dropped and drawn again, so
  // exactly count values come back.
  while (static_cast<int>(values.size()) < count) {
    // For a float the cast keeps the low 32 of the 64 random bits.
    const auto value = std::bit_cast<T>(static_cast<Bits>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  return values;
}

TEST(ShortestText, WritesWhatToCharsWritesForFloats) {
  auto values = edge_values<float>();
  for (float v : random_values<float, std::uint32_t>(50000)) values.push_back(v);
  // ASSERT stops at the first mismatch instead of reporting thousands, and the bits identify the
  // value exactly.
  for (float v : values)
    ASSERT_EQ(shortest_text(v), library_text(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
}

TEST(ShortestText, WritesWhatToCharsWritesForDoubles) {
  auto values = edge_values<double>();
  for (double v : random_values<double, std::uint64_t>(50000)) values.push_back(v);
  // Whole numbers around the point where the exponent form becomes the shorter.
  for (double v = 1; v < 1e25; v *= 7) values.push_back(v);
  for (double v : values)
    ASSERT_EQ(shortest_text(v), library_text(v)) << "bits " << std::bit_cast<std::uint64_t>(v);
}

TEST(ShortestText, NotANumberKeepsItsSign) {
  EXPECT_EQ(shortest_text(std::numeric_limits<double>::quiet_NaN()),
            library_text(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(shortest_text(-std::numeric_limits<float>::quiet_NaN()),
            library_text(-std::numeric_limits<float>::quiet_NaN()));
}

// The fallback reads what from_chars reads, stops where it stops and fails as it fails.
struct ReadCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  const char* text;
};

class FromCharsFallback : public ::testing::TestWithParam<ReadCase> {};

template <typename T>
void expect_same_reading(std::string_view text) {
  // from_chars leaves its output alone when it fails. Starting both at 42 shows a fallback that
  // writes something anyway.
  T library_value = 42, fallback_value = 42;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto library = std::from_chars(first, last, library_value);
  auto fallback = from_chars_fallback(first, last, fallback_value);
  EXPECT_EQ(fallback.ec, library.ec) << "'" << text << "'";
  // Compares how much text was consumed, which matters even on success: "7.5s" must stop after
  // three characters.
  EXPECT_EQ(fallback.ptr - first, library.ptr - first) << "'" << text << "'";
  // A NaN is not equal to itself, so both sides only have to be NaN; its sign and payload are not
  // compared.
  if (std::isnan(library_value)) {
    EXPECT_TRUE(std::isnan(fallback_value)) << "'" << text << "'";
  } else {
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    // Bits and not values, because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(std::bit_cast<Bits>(fallback_value), std::bit_cast<Bits>(library_value))
        << "'" << text << "'";
  }
}

TEST_P(FromCharsFallback, ReadsAsTheLibraryDoes) {
  // The same text can end differently by type: "1e39" fits a double but is out of range for a
  // float.
  expect_same_reading<double>(GetParam().text);
  expect_same_reading<float>(GetParam().text);
}

// Several texts are read only in part: "0x10" gives 0 and stops at the x, "2e+" gives 2 and leaves
// the unfinished exponent, and "infinit" is read as "inf". Others, such as "+3" and " 3", are
// refused outright.
INSTANTIATE_TEST_SUITE_P(
    Texts, FromCharsFallback,
    ::testing::Values(
        ReadCase{"Whole", "12"}, ReadCase{"Fraction", "0.25"}, ReadCase{"NoLeadingDigit", ".5"},
        ReadCase{"NoTrailingDigit", "5."}, ReadCase{"Negative", "-3.5"},
        ReadCase{"PlusRefused", "+3"}, ReadCase{"SpaceRefused", " 3"}, ReadCase{"Empty", ""},
        ReadCase{"SignAlone", "-"}, ReadCase{"PointAlone", "."}, ReadCase{"Exponent", "1.5e3"},
        ReadCase{"NegativeExponent", "15E-1"}, ReadCase{"ExponentWithoutDigits", "2e"},
        ReadCase{"ExponentSignWithoutDigits", "2e+"}, ReadCase{"TrailingText", "7.5s"},
        ReadCase{"HexNotRead", "0x10"}, ReadCase{"Infinity", "inf"},
        ReadCase{"InfinityLong", "-Infinity"}, ReadCase{"InfinityPrefix", "infinit"},
        ReadCase{"NotANumber", "NaN"}, ReadCase{"NotANumberWithChars", "nan(abc_1)"},
        ReadCase{"NotANumberUnclosed", "nan(abc"}, ReadCase{"TooLarge", "1e400"},
        ReadCase{"TooSmall", "1e-400"}, ReadCase{"Subnormal", "1e-310"},
        ReadCase{"FloatOnlyTooLarge", "1e39"},
        ReadCase{"LongDigits", "3.14159265358979323846264338327950288"},
        ReadCase{"ManyZeros", "0000000000000000000000000001"}, ReadCase{"ShortestOfAFloat", "0.1"}),
    [](const ::testing::TestParamInfo<ReadCase>& test) { return std::string(test.param.name); });

// Checks the writer and the reader against each other without the library. The fixed seed makes
// these the first 20000 of the random doubles used in the writing test.
TEST(FromCharsFallbackRoundTrip, ReadsBackEveryShortestText) {
  for (double v : random_values<double, std::uint64_t>(20000)) {
    const std::string text = shortest_text(v);
    double back = 0;
    auto [end, ec] = from_chars_fallback(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc()) << text;
    // The whole text must be consumed; a reader that stopped early could otherwise still land on
    // the right value.
    ASSERT_EQ(end, text.data() + text.size()) << text;
    ASSERT_EQ(back, v) << text;
  }
}

}  // namespace
}  // namespace engine::portable
