/*
 * Sends each write to the wrapped store, then passes the committed value as text to the listener
 * through `notify`.
 */
#include "backends/headless/observed_preferences.h"

#include "engine/portable/charconv.h"

namespace engine::headless {

std::string preference_text(std::int32_t value) {
  return std::to_string(value);
}

std::string preference_text(float value) {
  // std::to_string would give six decimals: "0.500000" for 0.5, and "0.000000" for 1e-7.
  return engine::portable::shortest_text(value);
}

void ObservedPreferences::notify(std::string_view key, std::optional<std::string> value) {
  // Calling an empty std::function throws, so without a listener this does nothing.
  if (on_write_) on_write_(key, std::move(value));
}

bool ObservedPreferences::set_int(std::string_view key, std::int32_t value) {
  if (!store_->set_int(key, value)) return false;
  notify(key, preference_text(value));
  return true;
}

bool ObservedPreferences::set_float(std::string_view key, float value) {
  if (!store_->set_float(key, value)) return false;
  notify(key, preference_text(value));
  return true;
}

bool ObservedPreferences::set_string(std::string_view key, std::string_view value) {
  if (!store_->set_string(key, value)) return false;
  notify(key, std::string(value));
  return true;
}

bool ObservedPreferences::remove(std::string_view key) {
  if (!store_->remove(key)) return false;
  // No value marks a removal, which keeps it apart from setting an empty string.
  notify(key, std::nullopt);
  return true;
}

}  // namespace engine::headless
