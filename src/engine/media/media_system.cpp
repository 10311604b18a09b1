#include "engine/media/media_system.h"

namespace engine {

void MediaSystem::advance(double, double) {}

}  // namespace engine
