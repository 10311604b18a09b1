#pragma once

// Textures of what the renderer shows as pictures: sprites (PNG files, loaded once) and
// the pictures video players write into render textures (uploaded when they change).
//
// Video pictures are uploaded here and only here: one streaming texture per video player
// (refreshed when the player's picture serial moves) and one per render texture (when its
// version moves), for raw images without a player of their own; RGBA pictures with
// SDL_UpdateTexture, YUV 4:2:0 planes into an IYUV texture with SDL_UpdateYUVTexture
// (the GPU converts them). A texture is remade only when the size or format changes.

#include <SDL.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/assets.h"
#include "engine/media/render_texture.h"
#include "engine/media/video_player.h"
#include "engine/object.h"

namespace engine::desktop {

struct Picture {
  SDL_Texture* texture = nullptr;  // null: none (not loaded, nothing written yet)
  int width = 0;
  int height = 0;
};

class PictureCache {
 public:
  using LogFunction = std::function<void(std::string_view line)>;

  PictureCache(SDL_Renderer* renderer, LogFunction log);
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The sprite's picture from its source file; none when it has no file or the file
  // cannot be read (said once per sprite).
  Picture sprite(const std::shared_ptr<Sprite>& sprite);
  // The render texture's current picture; none when nothing has been written (or it was
  // released).
  Picture video(const std::shared_ptr<RenderTexture>& texture);
  // The player's own current picture; none before its first picture and after it stops.
  Picture player(const VideoPlayer& player);
  // Makes the streaming texture of a player given a clip, at the size of its target, so
  // that the clip's first picture does not pay for it; the texture goes when the game
  // takes the clip away again.
  void prepare(const VideoPlayer& player);

  // Drops what belongs to assets nobody holds any more; call once a frame.
  void end_frame();

  // Pictures uploaded since the counter was last taken.
  int take_uploads();

 private:
  struct SpriteEntry {
    std::weak_ptr<Sprite> owner;
    Picture picture;
  };
  struct VideoEntry {
    std::weak_ptr<RenderTexture> owner;
    Picture picture;
    PictureFormat format = PictureFormat::Rgba;
    std::uint64_t version = 0;
    bool has_version = false;
  };
  struct PlayerEntry {
    Ref<const VideoPlayer> owner;
    Picture picture;
    PictureFormat format = PictureFormat::Yuv420;
    std::uint64_t serial = 0;
    bool has_serial = false;
  };
  // Uploads `picture` into `texture`, remade when the size or the format changes.
  void upload(Picture& texture, PictureFormat& format, const VideoPicture* picture);

  SDL_Renderer* renderer_;
  LogFunction log_;
  std::map<const Sprite*, SpriteEntry> sprites_;
  std::map<const RenderTexture*, VideoEntry> videos_;
  std::map<const VideoPlayer*, PlayerEntry> players_;
  int uploads_ = 0;
};

}  // namespace engine::desktop
