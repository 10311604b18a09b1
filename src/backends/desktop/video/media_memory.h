#pragma once

// FFmpeg allocates what a file's header says it needs before anything can check it: a WAV
// whose INFO list claims 4 GB made the demuxer ask for 1.9 GB for one tag of a 1 KB file.
// Its limit on one allocation (2 GB by default) is set, once for the process, to what the
// largest picture and header the build takes can need, so such a file is refused as out of
// memory, as an unreadable file is, instead of taking a phone's.

#include <algorithm>
#include <cstdint>
#include <mutex>

#include "backends/desktop/media_limits.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace engine::desktop {

// The most one FFmpeg allocation may take: a decoded picture at the build's limit with room
// for its decoder's padding, or the index of a header at the limit (24 bytes an entry for
// every 4-byte size the header holds).
inline std::int64_t most_one_media_allocation(const MediaLimits& limits = {}) {
  return std::max(limits.max_picture_bytes * 2, limits.max_header_bytes * 8);
}

// Called before any file is opened; later calls do nothing.
inline void bound_media_allocations() {
  static std::once_flag bounded;
  std::call_once(bounded,
                 [] { av_max_alloc(static_cast<std::size_t>(most_one_media_allocation())); });
}

}  // namespace engine::desktop
