#pragma once

// Objects and the weak handles that observe them.
//
// Every game object and component is an `Object`. A `Ref<T>` observes one; it reads as
// empty from the moment the object is destroyed, although the memory itself is only
// freed at the end of the frame (so code still running on a destroyed object is safe).
//
// Using an empty Ref through `->` or `*` is a bug in the caller, checked in every build:
// it throws EmptyRef ("used an empty Ref: ..."). In a task that ends the task with that
// line and the game goes on; anywhere else the command that runs the engine stops with it.
// Code that may meet an empty Ref tests it first (`if (ref)`, `get()`).

#include <memory>
#include <stdexcept>
#include <type_traits>

namespace engine {

class Object;

class EmptyRef : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Throws EmptyRef; out of line, so a dereference stays a test and a call.
[[noreturn]] void empty_ref_used();

// Shared between an object and every handle to it; the object clears `target` when it
// is destroyed.
struct Lifeline {
  Object* target = nullptr;
};

class Object {
 public:
  Object() : lifeline_(std::make_shared<Lifeline>(Lifeline{this})) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { lifeline_->target = nullptr; }

  // False once the object has been destroyed (its handles read as empty).
  bool alive() const { return lifeline_->target != nullptr; }

 protected:
  // Makes every handle read as empty. Called by the runtime when the object is destroyed.
  void sever() { lifeline_->target = nullptr; }

 private:
  template <typename T>
  friend class Ref;
  std::shared_ptr<Lifeline> lifeline_;
};

template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  // Explicit: a raw pointer becomes a handle where the code says so.
  explicit Ref(T* object) : line_(object ? object->lifeline_ : nullptr) {}
  Ref(T& object) : line_(object.lifeline_) {}
  template <typename U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}
  template <typename U>
  requires std::is_base_of_v<T, U> Ref(const std::unique_ptr<U>& owner) : Ref(owner.get()) {}

  T* get() const {
    if (!line_ || !line_->target) return nullptr;
    return static_cast<T*>(line_->target);
  }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const {
    T* p = get();
    if (!p) [[unlikely]]
      empty_ref_used();
    return p;
  }
  T& operator*() const { return *operator->(); }
  void reset() { line_.reset(); }

  // Two handles are equal when they observe the same live object, or are both empty.
  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

 private:
  std::shared_ptr<Lifeline> line_;
};

}  // namespace engine
