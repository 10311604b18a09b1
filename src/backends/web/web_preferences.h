#pragma once

// The web build's preference store: every value in memory, read from the browser's
// storage at boot and written through to it at each write.
//
// Implements: PreferenceStore with typed values ("i:", "f:" and "s:" before the text of
// an integer, a float as std::to_chars writes it, a string), one committed write per call.
// A write the browser does not take (its quota is full, storage is off for the site)
// returns false, is said once on the log until a write gets through again, stays readable
// in this tab and is written again with the next write, as on the desktop. While the page
// still asks for the store's lock, writes wait in memory (false); a tab that finds the game
// open in another tab of the same site writes nothing, says so once, and plays on with its
// values in memory (the page tells the player, web/storage.js).
// Does not implement: threads (main thread only).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "backends/web/browser_storage.h"
#include "engine/platform/preferences.h"

namespace engine::web {

class WebPreferences final : public PreferenceStore {
 public:
  using LogFunction = std::function<void(std::string_view line)>;

  explicit WebPreferences(std::unique_ptr<BrowserStorage> storage, LogFunction log = {});

  std::optional<std::int32_t> get_int(std::string_view key) const override;
  std::optional<float> get_float(std::string_view key) const override;
  std::optional<std::string> get_string(std::string_view key) const override;
  bool has(std::string_view key) const override;

  bool set_int(std::string_view key, std::int32_t value) override;
  bool set_float(std::string_view key, float value) override;
  bool set_string(std::string_view key, std::string_view value) override;
  bool remove(std::string_view key) override;

  // Writes waiting for the browser to take them.
  std::size_t waiting() const { return pending_.size(); }

 private:
  // std::monostate: a stored text that is none of the three (it reads as absent).
  using Value = std::variant<std::monostate, std::int32_t, float, std::string>;

  bool write(std::string_view key, Value value, std::optional<std::string> text);
  // Writes what waits, in key order; true when nothing waits any more.
  bool flush();
  void say(std::string line);
  const Value* find(std::string_view key) const;

  std::unique_ptr<BrowserStorage> storage_;
  LogFunction log_;
  std::map<std::string, Value, std::less<>> values_;
  std::map<std::string, std::optional<std::string>, std::less<>> pending_;  // null: erase
  bool said_full_ = false;
  bool said_other_tab_ = false;
};

// The stored text of a value.
std::string preference_text_of(std::int32_t value);
std::string preference_text_of(float value);
std::string preference_text_of(std::string_view value);

}  // namespace engine::web
