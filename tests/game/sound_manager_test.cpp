// The sound holder: settings gating, one holder per process, and the click sound.

#include "game/screens/sound_manager.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "game/screens/btnclicksound.h"
#include "game_fixture.h"

namespace game::testing {
namespace {

// Records every sound start as the clip's name, prefixed with the holder's object name.
class SoundRecorder final : public engine::EngineObserver {
 public:
  // Kept in the order the sounds start; a test that needs a fresh list clears it itself.
  std::vector<std::string> plays;
  void on_audio_play(const engine::AudioSource& source) override {
    // Each source sits on a child of its holder, so the parent's name tells which holder sounded,
    // as in "sounds/gameover". A source without a parent gets no prefix, and one without a clip is
    // recorded as "?".
    auto* holder = source.game_object().parent();
    plays.push_back((holder ? holder->name() + "/" : std::string()) +
                    (source.clip ? source.clip->name : "?"));
  }
};

using Plays = std::vector<std::string>;

class SoundManagerTest : public GameTest {
 protected:
  SoundRecorder recorder;

  SoundManagerTest() { engine.add_observer(&recorder); }
  // The engine was given the recorder's address, so it must be taken off before the member is
  // destroyed. This body runs first, while the base fixture's engine still exists.
  ~SoundManagerTest() override { engine.remove_observer(&recorder); }

  // A holder object with one source per sound, each with a clip of its own name.
  SoundManager& holder(const std::string& name) {
    auto& object = engine.create_object(name);
    auto& sounds = object.add_component<SoundManager>();
    // The child object and its clip share the sound's name, so a recorded play shows which field
    // of SoundManager was used.
    auto source = [&](const char* sound) {
      auto& s = engine.create_object(sound, &object).add_component<engine::AudioSource>();
      s.clip = std::make_shared<engine::AudioClip>(engine::AudioClip{sound, 2, {}});
      return engine::Ref<engine::AudioSource>(s);
    };
    sounds.gameover = source("gameover");
    sounds.optionbtn = source("optionbtn");
    sounds.rightclick = source("rightclick");
    sounds.lelselector = source("lelselector");
    sounds.levelsucess01 = source("levelsucess01");
    sounds.levelsucess02 = source("levelsucess02");
    return sounds;
  }
};

// Every operation runs once with effects on and once with them off. Level success 02 starts in
// both cases, just as the home music does.
TEST_F(SoundManagerTest, SoundEffectsSettingGatesEveryEffectButNotTheHomeMusic) {
  struct Case {
    void (SoundManager::*operation)();
    const char* sound;
    bool silent_without_effects;
  };
  const Case cases[] = {
      {&SoundManager::playgameover, "gameover", true},
      {&SoundManager::playoptionbtnclick, "optionbtn", true},
      {&SoundManager::playrightbtnclick, "rightclick", true},
      {&SoundManager::Levelsucces, "levelsucess01", true},
      {&SoundManager::startAud_Home, "lelselector", false},
      {&SoundManager::playlevelsucess02, "levelsucess02", false},
  };
  auto& sounds = holder("sounds");
  for (const auto& c : cases) {
    for (bool effects : {true, false}) {
      SCOPED_TRACE(std::string(c.sound) + (effects ? " with effects" : " without effects"));
      Datamanager::isSoundFx = effects;
      // Cleared for each pass, so the comparison sees the plays of one call alone.
      recorder.plays.clear();

      (sounds.*c.operation)();

      // Silence is expected only when effects are off and the sound is gated: gameover gives an
      // empty list, while lelselector still gives "sounds/lelselector".
      bool silent = !effects && c.silent_without_effects;
      EXPECT_EQ(silent ? Plays{} : Plays{std::string("sounds/") + c.sound}, recorder.plays);
    }
  }
}

TEST_F(SoundManagerTest, WithMusicOffHomeMusicDoesNotStartButStillStops) {
  auto& sounds = holder("sounds");
  sounds.startAud_Home();
  ASSERT_TRUE(sounds.lelselector->is_playing());

  // The music is already playing when the setting goes off, which shows that stopping does not
  // depend on it.
  Datamanager::isMusicOn = false;
  sounds.stopAud_Home();
  EXPECT_FALSE(sounds.lelselector->is_playing());

  sounds.startAud_Home();
  EXPECT_FALSE(sounds.lelselector->is_playing());
  // A single entry proves that the second start was refused, not begun and then cut off.
  EXPECT_EQ((Plays{"sounds/lelselector"}), recorder.plays);
}

TEST_F(SoundManagerTest, HolderOfAReloadedSceneRemovesItselfAndTheFirstKeepsPlaying) {
  int loads = 0;
  // The loads are numbered, so the holders are named sounds1 and sounds2 and the recorded prefix
  // tells them apart.
  engine.scenes().register_scene(
      "Sounds", [&](engine::Engine&) { holder("sounds" + std::to_string(++loads)); });
  engine.scenes().load_scene("Sounds");
  engine::Ref<SoundManager> first = SoundManager::instance;
  ASSERT_TRUE(first);

  engine.scenes().load_scene("Sounds");

  EXPECT_EQ(first, SoundManager::instance);
  int holders = 0;
  // Looking at the roots is enough, because holder() creates its object without a parent.
  for (auto* root : engine.roots()) holders += root->get_component<SoundManager>() ? 1 : 0;
  EXPECT_EQ(1, holders);
  SoundManager::instance->playoptionbtnclick();
  // The prefix sounds1 shows that the instance still plays through the sources of the first load.
  EXPECT_EQ((Plays{"sounds1/optionbtn"}), recorder.plays);
}

// A rejected holder loses its SoundManager component, while its game object stays alive and the
// instance goes on pointing at the first.
TEST_F(SoundManagerTest, SecondHolderDestroysOnlyItsComponent) {
  auto& first = holder("first");
  auto& second_object = holder("second").game_object();

  EXPECT_EQ(engine::Ref<SoundManager>(first), SoundManager::instance);
  EXPECT_EQ(nullptr, second_object.get_component<SoundManager>());
  EXPECT_TRUE(second_object.alive());

  SoundManager::instance->playgameover();
  EXPECT_EQ((Plays{"first/gameover"}), recorder.plays);
}

// --- Click sound ------------------------------------------------------------------------

class ClickSoundTest : public SoundManagerTest {
 protected:
  std::vector<std::string> clicks;

  // A full-screen button with the click sound beside its listener.
  void button_with_click_sound() {
    auto& canvas = engine.create_object("canvas");
    canvas.add_component<engine::Canvas>();
    canvas.add_component<engine::CanvasScaler>();
    auto& object = engine.create_object("button", &canvas);
    // Stretching the button over the canvas lets tap() use one fixed point.
    object.add_component<engine::RectTransform>().stretch_to_parent();
    object.add_component<engine::Image>();
    object.add_component<engine::Button>().add_listener([this] { clicks.push_back("listener"); });
    object.add_component<btnclicksound>();
  }
  void tap() {
    // Press and release go straight to the UI system at the same point and with the same pointer
    // id, so the click is handled before tap() returns.
    engine.ui().dispatch({engine::PointerEvent::Kind::Press, {540, 960}, 0});
    engine.ui().dispatch({engine::PointerEvent::Kind::Release, {540, 960}, 0});
  }
};

TEST_F(ClickSoundTest, ClickPlaysTheClickSoundAlongsideTheButtonListener) {
  holder("sounds");
  button_with_click_sound();
  // One frame passes before the tap, so the click meets components that are already running.
  frames(1);

  tap();

  EXPECT_EQ((std::vector<std::string>{"listener"}), clicks);
  EXPECT_EQ((Plays{"sounds/optionbtn"}), recorder.plays);
}

TEST_F(ClickSoundTest, ClickWithoutAHolderStillReachesTheListener) {
  button_with_click_sound();
  frames(1);

  tap();

  EXPECT_EQ((std::vector<std::string>{"listener"}), clicks);
  // With no holder created there is nothing to play the click, yet the listener must still have
  // been called.
  EXPECT_TRUE(recorder.plays.empty());
}

}  // namespace
}  // namespace game::testing
