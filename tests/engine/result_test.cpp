/*
 * Passes values and errors through small functions that return Result and checks what reaches the
 * caller. TRY unwraps a value or returns the error from the function around it, so it is used in
 * helpers with a Result return type, which the tests then call. Some helpers also record how far
 * they got, which shows that nothing after a failed TRY has run.
 */
#include "engine/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return Error{std::string("not a digit: ") + c};
  return c - '0';
}

// Two digits through TRY: the first error ends the function with that error.
Result<int> parse_two(const std::string& text, std::vector<char>* read) {
  // Noted before the parse, so the list includes the character that failed.
  read->push_back(text.at(0));
  const int tens = TRY(parse_digit(text.at(0)));
  read->push_back(text.at(1));
  const int ones = TRY(parse_digit(text.at(1)));
  return tens * 10 + ones;
}

TEST(Result, TryPassesValuesOnAndStopsAtTheFirstError) {
  std::vector<char> read;
  const Result<int> both = parse_two("42", &read);
  ASSERT_TRUE(both.ok());
  EXPECT_EQ(*both, 42);

  read.clear();
  const Result<int> first_bad = parse_two("x2", &read);
  ASSERT_FALSE(first_bad);
  EXPECT_EQ(first_bad.error().message, "not a digit: x");
  EXPECT_EQ(read, std::vector<char>{'x'});  // the second digit was never read
}

Result<void> check_positive(int n) {
  if (n <= 0) return Error{"not positive"};
  return {};
}

Result<void> check_all(const std::vector<int>& numbers, int* checked) {
  for (int n : numbers) {
    // With no value to unwrap, TRY stands as a statement. For {1, -1, 3} it returns at -1, leaving
    // the count at 1.
    TRY(check_positive(n));
    ++*checked;
  }
  return {};
}

TEST(Result, VoidResultsPropagateThroughTry) {
  int checked = 0;
  EXPECT_TRUE(check_all({1, 2, 3}, &checked).ok());
  EXPECT_EQ(checked, 3);

  checked = 0;
  const Result<void> failed = check_all({1, -1, 3}, &checked);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().message, "not positive");
  EXPECT_EQ(checked, 1);
}

struct Shape {
  virtual ~Shape() = default;
  virtual int sides() const = 0;
};
struct Square : Shape {
  int sides() const override { return 4; }
};

Result<std::unique_ptr<Shape>> make_shape(bool ok) {
  if (!ok) return Error{"no shape"};
  return std::make_unique<Square>();  // converts to the base's pointer
}

Result<int> sides_of(bool ok) {
  // The Result is a temporary here, so the pointer has to be moved out of it; a copy would not
  // compile.
  std::unique_ptr<Shape> shape = TRY(make_shape(ok));  // move-only values move out
  return shape->sides();
}

TEST(Result, MoveOnlyAndConvertibleValues) {
  EXPECT_EQ(sides_of(true).value(), 4);
  EXPECT_EQ(sides_of(false).error().message, "no shape");
}

// A subsystem's own error type, with a code its callers branch on.
enum class LoadCode { Missing, Corrupt };
struct LoadError {
  LoadCode code;
  std::string message;
};

Result<std::string, LoadError> load(bool present) {
  if (!present) return LoadError{LoadCode::Missing, "settings.db: not found"};
  return std::string("text");
}

Result<std::size_t, LoadError> load_size(bool present) {
  // The error type must be LoadError here too, so that the code passes through unchanged.
  return TRY(load(present)).size();
}

TEST(Result, CustomErrorTypesCarryTheirCode) {
  EXPECT_EQ(load_size(true).value(), 4u);
  const auto missing = load_size(false);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, LoadCode::Missing);
}

// A TRY in another's argument: each unwraps its own Result.
Result<int> digit_after(char c) {
  // The inner TRY runs first. '3' gives 3, '1' + 3 is '4', and the result is 4. '9' passes the
  // inner parse but makes ':', the character after '9', which the outer one refuses. 'x' never
  // gets past the inner one.
  return TRY(parse_digit(static_cast<char>('1' + TRY(parse_digit(c)))));
}

TEST(Result, TriesNest) {
  EXPECT_EQ(digit_after('3').value(), 4);
  EXPECT_EQ(digit_after('9').error().message, "not a digit: :");
  EXPECT_EQ(digit_after('x').error().message, "not a digit: x");
}

TEST(Result, ValueOrAndErrorContext) {
  EXPECT_EQ(parse_digit('7').value_or(-1), 7);
  EXPECT_EQ(parse_digit('?').value_or(-1), -1);
  // at() puts the place in front of the message, so the caller can add context that the parser
  // lacks.
  EXPECT_EQ(parse_digit('?').error().at("level.json").message, "level.json: not a digit: ?");
}

TEST(ResultDeathTest, ReadingTheWrongSideStopsWithALine) {
  // The pattern is a regular expression, hence the escaped parentheses. The statement runs in a
  // child process, so the test itself survives.
  EXPECT_DEATH((void)parse_digit('?').value(), "value\\(\\) read from an error");
  EXPECT_DEATH((void)parse_digit('1').error(), "error\\(\\) read from a value");
}

}  // namespace
}  // namespace engine
