/*
 * Each write goes to the lasting store first and to the listener second, because the listener is
 * told whether the store committed it. Once closed, a write returns false and reaches neither. An
 * empty listener is allowed and skipped.
 */
#include "sim/forwarding_preferences.h"

#include <string>

#include "sim/trace.h"

namespace sim {

bool ForwardingPreferences::set_int(std::string_view key, std::int32_t value) {
  if (closed_) return false;
  const bool committed = store_.set_int(key, value);
  if (on_write_) on_write_(key, std::to_string(value), committed);
  return committed;
}

bool ForwardingPreferences::set_float(std::string_view key, float value) {
  if (closed_) return false;
  const bool committed = store_.set_float(key, value);
  if (on_write_) on_write_(key, format_float(value), committed);
  return committed;
}

bool ForwardingPreferences::set_string(std::string_view key, std::string_view value) {
  if (closed_) return false;
  const bool committed = store_.set_string(key, value);
  // The store has already received the raw value; only the reported text is escaped.
  if (on_write_) on_write_(key, escape(value), committed);
  return committed;
}

bool ForwardingPreferences::remove(std::string_view key) {
  if (closed_) return false;
  const bool committed = store_.remove(key);
  if (on_write_) on_write_(key, "-", committed);
  return committed;
}

}  // namespace sim
