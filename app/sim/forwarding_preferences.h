#pragma once

// The preference store one simulated process sees: it forwards to the store that outlives
// every process (memory or SQLite) and reports each write with whether the store committed
// it, so the trace shows what the game wrote (and what it failed to) and a `launch` after
// `quit` finds what the last process stored.

#include <functional>
#include <string_view>

#include "engine/platform/preferences.h"

namespace sim {

class ForwardingPreferences final : public engine::PreferenceStore {
 public:
  // `value` is the written value as trace text (escaped), or "-" for a removal; `committed`
  // is false when the store did not commit the write.
  using WriteListener =
      std::function<void(std::string_view key, std::string_view value, bool committed)>;

  ForwardingPreferences(engine::PreferenceStore& store, WriteListener on_write)
      : store_(store), on_write_(std::move(on_write)) {}

  std::optional<std::int32_t> get_int(std::string_view key) const override {
    return store_.get_int(key);
  }
  std::optional<float> get_float(std::string_view key) const override {
    return store_.get_float(key);
  }
  std::optional<std::string> get_string(std::string_view key) const override {
    return store_.get_string(key);
  }
  bool has(std::string_view key) const override { return store_.has(key); }

  // The process has ended: later writes (its teardown) are dropped.
  void close() { closed_ = true; }

  bool set_int(std::string_view key, std::int32_t value) override;
  bool set_float(std::string_view key, float value) override;
  bool set_string(std::string_view key, std::string_view value) override;
  bool remove(std::string_view key) override;

 private:
  engine::PreferenceStore& store_;
  WriteListener on_write_;
  bool closed_ = false;
};

}  // namespace sim
