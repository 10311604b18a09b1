/*
 * Turns a level, a part and a choice of content into one simulated schedule and prints it. The
 * synthetic content is the starting point; a content folder replaces it, while a pack source is
 * handed to the simulator through the request together with a scratch folder for its packs.
 * Everything wrong with the options or their sources is reported before the simulation starts and
 * gives 2, so 1 means that the run itself failed.
 */
#include "content/timeline_command.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/pack_source.h"
#include "content/cli_args.h"
#include "content/probed_content.h"
#include "content/timeline.h"
#include "tools/content/scratch_folder.h"

namespace content_commands {

int run_timeline(std::span<const std::string_view> args) {
  CLI::App app{
      "Prints one part's schedule as the game plays it with this content's clip lengths: "
      "when the walk ends, the idle loop hands over, the choices show, and what each "
      "choice leads to when.",
      "glimmerfen timeline"};
  TimelineRequest request;
  std::string content_dir, packs;
  app.add_option("LEVEL", request.level, "1 to 20")->required()->check(CLI::Range(1, 20));
  app.add_option("PART", request.part, "1 to 3")->required()->check(CLI::Range(1, 3));
  // Kept so that --packs can exclude it: giving both ends in the parser, and the branches below
  // never have to rank them.
  auto* content_option =
      app.add_option("--content", content_dir,
                     "a content folder (as make-content writes it; default: the synthetic "
                     "content, whose lengths are the sample's)")
          ->type_name("DIR");
  app.add_option("--packs", packs,
                 "a pack source (folder or URL, as make-packs writes it); level 1 from its media/")
      ->type_name("DIR|URL")
      ->excludes(content_option);
  app.add_option("--tap-after", request.tap_after, "seconds from the choices showing to the tap")
      ->capture_default_str()
      ->check(kFinite & CLI::Range(0.0, 60.0));
  if (auto status = parse(app, args)) return *status;

  sim::Content content = sim::synthetic_content();
  // Declared out here because the request holds only the folder's path as text; the owner has to
  // live until compute_timeline returns.
  std::unique_ptr<content::ScratchFolder> store;
  // Passed so that is_directory reports failure by returning false instead of throwing; its value
  // is never read.
  std::error_code error;
  if (!content_dir.empty()) {
    if (!std::filesystem::is_directory(content_dir, error)) {
      std::cerr << "glimmerfen timeline: --content: no folder '" << content_dir << "'\n";
      return 2;
    }
    auto probed = probe_content_folder(content_dir);
    // Files left out are only warned about, and the run goes on with the rest.
    for (const auto& missing : probed.left_out)
      std::cerr << "glimmerfen timeline: left out " << missing << "\n";
    content = std::move(probed.content);
    request.options.media_folder = std::filesystem::absolute(content_dir).string();
  } else if (!packs.empty()) {
    bool url = packs.find("://") != std::string::npos;
    if (!url && !std::filesystem::is_directory(packs, error)) {
      std::cerr << "glimmerfen timeline: --packs: no folder '" << packs << "'\n";
      return 2;
    }
    // Only a local source can have its media/ looked at; with a URL, content stays synthetic here.
    if (!url && std::filesystem::is_directory(std::filesystem::path(packs) / "media", error)) {
      content = with_shipped_files(std::move(content), std::filesystem::path(packs) / "media");
    }
    // A source that cannot give its catalog is one line, not a run of retries.
    auto source = engine::desktop::make_pack_source(packs);
    if (!source) {
      std::cerr << "glimmerfen timeline: --packs: " << source.error().message << "\n";
      return 2;
    }
    // The catalog's text is dropped: this fetch only proves that the source answers before the
    // simulator depends on it.
    if (auto catalog =
            (*source)->fetch_text(engine::desktop::kCatalogFile, engine::desktop::kMaxCatalogBytes);
        !catalog) {
      std::cerr << "glimmerfen timeline: --packs: " << catalog.error().message << "\n";
      return 2;
    }
    auto made = content::ScratchFolder::make("timeline");
    if (!made) {
      std::cerr << "glimmerfen timeline: " << made.error().message << "\n";
      return 2;
    }
    store = made.release_value();
    request.options.packs_source = packs;
    request.options.pack_store = store->path().string();
  }

  auto timeline = compute_timeline(request, content);
  if (!timeline) {
    std::cerr << "glimmerfen timeline: level " << request.level << " part " << request.part << ": "
              << timeline.error().message << "\n";
    return 1;
  }
  print_timeline(*timeline, request.tap_after, std::cout);
  return 0;
}

}  // namespace content_commands
