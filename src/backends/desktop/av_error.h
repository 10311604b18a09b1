#pragma once

// FFmpeg's own words for one of its error codes, for the one-line reasons the decoders,
// the mixer and the content tools give.

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace engine::desktop {

inline std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

}  // namespace engine::desktop
