#pragma once

// How a function that can fail says so when its caller must decide what happens next: a
// Result<T, E> holds either the value or the error. TRY(expr) unwraps a Result and hands an
// error straight back to the caller, so a chain of steps reads as a straight line:
//
//   Result<Config> load(const path& file) {
//     std::string text = TRY(read_text(file));
//     return TRY(parse_config(text));
//   }
//
// Error is the plain kind: one line for the log. A subsystem whose callers branch on the
// kind of failure gives its own error type (a code and a message) as E. Callers branch on
// codes, never on a message's text.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace engine {

struct Error {
  std::string message;

  // The same error with `where` in front ("settings.db: " + message).
  Error at(std::string_view where) const& { return Error{std::string(where) + ": " + message}; }
  bool operator==(const Error&) const = default;
};

namespace result_detail {
// Reading the value of an error (or the error of a value) is a bug in the caller; it stops
// with a line that says which, in every build.
[[noreturn]] inline void misuse(const char* what) {
  std::fprintf(stderr, "Result: %s\n", what);
  std::abort();
}
}  // namespace result_detail

template <typename T, typename E = Error>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::decay_t<T>, std::decay_t<E>>,
                "a Result's value and error types must differ");
  static_assert(!std::is_reference_v<T>, "hold a pointer or Ref instead of a reference");

 public:
  // Implicit both ways, so `return value;` and `return Error{...};` both read naturally.
  // The first is never a copy or a move of a Result: its constraint leaves those to the
  // implicit ones.
  template <typename U = T>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Result> &&
           !std::is_same_v<std::decay_t<U>, E>)
      // NOLINTNEXTLINE(google-explicit-constructor,bugprone-forwarding-reference-overload)
      Result(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(E error)  // NOLINT(google-explicit-constructor)
      : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return *get_value(); }
  const T& value() const& { return *get_value(); }
  T&& value() && { return std::move(*get_value()); }
  T release_value() { return std::move(*get_value()); }
  template <typename U>
  T value_or(U&& fallback) const& {
    return ok() ? *get_value() : static_cast<T>(std::forward<U>(fallback));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return get_value(); }
  const T* operator->() const { return get_value(); }

  const E& error() const& { return *get_error(); }
  E release_error() { return std::move(*get_error()); }

 private:
  T* get_value() {
    if (!ok()) result_detail::misuse("value() read from an error");
    return &std::get<0>(state_);
  }
  const T* get_value() const {
    if (!ok()) result_detail::misuse("value() read from an error");
    return &std::get<0>(state_);
  }
  E* get_error() {
    if (ok()) result_detail::misuse("error() read from a value");
    return &std::get<1>(state_);
  }
  const E* get_error() const {
    if (ok()) result_detail::misuse("error() read from a value");
    return &std::get<1>(state_);
  }

  std::variant<T, E> state_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error)  // NOLINT(google-explicit-constructor)
      : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  void value() const {
    if (!ok_) result_detail::misuse("value() read from an error");
  }
  void release_value() const { value(); }
  const E& error() const& {
    if (ok_) result_detail::misuse("error() read from a value");
    return error_;
  }
  E release_error() {
    if (ok_) result_detail::misuse("error() read from a value");
    return std::move(error_);
  }

 private:
  E error_{};
  bool ok_ = true;
};

}  // namespace engine

// Evaluates `expr` (a Result); an error returns from the enclosing function at once (which
// must return a Result with the same error type, or one it converts to); a value is the
// value of the whole expression. A GNU statement expression, which GCC and clang both
// take; __extension__ keeps -Wpedantic quiet about it. Each use names its temporary
// afresh, so a TRY inside another's argument shadows nothing. Not for coroutines (they
// co_return).
#define TRY(expr) ENGINE_TRY_WITH_(expr, ENGINE_TRY_NAME_(engine_try_result_, __COUNTER__))
#define ENGINE_TRY_NAME_(prefix, n) ENGINE_TRY_JOIN_(prefix, n)
#define ENGINE_TRY_JOIN_(prefix, n) prefix##n
// `result` is a name, which parentheses would not leave one.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ENGINE_TRY_WITH_(expr, result)                          \
  __extension__({                                               \
    auto result = (expr);                                       \
    if (!result.ok()) return std::move(result).release_error(); \
    std::move(result).release_value();                          \
  })
// NOLINTEND(bugprone-macro-parentheses)
