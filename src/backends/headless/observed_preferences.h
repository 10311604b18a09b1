#pragma once

// A preference store that reports every write to a listener: a decorator over any store,
// for the simulator's trace and for tests that check what was written.
//
// Implements: PreferenceStore, forwarding every call to the wrapped store. The listener
// hears each set (the new value as text) and each remove (no value) that the wrapped store
// committed, after it did; a write that failed is not heard. Values are rendered with
// `preference_text`.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/preferences.h"

namespace engine::headless {

// The text of a written value: integers in decimal; floats as the shortest decimal that
// reads back as the same float ("0.5", "3", "1e+20", "-0", "inf", "nan"), the same on every
// platform; strings as they are.
std::string preference_text(std::int32_t value);
std::string preference_text(float value);

class ObservedPreferences final : public PreferenceStore {
 public:
  using WriteListener = std::function<void(std::string_view key, std::optional<std::string> value)>;

  ObservedPreferences(std::unique_ptr<PreferenceStore> store, WriteListener on_write)
      : store_(std::move(store)), on_write_(std::move(on_write)) {}

  PreferenceStore& inner() { return *store_; }

  std::optional<std::int32_t> get_int(std::string_view key) const override {
    return store_->get_int(key);
  }
  std::optional<float> get_float(std::string_view key) const override {
    return store_->get_float(key);
  }
  std::optional<std::string> get_string(std::string_view key) const override {
    return store_->get_string(key);
  }
  bool has(std::string_view key) const override { return store_->has(key); }

  bool set_int(std::string_view key, std::int32_t value) override;
  bool set_float(std::string_view key, float value) override;
  bool set_string(std::string_view key, std::string_view value) override;
  bool remove(std::string_view key) override;

 private:
  void notify(std::string_view key, std::optional<std::string> value);

  std::unique_ptr<PreferenceStore> store_;
  WriteListener on_write_;
};

}  // namespace engine::headless
