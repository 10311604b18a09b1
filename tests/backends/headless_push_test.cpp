// The headless push client: each delivery reaches the listener on another thread and has
// returned by the time the call does; what the listener logs reaches the engine's log
// listeners in the next frame.

#include "backends/headless/headless_push.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace engine {
using namespace engine::headless;
namespace {

// Logs what it receives through the engine, as the game's push handler does.
class LoggingListener final : public PushListener {
 public:
  explicit LoggingListener(Engine& engine) : engine_(engine) {}
  void on_token_received(const std::string& token) override {
    threads.push_back(std::this_thread::get_id());
    engine_.log("token " + token);
  }
  void on_message_received(const std::string& sender) override {
    threads.push_back(std::this_thread::get_id());
    engine_.log("message from " + sender);
  }
  std::vector<std::thread::id> threads;

 private:
  Engine& engine_;
};

TEST(HeadlessPush, DeliveriesRunOnAnotherThreadAndTheirLogLinesArriveNextFrame) {
  std::vector<std::string> lines;
  Engine engine{Platform{}};
  engine.logger().add_listener([&](std::string_view line) { lines.emplace_back(line); });
  LoggingListener listener(engine);
  HeadlessPush push;
  push.set_listener(&listener);

  EXPECT_TRUE(push.deliver_token("abc"));
  EXPECT_TRUE(push.deliver_message("ops"));
  ASSERT_EQ(listener.threads.size(), 2u);  // both done when the calls returned
  for (auto id : listener.threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_TRUE(lines.empty());

  engine.step();
  EXPECT_EQ(lines, (std::vector<std::string>{"token abc", "message from ops"}));
}

TEST(HeadlessPush, WithNoListenerNothingIsDelivered) {
  HeadlessPush push;
  EXPECT_FALSE(push.deliver_token("abc"));
  EXPECT_FALSE(push.deliver_message("ops"));
}

}  // namespace
}  // namespace engine
