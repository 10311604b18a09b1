#pragma once

// Components: behaviour attached to a game object.
//
// Hook contract (the engine calls these; derived classes override what they need):
//   awake               once, the first time the object is active in the hierarchy
//   on_enable           each time the component becomes enabled and active in the hierarchy
//   start               once, before the component's first update
//   update              every frame while enabled and active in the hierarchy (a class
//                       without an update of its own is called once and then passed
//                       over, so an override never calls Component::update)
//   on_disable          each time it stops being enabled and active in the hierarchy
//   on_destroy          once, when destroyed (only if awake ran)
//   on_application_focus(bool)  when the application gains or loses focus
//
// Waiting tasks started on a component all end when its object becomes inactive in the
// hierarchy or is destroyed. Delayed calls survive deactivation but never run after the
// component is destroyed.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"
#include "engine/task_handle.h"

namespace engine {

class Engine;
class GameObject;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  GameObject& game_object() const { return *object_; }
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled and its object active in the hierarchy.
  bool is_active_and_enabled() const;

  // Destroys this component only; its object stays.
  void destroy();

  // --- Waiting tasks ------------------------------------------------------------------
  // Runs the task's first step at once, up to its first wait. A task cannot start on an
  // object that is inactive in the hierarchy: it is dropped with a log line.
  TaskHandle start_task(Task task);
  void stop_task(TaskHandle handle);
  void stop_all_tasks();
  std::size_t running_task_count() const;

  // --- Delayed calls by name ----------------------------------------------------------
  // `fn` runs after `delay` seconds (a delay <= 0: on the next frame). Calls that fall due
  // in the same frame run in due-time order, ties in the order they were scheduled.
  void invoke(std::string_view name, double delay, std::function<void()> fn);
  void cancel_invoke(std::string_view name);
  void cancel_invoke();
  bool is_invoking(std::string_view name) const;
  bool is_invoking() const;

  // Convenience for game code.
  void log(std::string_view text) const;
  double time() const;
  float delta_time() const;

 protected:
  virtual void awake() {}
  virtual void on_enable() {}
  virtual void start() {}
  // Reached only by a class with no update of its own: every frame's call of it would be
  // an indirect call doing nothing (on WebAssembly, a costly one), so the engine stops.
  virtual void update() { no_update_ = true; }
  virtual void on_disable() {}
  virtual void on_destroy() {}
  virtual void on_application_focus(bool /*focused*/) {}

 private:
  friend class Engine;
  friend class GameObject;
  friend class InvokeQueue;
  friend class TaskScheduler;

  GameObject* object_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;  // on_enable has run without a matching on_disable
  bool start_queued_ = false;
  bool destroyed_ = false;
  bool no_update_ = false;  // its class has no update of its own (seen on the first call)
  int update_slot_ = -1;    // position in the engine's update list, or -1
  std::vector<TaskHandle> tasks_;
  // Where the engine's delayed-call queue lists this component's calls (its own index).
  std::uint32_t invoke_list_ = UINT32_MAX;
};

}  // namespace engine
