#pragma once

// Whether a renderer SDL calls accelerated really draws on a GPU. On a machine without one,
// SDL's OpenGL renderer runs on Mesa's software rasteriser (llvmpipe, softpipe): it draws the
// same pictures at several times the cost of SDL's own software renderer, which also lets
// the window write clips straight into its pixels.

#include <SDL.h>

#include <string>

namespace engine::desktop {

// Whether the machine has a GPU device at all: on Linux a DRM node (/dev/dri) or an NVIDIA
// device; elsewhere it cannot tell and says true. Without one, an OpenGL renderer could only
// be a software rasteriser, and making one to find out would load it (some 70 MB of Mesa
// and LLVM that stay mapped after it is dropped).
bool gpu_device_present();

// The name of the software rasteriser under `renderer` ("llvmpipe", ...), or empty when
// it draws on a GPU or is not an OpenGL renderer. The renderer's context must be current
// (it is, right after SDL_CreateRenderer).
std::string software_rasterizer(SDL_Renderer* renderer);

// Whether an OpenGL renderer string (GL_RENDERER) names a software rasteriser.
bool names_software_rasterizer(std::string_view gl_renderer);

}  // namespace engine::desktop
