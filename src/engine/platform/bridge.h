#pragma once

// Calling the platform's own classes by name: create an object of a class, read a static
// field, call a static or an instance method. On Android this reaches the Java classes
// (the share sheet is an `android.content.Intent` started on the current activity); the
// game names classes and members as the platform spells them.
//
// A platform says which classes it has (`has_class`); a caller skips what needs a class
// the platform lacks. Calls are made on the main thread. A call the platform cannot make
// (no such class, member or object) returns an empty value; failures never throw.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// An object of the platform, valid until the bridge ends or the object is released.
// Id 0 is no object.
struct BridgeObject {
  std::uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(BridgeObject, BridgeObject) = default;
};

// A value passed to or returned by the platform: nothing, a bool, an int, a string or an
// object.
using BridgeValue = std::variant<std::monostate, bool, std::int32_t, std::string, BridgeObject>;
using BridgeArgs = std::vector<BridgeValue>;

class PlatformBridge {
 public:
  virtual ~PlatformBridge() = default;

  virtual bool has_class(std::string_view class_name) const = 0;
  // The application's current activity: the window from which platform screens start.
  virtual BridgeObject current_activity() = 0;
  // A new object of `class_name`, made with the constructor that takes `args`.
  virtual BridgeObject new_object(std::string_view class_name, const BridgeArgs& args) = 0;
  virtual BridgeValue get_static(std::string_view class_name, std::string_view field) = 0;
  virtual BridgeValue call_static(std::string_view class_name, std::string_view method,
                                  const BridgeArgs& args) = 0;
  virtual BridgeValue call(BridgeObject object, std::string_view method,
                           const BridgeArgs& args) = 0;
  // Frees the platform's side of `object`; the id is not used again.
  virtual void release(BridgeObject object) = 0;
};

// The object a value holds, or no object.
inline BridgeObject object_of(const BridgeValue& value) {
  const auto* object = std::get_if<BridgeObject>(&value);
  return object ? *object : BridgeObject{};
}

}  // namespace engine
