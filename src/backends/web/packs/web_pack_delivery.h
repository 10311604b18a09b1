#pragma once

// Web level pack delivery: packs fetched from the same published catalog and archives as
// the desktop's (docs/packs.md), checked and kept in the browser's storage (docs/web.md).
//
// Implements: PackDelivery, PackRequest, LevelPack.
//   - A pack whose record the page's store holds, with every file at its recorded size, is
//     given at once; its assets' sources are URLs of the stored files.
//   - Any other pack is fetched one at a time through the page (PagePacks): the catalog
//     (read again, conditionally, after any failure; with catalog keys, its signature
//     checked with WebCrypto's Ed25519 and a catalog not signed by one refused, said once,
//     while the one read before stays), the archive into the browser's storage as it
//     arrives and into memory (a download cut off, by a reload too, goes on with a Range
//     request), its size and SHA-256 checked against the catalog, its zip directory read
//     and every entry checked by the archive rules before anything is stored, the manifest
//     matched to the files, every entry checked against its CRC and size (a deflated one
//     inflated first), then all of them stored with the record in one transaction. Only
//     then is the request done with no error.
//   - The page's operations follow each other as soon as each ends (the page wakes the
//     delivery between frames); the requests change only in `poll`, once a frame, as the
//     desktop's do.
//   - Errors as the desktop's, with its codes; an archive found Corrupt (downloaded whole)
//     or NotFound is not fetched again for the same catalog entry while the page is open.
//   - Pacing as the desktop's: after a failed attempt the next waits 0.5 s, then 1, 2, ...
//     up to 30 s; a success resets it.
//
// Does not implement: updates of stored packs (a stored pack is given as it is, whatever the
// catalog says now); fetching several packs at once.

#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/packs/archive_rules.h"
#include "backends/common/packs/catalog_keys.h"
#include "backends/common/packs/pack_catalog.h"
#include "backends/common/packs/pack_requests.h"
#include "backends/web/packs/page_packs.h"
#include "backends/web/packs/zip_directory.h"
#include "engine/platform/packs.h"

namespace engine::web {

struct WebPackOptions {
  std::string source = "packs";  // the source's base URL (relative to the page, or absolute)
  common::UnpackLimits unpack;
  // When not empty, catalogs must be signed by one of these keys.
  std::vector<common::PublicKey> catalog_keys = common::built_catalog_keys();
  std::function<void(std::string_view line)> log;
};

class WebPackDelivery final : public PackDelivery {
 public:
  static constexpr double kFirstRetryDelay = 0.5;  // seconds
  static constexpr double kMaxRetryDelay = 30;

  WebPackDelivery(std::unique_ptr<PagePacks> page, WebPackOptions options);
  ~WebPackDelivery() override;

  std::shared_ptr<PackRequest> retrieve(std::string_view name) override;
  void poll(double now) override;

  int attempts() const { return attempts_; }

 private:
  enum class Step { Catalog, Verify, Download, Manifest, Install };
  struct Job {
    std::string pack;
    common::PackRequests requests;
    Step step = Step::Catalog;
    int operation = 0;  // the page's operation in work
    int ended = 0;      // the one that ended last (released once it is stepped)
    common::CatalogEntry entry;
    std::string partial;
    std::uint64_t resumed_from = 0;
    std::string catalog_text;  // read, its signature being checked
    // The archive, whole in memory from its download to its install: the page writes it
    // here, and reads the entries from here. Not zeroed first: the page fills all of it
    // before anything reads it.
    std::unique_ptr<char[]> archive;
    std::optional<CheckedZip> zip;
    std::vector<ZipEntryPlace> entries;  // the manifest first, then the files, data offsets
    float progress = 0;
    // How it ended, told to its requests at the next poll.
    std::optional<common::PackFailure> failure;
    bool stored = false;
  };
  struct Refusal {
    common::CatalogEntry entry;
    common::PackFailure failure;
  };

  std::shared_ptr<LevelPack> load_stored(std::string_view name);
  void start_next();
  // Moves the job in work on through every page operation that has ended.
  void advance();
  // Tells the job's requests what became of it.
  void settle(Job& job);
  common::Result<void> step(Job& job, const nlohmann::json& result);
  common::Result<void> begin(Job& job);
  common::Result<void> catalog_read(Job& job, const nlohmann::json& result);
  common::Result<void> catalog_accepted(Job& job, const std::string& text,
                                        const nlohmann::json& result);
  // `failure`, marked as said when the same catalog was refused just before.
  common::PackFailure refused_signature(const std::string& text, common::PackFailure failure);
  common::Result<void> after_catalog(Job& job);
  common::Result<void> downloaded(Job& job, const nlohmann::json& result);
  common::Result<void> checked_entries(Job& job);
  common::Result<void> manifest_read(Job& job, const std::string& text);
  void installed(Job& job);
  void fail(Job& job, const common::PackFailure& failure);
  void discard(const Job& job);
  void run(Job& job, Step step, std::string_view kind, const nlohmann::json& arguments);
  static std::span<char> archive_of(Job& job);
  std::string url_of(std::string_view file) const;
  void log(const std::string& line) const;

  std::unique_ptr<PagePacks> page_;
  WebPackOptions options_;
  std::deque<Job> waiting_;
  std::optional<Job> in_work_;
  std::optional<common::SourceCatalog> catalog_;
  std::string catalog_etag_;
  std::string catalog_last_modified_;
  bool recheck_catalog_ = false;
  std::string refused_catalog_;  // the catalog text last refused for its signature
  std::map<std::string, Refusal, std::less<>> refused_;
  int attempts_ = 0;
  int failures_in_row_ = 0;
  double now_ = 0;
  double next_attempt_at_ = -std::numeric_limits<double>::infinity();
};

}  // namespace engine::web
