#include "backends/desktop/render/picture_cache.h"

#include <SDL_image.h>

namespace engine::desktop {

PictureCache::PictureCache(SDL_Renderer* renderer, LogFunction log)
    : renderer_(renderer), log_(std::move(log)) {}

PictureCache::~PictureCache() {
  for (auto& [key, entry] : sprites_) SDL_DestroyTexture(entry.picture.texture);
  for (auto& [key, entry] : videos_) SDL_DestroyTexture(entry.picture.texture);
}

Picture PictureCache::sprite(const std::shared_ptr<Sprite>& sprite) {
  if (!sprite) return {};
  auto it = sprites_.find(sprite.get());
  if (it != sprites_.end() && it->second.owner.lock() == sprite) return it->second.picture;
  if (it != sprites_.end()) {  // the address of an asset that has gone
    SDL_DestroyTexture(it->second.picture.texture);
    sprites_.erase(it);
  }
  SpriteEntry entry{sprite, {}};
  if (!sprite->source.empty()) {
    SDL_Surface* surface = IMG_Load(sprite->source.c_str());
    if (surface) {
      entry.picture.texture = SDL_CreateTextureFromSurface(renderer_, surface);
      entry.picture.width = surface->w;
      entry.picture.height = surface->h;
      SDL_FreeSurface(surface);
      if (entry.picture.texture)
        SDL_SetTextureBlendMode(entry.picture.texture, SDL_BLENDMODE_BLEND);
    } else if (log_) {
      log_("renderer: cannot read the picture " + sprite->name + " (" + sprite->source +
           "): " + IMG_GetError());
    }
  }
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
  if (!entry.has_version || entry.version != texture->version()) {
    upload(entry, *texture);
    entry.version = texture->version();
    entry.has_version = true;
  }
  if (!texture->picture()) return {};
  return entry.picture;
}

void PictureCache::upload(VideoEntry& entry, const RenderTexture& texture) {
  const VideoPicture* picture = texture.picture();
  if (!picture || !picture->valid()) return;
  const int w = picture->width;
  const int h = picture->height;
  const bool yuv = picture->format == PictureFormat::Yuv420;
  if (!entry.picture.texture || entry.picture.width != w || entry.picture.height != h ||
      entry.format != picture->format) {
    SDL_DestroyTexture(entry.picture.texture);
    // RGBA32 is R, G, B, A in memory whatever the byte order, as the pictures are.
    entry.picture.texture =
        SDL_CreateTexture(renderer_, yuv ? SDL_PIXELFORMAT_IYUV : SDL_PIXELFORMAT_RGBA32,
                          SDL_TEXTUREACCESS_STREAMING, w, h);
    entry.picture.width = w;
    entry.picture.height = h;
    entry.format = picture->format;
  }
  if (!entry.picture.texture) return;
  if (yuv) {
    SDL_UpdateYUVTexture(entry.picture.texture, nullptr, picture->planes[0], picture->strides[0],
                         picture->planes[1], picture->strides[1], picture->planes[2],
                         picture->strides[2]);
  } else {
    SDL_UpdateTexture(entry.picture.texture, nullptr, picture->planes[0], picture->strides[0]);
  }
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
  for (auto it = videos_.begin(); it != videos_.end();) {
    if (it->second.owner.expired()) {
      SDL_DestroyTexture(it->second.picture.texture);
      it = videos_.erase(it);
    } else {
      ++it;
    }
  }
}

int PictureCache::take_uploads() {
  int n = uploads_;
  uploads_ = 0;
  return n;
}

}  // namespace engine::desktop
