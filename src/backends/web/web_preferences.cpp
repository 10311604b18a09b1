/*
 * Holds typed preferences in a map and mirrors each change to the browser's storage as tagged
 * text. The constructor decodes the stored rows once, and from then on the getters read memory
 * only. The setters and remove meet in write, which updates the map, queues the change under its
 * key and calls flush. flush sends the queue only while this tab holds the store, and whatever is
 * not taken stays queued for a later call.
 */
#include "backends/web/web_preferences.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "engine/portable/charconv.h"

namespace engine::web {

namespace {

template <typename T>
std::optional<T> number_in(std::string_view text) {
  T value{};
  const char* first = text.data();
  const char* last = text.data() + text.size();
  std::from_chars_result read;
  if constexpr (std::is_same_v<T, float>) {
    read = portable::from_chars(first, last, value);
  } else {
    read = std::from_chars(first, last, value);
  }
  // The whole text has to be the number: "12x" stops at the x, so the end pointer differs from
  // `last` and the result is nothing. An integer out of range, such as 2147483648, is refused
  // through the error code.
  if (read.ec != std::errc() || read.ptr != last || first == last) return std::nullopt;
  return value;
}

// A stored text that is none of the three reads as absent, as a damaged row does on the
// desktop, and the key is still there.
auto value_of(std::string_view text) {
  using Value = std::variant<std::monostate, std::int32_t, float, std::string>;
  // The tag and colon take two characters: "i:42" leaves the body "42", while "s:" alone is a
  // valid empty string.
  if (text.size() < 2 || text[1] != ':') return Value{};
  const std::string_view body = text.substr(2);
  switch (text[0]) {
    case 'i':
      if (auto n = number_in<std::int32_t>(body)) return Value{*n};
      break;
    case 'f':
      // A number that parses but is infinite or not a number reads as absent.
      if (auto n = number_in<float>(body); n && std::isfinite(*n)) return Value{*n};
      break;
    case 's':
      return Value{std::string(body)};
  }
  return Value{};
}

}  // namespace

std::string preference_text_of(std::int32_t value) {
  return "i:" + std::to_string(value);
}
std::string preference_text_of(float value) {
  return "f:" + portable::shortest_text(value);
}
std::string preference_text_of(std::string_view value) {
  return "s:" + std::string(value);
}

WebPreferences::WebPreferences(std::unique_ptr<BrowserStorage> storage, LogFunction log)
    : storage_(std::move(storage)), log_(std::move(log)) {
  for (auto& [key, text] : storage_->load()) values_.insert_or_assign(key, value_of(text));
}

const WebPreferences::Value* WebPreferences::find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

std::optional<std::int32_t> WebPreferences::get_int(std::string_view key) const {
  const Value* v = find(key);
  // The type has to match exactly, with no conversion: a key set as a float gives nothing here,
  // though has() is still true for it.
  if (const auto* n = v ? std::get_if<std::int32_t>(v) : nullptr) return *n;
  return std::nullopt;
}

std::optional<float> WebPreferences::get_float(std::string_view key) const {
  const Value* v = find(key);
  if (const auto* n = v ? std::get_if<float>(v) : nullptr) return *n;
  return std::nullopt;
}

std::optional<std::string> WebPreferences::get_string(std::string_view key) const {
  const Value* v = find(key);
  if (const auto* s = v ? std::get_if<std::string>(v) : nullptr) return *s;
  return std::nullopt;
}

bool WebPreferences::has(std::string_view key) const {
  return find(key) != nullptr;
}

bool WebPreferences::set_int(std::string_view key, std::int32_t value) {
  return write(key, value, preference_text_of(value));
}

bool WebPreferences::set_float(std::string_view key, float value) {
  return write(key, value, preference_text_of(value));
}

bool WebPreferences::set_string(std::string_view key, std::string_view value) {
  return write(key, std::string(value), preference_text_of(value));
}

bool WebPreferences::remove(std::string_view key) {
  // The erase is queued even when memory lacks the key, and the empty optional passed as text is
  // what marks it as an erase.
  if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
  return write(key, std::monostate{}, std::nullopt);
}

bool WebPreferences::write(std::string_view key, Value value, std::optional<std::string> text) {
  // Without a text the change is a removal, so the monostate must not enter the map, or has()
  // would still find the key.
  if (text) values_.insert_or_assign(std::string(key), std::move(value));
  // One entry a key, so a later change replaces a waiting one: setting 1 and then 2 while the
  // store is pending leaves only "i:2" to write.
  pending_.insert_or_assign(std::string(key), std::move(text));
  // The result covers the whole queue, so a call can return false because an earlier key is still
  // refused.
  return flush();
}

bool WebPreferences::flush() {
  switch (storage_->holder()) {
    case StoreHolder::Pending:
      return false;  // written once the page holds the store
    case StoreHolder::OtherTab:
      if (!said_other_tab_)
        say("preferences: the game is already open in another tab; this tab saves nothing");
      said_other_tab_ = true;
      return false;
    case StoreHolder::ThisTab:
      break;
  }
  // The first refusal ends the pass: if "a" is refused, "b" is not tried and both stay queued. An
  // entry leaves the queue only once storage has taken it.
  for (auto it = pending_.begin(); it != pending_.end();) {
    const bool taken =
        it->second ? storage_->write(it->first, *it->second) : storage_->erase(it->first);
    if (!taken) {
      if (!said_full_)
        say("preferences: the browser did not take a write (its storage for this site is "
            "full or off); " +
            std::to_string(pending_.size()) +
            " kept in this tab and written again with the next one");
      said_full_ = true;
      return false;
    }
    it = pending_.erase(it);
  }
  if (said_full_) say("preferences: the browser takes writes again; every kept write is saved");
  // Clearing the flag lets a later refusal be logged again.
  said_full_ = false;
  return true;
}

void WebPreferences::say(std::string line) {
  if (log_) log_(line);
}

}  // namespace engine::web
