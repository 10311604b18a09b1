/*
 * Keeps SDL textures for sprites, render textures and video players in three maps keyed by the
 * object's address. An address can be reused after its object dies, so each entry also holds a
 * non-owning reference to its owner, which is compared before the texture is reused. Sprites are
 * loaded from their file on first request; video pictures pass through upload() when their version
 * or serial differs from the one last seen. end_frame() gives back the textures of owners that
 * have gone, so it has to run regularly.
 */
#include "backends/desktop/render/picture_cache.h"

#include <SDL_image.h>

#include "backends/desktop/media_limits.h"

namespace engine::desktop {

PictureCache::PictureCache(SDL_Renderer* renderer, LogFunction log)
    : renderer_(renderer), log_(std::move(log)) {}

// SDL_DestroyRenderer frees the renderer's textures itself, so the cache has to be destroyed
// before the renderer.
PictureCache::~PictureCache() {
  for (auto& [key, entry] : sprites_) SDL_DestroyTexture(entry.picture.texture);
  for (auto& [key, entry] : videos_) SDL_DestroyTexture(entry.picture.texture);
  for (auto& [key, entry] : players_) SDL_DestroyTexture(entry.picture.texture);
}

Picture PictureCache::sprite(const std::shared_ptr<Sprite>& sprite) {
  if (!sprite) return {};
  auto it = sprites_.find(sprite.get());
  // The address alone proves nothing: a new sprite may sit where an old one was. The old one's
  // weak pointer has then expired, lock() gives null and the entry is replaced.
  if (it != sprites_.end() && it->second.owner.lock() == sprite) return it->second.picture;
  if (it != sprites_.end()) {  // the address of an asset that has gone
    SDL_DestroyTexture(it->second.picture.texture);
    sprites_.erase(it);
  }
  SpriteEntry entry{sprite, {}};
  const MediaLimits limits;
  // The file is checked before IMG_Load decodes it, and the decoded size is checked again below,
  // before a texture is made.
  auto refused = sprite->source.empty() ? std::nullopt : limits.refuse_png(sprite->source);
  if (refused) {
    if (log_)
      log_("renderer: cannot show the picture " + sprite->name + " (" + sprite->source +
           "): " + *refused);
  } else if (!sprite->source.empty()) {
    SDL_Surface* surface = IMG_Load(sprite->source.c_str());
    if (surface && (refused = limits.refuse(surface->w, surface->h))) {
      if (log_)
        log_("renderer: cannot show the picture " + sprite->name + " (" + sprite->source +
             "): " + *refused);
    } else if (surface) {
      entry.picture.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      entry.picture.width = surface->w;
      entry.picture.height = surface->h;
      if (entry.picture.texture)
        SDL_SetTextureBlendMode(entry.picture.texture, SDL_BLENDMODE_BLEND);
    } else if (log_) {
      log_("renderer: cannot read the picture " + sprite->name + " (" + sprite->source +
           "): " + IMG_GetError());
    }
    // Reached by the loaded, the refused and the unreadable picture alike; SDL_FreeSurface does
    // nothing with null.
    SDL_FreeSurface(surface);
  }
  // Stored even when loading failed. The empty picture stops the file from being read, and the
  // problem from being logged, on every frame; a changed `source` is likewise not noticed while
  // the sprite lives.
  sprites_.emplace(sprite.get(), entry);
  return entry.picture;
}

Picture PictureCache::video(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return {};
  auto it = videos_.find(texture.get());
  if (it != videos_.end() && it->second.owner.lock() != texture) {
    SDL_DestroyTexture(it->second.picture.texture);
    videos_.erase(it);
    it = videos_.end();
  }
  if (it == videos_.end()) it = videos_.emplace(texture.get(), VideoEntry{texture, {}}).first;
  VideoEntry& entry = it->second;
  // has_version makes the first look always count as a change. Without it a texture still at
  // version 0 would match the entry's initial 0 and never be uploaded.
  if (!entry.has_version || entry.version != texture->version()) {
    upload(entry.picture, entry.format, texture->picture());
    entry.version = texture->version();
    entry.has_version = true;
  }
  // A released picture shows as none, but the SDL texture stays in the entry, ready for the next
  // picture of the same size and format.
  if (!texture->picture()) return {};
  return entry.picture;
}

Picture PictureCache::player(const VideoPlayer& player) {
  if (!player.picture()) return {};
  // Has to run before the lookup below: it removes an entry left by a destroyed player at the same
  // address, which operator[] would otherwise return.
  prepare(player);
  PlayerEntry& entry = players_[&player];
  if (!entry.owner) entry.owner = Ref<const VideoPlayer>(player);
  if (!entry.has_serial || entry.serial != player.picture_serial()) {
    upload(entry.picture, entry.format, player.picture());
    entry.serial = player.picture_serial();
    entry.has_serial = true;
  }
  if (!player.picture()) return {};
  return entry.picture;
}

namespace {
// A Url player needs a non-empty address; any other kind needs a clip.
bool has_source(const VideoPlayer& player) {
  return player.source == VideoSource::Url ? !player.url.empty() : player.clip != nullptr;
}
}  // namespace

void PictureCache::prepare(const VideoPlayer& player) {
  auto it = players_.find(&player);
  // Cheap to call every frame, since a known player returns here. A target set after that is not
  // picked up; upload() then makes the texture at the picture's own size.
  if (it != players_.end() && it->second.owner.get() == &player) return;
  if (!has_source(player) && !player.picture()) return;  // nothing to show: no texture yet
  if (it != players_.end()) {                            // another player where a destroyed one was
    SDL_DestroyTexture(it->second.picture.texture);
    players_.erase(it);
  }
  PlayerEntry entry;
  entry.owner = Ref<const VideoPlayer>(player);
  if (const auto& target = player.target_texture; target && target->width() > 0) {
    // IYUV agrees with the Yuv420 a new PlayerEntry starts with. For a 640 x 360 target, a first
    // 4:2:0 picture of 640 x 360 fills this texture as it is, while an RGBA one or another size
    // makes upload() replace it.
    entry.picture.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                          target->width(), target->height());
    entry.picture.width = target->width();
    entry.picture.height = target->height();
  }
  players_.emplace(&player, entry);
}

void PictureCache::upload(Picture& texture, PictureFormat& format, const VideoPicture* picture) {
  if (!picture || !picture->valid()) return;
  const int w = picture->width;
  const int h = picture->height;
  const bool yuv = picture->format == PictureFormat::Yuv420;
  if (!texture.texture || texture.width != w || texture.height != h || format != picture->format) {
    SDL_DestroyTexture(texture.texture);
    // RGBA32 is R, G, B, A in memory whatever the byte order, as the pictures are.
    texture.texture =
        SDL_CreateTexture(renderer_, yuv ? SDL_PIXELFORMAT_IYUV : SDL_PIXELFORMAT_RGBA32,
                          SDL_TEXTUREACCESS_STREAMING, w, h);
    texture.width = w;
    texture.height = h;
    format = picture->format;
  }
  // After a failed creation the new size is already recorded, but the null texture makes the next
  // upload try again.
  if (!texture.texture) return;
  if (yuv) {
    SDL_UpdateYUVTexture(texture.texture, nullptr, picture->planes[0], picture->strides[0],
                         picture->planes[1], picture->strides[1], picture->planes[2],
                         picture->strides[2]);
  } else {
    SDL_UpdateTexture(texture.texture, nullptr, picture->planes[0], picture->strides[0]);
  }
  // Counts only pictures handed to SDL, not the early returns above.
  ++uploads_;
}

void PictureCache::end_frame() {
  for (auto it = sprites_.begin(); it != sprites_.end();) {
    if (it->second.owner.expired()) {
      SDL_DestroyTexture(it->second.picture.texture);
      it = sprites_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = players_.begin(); it != players_.end();) {
    // A player destroyed, or emptied by the game between clips, gives its texture back.
    const VideoPlayer* player = it->second.owner.get();
    // The same test with which prepare() declines to make a texture, so one made there is not
    // dropped here while the player keeps its clip.
    if (!player || (!has_source(*player) && !player->picture())) {
      SDL_DestroyTexture(it->second.picture.texture);
      it = players_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = videos_.begin(); it != videos_.end();) {
    if (it->second.owner.expired()) {
      SDL_DestroyTexture(it->second.picture.texture);
      it = videos_.erase(it);
    } else {
      ++it;
    }
  }
}

// Reading resets the count, so each upload is reported once: after three uploads, two calls in a
// row give 3 and then 0.
int PictureCache::take_uploads() {
  int n = uploads_;
  uploads_ = 0;
  return n;
}

}  // namespace engine::desktop
