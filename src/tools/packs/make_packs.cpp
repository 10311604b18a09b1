#include "tools/packs/make_packs.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

#include "backends/desktop/packs/pack_writer.h"
#include "tools/content/scratch_folder.h"
#include "tools/packs/content_plan.h"
#include "tools/packs/published_folder.h"

namespace tools {

namespace {

namespace fs = std::filesystem;
using engine::PackError;
using engine::desktop::pack_failure;
using engine::desktop::Result;
using engine::desktop::SourceCatalog;

using Progress = std::function<void(double done, std::string_view step)>;

Result<void> copy_level1_media(const ContentPlan& plan, const PublishedFolder& out) {
  for (const auto& [file, shipped] : plan.level1)
    if (auto placed = out.place_copy(file, fs::path("media") / shipped); !placed) return placed;
  return {};
}

// Each pack's archive, placed under its content's name; their catalog entries.
Result<SourceCatalog> write_archives(const ContentPlan& plan, const PublishedFolder& out,
                                     const Progress& report, double step, double steps) {
  SourceCatalog built;
  for (const PackJob& job : plan.packs) {
    report(step / steps, job.pack);
    const fs::path temporary = out.temporary_archive(job.pack);
    auto written = engine::desktop::write_pack_archive(
        temporary, "", job.pack, job.contents,
        [&](double done) { report((step + done) / steps, job.pack); });
    if (!written) {
      std::error_code ec;
      fs::remove(temporary, ec);
      return written.release_error();
    }
    auto name = out.place_archive(temporary, job.pack, written->sha256);
    if (!name) return name.release_error();
    written->file = *name;
    built.packs.emplace(job.pack, std::move(*written));
    ++step;
  }
  return built;
}

std::vector<int> sorted_once(std::vector<int> levels) {
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  return levels;
}

}  // namespace

std::vector<int> MakePacksOptions::all_levels() {
  std::vector<int> levels;
  // Both ends are included, which makes 19 levels. Level 1 has no pack; its media goes through
  // `level1_media`.
  for (int level = 2; level <= 20; ++level) levels.push_back(level);
  return levels;
}

Result<MadePacks> make_packs(const MakePacksOptions& options) {
  const Progress report = [&](double done, std::string_view step) {
    if (options.progress) options.progress(done, step);
  };
  // Packs written into the content folder would make it a pack source to check-content,
  // which would then lint the packs instead of the author's files.
  std::error_code same_error;
  if (fs::equivalent(options.content, options.out, same_error))
    return pack_failure(PackError::NotFound, "the packs cannot go into the content folder " +
                                                 options.content.string() +
                                                 " itself: name another folder");
  report(0, "probing the content");
  // Every file first, so that a content folder that falls short is said in one go and
  // nothing is written.
  auto plan = plan_content(options.content, sorted_once(options.levels), options.level1_media,
                           options.warning);
  if (!plan) return plan.release_error();

  PublishedFolder out(options.out);
  std::optional<SourceCatalog> published;
  std::error_code ec;
  if (fs::exists(options.out, ec)) {
    auto read = out.catalog();
    if (!read) return read.release_error();
    published = std::move(*read);
  }

  // A dry run builds in a folder of its own, removed with it.
  std::unique_ptr<content::ScratchFolder> scratch;
  if (options.dry_run) {
    auto made = content::ScratchFolder::make("make-packs");
    if (!made) return pack_failure(PackError::InsufficientStorage, made.error().message);
    scratch = std::move(*made);
  }
  PublishedFolder target(scratch ? scratch->path() : options.out);
  if (auto opened = target.open(); !opened) return opened.release_error();

  const bool media = options.level1_media && !options.dry_run;
  const double steps = static_cast<double>(plan->packs.size()) + (media ? 1 : 0);
  if (media) {
    report(0, "level 1 media");
    if (auto copied = copy_level1_media(*plan, target); !copied) return copied.release_error();
  }
  auto built = write_archives(*plan, target, report, media ? 1 : 0, steps);
  if (!built) return built.release_error();

  MadePacks made;
  made.changes =
      pack_changes(published ? &*published : nullptr, options.out, *built, target.root());
  if (options.dry_run || built->packs.empty()) {
    report(1, "done");
    return made;
  }

  // The packs built replace theirs; every other pack stays as published.
  SourceCatalog merged = published.value_or(SourceCatalog{});
  for (auto& [pack, entry] : built->packs) merged.packs.insert_or_assign(pack, entry);
  report(1, "catalog");
  const std::string text = engine::desktop::catalog_text(merged);
  // The signature first: a client that reads the new catalog with the old signature (or the
  // other way round) refuses that pair, keeps what it has, and reads both again later.
  if (options.signing_key) {
    if (auto signed_ =
            target.place_text(engine::desktop::kSignatureFile,
                              engine::desktop::catalog_signature_text(text, *options.signing_key));
        !signed_)
      return signed_.release_error();
  }
  if (auto written = target.place_text(engine::desktop::kCatalogFile, text); !written)
    return written.release_error();
  if (!options.signing_key) fs::remove(target.root() / engine::desktop::kSignatureFile, ec);
  report(1, "removing old archives");
  made.removed = target.sweep(merged, options.prune || !published ? nullptr : &*published);
  report(1, "done");
  return made;
}

}  // namespace tools
