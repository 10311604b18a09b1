#pragma once

// Persistent preference store: integers, floats and strings by key.
//
// A key holds one value of one type. Reading a key with another type than the one stored
// reads as absent (`std::nullopt`); `has` reports the key whatever its type.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class PreferenceStore {
 public:
  virtual ~PreferenceStore() = default;

  virtual std::optional<std::int32_t> get_int(std::string_view key) const = 0;
  virtual std::optional<float> get_float(std::string_view key) const = 0;
  virtual std::optional<std::string> get_string(std::string_view key) const = 0;
  virtual bool has(std::string_view key) const = 0;

  // Each write is committed on its own: once it has returned true, the value survives a
  // crash. False means it was not committed (a read-only or busy store): reads in this
  // process still see it, and the store tries to commit it again at its next write.
  virtual bool set_int(std::string_view key, std::int32_t value) = 0;
  virtual bool set_float(std::string_view key, float value) = 0;
  virtual bool set_string(std::string_view key, std::string_view value) = 0;
  virtual bool remove(std::string_view key) = 0;
};

}  // namespace engine
