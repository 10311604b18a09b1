/*
 * Spells each PackError as its enumerator, in views of literals that never expire.
 */
#include "engine/platform/packs.h"

namespace engine {

std::string_view to_string(PackError error) {
  switch (error) {
    case PackError::None:
      return "None";
    case PackError::NetworkUnavailable:
      return "NetworkUnavailable";
    case PackError::NotFound:
      return "NotFound";
    case PackError::Corrupt:
      return "Corrupt";
    case PackError::InsufficientStorage:
      return "InsufficientStorage";
    case PackError::Internal:
      return "Internal";
  }
  // Reached only by a value outside the enumerators, such as a cast integer.
  return "Unknown";
}

}  // namespace engine
