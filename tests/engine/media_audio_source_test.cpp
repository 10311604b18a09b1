// Audio sources: restart on play, stopping by themselves, looping, and gating by enabled.

#include <functional>

#include "media_fixture.h"

namespace engine::testing {
namespace {

// Plays one-shot and looping clips through freshly made sources and checks position, playing state
// and reported starts. Time moves only through frames(), 1/60 s a step, so a position is the frame
// count over 60, less whole clip lengths when looping. Starts are read from the inherited
// recorder, whose events add up over a test because nothing here clears them.
class AudioSourceTest : public MediaTest {
 protected:
  AudioSource& source_for(double length, bool loop = false) {
    auto& source = engine.create_object("sound").add_component<AudioSource>();
    source.clip = std::make_shared<AudioClip>(AudioClip{"click", length, {}});
    source.loop = loop;
    return source;
  }
};

TEST_F(AudioSourceTest, PlayRestartsFromTheBeginningAndReportsEachStart) {
  AudioSource& source = source_for(1.0);
  source.play();
  frames(30);
  EXPECT_NEAR(source.time(), 0.5, 1e-9);

  source.play();
  EXPECT_EQ(source.time(), 0);
  EXPECT_TRUE(source.is_playing());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"sound:click", "sound:click"}));
}

TEST_F(AudioSourceTest, NonLoopingSourceStopsByItselfAfterTheClipLength) {
  AudioSource& source = source_for(0.5);
  source.play();
  // 29 frames are 0.483 s, still inside the 0.5 s clip; the 30th reaches the end, where the
  // position goes back to 0 instead of resting at the clip length.
  frames(29);
  EXPECT_TRUE(source.is_playing());
  frames(1);
  EXPECT_FALSE(source.is_playing());
  EXPECT_EQ(source.time(), 0);
}

TEST_F(AudioSourceTest, LoopingSourceWrapsAndKeepsPlaying) {
  AudioSource& source = source_for(0.5, /*loop=*/true);
  source.play();
  // 36 frames are 0.6 s, so one wrap of the 0.5 s clip leaves 0.1 s.
  frames(36);
  EXPECT_TRUE(source.is_playing());
  EXPECT_NEAR(source.time(), 0.1, 1e-9);
}

TEST_F(AudioSourceTest, StopEndsPlayback) {
  AudioSource& source = source_for(1.0);
  source.play();
  frames(10);
  source.stop();
  EXPECT_FALSE(source.is_playing());
  EXPECT_EQ(source.time(), 0);
}

TEST_F(AudioSourceTest, MutedSourceStillReportsItsStart) {
  AudioSource& source = source_for(1.0);
  source.mute = true;
  source.play();
  EXPECT_TRUE(source.is_playing());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"sound:click"}));
}

struct GateCase {
  const char* name;
  std::function<void(AudioSource&)> act;
};

// The second gate leaves the source itself enabled and switches off the object that holds it.
const GateCase kGates[] = {
    {"source disabled", [](AudioSource& s) { s.set_enabled(false); }},
    {"object deactivated", [](AudioSource& s) { s.game_object().set_active(false); }},
};

TEST_F(AudioSourceTest, SourceThatCannotRunIgnoresPlay) {
  for (const GateCase& gate : kGates) {
    SCOPED_TRACE(gate.name);
    AudioSource& source = source_for(1.0);
    gate.act(source);
    source.play();
    EXPECT_FALSE(source.is_playing());
  }
  EXPECT_TRUE(recorder.events.empty());
}

TEST_F(AudioSourceTest, SourceStopsWhenItCanNoLongerRun) {
  for (const GateCase& gate : kGates) {
    SCOPED_TRACE(gate.name);
    AudioSource& source = source_for(1.0);
    source.play();
    frames(5);
    gate.act(source);
    EXPECT_FALSE(source.is_playing());
  }
}

TEST_F(AudioSourceTest, PlayWithoutAClipDoesNothing) {
  AudioSource& source = source_for(1.0);
  // The recorder writes "?" for a source without a clip, so a start reported here would still show
  // up in events.
  source.clip.reset();
  source.play();
  frames(1);
  EXPECT_FALSE(source.is_playing());
  EXPECT_TRUE(recorder.events.empty());
}

}  // namespace
}  // namespace engine::testing
