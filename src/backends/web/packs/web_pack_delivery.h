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
//     arrives (a download cut off, by a reload too, goes on with a Range request), its size
//     and SHA-256 checked against the catalog, its zip directory read and every entry
//     checked by the archive rules before anything is stored, the manifest matched to the
//     files, then every entry inflated, checked against its CRC and size and stored, and
//     the record written last. Only then is the request done with no error.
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
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/packs/archive_rules.h"
#include "backends/common/packs/catalog_keys.h"
#include "backends/common/packs/pack_catalog.h"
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
  class Request;
  enum class Step { Catalog, Verify, Download, Directory, Manifest, Install };
  struct Job {
    std::string pack;
    std::vector<std::weak_ptr<Request>> requests;
    Step step = Step::Catalog;
    int operation = 0;  // the page's operation in work
    int ended = 0;      // the one that ended this frame (released once it is stepped)
    common::CatalogEntry entry;
    std::string partial;
    std::uint64_t resumed_from = 0;
    std::string catalog_text;  // read, its signature being checked
    ZipDirectorySpan span;
    std::optional<CheckedZip> zip;
  };
  struct Refusal {
    common::CatalogEntry entry;
    common::PackFailure failure;
  };

  std::shared_ptr<Request> finished(PackError error, std::shared_ptr<LevelPack> pack);
  std::shared_ptr<LevelPack> load_stored(std::string_view name);
  void start_next();
  // Moves the job in work on as far as the page allows this frame.
  void advance();
  common::Result<void> step(Job& job, const nlohmann::json& result);
  common::Result<void> begin(Job& job);
  common::Result<void> catalog_read(Job& job, const nlohmann::json& result);
  common::Result<void> catalog_accepted(Job& job, const std::string& text,
                                        const nlohmann::json& result);
  // `failure`, marked as said when the same catalog was refused just before.
  common::PackFailure refused_signature(const std::string& text, common::PackFailure failure);
  common::Result<void> after_catalog(Job& job);
  common::Result<void> downloaded(Job& job, const nlohmann::json& result, const std::string& tail);
  common::Result<void> directory_found(Job& job, const std::string& tail);
  common::Result<void> directory_read(Job& job, const std::string& directory);
  common::Result<void> manifest_read(Job& job, const nlohmann::json& result);
  void installed(Job& job);
  void fail(Job& job, const common::PackFailure& failure);
  void run(Job& job, Step step, std::string_view kind, const nlohmann::json& arguments);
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
