#pragma once

// The engine: owns the scene, the clocks, the schedulers, the UI and media systems and the
// platform seams, and runs frames (`step`). Everything here runs on one main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/clock.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/observer.h"
#include "engine/platform/platform.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/scene_manager.h"
#include "engine/ui/pointer.h"

namespace engine {

// Held behind pointers, so that their headers (and the private ones they include) reach
// only the files that use them: touching the scheduler rebuilds a handful of objects.
class UiSystem;
class MediaSystem;
class TaskScheduler;
class InvokeQueue;

class Engine {
 public:
  // Seams the platform leaves empty are filled with the engine's null implementations
  // (engine/platform/null_platform.h), so every seam is always there.
  explicit Engine(Platform platform, std::unique_ptr<Clock> clock = std::make_unique<FixedClock>(),
                  std::uint64_t seed = 0);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // --- Frames -------------------------------------------------------------------------
  void step();
  double time() const { return time_; }
  float delta_time() const { return static_cast<float>(delta_); }
  std::int64_t frame_count() const { return frame_; }

  // --- Objects ------------------------------------------------------------------------
  // A new active object, last child of `parent` (null: a root of the current scene).
  GameObject& create_object(std::string name, GameObject* parent = nullptr);
  // Destroys an object with its subtree: on_disable where live, its tasks and delayed
  // calls end, on_destroy; handles read as empty at once; memory is freed at frame end.
  void destroy(GameObject& object);
  void destroy(Component& component);
  // Keeps a root object (moved to the root if needed) across scene loads.
  void dont_destroy_on_load(GameObject& object);
  // Builds a fresh copy of a template under `parent`; its hooks run once it is complete.
  GameObject& instantiate(const Prefab& prefab, GameObject* parent = nullptr);
  // Root objects: the current scene's, then those kept across loads.
  std::vector<GameObject*> roots() const;
  // Tools and tests: the object at a full "/"-joined path, or null; and every object
  // whose path ends with the "/"-joined `tail` (whole names only).
  GameObject* find(std::string_view path) const;
  std::vector<GameObject*> find_by_path_tail(std::string_view tail) const;

  // --- Input --------------------------------------------------------------------------
  // Queued and dispatched in the next frame's input phase.
  void post_pointer(const PointerEvent& event);
  void post_focus(bool focused);

  // --- Services -----------------------------------------------------------------------
  Platform& platform() { return platform_; }
  // The seams the engine filled with its null implementations, by name.
  const std::vector<std::string>& null_seams() const { return null_seams_; }
  PreferenceStore& preferences() { return *platform_.preferences; }
  Log& logger() { return log_; }
  void log(std::string_view line) { log_.write(line); }
  Random& random() { return random_; }
  SceneManager& scenes() { return scenes_; }
  UiSystem& ui() { return *ui_; }
  const UiSystem& ui() const { return *ui_; }
  MediaSystem& media() { return *media_; }
  const MediaSystem& media() const { return *media_; }
  // Include engine/task_scheduler.h or engine/invoke_queue.h to use them.
  TaskScheduler& tasks() { return *tasks_; }
  InvokeQueue& invokes() { return *invokes_; }
  void set_renderer(Renderer* renderer) { renderer_ = renderer; }
  void add_observer(EngineObserver* observer);
  void remove_observer(EngineObserver* observer);
  const std::vector<EngineObserver*>& observers() const { return observers_; }

  // Destroys every object now, including those kept across loads (a process ending).
  void clear();

  // --- Change counts, for caches of what the scene looks like -------------------------
  // `structure_version` moves when an object is created, destroyed, renamed, moved or
  // reordered, or a component is added or removed (what a path or component lookup reads).
  // `layout_version` moves with it and whenever anything the UI layout or draw list reads
  // may have changed: activation, enabling, transforms, rect and canvas settings.
  std::uint64_t structure_version() const { return structure_version_; }
  std::uint64_t layout_version() const { return layout_version_; }
  void note_structure_change() {
    ++structure_version_;
    ++layout_version_;
  }
  void note_layout_change() { ++layout_version_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;

  // Building scenes and templates defers activation hooks until the build completes.
  void begin_build();
  void end_build();
  bool building() const { return build_depth_ > 0; }

  // Activation bookkeeping, called by GameObject / Component.
  void activate_subtree(GameObject& object);
  void deactivate_subtree(GameObject& object);
  void disable_subtree(GameObject& object);
  void stop_subtree_tasks(GameObject& object);
  void enable_component(Component& component);
  void disable_component(Component& component);
  void release_component(Component& component);  // tasks, delayed calls, update slot
  void destroy_subtree(GameObject& object);
  void replace_scene();  // destroys all non-kept roots
  std::unique_ptr<GameObject> detach(GameObject& object);
  // The list that holds `object`: its parent's children, or a root list.
  std::vector<std::unique_ptr<GameObject>>& siblings(const GameObject& object);

  void run_starts();
  void run_updates();
  void dispatch_input();
  void compact_updates();

  Platform platform_;
  std::vector<std::string> null_seams_;
  std::unique_ptr<Clock> clock_;
  Log log_;
  Random random_;
  std::unique_ptr<TaskScheduler> tasks_;
  std::unique_ptr<InvokeQueue> invokes_;
  SceneManager scenes_;
  std::unique_ptr<UiSystem> ui_;
  std::unique_ptr<MediaSystem> media_;
  Renderer* renderer_ = nullptr;
  std::vector<EngineObserver*> observers_;

  std::uint64_t structure_version_ = 0;
  std::uint64_t layout_version_ = 0;
  double time_ = 0;
  double delta_ = 0;
  std::int64_t frame_ = 0;

  std::vector<std::unique_ptr<GameObject>> scene_roots_;
  std::vector<std::unique_ptr<GameObject>> kept_roots_;
  std::vector<std::unique_ptr<GameObject>> graveyard_;
  std::vector<std::unique_ptr<Component>> component_graveyard_;
  std::vector<Ref<Component>> pending_start_;
  std::vector<Component*> updates_;
  bool updates_dirty_ = false;
  int build_depth_ = 0;
  std::vector<Ref<GameObject>> built_roots_;

  std::vector<PointerEvent> pending_pointer_;
  std::vector<bool> pending_focus_;
};

}  // namespace engine
