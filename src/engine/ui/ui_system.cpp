#include "engine/ui/ui_system.h"

namespace engine {

void UiSystem::dispatch(const PointerEvent&) {}

}  // namespace engine
