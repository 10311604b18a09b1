#pragma once

// A preference store in memory: the engine's own for a platform without one, and the
// headless backend's for tests and simulated runs.
//
// Implements: PreferenceStore (one value of one type per key; another type reads as
// absent). Does not implement: persistence (it lasts as long as the object).

#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "engine/platform/preferences.h"

namespace engine {

class MemoryPreferences final : public PreferenceStore {
 public:
  using Value = std::variant<std::int32_t, float, std::string>;

  std::optional<std::int32_t> get_int(std::string_view key) const override;
  std::optional<float> get_float(std::string_view key) const override;
  std::optional<std::string> get_string(std::string_view key) const override;
  bool has(std::string_view key) const override;

  bool set_int(std::string_view key, std::int32_t value) override;
  bool set_float(std::string_view key, float value) override;
  bool set_string(std::string_view key, std::string_view value) override;
  bool remove(std::string_view key) override;

  // Every key with its value, in key order.
  const std::map<std::string, Value, std::less<>>& values() const { return values_; }

 private:
  template <typename T>
  std::optional<T> get(std::string_view key) const;
  void set(std::string_view key, Value value);

  std::map<std::string, Value, std::less<>> values_;
};

}  // namespace engine
