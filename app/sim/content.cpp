/*
 * Builds the scene media at once; packs and files stay functions called on demand.
 */
#include "sim/content.h"

namespace sim {

Content synthetic_content() {
  return Content{game::synthetic_scene_media(), game::synthetic_pack, game::synthetic_file};
}

}  // namespace sim
