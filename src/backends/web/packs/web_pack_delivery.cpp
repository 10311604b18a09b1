#include "backends/web/packs/web_pack_delivery.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "backends/common/packs/contents_level_pack.h"
#include "backends/common/packs/pack_manifest.h"
#include "backends/common/packs/pack_names.h"
#include "backends/common/packs/store_record.h"
#include "engine/clock.h"

namespace engine::web {

namespace {

using common::pack_failure;
using common::PackFailure;
using nlohmann::json;

constexpr float kDownloadShare = 0.9f;
constexpr float kVerifiedProgress = 0.95f;

PackFailure corrupt(std::string message) {
  return pack_failure(PackError::Corrupt, std::move(message));
}

std::string seconds_text(double seconds) {
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text + " s";
}

std::string text_of(const json& value, std::string_view key) {
  auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A count the page gave (a whole number from 0); 0 for anything else.
std::uint64_t whole_number(const json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(value.get<std::int64_t>());
  return 0;
}

std::uint64_t number_of(const json& value, std::string_view key) {
  auto it = value.find(key);
  return it != value.end() ? whole_number(*it) : 0;
}

PackError code_of(const std::string& name) {
  for (PackError code : {PackError::NetworkUnavailable, PackError::NotFound, PackError::Corrupt,
                         PackError::InsufficientStorage})
    if (to_string(code) == name) return code;
  return PackError::Internal;
}

// A page operation's failure as the delivery's ({"ok": false, "code", "message"}).
std::optional<PackFailure> failure_of(const json& result) {
  if (result.is_object() && result.value("ok", false)) return std::nullopt;
  if (!result.is_object()) return pack_failure(PackError::Internal, "the page gave no result");
  return pack_failure(code_of(text_of(result, "code")), text_of(result, "message"));
}

std::string hex_of(const unsigned char* bytes, std::size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0xf]);
  }
  return text;
}

// An entry for the page: `offset` is where its data begins (past its local header).
json entry_json(const ZipEntryPlace& place, std::uint64_t data_offset) {
  return {{"name", place.name}, {"offset", data_offset}, {"compressed_size", place.compressed_size},
          {"size", place.size}, {"crc", place.crc},      {"method", place.method}};
}

}  // namespace

std::span<char> WebPackDelivery::archive_of(Job& job) {
  return {job.archive.get(), job.archive ? static_cast<std::size_t>(job.entry.size) : 0};
}

// [SECTION] The delivery ----------------------------------------------------------------------

WebPackDelivery::WebPackDelivery(std::unique_ptr<PagePacks> page, WebPackOptions options)
    : page_(std::move(page)), options_(std::move(options)) {
  // The page's next operation starts as soon as the last one ends, not a frame later: a pack
  // is four of them, and a frame's wait each would be most of the install. What the game
  // sees still changes only in `poll`.
  page_->on_operation_ended([this] {
    if (in_work_) advance();
  });
}

WebPackDelivery::~WebPackDelivery() {
  page_->on_operation_ended(nullptr);
  // The page stops writing into the job's archive once its operation is released.
  if (in_work_ && in_work_->operation) page_->release(in_work_->operation);
}

std::shared_ptr<PackRequest> WebPackDelivery::retrieve(std::string_view name) {
  if (!common::is_valid_pack_name(name)) {
    log("packs: '" + std::string(name.substr(0, 80)) + "' is not a pack name");
    return common::finished_request(PackError::NotFound, nullptr);
  }
  if (in_work_ && in_work_->pack == name) return in_work_->requests.join(in_work_->progress);
  for (Job& job : waiting_)
    if (job.pack == name) return job.requests.join();
  if (auto stored = load_stored(name))
    return common::finished_request(PackError::None, std::move(stored));
  Job& job = waiting_.emplace_back();
  job.pack = std::string(name);
  return job.requests.join();
}

std::shared_ptr<LevelPack> WebPackDelivery::load_stored(std::string_view name) {
  const json stored = page_->stored(name);
  if (!stored.is_object()) return nullptr;
  auto whole = [&]() -> common::Result<PackContents> {
    const common::StoreRecord record =
        TRY(common::parse_store_record(text_of(stored, "record"), name));
    const json& files = stored.contains("files") ? stored["files"] : json::object();
    std::vector<std::string> assets;
    bool has_manifest = false;
    for (const auto& [path, size] : record.files) {
      auto it = files.find(path);
      if (it == files.end() || !it->is_number_integer() || whole_number(*it) != size)
        return corrupt("'" + path + "' is not there at its recorded size");
      if (path == common::kManifestEntry)
        has_manifest = true;
      else
        assets.push_back(path);
    }
    if (!has_manifest) return corrupt("its record lists no manifest.json");
    auto parsed = common::parse_pack_manifest(text_of(stored, "manifest"));
    if (!parsed) return parsed.error().at("manifest.json");
    common::PackManifest& manifest = *parsed;
    if (manifest.pack != name)
      return corrupt("manifest.json is of the pack '" + manifest.pack + "'");
    TRY(common::assign_sources(manifest.contents, assets));
    return std::move(manifest.contents);
  };
  auto contents = whole();
  if (!contents) {
    log("packs: " + std::string(name) + " in the store is not whole (" + contents.error().message +
        "); fetching it again");
    return nullptr;
  }
  auto give_urls = [&](auto& assets) {
    for (auto& asset : assets) asset.source = page_->file_url(name, asset.source);
  };
  give_urls(contents->videos);
  give_urls(contents->sprites);
  give_urls(contents->audio);
  return common::make_contents_level_pack(std::string(name), *contents);
}

void WebPackDelivery::poll(double now) {
  now_ = now;
  // Nobody waits for a pack that has not started: it is not fetched.
  std::erase_if(waiting_, [](const Job& job) { return !job.requests.wanted(); });
  if (in_work_) {
    advance();
    settle(*in_work_);
  }
  start_next();
}

void WebPackDelivery::start_next() {
  // As everywhere in the engine, a time within kTimeEpsilon of a due time has reached it.
  if (in_work_ || waiting_.empty() || now_ + kTimeEpsilon < next_attempt_at_) return;
  in_work_ = std::move(waiting_.front());
  waiting_.pop_front();
  ++attempts_;
  if (auto begun = begin(*in_work_); !begun) fail(*in_work_, begun.error());
}

void WebPackDelivery::run(Job& job, Step step, std::string_view kind, const json& arguments) {
  job.step = step;
  const bool on_archive = step == Step::Download || step == Step::Manifest || step == Step::Install;
  job.operation = page_->start(kind, arguments, on_archive ? archive_of(job) : std::span<char>());
}

void WebPackDelivery::advance() {
  while (in_work_ && in_work_->operation && !in_work_->failure && !in_work_->stored) {
    Job& job = *in_work_;
    if (const std::optional<double> progress = page_->running(job.operation)) {
      if (job.step == Step::Download && job.entry.size > 0)
        job.progress = kDownloadShare * static_cast<float>(*progress / job.entry.size);
      return;
    }
    const int operation = job.operation;
    const json result = page_->result(operation);
    job.operation = 0;
    job.ended = operation;
    common::Result<void> stepped = step(job, result);
    // Released only now: a signature's check reads the bytes its catalog's read holds.
    page_->release(operation);
    if (!stepped)
      job.failure = stepped.error();
    else if (job.step == Step::Install && job.operation == 0)
      job.stored = true;
  }
}

void WebPackDelivery::settle(Job& job) {
  if (job.failure) return fail(job, *job.failure);
  if (job.stored) return installed(job);
  job.requests.set_progress(job.progress);
}

common::Result<void> WebPackDelivery::step(Job& job, const json& result) {
  switch (job.step) {
    case Step::Catalog:
      return catalog_read(job, result);
    case Step::Verify: {
      if (auto failed = failure_of(result)) return failed->at(url_of(common::kSignatureFile));
      const std::string text = std::move(job.catalog_text);
      if (!result.value("valid", false))
        return refused_signature(text,
                                 corrupt("the catalog is not signed by a key this build trusts, "
                                         "or was changed after it was signed; it is not used"))
            .at(url_of(common::kCatalogFile));
      refused_catalog_.clear();
      return catalog_accepted(job, text, result);
    }
    case Step::Download:
      return downloaded(job, result);
    case Step::Manifest:
      if (auto failed = failure_of(result)) {
        if (failed->code == PackError::Corrupt) discard(job);
        return failed->at(url_of(job.entry.file));
      }
      return manifest_read(job, text_of(result, "text"));
    case Step::Install:
      if (auto failed = failure_of(result)) {
        if (failed->code == PackError::Corrupt) discard(job);
        return failed->at(url_of(job.entry.file));
      }
      return {};
  }
  return {};
}

// [SECTION] The catalog -----------------------------------------------------------------------

common::Result<void> WebPackDelivery::begin(Job& job) {
  if (catalog_ && !recheck_catalog_) return after_catalog(job);
  // `pack`: the page looks up what it holds of the pack's download meanwhile.
  json arguments = {{"url", url_of(common::kCatalogFile)},
                    {"pack", job.pack},
                    {"signature_url", url_of(common::kSignatureFile)},
                    {"signature", !options_.catalog_keys.empty()}};
  if (catalog_) {
    arguments["etag"] = catalog_etag_;
    arguments["last_modified"] = catalog_last_modified_;
  }
  run(job, Step::Catalog, "catalog", arguments);
  return {};
}

common::Result<void> WebPackDelivery::catalog_read(Job& job, const json& result) {
  const std::string where = url_of(common::kCatalogFile);
  if (auto failed = failure_of(result)) return failed->at(where);
  if (result.value("unchanged", false) && catalog_) {
    recheck_catalog_ = false;
    return after_catalog(job);
  }
  std::string text = text_of(result, "text");
  if (text.size() > common::kMaxCatalogBytes)
    return corrupt("larger than " + std::to_string(common::kMaxCatalogBytes) + " bytes").at(where);
  if (options_.catalog_keys.empty()) return catalog_accepted(job, text, result);

  // A catalog that is not signed as it should be is not used, and the one read before (if
  // any) stays: the game keeps what it has. The next attempt reads both files again.
  if (!result.contains("signature") || !result["signature"].is_string())
    return refused_signature(text, corrupt("no signature (" + text_of(result, "signature_error") +
                                           "); a catalog this build takes is signed"))
        .at(where);
  auto signature = common::parse_signature(result["signature"].get<std::string>());
  if (!signature) return refused_signature(text, signature.error()).at(where);
  json keys = json::array();
  for (const auto& key : options_.catalog_keys) keys.push_back(common::public_key_hex(key));
  job.catalog_text = std::move(text);
  const int read_by = job.ended;
  // The read's bytes stay in the page for the check: it is released with the check.
  json arguments = {{"catalog", read_by},
                    {"signature", hex_of(signature->data(), signature->size())},
                    {"keys", keys},
                    {"etag", text_of(result, "etag")},
                    {"last_modified", text_of(result, "last_modified")}};
  run(job, Step::Verify, "verify", arguments);
  return {};
}

PackFailure WebPackDelivery::refused_signature(const std::string& text, PackFailure failure) {
  // Said once: the same catalog refused again (at every later attempt) is not logged again.
  failure.said = text == refused_catalog_;
  refused_catalog_ = text;
  return failure;
}

common::Result<void> WebPackDelivery::catalog_accepted(Job& job, const std::string& text,
                                                       const json& result) {
  recheck_catalog_ = false;
  auto parsed = common::parse_catalog(text);
  if (!parsed) {
    catalog_.reset();
    return parsed.error().at(url_of(common::kCatalogFile));
  }
  catalog_ = std::move(*parsed);
  catalog_etag_ = text_of(result, "etag");
  catalog_last_modified_ = text_of(result, "last_modified");
  return after_catalog(job);
}

// [SECTION] The archive -----------------------------------------------------------------------

common::Result<void> WebPackDelivery::after_catalog(Job& job) {
  const common::CatalogEntry* found = catalog_->find(job.pack);
  if (!found)
    return pack_failure(PackError::NotFound, "the catalog has no pack '" + job.pack + "'");
  job.entry = *found;
  if (auto it = refused_.find(job.pack); it != refused_.end()) {
    if (it->second.entry == job.entry)
      return pack_failure(it->second.failure.code,
                          "not fetched again until the catalog changes its entry; at an earlier "
                          "attempt: " +
                              it->second.failure.message);
    refused_.erase(it);  // a new entry: a new chance
  }
  job.partial = job.pack + "-" + job.entry.sha256.substr(0, 16);
  // The archive is held whole while it is checked and stored (packs are some megabytes).
  const PackFailure no_memory =
      pack_failure(PackError::InsufficientStorage,
                   "no memory for its " + std::to_string(job.entry.size) + " bytes");
  if (job.entry.size > std::numeric_limits<std::size_t>::max() / 2) return no_memory;
  job.archive.reset(new (std::nothrow) char[static_cast<std::size_t>(job.entry.size)]);
  if (!job.archive) return no_memory;
  run(job, Step::Download, "download",
      {{"pack", job.pack},
       {"url", url_of(job.entry.file)},
       {"size", job.entry.size},
       {"partial", job.partial}});
  return {};
}

void WebPackDelivery::discard(const Job& job) {
  page_->start("discard", {{"partial", job.partial}});
}

common::Result<void> WebPackDelivery::downloaded(Job& job, const json& result) {
  const std::string where = url_of(job.entry.file);
  // Wrong data is not kept: a later attempt starts the download over.
  auto wrong_data = [&](const PackFailure& failure) {
    discard(job);
    return failure.at(where);
  };
  job.resumed_from = number_of(result, "resumed_from");
  if (auto failed = failure_of(result))
    return failed->code == PackError::Corrupt ? wrong_data(*failed) : failed->at(where);
  const std::uint64_t size = number_of(result, "bytes");
  if (size != job.entry.size)
    return wrong_data(corrupt("the download is " + std::to_string(size) +
                              " bytes; the catalog says " + std::to_string(job.entry.size)));
  const std::string digest = text_of(result, "sha256");
  if (digest != job.entry.sha256)
    return wrong_data(
        corrupt("its SHA-256 is " + digest + "; the catalog says " + job.entry.sha256));
  job.progress = kVerifiedProgress;
  if (auto checked = checked_entries(job); !checked) return wrong_data(checked.error());
  const ZipEntryPlace& manifest = job.entries.front();
  if (manifest.method == 0) {
    const std::string_view archive(job.archive.get(), static_cast<std::size_t>(job.entry.size));
    return manifest_read(job, std::string(archive.substr(manifest.local_offset, manifest.size)));
  }
  run(job, Step::Manifest, "entry",
      {{"entry", entry_json(manifest, manifest.local_offset)}, {"partial", job.partial}});
  return {};
}

// The directory read from the archive's end and judged by the archive rules, then every
// planned entry found behind its local header, a stored one checked against its CRC here
// (a deflated one is checked by the page once inflated). Each entry's `local_offset` is
// then where its data begins.
common::Result<void> WebPackDelivery::checked_entries(Job& job) {
  const std::string_view archive(job.archive.get(), static_cast<std::size_t>(job.entry.size));
  const std::size_t tail = std::min<std::size_t>(archive.size(), kZipTailBytes);
  const ZipDirectorySpan span =
      TRY(find_zip_directory(archive.substr(archive.size() - tail), job.entry.size));
  common::UnpackLimits limits = options_.unpack;
  limits.max_total_bytes = std::min(limits.max_total_bytes, job.entry.unpack_limit());
  job.zip = TRY(read_zip_directory(archive.substr(span.offset, span.size), span, limits));
  const ZipEntryPlace& manifest = job.zip->places[job.zip->plan.manifest->index];
  if (manifest.size > common::kMaxManifestBytes)
    return corrupt("manifest.json is larger than " + std::to_string(common::kMaxManifestBytes) +
                   " bytes");
  std::vector<const common::PlannedFile*> order{&*job.zip->plan.manifest};
  for (const auto& file : job.zip->plan.files) order.push_back(&file);
  job.entries.clear();
  for (const common::PlannedFile* file : order) {
    ZipEntryPlace place = job.zip->places[file->index];
    const std::string_view data = TRY(entry_data(archive, place));
    if (place.method == 0) TRY(check_stored_entry(data, place));
    place.name = file->path;  // a folder's ending "/" aside, the same name
    place.local_offset = static_cast<std::uint64_t>(data.data() - archive.data());
    job.entries.push_back(std::move(place));
  }
  return {};
}

common::Result<void> WebPackDelivery::manifest_read(Job& job, const std::string& text) {
  auto manifest = common::match_manifest(text, job.pack, job.zip->plan);
  if (!manifest) {
    discard(job);
    return manifest.error().at(url_of(job.entry.file));
  }
  // Everything is checked: the entries go into the store with the record.
  common::StoreRecord record;
  record.pack = job.pack;
  record.sha256 = job.entry.sha256;
  json entries = json::array();
  for (const ZipEntryPlace& place : job.entries) {
    entries.push_back(entry_json(place, place.local_offset));
    record.files.emplace_back(place.name, place.size);
  }
  run(job, Step::Install, "install",
      {{"pack", job.pack},
       {"version", job.entry.sha256.substr(0, 16)},
       {"partial", job.partial},
       {"entries", entries},
       {"manifest", text},
       {"record", common::store_record_text(record)}});
  return {};
}

void WebPackDelivery::installed(Job& job) {
  failures_in_row_ = 0;
  next_attempt_at_ = -std::numeric_limits<double>::infinity();
  auto pack = load_stored(job.pack);
  if (!pack) {
    return fail(job, pack_failure(PackError::InsufficientStorage,
                                  "the stored pack cannot be read back from the browser's store"));
  }
  std::string line =
      "packs: " + job.pack + " fetched and stored (" + std::to_string(job.entry.size) + " bytes";
  if (job.resumed_from > 0) line += ", going on from byte " + std::to_string(job.resumed_from);
  log(line + ")");
  job.requests.finish(PackError::None, pack);
  in_work_.reset();
}

void WebPackDelivery::fail(Job& job, const PackFailure& failure) {
  // Wrong data whole from the source, or no archive at all: asking again for the same entry
  // would give the same answer, at the cost of the whole download each time. A download that
  // went on from an earlier attempt may hold bad bytes of its own, so it gets one more try
  // from the start first.
  const bool fetched =
      job.step != Step::Catalog && job.step != Step::Verify && !job.partial.empty();
  if (fetched && (failure.code == PackError::NotFound ||
                  (failure.code == PackError::Corrupt && job.resumed_from == 0)))
    refused_.insert_or_assign(job.pack, Refusal{job.entry, failure});
  // After a failure the catalog is read again: the source may have changed since.
  recheck_catalog_ = true;
  ++failures_in_row_;
  const double delay = std::min(
      kMaxRetryDelay, kFirstRetryDelay * std::pow(2.0, std::min(failures_in_row_ - 1, 16)));
  next_attempt_at_ = now_ + delay;
  if (!failure.said)
    log("packs: " + job.pack + " not fetched: " + std::string(to_string(failure.code)) + ": " +
        failure.message + " (next attempt in " + seconds_text(delay) + " at the earliest)");
  job.requests.finish(failure.code);
  if (job.operation) page_->release(job.operation);
  in_work_.reset();
}

std::string WebPackDelivery::url_of(std::string_view file) const {
  std::string base = options_.source;
  while (base.ends_with('/')) base.pop_back();
  return base + "/" + std::string(file);
}

void WebPackDelivery::log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

}  // namespace engine::web
