/*
 * Puts an object behind each empty member of a platform and reports the filled ones by name. The
 * classes are private to this unit, so fill_empty_seams is the way to obtain them. They answer
 * with constants or with the setting last stored. The tweener is the one that keeps work between
 * calls: moves queue up until advance places the objects and runs their completion actions.
 */
#include "engine/platform/null_platform.h"

#include <algorithm>

#include "engine/game_object.h"
#include "engine/platform/memory_preferences.h"

namespace engine {

namespace {

class NullNetwork final : public Network {
 public:
  Reachability reachability() const override { return Reachability::None; }
};

class NullDevice final : public Device {
 public:
  int screen_width() const override { return 0; }
  int screen_height() const override { return 0; }
  int sleep_timeout() const override { return sleep_timeout_; }
  void set_sleep_timeout(int timeout) override { sleep_timeout_ = timeout; }
  void vibrate() override {}
  bool multi_touch() const override { return multi_touch_; }
  void set_multi_touch(bool on) override { multi_touch_ = on; }

 private:
  int sleep_timeout_ = kSleepSystemSetting;
  bool multi_touch_ = true;
};

class NullApplication final : public Application {
 public:
  int target_frame_rate() const override { return target_frame_rate_; }
  void set_target_frame_rate(int fps) override { target_frame_rate_ = fps; }
  bool vsync() const override { return vsync_; }
  void set_vsync(bool on) override { vsync_ = on; }
  bool has_focus() const override { return true; }
  void open_url(std::string_view) override {}
  std::string media_folder() const override { return {}; }

 private:
  int target_frame_rate_ = -1;  // the platform's default
  bool vsync_ = true;
};

class NullBridge final : public PlatformBridge {
 public:
  bool has_class(std::string_view) const override { return false; }
  BridgeObject current_activity() override { return {}; }
  BridgeObject new_object(std::string_view, const BridgeArgs&) override { return {}; }
  // The empty braces make a variant holding monostate, which object_of turns into the object with
  // id 0.
  BridgeValue get_static(std::string_view, std::string_view) override { return {}; }
  BridgeValue call_static(std::string_view, std::string_view, const BridgeArgs&) override {
    return {};
  }
  BridgeValue call(BridgeObject, std::string_view, const BridgeArgs&) override { return {}; }
  void release(BridgeObject) override {}
};

class NullAnalytics final : public AnalyticsLogger {
 public:
  void log_event(std::string_view) override {}
};

class NullAttribution final : public AttributionTracker {
 public:
  void track_event(std::string_view, const std::map<std::string, std::string>&) override {}
};

class NullPush final : public PushClient {
 public:
  // The pointer is not kept, so this client never calls the listener and sets no demand on its
  // lifetime.
  void set_listener(PushListener*) override {}
};

// Finished from the start: a caller polling done() stops at its first check and finds an error and
// a null pack.
class NotFoundRequest final : public PackRequest {
 public:
  bool done() const override { return true; }
  PackError error() const override { return PackError::NotFound; }
  float progress() const override { return 1; }
  std::shared_ptr<LevelPack> pack() const override { return nullptr; }
};

class NullPackDelivery final : public PackDelivery {
 public:
  std::shared_ptr<PackRequest> retrieve(std::string_view) override {
    return std::make_shared<NotFoundRequest>();
  }
};

class NullTweener final : public Tweener {
 public:
  // The duration is ignored, and even a move of zero seconds waits for advance. Two moves queued
  // for one object both run in order, so the later target wins.
  void move_to(GameObject& object, Vec3 target, double, std::function<void()> done) override {
    moves_.push_back({Ref<GameObject>(object), target, {}, std::move(done)});
  }
  void move_onto(GameObject& object, GameObject& target, double,
                 std::function<void()> done) override {
    // The position read now is the fallback if the target is destroyed before the advance. A
    // target at x = 5 that shifts to x = 8 draws the object to 8; if it is destroyed first, the
    // object goes to 5.
    moves_.push_back({Ref<GameObject>(object), target.world_position(), Ref<GameObject>(target),
                      std::move(done)});
  }
  void kill(GameObject& object) override {
    // A move whose object was destroyed reads as null and does not match; advance discards it.
    std::erase_if(moves_, [&](const Move& m) { return m.object.get() == &object; });
  }
  void advance(double) override {
    // Moves started by a completion action wait for the next advance.
    auto moves = std::move(moves_);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before actions
    // append to it. The loop runs over the local batch, which those appends cannot reallocate.
    moves_.clear();
    for (auto& move : moves) {
      GameObject* object = move.object.get();
      if (!object) continue;  // destroyed meanwhile: dropped without its action
      if (move.onto) move.target = move.onto->world_position();
      // The object is placed before its action runs, so the action sees it at the target.
      object->set_world_position(move.target);
      // The action is optional, and calling an empty std::function would throw.
      if (move.done) move.done();
    }
  }

 private:
  struct Move {
    Ref<GameObject> object;
    Vec3 target;
    Ref<GameObject> onto;  // followed: the move ends where it was last seen
    std::function<void()> done;
  };
  std::vector<Move> moves_;
};

// Tells of its failure through error() alone: reached_end() stays false and frame() stays -1
// however often it is advanced, so waiting for the end would never finish.
class UndecodedStream final : public VideoStream {
 public:
  explicit UndecodedStream(double length) : length_(length) {}
  void advance(double) override {}
  void restart() override {}
  void set_looping(bool) override {}
  long frame() const override { return -1; }
  double length() const override { return length_; }
  double frame_rate() const override { return 0; }
  bool reached_end() const override { return false; }
  const VideoPicture* picture() const override { return nullptr; }
  std::string_view error() const override { return "this build has no video decoder"; }

 private:
  double length_;
};

class NullVideoBackend final : public VideoBackend {
 public:
  std::unique_ptr<VideoStream> open(const VideoClip& clip) override {
    return std::make_unique<UndecodedStream>(clip.length());
  }
  std::unique_ptr<VideoStream> open_url(std::string_view) override {
    // No clip describes a location, so the length is given as 0.
    return std::make_unique<UndecodedStream>(0);
  }
};

// Null must derive from Seam and be default-constructible. A member the backend supplied is left
// untouched and its name is not recorded.
template <typename Seam, typename Null>
void fill(std::unique_ptr<Seam>& seam, const char* name, std::vector<std::string>& filled) {
  if (seam) return;
  seam = std::make_unique<Null>();
  filled.emplace_back(name);
}

}  // namespace

// Names come back in the order of these calls: a platform lacking just video and network yields
// "network", "video". A second call returns an empty list. A member added to Platform needs its
// own line here, or it stays null.
std::vector<std::string> fill_empty_seams(Platform& p) {
  std::vector<std::string> filled;
  fill<PreferenceStore, MemoryPreferences>(p.preferences, "preferences", filled);
  fill<Network, NullNetwork>(p.network, "network", filled);
  fill<Device, NullDevice>(p.device, "device", filled);
  fill<Application, NullApplication>(p.application, "application", filled);
  fill<PlatformBridge, NullBridge>(p.bridge, "bridge", filled);
  fill<AnalyticsLogger, NullAnalytics>(p.analytics, "analytics", filled);
  fill<AttributionTracker, NullAttribution>(p.attribution, "attribution", filled);
  fill<PushClient, NullPush>(p.push, "push", filled);
  fill<PackDelivery, NullPackDelivery>(p.packs, "packs", filled);
  fill<Tweener, NullTweener>(p.tweener, "tweener", filled);
  fill<VideoBackend, NullVideoBackend>(p.video, "video", filled);
  return filled;
}

}  // namespace engine
