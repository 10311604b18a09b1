#pragma once

// How every pack function that can fail says so: a Result<T> holds either its value or a
// PackFailure, which is a PackError code and a message for the log. Callers branch on the
// code, never on the message's text.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "engine/platform/packs.h"

namespace engine::desktop {

struct PackFailure {
  PackError code = PackError::Internal;
  std::string message;
  // A shutdown ended the work (code Internal): nothing is wrong with the source or the data.
  bool stopped = false;
  // Said before in the same words for the same cause: not logged again.
  bool said = false;

  // The same failure with `where` in front of its message ("set2.zip: " + message).
  PackFailure at(std::string_view where) const& {
    return PackFailure{code, std::string(where) + ": " + message, stopped, said};
  }
};

inline PackFailure pack_failure(PackError code, std::string message) {
  return PackFailure{code, std::move(message), false, false};
}
inline PackFailure stopped_failure() {
  return PackFailure{PackError::Internal, "stopped", true, false};
}

template <typename T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, PackFailure>);

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit
  Result(PackFailure failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const PackFailure& failure() const& { return std::get<1>(state_); }
  PackFailure&& failure() && { return std::get<1>(std::move(state_)); }
  PackError error() const { return ok() ? PackError::None : failure().code; }

 private:
  std::variant<T, PackFailure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(PackFailure failure) : failure_(std::move(failure)), ok_(false) {}  // NOLINT: implicit

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const PackFailure& failure() const& { return failure_; }
  PackFailure&& failure() && { return std::move(failure_); }
  PackError error() const { return ok_ ? PackError::None : failure_.code; }

 private:
  PackFailure failure_;
  bool ok_ = true;
};

}  // namespace engine::desktop
