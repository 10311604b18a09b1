/*
 * Builds the back-to-front list of visible graphics and turns presses and releases into clicks.
 * Registered canvases are sorted into groups, and each group's objects are walked depth first into
 * a list cached by layout version and screen size. Hit testing reads that same list from the end,
 * so what is drawn on top is also hit first. A press stores its receiver in pressed_ under the
 * pointer's id, and the matching release consumes that entry.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <climits>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/click_handler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {

// Where an object comes in a depth-first walk of the scene: its root's place among the
// roots, then the sibling index at each level down.
std::vector<int> scene_order(const GameObject& object, const std::vector<GameObject*>& roots) {
  std::vector<int> order;
  const GameObject* o = &object;
  for (; o->parent(); o = o->parent()) order.push_back(o->sibling_index());
  auto root = std::find(roots.begin(), roots.end(), o);
  // An object whose root is not among the roots sorts after the others.
  order.push_back(root == roots.end() ? INT_MAX : static_cast<int>(root - roots.begin()));
  // Collected from the object upwards, so it is reversed for comparison from the root down:
  // sibling 2 under child 0 of root 1 gives {2, 0, 1}, then {1, 0, 2}. A parent's path {1, 0} is a
  // prefix of it and compares smaller, which puts the parent first.
  std::reverse(order.begin(), order.end());
  return order;
}

// A canvas below the group root that hides its subtree (disabled) or draws it on its own.
bool skips_subtree(const GameObject& child) {
  const Canvas* canvas = child.canvas();
  return canvas && (!canvas->enabled() || canvas->override_sorting());
}

void collect(const GameObject& object, const RectLayout& layout, int sort_order,
             std::vector<UiDrawItem>& out) {
  // The walk reaches only objects active in the hierarchy. Most have no graphic or one;
  // only an object with several is searched for them.
  if (object.graphic_count() == 1) {
    const Graphic* graphic = object.graphic();
    if (graphic->enabled()) out.push_back({graphic, layout.screen(), sort_order});
  } else if (object.graphic_count() > 1) {
    for (const auto& component : object.components()) {
      if (!component->alive()) continue;
      const auto* graphic = dynamic_cast<const Graphic*>(component.get());
      if (graphic && graphic->enabled()) out.push_back({graphic, layout.screen(), sort_order});
    }
  }
  // Children follow the object's own graphics, so they end up in front of it. Each child's layout
  // is derived from the one in hand.
  for (std::size_t i = 0; i < object.child_count(); ++i) {
    const GameObject& child = object.child(i);
    if (!child.active_self() || skips_subtree(child)) continue;
    collect(child, child_layout(layout, child), sort_order, out);
  }
}

std::vector<ClickHandler*> enabled_click_handlers(const GameObject& object) {
  std::vector<ClickHandler*> handlers;
  for (const auto& component : object.components()) {
    // A disabled handler is left out here, so it neither receives a click nor stops the upward
    // search in click_receiver().
    if (!component->alive() || !component->is_active_and_enabled()) continue;
    if (auto* handler = dynamic_cast<ClickHandler*>(component.get())) handlers.push_back(handler);
  }
  return handlers;
}

}  // namespace

// --- Draw model --------------------------------------------------------------------------

std::vector<const Canvas*> UiSystem::draw_groups() const {
  struct Group {
    const Canvas* canvas;
    std::vector<int> order;
  };
  std::vector<GameObject*> roots = engine_.roots();
  std::vector<Group> groups;
  for (const auto& ref : canvases_) {
    const Canvas* canvas = ref.get();
    if (!canvas || !canvas->is_active_and_enabled() || !canvas->draws_separately()) continue;
    // The path is computed once per canvas, so the sort below compares stored paths and does not
    // walk the hierarchy again.
    groups.push_back({canvas, scene_order(canvas->game_object(), roots)});
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.canvas->sort_order() != b.canvas->sort_order()) {
      return a.canvas->sort_order() < b.canvas->sort_order();
    }
    return a.order < b.order;
  });
  std::vector<const Canvas*> result;
  result.reserve(groups.size());
  for (const auto& group : groups) result.push_back(group.canvas);
  return result;
}

const std::vector<UiDrawItem>& UiSystem::draw_list() const {
  // Read before the build and stored after it, so a change noted during the build leads to another
  // build on the next call.
  const std::uint64_t version = engine_.layout_version();
  const Vec2 screen = screen_size(engine_);
  if (draw_items_built_ && version == draw_items_version_ && screen == draw_items_screen_) {
    return draw_items_;
  }
  // The same vector is refilled, so items and iterators taken from an earlier call do not survive
  // a rebuild.
  draw_items_.clear();
  for (const Canvas* canvas : draw_groups()) {
    auto layout = layout_of(canvas->game_object());
    if (!layout) continue;
    collect(canvas->game_object(), *layout, canvas->sort_order(), draw_items_);
  }
  draw_items_built_ = true;
  draw_items_version_ = version;
  draw_items_screen_ = screen;
  return draw_items_;
}

// --- Pointer input -----------------------------------------------------------------------

GameObject* UiSystem::hit_test(Vec2 point) const {
  const std::vector<UiDrawItem>& items = draw_list();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const Rect& r = it->screen;
    // Graphics that are not raycast targets let the point through to those behind them, and a
    // rectangle without area is never hit.
    if (it->graphic->raycast_target() && r.width > 0 && r.height > 0 && r.contains(point)) {
      return &it->graphic->game_object();
    }
  }
  return nullptr;
}

GameObject* UiSystem::click_receiver(GameObject& hit) {
  for (GameObject* o = &hit; o; o = o->parent()) {
    if (!enabled_click_handlers(*o).empty()) return o;
  }
  return nullptr;
}

bool UiSystem::pressed(const GameObject& receiver) const {
  for (const auto& [id, ref] : pressed_) {
    // A destroyed receiver's handle does not match. No event reports movement, so this stays true
    // while the pointer slides off, until its release or next press.
    if (ref.get() == &receiver) return true;
  }
  return false;
}

void UiSystem::deliver_click(GameObject& receiver) {
  // Handles first: a handler may disable or destroy the others.
  std::vector<Ref<Component>> handlers;
  for (ClickHandler* handler : enabled_click_handlers(receiver)) {
    handlers.emplace_back(dynamic_cast<Component*>(handler));
  }
  for (const auto& ref : handlers) {
    Component* component = ref.get();
    // Checked again just before each call, because an earlier handler may have changed this one.
    if (!component || !component->is_active_and_enabled()) continue;
    dynamic_cast<ClickHandler*>(component)->on_pointer_click();
  }
}

void UiSystem::dispatch(const PointerEvent& event) {
  if (!multi_touch() && event.pointer_id != 0) return;

  if (event.kind == PointerEvent::Kind::Press) {
    GameObject* hit = hit_test(event.position);
    GameObject* receiver = hit ? click_receiver(*hit) : nullptr;
    if (receiver) {
      pressed_[event.pointer_id] = Ref<GameObject>(receiver);
    } else {
      // Clears what an earlier press of the same pointer left behind, so that its release cannot
      // click an old receiver.
      pressed_.erase(event.pointer_id);
    }
    return;
  }

  auto it = pressed_.find(event.pointer_id);
  if (it == pressed_.end()) return;
  GameObject* pressed = it->second.get();
  // Removed before the checks, so the press ends whether or not it becomes a click, and pressed()
  // no longer counts this pointer when the handlers run.
  pressed_.erase(it);
  if (!pressed || !pressed->active_in_hierarchy()) return;
  GameObject* hit = hit_test(event.position);
  // Receivers are compared, not the objects hit: a press on a button's label and a release on its
  // background still make a click.
  if (!hit || click_receiver(*hit) != pressed) return;
  deliver_click(*pressed);
}

bool UiSystem::multi_touch() const {
  return engine_.platform().device->multi_touch();
}

void UiSystem::set_multi_touch(bool on) {
  engine_.platform().device->set_multi_touch(on);
}

// --- Canvas registry ---------------------------------------------------------------------

void UiSystem::add_canvas(Canvas& canvas) {
  for (const auto& ref : canvases_) {
    // A canvas registered twice would be drawn twice.
    if (ref.get() == &canvas) return;
  }
  canvases_.emplace_back(&canvas);
  engine_.note_layout_change();
}

void UiSystem::remove_canvas(Canvas& canvas) {
  // Also drops handles to canvases that no longer exist.
  std::erase_if(canvases_, [&](const Ref<Canvas>& ref) { return !ref || ref.get() == &canvas; });
  engine_.note_layout_change();
}

}  // namespace engine
