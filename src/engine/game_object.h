#pragma once

// Scene objects: a name, an own active flag, a parent, ordered children and components.
//
// An object is active in the hierarchy when it and all its parents are active. Children
// are kept in sibling order, which is also draw order (later on top). Objects are created
// and destroyed through the engine, which owns them; game code holds `Ref<GameObject>`.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"

namespace engine {

class Engine;
class Canvas;
class Graphic;
class RectTransform;

// Position, rotation about the axis facing the viewer, and scale, relative to the parent.
struct Transform {
  Vec3 local_position{};
  float local_rotation_z = 0;  // degrees
  Vec3 local_scale{1, 1, 1};
};

class GameObject final : public Object {
 public:
  GameObject(Engine& engine, std::string name);
  ~GameObject() override;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }
  void set_name(std::string name);

  // --- Activation ---------------------------------------------------------------------
  bool active_self() const { return active_self_; }
  bool active_in_hierarchy() const;
  // Runs on_enable / on_disable (and awake the first time) for every component whose
  // activity changes, parents before children; deactivation ends their tasks.
  void set_active(bool active);

  // --- Hierarchy ----------------------------------------------------------------------
  GameObject* parent() const { return parent_; }
  std::size_t child_count() const { return children_.size(); }
  GameObject& child(std::size_t index) const;  // index must be < child_count()
  int sibling_index() const;
  void set_sibling_index(int index);  // clamped to the valid range
  // Moves this object under `parent` (null: a root of its scene), as its last child.
  void set_parent(GameObject* parent);
  // Names from the root down to this object, joined by "/".
  std::string path() const;
  // The descendant at a "/"-joined relative path, or null. For tools and tests only.
  GameObject* find(std::string_view relative_path) const;

  // --- Components ---------------------------------------------------------------------
  template <typename T, typename... Args>
  T& add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <typename T>
  T* get_component() const {
    for (const auto& c : components_) {
      if (!c->alive()) continue;
      // A final class is the component's own type or none of its bases: one type
      // comparison instead of dynamic_cast's search of the class hierarchy, which the
      // per-frame lookups (a canvas' scaler, a slot's player) would pay on every component.
      if constexpr (std::is_final_v<T>) {
        const Component& component = *c;
        if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
      } else if (auto* t = dynamic_cast<T*>(c.get())) {
        return t;
      }
    }
    return nullptr;
  }
  template <typename T>
  T* get_component_in_children() const;  // this object first, then descendants in order
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // The object's first live RectTransform, Canvas and Graphic, if any: get_component<T>()
  // without the search, for the layout pass and the draw list, which ask on every object.
  RectTransform* rect_transform() const { return ui_.rect_transform; }
  Canvas* canvas() const { return ui_.canvas; }
  Graphic* graphic() const { return ui_.graphic; }
  int graphic_count() const { return ui_.graphics; }

  // Taking the Transform to write counts as a layout change (see Engine::layout_version);
  // code that only reads it uses the const overload.
  Transform& transform();
  const Transform& transform() const { return transform_; }
  // Position in world space: the parents' positions and scales applied (rotation ignored).
  Vec3 world_position() const;
  void set_world_position(Vec3 position);

  // Destroys this object and its subtree (see Engine::destroy).
  void destroy();

  // --- Layout bookkeeping (the UI layout pass) -----------------------------------------
  // Something this object's placement reads changed (its Transform, its components, its
  // activity, its parent): the next layout pass places it and everything below it again.
  void mark_layout_dirty();
  bool layout_dirty() const { return layout_dirty_; }
  // Some object below this one is marked.
  bool layout_dirty_below() const { return layout_dirty_below_; }
  void clear_layout_dirty() { layout_dirty_ = layout_dirty_below_ = false; }

 private:
  friend class Engine;
  friend class Component;
  void attach(std::unique_ptr<Component> component);

  Engine* engine_;
  std::string name_;
  bool active_self_ = true;
  bool awoken_ = false;
  bool layout_dirty_ = true;
  bool layout_dirty_below_ = false;
  GameObject* parent_ = nullptr;
  std::vector<std::unique_ptr<GameObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  struct UiComponents {
    RectTransform* rect_transform = nullptr;
    Canvas* canvas = nullptr;
    Graphic* graphic = nullptr;
    int graphics = 0;
  } ui_;
  // Finds them again after a component went.
  void find_ui_components();
  Transform transform_;
};

template <typename T>
T* GameObject::get_component_in_children() const {
  if (auto* own = get_component<T>()) return own;
  for (const auto& child : children_) {
    if (auto* found = child->get_component_in_children<T>()) return found;
  }
  return nullptr;
}

}  // namespace engine
