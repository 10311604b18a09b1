#pragma once

// A bare engine on the fixed 1/60 s clock with the engine's null seams, for runtime tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"

namespace engine::testing {

class EngineTest : public ::testing::Test {
 protected:
  // Declared before the engine so that hooks run by its teardown can still write here.
  std::vector<std::string> journal;
  Engine engine{Platform{}};

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step();
  }
  // Steps until at least `s` more simulated seconds have passed.
  void run_for(double s) {
    double end = engine.time() + s - 1e-9;
    while (engine.time() < end) engine.step();
  }
};

// A component with no behaviour of its own, to own the tasks and calls a test writes inline.
struct Host : Component {};

// Records every hook it receives as "name:hook" into a shared journal.
class HookRecorder : public Component {
 public:
  HookRecorder(std::vector<std::string>& journal, std::string name)
      : journal_(journal), name_(std::move(name)) {}

 protected:
  void awake() override { note("awake"); }
  void on_enable() override { note("enable"); }
  void start() override { note("start"); }
  void update() override { ++updates; }
  void on_disable() override { note("disable"); }
  void on_destroy() override { note("destroy"); }
  void on_application_focus(bool focused) override { note(focused ? "focus" : "blur"); }

 public:
  int updates = 0;

 private:
  void note(const char* hook) { journal_.push_back(name_ + ":" + hook); }
  std::vector<std::string>& journal_;
  std::string name_;
};

}  // namespace engine::testing
