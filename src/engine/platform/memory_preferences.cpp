/*
 * Typed getters and setters share one private read and one private write over a sorted map of
 * variants. A write replaces value and type together: after set_int and then set_float on one key,
 * get_int finds nothing.
 */
#include "engine/platform/memory_preferences.h"

namespace engine {

template <typename T>
std::optional<T> MemoryPreferences::get(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  // An int asked for as a float gives a null pointer here; nothing is converted.
  if (const T* value = std::get_if<T>(&it->second)) return *value;
  return std::nullopt;
}

void MemoryPreferences::set(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    // Only a new key is copied into an owned string; the lookup compares the view directly.
    values_.emplace(std::string(key), std::move(value));
  } else {
    it->second = std::move(value);
  }
}

std::optional<std::int32_t> MemoryPreferences::get_int(std::string_view key) const {
  return get<std::int32_t>(key);
}
std::optional<float> MemoryPreferences::get_float(std::string_view key) const {
  return get<float>(key);
}
std::optional<std::string> MemoryPreferences::get_string(std::string_view key) const {
  return get<std::string>(key);
}
bool MemoryPreferences::has(std::string_view key) const {
  return values_.contains(key);
}

bool MemoryPreferences::set_int(std::string_view key, std::int32_t value) {
  set(key, value);
  return true;
}
bool MemoryPreferences::set_float(std::string_view key, float value) {
  set(key, value);
  return true;
}
bool MemoryPreferences::set_string(std::string_view key, std::string_view value) {
  set(key, std::string(value));
  return true;
}
bool MemoryPreferences::remove(std::string_view key) {
  // Removing an absent key succeeds too.
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  return true;
}

}  // namespace engine
