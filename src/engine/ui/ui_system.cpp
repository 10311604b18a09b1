/*
 * Turns the scene's canvases into one back-to-front list of graphics and answers pointer and
 * navigation input against that same list. draw_groups orders the canvases, draw_list walks each
 * of them into a cached vector, and hit_test searches it from the end. A press records its
 * receiver and scroll view in pointers_ under the pointer's id; later moves may turn it into a
 * drag, and the release ends the drag or delivers the click. Navigation commands choose among
 * buttons that pass the same hit test. Objects remembered between events are held as Ref handles,
 * because the scene can change in between.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/click_handler.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

namespace {

// Where an object comes in a depth-first walk of the scene: its root's place among the
// roots, then the sibling index at each level down.
std::vector<int> scene_order(const GameObject& object, const std::vector<GameObject*>& roots) {
  // The indices are gathered from the object upwards and then reversed, so that comparing two
  // vectors compares the outermost level first. An object with sibling index 2, under a parent
  // with index 0, under the second root, gives {1, 0, 2}.
  std::vector<int> order;
  const GameObject* o = &object;
  for (; o->parent(); o = o->parent()) order.push_back(o->sibling_index());
  auto root = std::find(roots.begin(), roots.end(), o);
  // A root missing from the list gets INT_MAX and so sorts after the listed ones.
  order.push_back(root == roots.end() ? INT_MAX : static_cast<int>(root - roots.begin()));
  std::reverse(order.begin(), order.end());
  return order;
}

// A canvas below the group root that hides its subtree (disabled) or draws it on its own.
bool skips_subtree(const GameObject& child) {
  const Canvas* canvas = child.canvas();
  return canvas && (!canvas->enabled() || canvas->override_sorting());
}

// Appends the object's own graphics before descending, which puts a parent behind its children.
// Each child's layout is derived from the one passed down. skips_subtree is asked about children
// only, so the canvas that heads the group is walked even when it overrides sorting.
void collect(const GameObject& object, const RectLayout& layout, int sort_order,
             std::vector<UiDrawItem>& out) {
  // The walk reaches only objects active in the hierarchy. Most have no graphic or one;
  // only an object with several is searched for them.
  if (object.graphic_count() == 1) {
    const Graphic* graphic = object.graphic();
    // A disabled graphic drops only itself; the children below are still walked.
    if (graphic->enabled()) out.push_back({graphic, layout.screen(), sort_order});
  } else if (object.graphic_count() > 1) {
    for (const auto& component : object.components()) {
      if (!component->alive()) continue;
      const auto* graphic = dynamic_cast<const Graphic*>(component.get());
      if (graphic && graphic->enabled()) out.push_back({graphic, layout.screen(), sort_order});
    }
  }
  for (std::size_t i = 0; i < object.child_count(); ++i) {
    const GameObject& child = object.child(i);
    // active_self is enough here: the parents were already found active on the way down.
    if (!child.active_self() || skips_subtree(child)) continue;
    collect(child, child_layout(layout, child), sort_order, out);
  }
}

// The raw pointers are good only while no handler runs; deliver_click turns them into handles
// before calling the first one.
std::vector<ClickHandler*> enabled_click_handlers(const GameObject& object) {
  std::vector<ClickHandler*> handlers;
  for (const auto& component : object.components()) {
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
  // Fetched once for all canvases, since scene_order needs the same root list for each.
  std::vector<GameObject*> roots = engine_.roots();
  std::vector<Group> groups;
  for (const auto& ref : canvases_) {
    const Canvas* canvas = ref.get();
    if (!canvas || !canvas->is_active_and_enabled() || !canvas->draws_separately()) continue;
    groups.push_back({canvas, scene_order(canvas->game_object(), roots)});
  }
  // Equal sort orders fall back to comparing the scene_order vectors element by element. A shorter
  // vector that begins a longer one sorts first, so a canvas at {1} is drawn before one nested at
  // {1, 0}.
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
  const std::uint64_t version = engine_.layout_version();
  const Rect screen = safe_area(engine_);
  // The list is reused only if both the layout version and the safe area match those of the last
  // build. The built flag covers the first call, when the stored version is still the initial 0
  // and could match by chance.
  if (draw_items_built_ && version == draw_items_version_ && screen == draw_items_screen_) {
    return draw_items_;
  }
  draw_items_.clear();
  for (const Canvas* canvas : draw_groups()) {
    auto layout = layout_of(canvas->game_object());
    if (!layout) continue;
    collect(canvas->game_object(), *layout, canvas->sort_order(), draw_items_);
  }
  draw_items_built_ = true;
  // Stores the version read before the build, so a change noted during the walk makes the next
  // call build again.
  draw_items_version_ = version;
  draw_items_screen_ = screen;
  return draw_items_;
}

// --- Pointer input -----------------------------------------------------------------------

GameObject* UiSystem::hit_test(Vec2 point) const {
  const std::vector<UiDrawItem>& items = draw_list();
  // The list runs back to front, so the reverse walk meets the topmost graphic first. Graphics
  // that are not raycast targets, or have no area, let the point through to what lies behind.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const Rect& r = it->screen;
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

void UiSystem::deliver_click(GameObject& receiver) {
  // Handles first: a handler may disable or destroy the others.
  std::vector<Ref<Component>> handlers;
  for (ClickHandler* handler : enabled_click_handlers(receiver)) {
    handlers.emplace_back(dynamic_cast<Component*>(handler));
  }
  // Each handle is tested just before its call: if the first of two handlers disables the second,
  // the second is skipped. The receiver itself is not touched once the handles are made.
  for (const auto& ref : handlers) {
    Component* component = ref.get();
    if (!component || !component->is_active_and_enabled()) continue;
    dynamic_cast<ClickHandler*>(component)->on_pointer_click();
  }
}

bool UiSystem::pressed(const GameObject& receiver) const {
  // The position is the latest one stored by move, so sliding off the button shows it released,
  // and sliding back shows it pressed again.
  for (const auto& [id, pointer] : pointers_) {
    if (pointer.receiver.get() == &receiver && !pointer.dragging) {
      // Drawn pressed only while the pointer is still over it (a release there clicks).
      GameObject* hit = hit_test(pointer.position);
      if (hit && click_receiver(*hit) == &receiver) return true;
    }
  }
  return false;
}

bool UiSystem::highlighted(const GameObject& receiver) const {
  return hovered_.get() == &receiver || focused_.get() == &receiver;
}

float UiSystem::drag_threshold() const {
  // About a fingertip's wobble: 10 px on a 1080-pixel-wide phone, never below 6.
  Vec2 screen = screen_size(engine_);
  // The shorter side counts, so rotating the device changes nothing: 1080 x 1920 gives 10, while
  // 480 x 800 would give 4.4 and is raised to 6.
  return std::max(6.0f, std::min(screen.x, screen.y) / 108);
}

void UiSystem::dispatch(const PointerEvent& event) {
  if (!multi_touch() && event.pointer_id != 0) return;
  switch (event.kind) {
    case PointerEvent::Kind::Press:
      press(event);
      break;
    case PointerEvent::Kind::Move:
      move(event);
      break;
    case PointerEvent::Kind::Release:
      release(event, false);
      break;
    case PointerEvent::Kind::Cancel:
      // A cancel takes the release path so that the pointer is forgotten and a drag is ended, but
      // it clicks nothing.
      release(event, true);
      break;
    case PointerEvent::Kind::Scroll:
      wheel(event);
      break;
  }
}

namespace {

// The nearest enabled scroll view at or above `object`.
ScrollRect* scroll_view_above(GameObject* object) {
  // A null object is allowed and yields null, which lets press and wheel pass on a hit test that
  // found nothing.
  for (GameObject* o = object; o; o = o->parent()) {
    auto* scroll = o->get_component<ScrollRect>();
    if (scroll && scroll->is_active_and_enabled()) return scroll;
  }
  return nullptr;
}

float distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

void UiSystem::press(const PointerEvent& event) {
  // A press over one still down (a lost release) starts afresh.
  if (auto it = pointers_.find(event.pointer_id); it != pointers_.end()) {
    // The view is told its drag is over before the record that knew of it is dropped.
    if (it->second.dragging && it->second.scroll) it->second.scroll->end_drag();
    pointers_.erase(it);
  }
  GameObject* hit = hit_test(event.position);
  Pointer pointer;
  pointer.receiver = Ref<GameObject>(hit ? click_receiver(*hit) : nullptr);
  pointer.scroll = Ref<ScrollRect>(scroll_view_above(hit));
  pointer.pressed_at = event.position;
  pointer.position = event.position;
  // A press with neither a receiver nor a scroll view is not recorded, so its release is ignored.
  if (pointer.receiver || pointer.scroll) pointers_[event.pointer_id] = std::move(pointer);
}

void UiSystem::move(const PointerEvent& event) {
  auto it = pointers_.find(event.pointer_id);
  if (it == pointers_.end()) {
    // Only pointer 0 hovers, and only while it has no recorded press; during one, hovered_ keeps
    // its last value.
    if (event.pointer_id == 0) {
      GameObject* hit = hit_test(event.position);
      hovered_ = Ref<GameObject>(hit ? click_receiver(*hit) : nullptr);
    }
    return;
  }
  Pointer& pointer = it->second;
  // Stored before the early returns below, because pressed() needs it even when there is no scroll
  // view.
  pointer.position = event.position;
  ScrollRect* scroll = pointer.scroll.get();
  if (!scroll || !scroll->is_active_and_enabled()) return;
  if (pointer.dragging) {
    scroll->drag(event.position);
    return;
  }
  const Vec2 moved{event.position.x - pointer.pressed_at.x,
                   event.position.y - pointer.pressed_at.y};
  // Distance is measured from the press point, so slow movement adds up. With a threshold of 10,
  // an offset of (6, 8) is exactly 10 and remains a press.
  if (distance(event.position, pointer.pressed_at) <= drag_threshold() ||
      !scroll->can_scroll(moved))
    return;
  // A drag now: the press it began as clicks nothing.
  pointer.dragging = true;
  pointer.receiver = {};
  // The drag begins at the press point and then jumps to the current position, so the view also
  // gets the movement spent inside the threshold.
  scroll->begin_drag(pointer.pressed_at);
  scroll->drag(event.position);
}

void UiSystem::release(const PointerEvent& event, bool cancelled) {
  auto it = pointers_.find(event.pointer_id);
  if (it == pointers_.end()) return;
  // The record leaves the map before anything is called, so a click handler that causes more
  // pointer events finds no stale press.
  Pointer pointer = std::move(it->second);
  pointers_.erase(it);
  if (pointer.dragging) {
    if (ScrollRect* scroll = pointer.scroll.get()) {
      if (!cancelled) scroll->drag(event.position);
      scroll->end_drag();
    }
    return;
  }
  GameObject* pressed = pointer.receiver.get();
  if (cancelled || !pressed || !pressed->active_in_hierarchy()) return;
  GameObject* hit = hit_test(event.position);
  // Receivers are compared, not hit objects: pressing a button's label and releasing on its icon
  // still clicks, while releasing elsewhere does not.
  if (!hit || click_receiver(*hit) != pressed) return;
  deliver_click(*pressed);
}

void UiSystem::wheel(const PointerEvent& event) {
  GameObject* hit = hit_test(event.position);
  if (ScrollRect* scroll = scroll_view_above(hit)) scroll->scroll_wheel(event.scroll);
}

// --- Keys and controllers ----------------------------------------------------------------

std::vector<GameObject*> UiSystem::reachable_buttons() const {
  std::vector<GameObject*> found;
  const Vec2 screen = screen_size(engine_);
  const Rect whole{0, 0, screen.x, screen.y};
  // hit_test below asks for this same cached list, so nothing in the loop may change the layout,
  // or a rebuild would replace the items being walked.
  for (const UiDrawItem& item : draw_list()) {
    if (!item.graphic->raycast_target()) continue;
    GameObject* receiver = click_receiver(item.graphic->game_object());
    // Several targets can lead to one receiver; it is listed once, at the first of them that
    // passes the tests.
    if (!receiver || std::find(found.begin(), found.end(), receiver) != found.end()) continue;
    const auto* button = receiver->get_component<Button>();
    if (!button || !button->is_active_and_enabled() || !button->interactable()) continue;
    auto rect = screen_rect(*receiver);
    if (!rect || !whole.contains(rect->center())) continue;
    // Tests the centre as a real tap would, so a button covered there by another target is left
    // out.
    GameObject* hit = hit_test(rect->center());
    if (hit && click_receiver(*hit) == receiver) found.push_back(receiver);
  }
  return found;
}

void UiSystem::dispatch_navigation() {
  // The queue is emptied before delivery, so a command posted by a click handler waits for the
  // next call instead of disturbing this loop.
  auto events = std::move(pending_navigation_);
  pending_navigation_.clear();
  for (const auto& event : events) navigate(event);
}

void UiSystem::navigate(const NavigationEvent& event) {
  using Kind = NavigationEvent::Kind;
  if (event.kind == Kind::Back) {
    std::vector<GameObject*> buttons = reachable_buttons();
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
      if ((*it)->get_component<Button>()->back()) {
        // Returns straight after the click, since the handler may destroy objects that the
        // remaining raw pointers name.
        deliver_click(**it);
        return;
      }
    }
    return;
  }
  if (event.kind == Kind::Submit) {
    std::vector<GameObject*> buttons = reachable_buttons();
    GameObject* focused = focused_.get();
    // The focused button may have been covered or disabled since it took the focus. It is then not
    // clicked, and move_focus, not finding it either, starts at the first button in reading order.
    if (focused && std::find(buttons.begin(), buttons.end(), focused) != buttons.end()) {
      deliver_click(*focused);
    } else {
      move_focus(Kind::Next);  // nothing to press yet: show where the focus is first
    }
    return;
  }
  move_focus(event.kind);
}

void UiSystem::move_focus(NavigationEvent::Kind direction) {
  using Kind = NavigationEvent::Kind;
  struct Candidate {
    GameObject* object;
    Vec2 centre;
  };
  std::vector<Candidate> candidates;
  for (GameObject* object : reachable_buttons()) {
    // The rectangle can be dereferenced because reachable_buttons drops receivers without one.
    candidates.push_back({object, screen_rect(*object)->center()});
  }
  if (candidates.empty()) {
    focused_ = {};
    return;
  }
  // Reading order: top to bottom, then left to right.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) {
                     // The origin is at the lower left, so the larger y is higher on the screen
                     // and comes first.
                     if (std::fabs(a.centre.y - b.centre.y) > 1) return a.centre.y > b.centre.y;
                     return a.centre.x < b.centre.x;
                   });
  auto current = std::find_if(candidates.begin(), candidates.end(),
                              [&](const Candidate& c) { return c.object == focused_.get(); });
  // With no usable focus, any direction lands on the first button.
  if (current == candidates.end()) {
    focused_ = Ref<GameObject>(candidates.front().object);
    return;
  }
  const auto count = static_cast<std::ptrdiff_t>(candidates.size());
  const std::ptrdiff_t index = current - candidates.begin();
  if (direction == Kind::Next || direction == Kind::Previous) {
    // Wraps at both ends: with 4 buttons, Previous from index 0 gives (0 + 3) % 4 = 3.
    std::ptrdiff_t next = (index + (direction == Kind::Next ? 1 : count - 1)) % count;
    focused_ = Ref<GameObject>(candidates[static_cast<std::size_t>(next)].object);
    return;
  }
  const Vec2 way = direction == Kind::Up     ? Vec2{0, 1}
                   : direction == Kind::Down ? Vec2{0, -1}
                   : direction == Kind::Left ? Vec2{-1, 0}
                                             : Vec2{1, 0};
  const Vec2 from = current->centre;
  GameObject* best = nullptr;
  float best_score = 0;
  for (const Candidate& c : candidates) {
    const float dx = c.centre.x - from.x, dy = c.centre.y - from.y;
    const float ahead = dx * way.x + dy * way.y;
    // Drops buttons behind or level with the current one, and the current one itself, whose
    // distance is 0.
    if (ahead <= 1) continue;
    const float aside = std::fabs(dx * way.y - dy * way.x);
    // Straight ahead beats nearer but off to the side.
    const float score = ahead + 2 * aside;
    if (!best || score < best_score) {
      best = c.object;
      best_score = score;
    }
  }
  // With nothing ahead the focus stays put; directions do not wrap as Next and Previous do.
  if (best) focused_ = Ref<GameObject>(best);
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
  // The registry is not part of what draw_list compares, so the engine must be told of the change
  // for the cached list to be rebuilt.
  engine_.note_layout_change();
}

void UiSystem::remove_canvas(Canvas& canvas) {
  // Also sweeps out handles whose canvas is already gone.
  std::erase_if(canvases_, [&](const Ref<Canvas>& ref) { return !ref || ref.get() == &canvas; });
  engine_.note_layout_change();
}

}  // namespace engine
