#pragma once

#include <string>
#include <string_view>

namespace engine {

// The running application: frame pacing, the shipped media folder, links.
// Focus changes reach components through Engine::post_focus and on_application_focus.
class Application {
 public:
  virtual ~Application() = default;
  virtual int target_frame_rate() const = 0;
  virtual void set_target_frame_rate(int fps) = 0;
  virtual bool vsync() const = 0;
  virtual void set_vsync(bool on) = 0;
  virtual bool has_focus() const = 0;
  // Opens a link in the browser or the app that handles it; fire-and-forget.
  virtual void open_url(std::string_view url) = 0;
  // Folder of the media shipped with the app (level 1's clips live below it).
  virtual std::string media_folder() const = 0;
};

}  // namespace engine
