// Frame-cost benchmarks for the runtime: waiting tasks whose condition is false and tasks
// resumed every frame, delayed calls that are not due and calls falling due and being
// cancelled, and a scene whose components have nothing to do.
// Each measures the steady state after a warm-up frame, so one-off work (first steps,
// start hooks) stays out of the figure. bench/run maps these to the performance goals.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/clock.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/invoke_queue.h"
#include "engine/platform/platform.h"
#include "engine/task.h"
#include "engine/task_scheduler.h"

namespace {

using engine::Component;
using engine::Engine;
using engine::FixedClock;
using engine::GameObject;
using engine::Platform;
using engine::Task;

std::unique_ptr<Engine> make_engine() {
  return std::make_unique<Engine>(Platform{}, std::make_unique<FixedClock>());
}

// A component that only hosts tasks and delayed calls.
class Host final : public Component {};

// Tasks and delayed calls are spread over hosts of this many each, as in a scene where
// many components wait at once.
constexpr std::int64_t kPerHost = 100;

// Hosts for `count` waits, one object each.
std::vector<Host*> make_hosts(Engine& engine, std::int64_t count) {
  std::vector<Host*> hosts;
  for (std::int64_t i = 0; i < count; i += kPerHost) {
    hosts.push_back(&engine.create_object("Host").add_component<Host>());
  }
  return hosts;
}

// A component with a small per-frame body, standing for the typical non-empty update.
class Ticker final : public Component {
 public:
  std::int64_t ticks = 0;

 protected:
  void update() override { benchmark::DoNotOptimize(++ticks); }
};

Task wait_until(const bool& flag) {
  co_await engine::until([&flag] { return flag; });
}

// Reports the benchmark's time divided by `count` under the counter `name` (seconds).
void per_item(benchmark::State& state, const char* name, std::int64_t count) {
  state.counters[name] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// [SECTION] Waiting tasks ------------------------------------------------------------------

// One frame with `range(0)` tasks parked on `until` whose condition stays false: the
// per-frame scan tests each condition once and keeps the task waiting.
void BM_FrameWithWaitingTasks(benchmark::State& state) {
  const auto count = state.range(0);
  auto engine = make_engine();
  const auto hosts = make_hosts(*engine, count);
  const bool never = false;
  for (std::int64_t i = 0; i < count; ++i) hosts[i / kPerHost]->start_task(wait_until(never));
  engine->step();  // the waits begun above become eligible from this frame on

  for (auto _ : state) engine->step();

  if (engine->tasks().size() != static_cast<std::size_t>(count)) {
    state.SkipWithError("a waiting task ended");
  }
  per_item(state, "per_task", count);
}
BENCHMARK(BM_FrameWithWaitingTasks)->Arg(100)->Arg(10'000);

// The task phase alone for the same set-up, to separate the scan from the frame's other
// phases.
void BM_TaskPhaseWithWaitingTasks(benchmark::State& state) {
  const auto count = state.range(0);
  auto engine = make_engine();
  const auto hosts = make_hosts(*engine, count);
  const bool never = false;
  for (std::int64_t i = 0; i < count; ++i) hosts[i / kPerHost]->start_task(wait_until(never));
  engine->step();

  auto& tasks = engine->tasks();
  const double now = engine->time() + 1.0;
  for (auto _ : state) {
    tasks.begin_frame();
    tasks.resume_ready(now);
  }
  per_item(state, "per_task", count);
}
BENCHMARK(BM_TaskPhaseWithWaitingTasks)->Arg(10'000);

// `range(0)` tasks that each resume in every frame (`co_await next_frame()` in a loop): the
// scheduler hands each one back to its coroutine once a frame. The whole frame, per task.
Task every_frame(std::int64_t& resumes) {
  while (true) {
    co_await engine::next_frame();
    ++resumes;
  }
}

void BM_FrameWithTasksResumingEachFrame(benchmark::State& state) {
  const auto count = state.range(0);
  auto engine = make_engine();
  const auto hosts = make_hosts(*engine, count);
  std::int64_t resumes = 0;
  for (std::int64_t i = 0; i < count; ++i) hosts[i / kPerHost]->start_task(every_frame(resumes));
  engine->step();
  const std::int64_t before = resumes;

  for (auto _ : state) engine->step();

  if (resumes - before != count * static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("a task was not resumed in every frame");
  }
  per_item(state, "per_task", count);
}
BENCHMARK(BM_FrameWithTasksResumingEachFrame)->Arg(10'000);

// [SECTION] Delayed calls ------------------------------------------------------------------

// The delayed-call phase with `range(0)` calls scheduled far in the future: nothing is
// due, so the phase should cost the same whatever the queue's size.
void BM_IdleDelayedCallPhase(benchmark::State& state) {
  const auto count = state.range(0);
  auto engine = make_engine();
  const auto hosts = make_hosts(*engine, count);
  for (std::int64_t i = 0; i < count; ++i) {
    hosts[i / kPerHost]->invoke("later", 1e6 + static_cast<double>(i), [] {});
  }
  engine->step();

  auto& invokes = engine->invokes();
  const double now = engine->time();
  for (auto _ : state) {
    invokes.begin_frame();
    invokes.run_due(now);
  }

  if (invokes.size() != static_cast<std::size_t>(count)) {
    state.SkipWithError("a delayed call ran");
  }
}
BENCHMARK(BM_IdleDelayedCallPhase)->Arg(100)->Arg(100'000);

// Delayed calls at work: the delayed-call phase of a frame (its start, the frame's
// cancellations, the calls falling due) with `range(0)` pending calls, 10 names on each of
// 10,000 components, due over a cycle of 100 frames so that 1/100 of them fall due in each
// frame; each one that runs schedules itself again a cycle later. In each frame as many
// calls, due half a cycle ahead, are cancelled by name and scheduled again. The queue is
// driven with its own frame clock, so the figure carries no other phase of the frame.
// Per call that ran.
struct DelayedCallsAtWork {
  static constexpr int kNames = 10;
  static constexpr std::int64_t kCycle = 100;  // frames
  static constexpr double kFrame = 1.0 / 60;

  std::unique_ptr<Engine> engine = make_engine();
  engine::InvokeQueue& queue = engine->invokes();
  std::vector<Host*> hosts;
  std::vector<std::string> names;
  std::vector<Host*> host_of;
  std::vector<const std::string*> name_of;
  std::int64_t per_frame;
  std::int64_t frame = 0;
  std::int64_t runs = 0;

  explicit DelayedCallsAtWork(std::int64_t count) : per_frame(count / kCycle) {
    GameObject& parent = engine->create_object("Hosts");
    for (std::int64_t i = 0; i < count / kNames; ++i) {
      hosts.push_back(&engine->create_object("Host", &parent).add_component<Host>());
    }
    for (int n = 0; n < kNames; ++n) names.push_back("call" + std::to_string(n));
    for (std::int64_t k = 0; k < count; ++k) {
      host_of.push_back(hosts[static_cast<std::size_t>(k) % hosts.size()]);
      name_of.push_back(&names[static_cast<std::size_t>(k) / hosts.size()]);
    }
    // Call k belongs to the group due in frame k / per_frame + 1.
    for (std::int64_t k = 0; k < count; ++k) schedule(k, k / per_frame + 1);
  }
  // A call falls due half a frame before the frame that runs it, clear of rounding.
  static double due_time(std::int64_t due_frame) {
    return (static_cast<double>(due_frame) - 0.5) * kFrame;
  }
  double now() const { return static_cast<double>(frame) * kFrame; }
  // Call k belongs to host k % hosts and has name k / hosts, looked up from tables so that
  // the figure carries the queue's work rather than the harness's divisions.
  Host& host(std::int64_t k) const { return *host_of[static_cast<std::size_t>(k)]; }
  const std::string& name(std::int64_t k) const { return *name_of[static_cast<std::size_t>(k)]; }
  void schedule(std::int64_t k, std::int64_t due_frame) {
    queue.schedule(host(k), name(k), now(), due_time(due_frame) - now(), [this, k] {
      ++runs;
      schedule(k, frame + kCycle);
    });
  }
  void run_frame() {
    ++frame;
    queue.begin_frame();
    // The group due half a cycle from now is cancelled and scheduled again for that frame.
    const std::int64_t due_frame = frame + kCycle / 2;
    const std::int64_t group = (due_frame - 1) % kCycle;
    for (std::int64_t k = group * per_frame; k < (group + 1) * per_frame; ++k) {
      queue.cancel(host(k), name(k));
      schedule(k, due_frame);
    }
    queue.run_due(now());
  }
};

void BM_DelayedCallsDue(benchmark::State& state) {
  DelayedCallsAtWork work(state.range(0));
  for (auto _ : state) work.run_frame();
  const auto expected = work.per_frame * static_cast<std::int64_t>(state.iterations());
  if (work.runs != expected) {
    state.SkipWithError(
        ("ran " + std::to_string(work.runs) + " calls, not " + std::to_string(expected)).c_str());
  }
  if (work.queue.size() != static_cast<std::size_t>(state.range(0))) {
    state.SkipWithError("the number of pending calls changed");
  }
  per_item(state, "per_due_call", work.per_frame);
}
BENCHMARK(BM_DelayedCallsDue)->Arg(100'000);

// [SECTION] Whole frames -------------------------------------------------------------------

// One frame of a scene of `range(0)` objects with one component each and no task or
// delayed call due. Objects sit in groups under a few roots; one component in four has a
// small update body, the rest keep the empty default.
void BM_FrameOfIdleScene(benchmark::State& state) {
  const auto count = state.range(0);
  constexpr std::int64_t kGroupSize = 50;
  auto engine = make_engine();
  GameObject* group = nullptr;
  const Ticker* first_ticker = nullptr;
  for (std::int64_t i = 0; i < count; ++i) {
    const bool is_root = i % kGroupSize == 0;
    GameObject& object =
        engine->create_object(is_root ? "Group" : "Item", is_root ? nullptr : group);
    if (is_root) group = &object;
    if (i % 4 == 0) {
      auto& ticker = object.add_component<Ticker>();
      if (!first_ticker) first_ticker = &ticker;
    } else {
      object.add_component<Host>();
    }
  }
  engine->step();  // start hooks run here, outside the timed frames
  const std::int64_t ticks_before = first_ticker->ticks;

  for (auto _ : state) engine->step();

  if (first_ticker->ticks - ticks_before != static_cast<std::int64_t>(state.iterations())) {
    state.SkipWithError("an update did not run every frame");
  }
  per_item(state, "per_object", count);
}
BENCHMARK(BM_FrameOfIdleScene)->Arg(1'000);

}  // namespace

BENCHMARK_MAIN();
