#pragma once

// An engine on the fixed 1/60 s clock whose only platform seam is a device with a screen
// of a chosen size, plus helpers to build canvases and elements and to tap the screen.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless_device.h"
#include "engine/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine::testing {
using namespace engine::headless;

// Fails the test if a Rect is not within 0.01 px of the expected one.
inline void expect_rect(const Rect& expected, const std::optional<Rect>& actual) {
  ASSERT_TRUE(actual.has_value());
  EXPECT_NEAR(expected.x, actual->x, 0.01f);
  EXPECT_NEAR(expected.y, actual->y, 0.01f);
  EXPECT_NEAR(expected.width, actual->width, 0.01f);
  EXPECT_NEAR(expected.height, actual->height, 0.01f);
}

class UiTest : public ::testing::Test {
 protected:
  // Declared before the engine, which may still run code that writes here as it ends.
  std::vector<std::string> lines;
  std::vector<std::string> clicks;   // names of clicked buttons, in order
  HeadlessDevice* device = nullptr;  // owned by the engine
  Engine engine{platform()};

  UiTest() {
    engine.logger().add_listener([this](std::string_view line) { lines.emplace_back(line); });
  }

  Platform platform() {
    auto owned = std::make_unique<HeadlessDevice>(1080, 1920);
    device = owned.get();
    Platform p;
    p.device = std::move(owned);
    return p;
  }

  // A root canvas scaled for the 1080 x 1920 reference, fitting width.
  GameObject& canvas(std::string name, int sort_order = 0) {
    GameObject& object = engine.create_object(std::move(name));
    object.add_component<Canvas>().set_sort_order(sort_order);
    object.add_component<CanvasScaler>();
    return object;
  }

  // An element whose lower-left corner sits at `r.x, r.y` of its parent's lower-left
  // corner, `r.width` x `r.height` in size.
  GameObject& element(std::string name, GameObject& parent, Rect r) {
    GameObject& object = engine.create_object(std::move(name), &parent);
    auto& rect = object.add_component<RectTransform>();
    rect.set_anchors({0, 0}, {0, 0});
    rect.set_pivot({0, 0});
    rect.set_size_delta({r.width, r.height});
    rect.set_anchored_position({r.x, r.y});
    return object;
  }

  // An element with an Image (a raycast target) and a Button that records its name.
  Button& button(std::string name, GameObject& parent, Rect r) {
    GameObject& object = element(name, parent, r);
    object.add_component<Image>();
    auto& b = object.add_component<Button>();
    b.add_listener([this, name] { clicks.push_back(name); });
    return b;
  }

  void press(Vec2 at, int pointer = 0) {
    engine.ui().dispatch({PointerEvent::Kind::Press, at, pointer});
  }
  void release(Vec2 at, int pointer = 0) {
    engine.ui().dispatch({PointerEvent::Kind::Release, at, pointer});
  }
  void tap(Vec2 at, int pointer = 0) {
    press(at, pointer);
    release(at, pointer);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }
};

}  // namespace engine::testing
