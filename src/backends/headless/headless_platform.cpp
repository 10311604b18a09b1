/*
 * Builds a Platform by creating each concrete headless object, giving its ownership to the
 * matching member and noting a plain pointer to it in the handles. The network goes in before the
 * pack delivery, which is handed its address.
 */
#include "backends/headless/headless_platform.h"

namespace engine::headless {

namespace {

// Moves `object` into `slot`, noting its address in `handle` when there is one to fill.
template <typename Concrete, typename Seam>
Concrete& install(std::unique_ptr<Seam>& slot, std::unique_ptr<Concrete> object,
                  Concrete** handle) {
  // Taken before the move, which leaves `object` null; the heap object itself stays where it is,
  // so the reference still holds.
  Concrete& ref = *object;
  slot = std::move(object);
  if (handle) *handle = &ref;
  return ref;
}

}  // namespace

Platform make_headless_platform(const HeadlessOptions& options, HeadlessHandles* out) {
  HeadlessHandles ignored;
  // Without `out` the pointers land in a local dropped on return, so the lines below need no null
  // checks.
  HeadlessHandles& handles = out ? *out : ignored;
  Platform platform;

  install(platform.preferences, std::make_unique<MemoryPreferences>(), &handles.preferences);
  // Moving the Platform later moves only the owning pointer, so the address given to the pack
  // delivery stays good.
  auto& network = install(platform.network, std::make_unique<HeadlessNetwork>(options.reachability),
                          &handles.network);
  install(platform.device,
          std::make_unique<HeadlessDevice>(options.screen_width, options.screen_height),
          &handles.device);
  install(platform.application, std::make_unique<HeadlessApplication>(options.media_folder),
          &handles.application);
  install(platform.bridge, std::make_unique<HeadlessBridge>(), &handles.bridge);
  install(platform.analytics, std::make_unique<RecordingAnalytics>(), &handles.analytics);
  install(platform.attribution, std::make_unique<RecordingAttribution>(), &handles.attribution);
  install(platform.push, std::make_unique<HeadlessPush>(), &handles.push);
  auto& packs =
      install(platform.packs,
              std::make_unique<common::SyntheticPackDelivery>(options.pack_catalog, &network),
              &handles.packs);
  packs.set_download_time(options.pack_download_time);
  install(platform.tweener, std::make_unique<common::LinearTweener>(), &handles.tweener);

  // The handle has the seam's own type here, so it is read back from the filled slot.
  platform.video = common::make_timed_video_backend(options.video_files);
  handles.video = platform.video.get();
  return platform;
}

}  // namespace engine::headless
