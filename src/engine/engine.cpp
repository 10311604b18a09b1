#include "engine/engine.h"

#include <algorithm>

#include "engine/invoke_queue.h"
#include "engine/media/media_system.h"
#include "engine/platform/null_platform.h"
#include "engine/task_scheduler.h"
#include "engine/ui/ui_system.h"

namespace engine {

Engine::Engine(Platform platform, std::unique_ptr<Clock> clock, std::uint64_t seed)
    : platform_(std::move(platform)),
      null_seams_(fill_empty_seams(platform_)),
      clock_(std::move(clock)),
      random_(seed),
      tasks_(std::make_unique<TaskScheduler>(log_)),
      invokes_(std::make_unique<InvokeQueue>()),
      scenes_(*this),
      ui_(std::make_unique<UiSystem>(*this)),
      media_(std::make_unique<MediaSystem>(*this)) {}

Engine::~Engine() {
  clear();
  graveyard_.clear();
  component_graveyard_.clear();
}

// [SECTION] The frame ----------------------------------------------------------------------

void Engine::step() {
  // 1. Advance the clock. Everything in this frame sees the same time; delayed calls and
  //    timers scheduled from here on fall due in a later frame at the soonest.
  delta_ = clock_->advance();
  time_ += delta_;
  ++frame_;
  invokes_->begin_frame();
  tasks_->begin_frame();
  log_.drain();  // lines written on other threads since the last frame

  // 2. Dispatch input: pointer events, keys and controllers, then focus changes.
  dispatch_input();

  // 3. Start components enabled since the last frame, before their first update.
  run_starts();

  // 4. Update every live, started component (components enabled during this phase wait
  //    for the next frame).
  run_updates();

  // 5. Resume waiting tasks whose wait is over: due timers, then frame and condition waits.
  tasks_->resume_ready(time_);

  // 6. Run due delayed calls in due-time order, ties in scheduling order.
  invokes_->run_due(time_);

  // 7. Finish scene loads: a completed load replaces the scene (the old objects are freed
  //    below, the new ones have run awake and on_enable and start next frame).
  scenes_.advance();

  // 8. Advance media: frame indexes, loop-point notifications, audio ends; then let the
  //    pack delivery move its requests on.
  media_->advance(time_, delta_);
  platform_.packs->poll(time_);

  // 9. Advance tweens; completion actions run here.
  platform_.tweener->advance(delta_);

  // 10. Free what was destroyed this frame. This comes last so that code that destroyed
  //     an object (even its own) could finish running on it.
  graveyard_.clear();
  component_graveyard_.clear();
  compact_updates();

  // 11. Render (window build only).
  if (renderer_) renderer_->render(*this);
}

void Engine::dispatch_input() {
  auto pointer = std::move(pending_pointer_);
  pending_pointer_.clear();
  for (const auto& event : pointer) ui_->dispatch(event);
  ui_->dispatch_navigation();

  auto focus = std::move(pending_focus_);
  pending_focus_.clear();
  for (bool focused : focus) {
    std::vector<Ref<Component>> live;
    for (Component* c : updates_) {
      if (c) live.emplace_back(c);
    }
    for (auto& ref : live) {
      if (ref && ref->live_) ref->on_application_focus(focused);
    }
  }
}

void Engine::run_starts() {
  auto queued = std::move(pending_start_);
  pending_start_.clear();
  for (auto& ref : queued) {
    Component* c = ref.get();
    if (!c) continue;
    c->start_queued_ = false;
    if (c->started_ || !c->live_) continue;  // a disabled one is queued again on enable
    c->started_ = true;
    c->start();
  }
}

void Engine::run_updates() {
  // Only the components present when the phase began; removals leave null entries.
  const std::size_t count = updates_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = updates_[i];
    if (c && c->started_ && !c->no_update_) c->update();
  }
}

void Engine::compact_updates() {
  if (!updates_dirty_) return;
  std::erase(updates_, nullptr);
  for (std::size_t i = 0; i < updates_.size(); ++i) updates_[i]->update_slot_ = static_cast<int>(i);
  updates_dirty_ = false;
}

void Engine::post_pointer(const PointerEvent& event) {
  pending_pointer_.push_back(event);
}

void Engine::post_focus(bool focused) {
  pending_focus_.push_back(focused);
}

// [SECTION] Objects --------------------------------------------------------------------------

GameObject& Engine::create_object(std::string name, GameObject* parent) {
  note_structure_change();
  auto object = std::make_unique<GameObject>(*this, std::move(name));
  GameObject& ref = *object;
  ref.parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(object));
  } else {
    scene_roots_.push_back(std::move(object));
    if (building()) built_roots_.emplace_back(ref);
  }
  ref.mark_layout_dirty();
  return ref;
}

std::vector<std::unique_ptr<GameObject>>& Engine::siblings(const GameObject& object) {
  if (object.parent_) return object.parent_->children_;
  for (const auto& kept : kept_roots_) {
    if (kept.get() == &object) return kept_roots_;
  }
  return scene_roots_;
}

std::unique_ptr<GameObject> Engine::detach(GameObject& object) {
  note_structure_change();
  auto& list = siblings(object);
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &object; });
  if (it == list.end()) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list.erase(it);
  return owned;
}

void Engine::destroy(GameObject& object) {
  if (!object.alive()) return;
  note_structure_change();
  // The whole subtree is disabled before any of it hears on_destroy.
  if (object.active_in_hierarchy()) disable_subtree(object);
  destroy_subtree(object);
  if (auto owned = detach(object)) graveyard_.push_back(std::move(owned));
}

void Engine::disable_subtree(GameObject& object) {
  std::vector<Ref<Component>> components(object.components_.begin(), object.components_.end());
  for (auto& ref : components) {
    if (ref && ref->live_) disable_component(*ref);
  }
  std::vector<Ref<GameObject>> children(object.children_.begin(), object.children_.end());
  for (auto& child : children) {
    if (child && child->active_self_) disable_subtree(*child);
  }
}

void Engine::destroy_subtree(GameObject& object) {
  // Hooks run top-down; a component disabled meanwhile still hears on_disable first.
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (c.destroyed_) continue;
    if (c.live_) disable_component(c);
    release_component(c);
    c.destroyed_ = true;
    if (c.awoken_) c.on_destroy();
    c.sever();
  }
  object.ui_ = {};
  object.sever();
  // By index: a hook may add children here (they go too) or destroy a later sibling, which
  // leaves the list and shifts the rest down by one.
  for (std::size_t i = 0; i < object.children_.size(); ++i) {
    GameObject& child = *object.children_[i];
    if (child.alive()) destroy_subtree(child);
  }
}

void Engine::destroy(Component& component) {
  if (!component.alive() || component.destroyed_) return;
  note_structure_change();
  GameObject& object = component.game_object();
  object.mark_layout_dirty();
  if (component.live_) disable_component(component);
  release_component(component);
  component.destroyed_ = true;
  if (component.awoken_) component.on_destroy();
  component.sever();
  object.find_ui_components();
  auto& list = component.object_->components_;
  auto it =
      std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &component; });
  if (it != list.end()) {
    component_graveyard_.push_back(std::move(*it));
    list.erase(it);
  }
}

void Engine::release_component(Component& component) {
  component.stop_all_tasks();
  invokes_->cancel_all(component);
  if (component.update_slot_ >= 0) {
    updates_[component.update_slot_] = nullptr;
    component.update_slot_ = -1;
    updates_dirty_ = true;
  }
}

void Engine::dont_destroy_on_load(GameObject& object) {
  if (!object.alive()) return;
  if (object.parent_) object.set_parent(nullptr);
  auto it = std::find_if(scene_roots_.begin(), scene_roots_.end(),
                         [&](const auto& p) { return p.get() == &object; });
  if (it == scene_roots_.end()) return;  // already kept
  note_structure_change();
  kept_roots_.push_back(std::move(*it));
  scene_roots_.erase(it);
}

GameObject& Engine::instantiate(const Prefab& prefab, GameObject* parent) {
  begin_build();
  GameObject& root = create_object(prefab.name, parent);
  if (parent) built_roots_.emplace_back(root);
  if (prefab.build) prefab.build(root);
  end_build();
  return root;
}

void Engine::replace_scene() {
  std::vector<Ref<GameObject>> old(scene_roots_.begin(), scene_roots_.end());
  for (auto& root : old) {
    if (root) destroy(*root);
  }
}

void Engine::clear() {
  replace_scene();
  std::vector<Ref<GameObject>> kept(kept_roots_.begin(), kept_roots_.end());
  for (auto& root : kept) {
    if (root) destroy(*root);
  }
}

std::vector<GameObject*> Engine::roots() const {
  std::vector<GameObject*> out;
  for (const auto& r : scene_roots_) out.push_back(r.get());
  for (const auto& r : kept_roots_) out.push_back(r.get());
  return out;
}

GameObject* Engine::find(std::string_view path) const {
  auto slash = path.find('/');
  std::string_view head = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? "" : path.substr(slash + 1);
  for (GameObject* root : roots()) {
    if (root->name() != head) continue;
    if (GameObject* found = root->find(rest)) return found;
  }
  return nullptr;
}

namespace {

// Whether the names from `object` up its parents end the "/"-joined `tail`, compared name
// by name from the last, without building the path.
bool path_ends_with(const GameObject& object, std::string_view tail) {
  const GameObject* o = &object;
  while (true) {
    const auto slash = tail.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? tail : tail.substr(slash + 1);
    if (o->name() != last) return false;
    if (slash == std::string_view::npos) return true;
    tail = tail.substr(0, slash);
    o = o->parent();
    if (!o) return false;
  }
}

}  // namespace

std::vector<GameObject*> Engine::find_by_path_tail(std::string_view tail) const {
  std::vector<GameObject*> out;
  std::vector<GameObject*> stack;
  auto all = roots();
  for (auto it = all.rbegin(); it != all.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (path_ends_with(*o, tail)) out.push_back(o);
    for (std::size_t i = o->child_count(); i-- > 0;) stack.push_back(&o->child(i));
  }
  return out;
}

void Engine::add_observer(EngineObserver* observer) {
  observers_.push_back(observer);
}

void Engine::remove_observer(EngineObserver* observer) {
  std::erase(observers_, observer);
}

// [SECTION] Activation -------------------------------------------------------------------

void Engine::begin_build() {
  ++build_depth_;
}

void Engine::end_build() {
  if (--build_depth_ > 0) return;
  note_layout_change();
  auto roots = std::move(built_roots_);
  built_roots_.clear();
  for (auto& root : roots) {
    if (root && root->active_in_hierarchy()) activate_subtree(*root);
  }
}

void Engine::activate_subtree(GameObject& object) {
  if (!object.alive() || !object.active_in_hierarchy()) return;
  object.awoken_ = true;
  // Components added by these hooks run their own hooks when added; walk the ones present.
  std::vector<Ref<Component>> components(object.components_.begin(), object.components_.end());
  for (auto& ref : components) {
    if (!ref || !object.active_in_hierarchy()) continue;
    Component& c = *ref;
    if (!c.awoken_) {
      c.awoken_ = true;
      c.awake();
    }
    if (ref && c.enabled_ && object.active_in_hierarchy()) enable_component(c);
  }
  std::vector<Ref<GameObject>> children(object.children_.begin(), object.children_.end());
  for (auto& child : children) {
    if (child && child->active_self_) activate_subtree(*child);
  }
}

void Engine::deactivate_subtree(GameObject& object) {
  disable_subtree(object);
  stop_subtree_tasks(object);
}

void Engine::stop_subtree_tasks(GameObject& object) {
  // Tasks end with the object's activity, even the one whose step got us here: that one
  // is marked and ends when its step returns.
  std::vector<Ref<Component>> components(object.components_.begin(), object.components_.end());
  for (auto& ref : components) {
    if (ref) ref->stop_all_tasks();
  }
  std::vector<Ref<GameObject>> children(object.children_.begin(), object.children_.end());
  for (auto& child : children) {
    if (child && child->active_self_) stop_subtree_tasks(*child);
  }
}

void Engine::enable_component(Component& c) {
  if (c.live_ || c.destroyed_) return;
  note_layout_change();
  c.live_ = true;
  c.update_slot_ = static_cast<int>(updates_.size());
  updates_.push_back(&c);
  if (!c.started_ && !c.start_queued_) {
    c.start_queued_ = true;
    pending_start_.emplace_back(c);
  }
  c.on_enable();
}

void Engine::disable_component(Component& c) {
  if (!c.live_) return;
  note_layout_change();
  c.live_ = false;
  if (c.update_slot_ >= 0) {
    updates_[c.update_slot_] = nullptr;
    c.update_slot_ = -1;
    updates_dirty_ = true;
  }
  c.on_disable();
}

}  // namespace engine
