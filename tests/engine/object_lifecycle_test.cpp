/*
 * Builds small object trees, changes them and checks which lifecycle hooks run, in what order and
 * how soon. HookRecorder components write "name:hook" lines into the journal that each test reads,
 * and count their updates separately. Awake, enable, disable and destroy hooks are expected as
 * soon as the call that causes them returns, while start and update need a frame from
 * engine.step() or frames(n). Tests with several stages therefore clear the journal between them,
 * so that each expectation lists one stage only. The later tests cover what the hooks depend on:
 * handles that empty on destroy, component lookup, sibling order, paths and positions.
 */
#include <gmock/gmock.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/task.h"
#include "engine_fixture.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ObjectLifecycle : public EngineTest {};

TEST_F(ObjectLifecycle, AddingToAnActiveObjectAwakesAndEnablesAtOnceAndStartsNextFrame) {
  auto& obj = engine.create_object("a");
  auto& rec = obj.add_component<HookRecorder>(journal, "a");
  EXPECT_THAT(journal, ElementsAre("a:awake", "a:enable"));
  engine.step();
  // ElementsAre matches the whole journal, so this also proves that awake and enable did not run a
  // second time. Updates never appear in it, only in rec.updates.
  EXPECT_THAT(journal, ElementsAre("a:awake", "a:enable", "a:start"));
  EXPECT_EQ(rec.updates, 1);  // start precedes the first update in the same frame
}

TEST_F(ObjectLifecycle, HookOrderAcrossActivateDeactivateDestroy) {
  auto& parent = engine.create_object("p");
  auto& child = engine.create_object("c", &parent);
  // The parent goes inactive before the components are added; on an active object they would awake
  // at once, as in the test above, and the order within one activation could not be seen.
  parent.set_active(false);
  parent.add_component<HookRecorder>(journal, "p");
  child.add_component<HookRecorder>(journal, "c");
  EXPECT_THAT(journal, IsEmpty());  // nothing runs on inactive objects

  parent.set_active(true);
  // Each object finishes awake and enable before its child begins: the walk goes parent first and
  // does not awake the whole tree before enabling it.
  EXPECT_THAT(journal, ElementsAre("p:awake", "p:enable", "c:awake", "c:enable"));
  journal.clear();

  parent.set_active(false);
  EXPECT_THAT(journal, ElementsAre("p:disable", "c:disable"));
  journal.clear();

  parent.set_active(true);  // awake only once
  EXPECT_THAT(journal, ElementsAre("p:enable", "c:enable"));
  journal.clear();

  parent.destroy();
  // Destroying works in two passes, unlike activation: the whole subtree is disabled before the
  // first destroy hook runs, so no destroy hook here meets a component that is still enabled.
  EXPECT_THAT(journal, ElementsAre("p:disable", "c:disable", "p:destroy", "c:destroy"));
}

TEST_F(ObjectLifecycle, InactiveChildStaysAsleepWhenParentActivates) {
  auto& parent = engine.create_object("p");
  auto& child = engine.create_object("c", &parent);
  child.set_active(false);
  child.add_component<HookRecorder>(journal, "c");
  // Off and on again gives the parent a real activation to pass down. The child's own flag is
  // still false, so the walk must leave it alone.
  parent.set_active(false);
  parent.set_active(true);
  EXPECT_THAT(journal, IsEmpty());
  EXPECT_FALSE(child.active_in_hierarchy());
  // The component's first awake comes here, held back until both the child's own flag and its
  // parent's allow it.
  child.set_active(true);
  EXPECT_THAT(journal, ElementsAre("c:awake", "c:enable"));
}

TEST_F(ObjectLifecycle, DisabledComponentAwakesButDoesNotEnableOrUpdate) {
  auto& obj = engine.create_object("a");
  obj.set_active(false);
  auto& rec = obj.add_component<HookRecorder>(journal, "a");
  // Disabled while its object is still inactive, since adding to an active object enables the
  // component before the caller could switch it off.
  rec.set_enabled(false);
  obj.set_active(true);
  frames(2);
  // Awake depends on the object being active, enable and start on the component being enabled too.
  // Two frames pass without a start, and it is still owed once the component is enabled.
  EXPECT_THAT(journal, ElementsAre("a:awake"));
  EXPECT_EQ(rec.updates, 0);
  rec.set_enabled(true);
  engine.step();
  EXPECT_THAT(journal, ElementsAre("a:awake", "a:enable", "a:start"));
}

TEST_F(ObjectLifecycle, DestroyedNeverAwokenComponentGetsNoDestroyHook) {
  auto& obj = engine.create_object("a");
  obj.set_active(false);
  obj.add_component<HookRecorder>(journal, "a");
  obj.destroy();
  // The destroy hook is the counterpart of awake: a component that never awoke has nothing to
  // undo, so it hears neither disable nor destroy.
  EXPECT_THAT(journal, IsEmpty());
}

TEST_F(ObjectLifecycle, RefIsEmptyRightAfterDestroyAndMemoryLivesToFrameEnd) {
  auto& obj = engine.create_object("a");
  auto& rec = obj.add_component<HookRecorder>(journal, "a");
  Ref<GameObject> obj_ref(obj);
  Ref<HookRecorder> rec_ref(rec);
  // A handle to a derived class converts to one of its base, and the copy must notice the
  // destruction just as the original does.
  Ref<Component> base_ref = rec_ref;
  obj.destroy();
  EXPECT_FALSE(obj_ref);
  EXPECT_FALSE(rec_ref);
  EXPECT_FALSE(base_ref);
  EXPECT_EQ(obj.name(), "a");  // still readable until the frame ends
  // The object leaves the root list at once, although its memory stays until the frame ends.
  EXPECT_TRUE(engine.roots().empty());
  engine.step();
  // From the step on, obj and rec must not be touched, as their memory is no longer promised. Only
  // the handles may still be asked.
  EXPECT_FALSE(obj_ref);
}

// A raw pointer becomes a handle only where the code says so.
static_assert(!std::is_convertible_v<GameObject*, Ref<GameObject>>);
static_assert(std::is_constructible_v<Ref<GameObject>, GameObject*>);

// Checked in every build, the release build included (this suite builds with NDEBUG in
// the default preset).
TEST_F(ObjectLifecycle, UsingAnEmptyRefThrowsWithOneLine) {
  Ref<GameObject> never_set;
  Ref<GameObject> gone(engine.create_object("a"));
  gone->destroy();
  // The two ways to be empty, never set and destroyed since, must give the same exception and the
  // same text.
  for (const Ref<GameObject>* ref : {&never_set, &gone}) {
    try {
      (void)(*ref)->name();
      ADD_FAILURE() << "no EmptyRef";
    } catch (const EmptyRef& error) {
      EXPECT_EQ(std::string(error.what()),
                "used an empty Ref: its object was destroyed or never set");
    }
    // Dereferencing with * is checked like ->, so taking a plain reference from an empty handle
    // throws at that point and not at some later use.
    EXPECT_THROW((void)**ref, EmptyRef);
  }
  engine.step();
}

// The safe way out: a task that uses an empty Ref ends with one line and the frame goes on.
TEST_F(ObjectLifecycle, ATaskThatUsesAnEmptyRefEndsWithALineAndTheGameGoesOn) {
  std::vector<std::string> lines;
  engine.logger().add_listener([&](std::string_view line) { lines.emplace_back(line); });
  auto& rec = engine.create_object("a").add_component<HookRecorder>(journal, "a");
  auto& target = engine.create_object("target");
  Ref<GameObject> handle(target);
  // The lambda captures nothing on purpose. Parameters are copied into the coroutine's own frame,
  // whereas captures stay in the lambda object and would dangle if it went away before the task
  // resumed.
  auto use_after_a_frame = [](Ref<GameObject> object, int* steps) -> Task {
    co_await next_frame();
    ++*steps;
    (void)object->name();
    ++*steps;
  };
  int steps = 0;
  rec.start_task(use_after_a_frame(handle, &steps));
  // Destroyed before any frame runs, so the handle is already empty when the task wakes up from
  // next_frame().
  target.destroy();
  frames(3);
  // The first increment runs after the wait, then object->name() throws and the second is never
  // reached: 1, not 2.
  EXPECT_EQ(steps, 1);
  EXPECT_THAT(lines, ElementsAre("task ended by an exception: used an empty Ref: its object was "
                                 "destroyed or never set"));
  // The task's owner is a different object from the target. It gets its update in all three
  // frames, so the exception ended the task alone.
  EXPECT_EQ(rec.updates, 3);
}

TEST_F(ObjectLifecycle, DestroyingOneComponentKeepsItsObject) {
  auto& obj = engine.create_object("a");
  auto& rec = obj.add_component<HookRecorder>(journal, "a");
  rec.destroy();
  EXPECT_THAT(journal, ElementsAre("a:awake", "a:enable", "a:disable", "a:destroy"));
  EXPECT_TRUE(obj.alive());
  // Lookup ignores the destroyed component at once, before the step ends the frame.
  EXPECT_EQ(obj.get_component<HookRecorder>(), nullptr);
  engine.step();
}

// A final class is looked up by its exact type, any other by what derives from it: both
// skip a destroyed component and find the next live one.
TEST_F(ObjectLifecycle, GetComponentFindsTheFirstLiveOneOfAFinalOrABaseClass) {
  // Sealed can be found by its own type or through Base. Other is unrelated and added first, so a
  // lookup that simply took the first component would fail.
  struct Base : Component {};
  struct Sealed final : Base {};
  struct Other final : Component {};
  auto& obj = engine.create_object("a");
  obj.add_component<Other>();
  auto& first = obj.add_component<Sealed>();
  auto& second = obj.add_component<Sealed>();
  EXPECT_EQ(obj.get_component<Sealed>(), &first);
  EXPECT_EQ(obj.get_component<Base>(), &first);
  first.destroy();
  EXPECT_EQ(obj.get_component<Sealed>(), &second);
  EXPECT_EQ(obj.get_component<Base>(), &second);
  second.destroy();
  EXPECT_EQ(obj.get_component<Sealed>(), nullptr);
  EXPECT_EQ(obj.get_component<Base>(), nullptr);
  EXPECT_NE(obj.get_component<Other>(), nullptr);
}

TEST_F(ObjectLifecycle, DestroyDuringOwnUpdateIsSafe) {
  struct SelfDestroy : Component {
    // Destroys the object whose update is still running. The first frame does this, and the two
    // after it show that the engine no longer trips over the object.
    void update() override { game_object().destroy(); }
  };
  engine.create_object("a").add_component<SelfDestroy>();
  frames(3);
  EXPECT_TRUE(engine.roots().empty());
}

// Destroy hooks that change the dying subtree: every object in it still hears its hooks.
TEST_F(ObjectLifecycle, DestroyHooksThatAddOrDestroyObjectsLeaveNoneBehind) {
  struct Meddler : Component {
    // Must be set before the object is destroyed: calling an empty std::function throws.
    std::function<void()> on_destroyed;
    void on_destroy() override { on_destroyed(); }
  };
  auto& parent = engine.create_object("p");
  auto& a = engine.create_object("a", &parent);
  auto& b = engine.create_object("b", &parent);
  auto& c = engine.create_object("c", &parent);
  for (auto* o : {&b, &c}) o->add_component<HookRecorder>(journal, o->name());
  Ref<GameObject> late;
  // Runs in the middle of the parent's destruction. It destroys a sibling that is due to be
  // destroyed anyway and adds a new child to the dying parent, both of which change the list of
  // children being torn down.
  a.add_component<Meddler>().on_destroyed = [&] {
    b.destroy();
    late = engine.create_object("late", &parent);
  };
  parent.destroy();
  // Only the presence of the two lines is checked. The journal also holds awake, enable and
  // disable lines, and the order among the siblings is left open.
  EXPECT_THAT(journal, ::testing::IsSupersetOf({"b:destroy", "c:destroy"}));
  // An object created under a dying parent must not outlive it: the handle is empty by the time
  // parent.destroy() returns.
  EXPECT_FALSE(late);
  engine.step();
}

TEST_F(ObjectLifecycle, FocusChangesReachLiveComponents) {
  auto& obj = engine.create_object("a");
  obj.add_component<HookRecorder>(journal, "a");
  auto& off = engine.create_object("b");
  off.add_component<HookRecorder>(journal, "b");
  // This component has already awoken and been enabled, so its silence below comes from its object
  // being inactive and not from never having run.
  off.set_active(false);
  journal.clear();
  engine.post_focus(false);
  engine.post_focus(true);
  engine.step();
  // Input is dispatched before the frame's start phase.
  EXPECT_THAT(journal, ElementsAre("a:blur", "a:focus", "a:start"));
}

class Hierarchy : public EngineTest {};

TEST_F(Hierarchy, SiblingOrderChildByPositionAndPaths) {
  auto& root = engine.create_object("root");
  auto& a = engine.create_object("a", &root);
  auto& b = engine.create_object("b", &root);
  auto& c = engine.create_object("c", &root);
  engine.create_object("leaf", &b);
  EXPECT_EQ(&root.child(1), &b);
  // The order goes from a, b, c to c, a, b, which moves a to index 1. Sending a to 99 then gives
  // c, b, a.
  c.set_sibling_index(0);
  EXPECT_EQ(&root.child(0), &c);
  EXPECT_EQ(a.sibling_index(), 1);
  a.set_sibling_index(99);  // clamped to last
  EXPECT_EQ(&root.child(2), &a);
  // find() takes the full path from a root, while find_by_path_tail() matches the end of a path
  // and returns every match.
  EXPECT_EQ(engine.find("root/b/leaf")->path(), "root/b/leaf");
  EXPECT_EQ(engine.find("root/x"), nullptr);
  EXPECT_EQ(engine.find_by_path_tail("b/leaf").size(), 1u);
  EXPECT_TRUE(engine.find_by_path_tail("leaf/b").empty());
  EXPECT_TRUE(engine.find_by_path_tail("eaf").empty());  // whole names only
}

TEST_F(Hierarchy, ActiveInHierarchyFollowsEveryAncestor) {
  auto& a = engine.create_object("a");
  auto& b = engine.create_object("b", &a);
  auto& c = engine.create_object("c", &b);
  a.set_active(false);
  // An ancestor's state never changes the child's own flag, which is why switching a back on is
  // enough to bring c back.
  EXPECT_TRUE(c.active_self());
  EXPECT_FALSE(c.active_in_hierarchy());
  a.set_active(true);
  EXPECT_TRUE(c.active_in_hierarchy());
}

TEST_F(Hierarchy, ReparentingUnderInactiveParentDisables) {
  auto& off = engine.create_object("off");
  off.set_active(false);
  auto& obj = engine.create_object("x");
  obj.add_component<HookRecorder>(journal, "x");
  // Moving under an inactive parent acts like a deactivation: disable runs within the call, and
  // awake is not undone.
  obj.set_parent(&off);
  EXPECT_THAT(journal, ElementsAre("x:awake", "x:enable", "x:disable"));
  EXPECT_EQ(engine.find("off/x"), &obj);
}

TEST_F(Hierarchy, WorldPositionComposesParentsScaleAndPosition) {
  auto& a = engine.create_object("a");
  a.transform().local_position = {10, 20, 0};
  a.transform().local_scale = {2, 2, 1};
  auto& b = engine.create_object("b", &a);
  b.transform().local_position = {5, -5, 0};
  // The parent's scale applies to the child's offset before the parent's position is added: 10 + 2
  // × 5 = 20 and 20 + 2 × -5 = 10.
  EXPECT_EQ(b.world_position(), (Vec3{20, 10, 0}));
  b.set_world_position({0, 0, 0});
  // Setting a world position solves the same sum backwards: (0 - 10) / 2 = -5 and (0 - 20) / 2 =
  // -10.
  EXPECT_EQ(b.transform().local_position, (Vec3{-5, -10, 0}));
}

}  // namespace
}  // namespace engine::testing
