/*
 * Holds the throw that ends a dereference of an empty Ref.
 */
#include "engine/object.h"

namespace engine {

void empty_ref_used() {
  throw EmptyRef("used an empty Ref: its object was destroyed or never set");
}

}  // namespace engine
