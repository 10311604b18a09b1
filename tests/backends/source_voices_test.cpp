// The audio sources' voices, as the desktop's mixer and the page's Web Audio both get them:
// a clip prepared once when first seen, a voice a start (a play before the clip is ready
// starts once it is), silence at a stop, a disable, a destruction or another clip, and the
// gain following mute and volume.

#include "backends/common/source_voices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless_platform.h"
#include "engine/engine.h"

namespace engine {
namespace {

// Writes down what the voices were asked to do; a clip is ready once `ready` says so.
struct RecordingOutput {
  using Voice = int;
  struct Prepared {
    std::string url;
  };

  std::vector<std::string> calls;
  bool ready = true;
  Voice next = 1;

  Prepared prepare(const AudioClip& clip) {
    calls.push_back("prepare " + clip.source);
    return {clip.source};
  }
  Voice play(Prepared& clip, float gain, bool loop) {
    if (!ready) return 0;
    calls.push_back("play " + clip.url + " " + std::to_string(next) + " gain " +
                    std::to_string(gain).substr(0, 4) + (loop ? " loop" : ""));
    return next++;
  }
  void set_gain(Voice voice, float gain) {
    calls.push_back("gain " + std::to_string(voice) + " " + std::to_string(gain).substr(0, 4));
  }
  void stop(Voice voice) { calls.push_back("stop " + std::to_string(voice)); }
};

class SourceVoicesTest : public ::testing::Test {
 protected:
  Engine engine{headless::make_headless_platform({})};
  RecordingOutput output;
  common::SourceVoices<RecordingOutput> voices{output};
  GameObject& object = engine.create_object("sound");
  AudioSource& source = object.add_component<AudioSource>();

  void SetUp() override { source.clip = clip("click.m4a"); }
  static std::shared_ptr<AudioClip> clip(const std::string& file) {
    return std::make_shared<AudioClip>(AudioClip{file, 10.0, file});
  }
  // One frame: the engine's step, then the voices, as the hosts run them.
  std::vector<std::string> frame() {
    output.calls.clear();
    engine.step();
    voices.update(engine.media());
    return output.calls;
  }
  using Calls = std::vector<std::string>;
};

TEST_F(SourceVoicesTest, AClipIsPreparedOnceWhenFirstSeenAndPlaysAtEachStart) {
  EXPECT_EQ(frame(), (Calls{"prepare click.m4a"}));
  source.play();
  EXPECT_EQ(frame(), (Calls{"play click.m4a 1 gain 1.00"}));
  EXPECT_EQ(voices.voices(), 1u);
  source.volume = 0.5f;
  EXPECT_EQ(frame(), (Calls{"gain 1 0.50"}));
  source.play();  // a restart: a new voice from the beginning
  EXPECT_EQ(frame(), (Calls{"stop 1", "play click.m4a 2 gain 0.50"}));
  source.mute = true;
  EXPECT_EQ(frame(), (Calls{"gain 2 0.00"}));
  source.stop();
  EXPECT_EQ(frame(), (Calls{"stop 2"}));
  EXPECT_EQ(frame(), (Calls{}));
  EXPECT_EQ(voices.voices(), 0u);
}

TEST_F(SourceVoicesTest, APlayBeforeTheClipIsReadyStartsOnceItIs) {
  output.ready = false;
  source.loop = true;
  source.play();
  EXPECT_EQ(frame(), (Calls{"prepare click.m4a"}));
  EXPECT_EQ(frame(), (Calls{}));
  output.ready = true;
  EXPECT_EQ(frame(), (Calls{"play click.m4a 1 gain 1.00 loop"}));
  EXPECT_EQ(frame(), (Calls{"gain 1 1.00"}));
}

TEST_F(SourceVoicesTest, AnotherClipSilencesTheOldVoiceAndPlaysTheNewOne) {
  source.play();
  frame();
  source.clip = clip("music.m4a");
  EXPECT_EQ(frame(), (Calls{"stop 1", "prepare music.m4a", "play music.m4a 2 gain 1.00"}));
  source.clip = std::make_shared<AudioClip>(AudioClip{"fileless", 10.0, {}});
  EXPECT_EQ(frame(), (Calls{"stop 2"}));  // nothing to play
}

TEST_F(SourceVoicesTest, ADisabledOrDestroyedSourceGoesQuiet) {
  source.play();
  frame();
  source.set_enabled(false);
  EXPECT_EQ(frame(), (Calls{"stop 1"}));
  source.set_enabled(true);
  source.play();
  EXPECT_EQ(frame(), (Calls{"prepare click.m4a", "play click.m4a 2 gain 1.00"}));
  engine.destroy(object);
  EXPECT_EQ(frame(), (Calls{"stop 2"}));
  EXPECT_EQ(voices.voices(), 0u);
}

TEST_F(SourceVoicesTest, StopAllSilencesEveryVoice) {
  source.play();
  frame();
  output.calls.clear();
  voices.stop_all();
  EXPECT_EQ(output.calls, (Calls{"stop 1"}));
}

}  // namespace
}  // namespace engine
