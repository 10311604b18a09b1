// Push registration: the two handlers log what they must and nothing more, from the push
// client's own thread, while frames run on the main thread. (Also run under
// ThreadSanitizer: the "tsan" preset runs every test named Push….)

#include "game/screens/push_message.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "game_fixture.h"
#include "game_scene_fixture.h"

namespace game::testing {
namespace {

using ::testing::ElementsAre;

class PushMessageTest : public GameTest {
 protected:
  engine::GameObject& object = engine.create_object("PushMessage");
  PushMessage& push = object.add_component<PushMessage>();

  PushMessageTest() { engine.step(); }  // the component starts and subscribes
};

TEST_F(PushMessageTest, SubscribesWhenItStartsAndUnsubscribesWhenDestroyed) {
  EXPECT_NE(headless.push->listener(), nullptr);
  object.destroy();
  EXPECT_EQ(headless.push->listener(), nullptr);
  EXPECT_FALSE(headless.push->deliver_message("late"));
}

TEST_F(PushMessageTest, TheTokenIsNeverLogged) {
  ASSERT_TRUE(headless.push->deliver_token("secret-token-4711"));
  engine.step();
  EXPECT_THAT(lines, ElementsAre("Received Registration Token: "));
}

TEST_F(PushMessageTest, TheSenderIsLoggedWithItsControlCharactersEscaped) {
  struct Case {
    std::string sender;
    std::string logged;
  };
  const Case cases[] = {
      {"ops-team", "ops-team"},
      {"a\nReceived Registration Token: x", "a\\nReceived Registration Token: x"},
      {"cr\rtab\t", "cr\\rtab\\t"},
      {"esc\x1b[31mred", "esc\\x1b[31mred"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7f", "del\\x7f"},
      {"next\xc2\x85line", "next\\u0085line"},  // NEL, a C1 control
      {"back\\n slash", "back\\\\n slash"},     // a literal backslash cannot fake an escape
      {"caf\xc3\xa9 \xf0\x9f\x8e\x89", "caf\xc3\xa9 \xf0\x9f\x8e\x89"},  // text stays
  };
  for (const auto& c : cases) {
    lines.clear();
    ASSERT_TRUE(headless.push->deliver_message(c.sender));
    engine.step();
    EXPECT_THAT(lines, ElementsAre("Received a new message from: " + c.logged)) << c.logged;
  }
}

// The client's thread delivers while the main thread runs frames and reads the log.
TEST_F(PushMessageTest, HandlersCalledFromAnotherThreadWhileFramesRun) {
  constexpr int kMessages = 200;
  std::atomic<bool> done = false;
  std::thread client([&] {
    for (int i = 0; i < kMessages; ++i) {
      if (i % 10 == 0) headless.push->deliver_token("t" + std::to_string(i));
      headless.push->deliver_message("sender" + std::to_string(i));
    }
    done = true;
  });
  // Frames until the client is done and every line has been delivered (bounded, in frames).
  for (int frame = 0; frame < 1'000'000 && !(done && lines.size() == kMessages * 11 / 10);
       ++frame) {
    engine.step();
  }
  client.join();
  engine.step();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMessages * 11 / 10));
  int messages = 0;
  for (const auto& line : lines) {
    if (line.starts_with("Received a new message from: sender")) {
      EXPECT_EQ(line, "Received a new message from: sender" + std::to_string(messages));
      ++messages;
    } else {
      EXPECT_EQ(line, "Received Registration Token: ");
    }
  }
  EXPECT_EQ(messages, kMessages);
}

// Destroying the component while the client keeps delivering: once it is gone, no
// handler runs on it.
TEST_F(PushMessageTest, DestroyedWhileTheClientDeliversFromAnotherThread) {
  std::atomic<bool> stop = false;
  std::atomic<int> refused = 0;
  std::thread client([&] {
    while (!stop) {
      if (!headless.push->deliver_message("busy")) ++refused;
    }
  });
  for (int frame = 0; frame < 5; ++frame) engine.step();
  object.destroy();
  engine.step();
  std::size_t after_destroy = lines.size();
  while (refused == 0) std::this_thread::yield();  // the client sees the listener gone
  stop = true;
  client.join();
  engine.step();
  EXPECT_EQ(lines.size(), after_destroy);
}

class PushInTheGameScene : public GameSceneTest {};

TEST_F(PushInTheGameScene, PushRegistrationStartsWithTheGameScene) {
  launch_game();
  ASSERT_NE(handles.push->listener(), nullptr);
  handles.push->deliver_message("studio");
  engine->step();
  EXPECT_THAT(lines, ::testing::Contains("Received a new message from: studio"));
}

}  // namespace
}  // namespace game::testing
