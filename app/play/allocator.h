#pragma once

namespace play {

// Sets the C library's allocator up for a process that holds video pictures: each picture
// of a large clip (3 MB at 1080 x 1920) is mapped on its own and given back to the system
// when freed, and the decoding threads share two arenas instead of one each. With the
// allocator's defaults a freed picture raises the size from which memory is mapped, so
// later pictures come from the threads' arenas and stay in them once freed: some 40 MB of
// peak memory at 1080 x 1920 that nothing uses.
void tune_allocator_for_pictures();

}  // namespace play
