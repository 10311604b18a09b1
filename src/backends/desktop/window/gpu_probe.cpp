/*
 * Tells a real GPU from OpenGL run on the CPU, in two steps of different cost. A look at the
 * device files needs no renderer, so `Window::open` does it first. The renderer string can be read
 * only through a live OpenGL context, and is then matched in lower case against a list of software
 * rasterisers.
 */
#include "backends/desktop/window/gpu_probe.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace engine::desktop {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

}  // namespace

bool gpu_device_present() {
#ifdef __linux__
  std::error_code ec;
  // A missing or unreadable /dev/dri sets `ec` and gives the loop no entries, so the NVIDIA check
  // below still runs.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", ec);
#else
  return true;
#endif
}

bool names_software_rasterizer(std::string_view gl_renderer) {
  // Mesa's rasterisers, Microsoft's and Apple's software ones.
  constexpr std::array<std::string_view, 6> kSoftware{
      "llvmpipe", "softpipe", "software rasterizer", "swrast", "gdi generic", "apple software"};
  const std::string name = lower(gl_renderer);
  return std::any_of(kSoftware.begin(), kSoftware.end(), [&name](std::string_view software) {
    return name.find(software) != std::string::npos;
  });
}

std::string software_rasterizer(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
  // The prefix also lets through SDL's OpenGL ES renderers, such as `opengles2`.
  if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return {};
  const auto* text = get_string(kGlRenderer);
  if (!text) return {};
  std::string_view name(reinterpret_cast<const char*>(text));
  // The text belongs to the driver, so it is copied: `Window::open` destroys the renderer before
  // using the name.
  return names_software_rasterizer(name) ? std::string(name) : std::string();
}

}  // namespace engine::desktop
