/*
 * Maintains the object tree: each object's name, parent, ordered children, active flag, transform
 * and component list. Changes to the tree bump the engine's version counters and mark layout, so
 * caches and the next layout pass notice them. set_active, set_parent and attach also decide
 * whether the engine must run activation hooks; while a build is in progress they leave that to
 * its end.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <cassert>

#include "engine/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

GameObject::GameObject(Engine& engine, std::string name)
    : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::set_name(std::string name) {
  engine_->note_structure_change();
  name_ = std::move(name);
}

// The mark is made when the reference is taken, not when it is written through, so take it again
// for each later change instead of keeping it across a layout pass.
Transform& GameObject::transform() {
  mark_layout_dirty();
  return transform_;
}

void GameObject::mark_layout_dirty() {
  engine_->note_layout_change();
  layout_dirty_ = true;
  // Not stopping at an object already marked: a pass that skipped an inactive subtree
  // left its marks without the marks above them.
  for (GameObject* o = parent_; o && !o->layout_dirty_below_; o = o->parent_) {
    o->layout_dirty_below_ = true;
  }
}

bool GameObject::active_in_hierarchy() const {
  for (const GameObject* o = this; o; o = o->parent_) {
    if (!o->active_self_ || !o->alive()) return false;
  }
  return true;
}

void GameObject::set_active(bool active) {
  if (active == active_self_ || !alive()) return;
  mark_layout_dirty();
  bool was = active_in_hierarchy();
  active_self_ = active;
  if (engine_->building()) return;  // the build's end runs the hooks for its final state
  // Observers hear of the object's own flag even when an inactive parent means that no hook will
  // run.
  for (auto* observer : engine_->observers()) observer->on_set_active(*this, active);
  bool now = active_in_hierarchy();
  // Under an inactive parent both values are false; activate_subtree reads the new flag when that
  // parent is activated.
  if (was == now) return;
  if (now) {
    engine_->activate_subtree(*this);
  } else {
    engine_->deactivate_subtree(*this);
  }
}

GameObject& GameObject::child(std::size_t index) const {
  assert(index < children_.size() && "child index out of range");
  return *children_[index];
}

int GameObject::sibling_index() const {
  const auto& siblings = engine_->siblings(*this);
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  // Zero also stands for an object that is not in the list, which is why set_sibling_index checks
  // the slot again.
  return 0;
}

void GameObject::set_sibling_index(int index) {
  auto& siblings = engine_->siblings(*this);
  int from = sibling_index();
  engine_->note_structure_change();
  if (from >= static_cast<int>(siblings.size()) || siblings[from].get() != this) return;
  // The index counts positions after the removal: moving A to 2 in A B C D leaves B C D, then
  // gives B C A D. The upper limit, size - 1, is then the end of the shortened list.
  int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  auto self = std::move(siblings[from]);
  siblings.erase(siblings.begin() + from);
  siblings.insert(siblings.begin() + to, std::move(self));
}

void GameObject::set_parent(GameObject* parent) {
  if (parent == parent_ || parent == this || !alive()) return;
  for (const GameObject* p = parent; p; p = p->parent_) {
    if (p == this) return;  // would make a cycle
  }
  bool was = active_in_hierarchy();
  // Detaching comes before parent_ changes, because the engine picks the list to search from the
  // old parent.
  std::unique_ptr<GameObject> self = engine_->detach(*this);
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(std::move(self));
  } else {
    // A kept root that was given a parent comes back as an ordinary scene root, and must be passed
    // to dont_destroy_on_load again to stay kept.
    engine_->scene_roots_.push_back(std::move(self));
  }
  mark_layout_dirty();
  bool now = active_in_hierarchy();
  if (engine_->building() || was == now) return;
  if (now) {
    engine_->activate_subtree(*this);
  } else {
    engine_->deactivate_subtree(*this);
  }
}

std::string GameObject::path() const {
  std::vector<const std::string*> names;
  for (const GameObject* o = this; o; o = o->parent_) names.push_back(&o->name_);
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) out += '/';
    out += **it;
  }
  return out;
}

// An empty path yields this object, which Engine::find relies on when the path names only a root.
GameObject* GameObject::find(std::string_view relative_path) const {
  const GameObject* current = this;
  while (!relative_path.empty() && current) {
    auto slash = relative_path.find('/');
    std::string_view head = relative_path.substr(0, slash);
    relative_path = slash == std::string_view::npos ? "" : relative_path.substr(slash + 1);
    const GameObject* next = nullptr;
    for (const auto& child : current->children_) {
      // The first child with the name wins and there is no backtracking: with two children "a",
      // "a/b" is null if only the second has a "b".
      if (child->name_ == head) {
        next = child.get();
        break;
      }
    }
    current = next;
  }
  return const_cast<GameObject*>(current);
}

// Works outward one parent at a time: local x 3 under a parent at 10 with scale 2 gives 16, and a
// grandparent at 1 with scale 0.5 turns that into 9.
Vec3 GameObject::world_position() const {
  Vec3 p = transform_.local_position;
  for (const GameObject* o = parent_; o; o = o->parent_) {
    const auto& t = o->transform_;
    p = Vec3{p.x * t.local_scale.x, p.y * t.local_scale.y, p.z * t.local_scale.z} +
        t.local_position;
  }
  return p;
}

void GameObject::set_world_position(Vec3 position) {
  mark_layout_dirty();
  if (!parent_) {
    transform_.local_position = position;
    return;
  }
  // Inverts world_position. With the same parents the origin is 10 * 0.5 + 1 = 6 and the combined
  // scale 2 * 0.5 = 1, so a target of 9 gives local 3. An axis scaled to zero gets local 0.
  Vec3 origin = parent_->world_position();
  Vec3 scale{1, 1, 1};
  for (const GameObject* o = parent_; o; o = o->parent_) {
    scale = {scale.x * o->transform_.local_scale.x, scale.y * o->transform_.local_scale.y,
             scale.z * o->transform_.local_scale.z};
  }
  auto safe_div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  Vec3 d = position - origin;
  transform_.local_position = {safe_div(d.x, scale.x), safe_div(d.y, scale.y),
                               safe_div(d.z, scale.z)};
}

void GameObject::find_ui_components() {
  ui_.rect_transform = get_component<RectTransform>();
  ui_.canvas = get_component<Canvas>();
  ui_.graphic = get_component<Graphic>();
  ui_.graphics = 0;
  // A component being destroyed is still in the list when the engine calls this, so the ones no
  // longer alive are skipped.
  for (const auto& c : components_) {
    if (c->alive() && dynamic_cast<Graphic*>(c.get())) ++ui_.graphics;
  }
}

void GameObject::destroy() {
  engine_->destroy(*this);
}

void GameObject::attach(std::unique_ptr<Component> component) {
  Component& c = *component;
  c.object_ = this;
  if (!ui_.rect_transform) ui_.rect_transform = dynamic_cast<RectTransform*>(&c);
  if (!ui_.canvas) ui_.canvas = dynamic_cast<Canvas*>(&c);
  if (auto* graphic = dynamic_cast<Graphic*>(&c)) {
    if (!ui_.graphic) ui_.graphic = graphic;
    ++ui_.graphics;
  }
  engine_->note_structure_change();
  mark_layout_dirty();
  components_.push_back(std::move(component));
  if (engine_->building() || !active_in_hierarchy()) return;
  // Set before the call so that an activation triggered from within awake does not run it a second
  // time.
  c.awoken_ = true;
  c.awake();
  // awake may have destroyed the component or deactivated the object, so both are checked again; a
  // destroyed component's memory lasts until the engine empties its graveyard.
  if (c.alive() && c.enabled_ && active_in_hierarchy()) engine_->enable_component(c);
}

}  // namespace engine
