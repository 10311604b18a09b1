#include "play/allocator.h"

#include <cstddef>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace play {

void tune_allocator_for_pictures() {
#if defined(__GLIBC__)
  // Below a picture of a 540 x 960 clip (0.8 MB), above the decoders' packets.
  mallopt(M_MMAP_THRESHOLD, 512 * 1024);
  mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace play
