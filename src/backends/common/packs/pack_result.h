#pragma once

// How every pack function that can fail says so: a Result<T> holds either its value or a
// PackFailure, which is a PackError code and a message for the log. Callers branch on the
// code, never on the message's text.

#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/packs.h"
#include "engine/result.h"

namespace engine::common {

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

// The engine's Result with the packs' own error type (engine/result.h): callers branch on
// `error().code`.
template <typename T>
using Result = engine::Result<T, PackFailure>;

}  // namespace engine::common
