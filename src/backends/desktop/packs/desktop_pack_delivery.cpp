#include "backends/desktop/packs/desktop_pack_delivery.h"

#include <algorithm>
#include <cmath>

#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/stored_level_pack.h"
#include "engine/clock.h"

namespace engine::desktop {

namespace {

std::string short_digest(std::string_view sha256) {
  return sha256.empty() ? std::string("unknown") : std::string(sha256.substr(0, 16));
}

std::string seconds_text(double seconds) {
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text + " s";
}

}  // namespace

// [SECTION] The delivery ----------------------------------------------------------------------

DesktopPackDelivery::DesktopPackDelivery(std::unique_ptr<PackSource> source,
                                         DesktopPackOptions options)
    : options_(std::move(options)),
      store_(options_.store),
      worker_(std::make_unique<PackWorker>(std::move(source), store_, options_.unpack,
                                           options_.catalog_keys)) {
  // Before anything else of the store is read: what an earlier run left half done in
  // staging (it may have stopped anywhere) and the old versions of packs it updated.
  store_.open();
  // A store with nothing in it has nothing to update before the next check is due.
  if (!store_.holds_packs()) next_check_at_ = options_.update_check_interval;
}

DesktopPackDelivery::~DesktopPackDelivery() = default;

// The pointer leads into in_work_ or waiting_, so it must be used before either changes.
DesktopPackDelivery::Job* DesktopPackDelivery::job_for(std::string_view pack) {
  if (in_work_ && in_work_->pack == pack) return &*in_work_;
  for (Job& job : waiting_)
    if (job.pack == pack) return &job;
  return nullptr;
}

std::shared_ptr<PackRequest> DesktopPackDelivery::retrieve(std::string_view name) {
  if (!is_valid_pack_name(name)) {
    log("packs: '" + std::string(name.substr(0, 80)) + "' is not a pack name");
    return common::finished_request(PackError::NotFound, nullptr);
  }
  if (Job* job = job_for(name))
    return job->requests.join(in_work_ && job == &*in_work_ ? worker_->progress() : 0.0f);
  apply_update(name);
  auto stored = store_.load(name);
  if (stored) return common::finished_request(PackError::None, stored_pack(name, *stored));
  if (stored.error().code != PackError::NotFound)
    log("packs: " + std::string(name) + " in the store is not whole (" + stored.error().message +
        "); fetching it again");

  Job& job = waiting_.emplace_back(Job{next_job_id_++, std::string(name), {}});
  return job.requests.join();
}

void DesktopPackDelivery::poll(double now) {
  now_ = now;
  if (auto result = worker_->take_result()) deliver(*result);
  if (in_work_) in_work_->requests.set_progress(worker_->progress());

  // Nobody waits for a pack that has not started: it is not fetched.
  std::erase_if(waiting_, [](const Job& job) { return !job.requests.wanted(); });
  start_next();
}

void DesktopPackDelivery::start_next() {
  // A missing pack does not wait for an update's download: it is paused, and goes on later.
  if (in_work_ && in_work_->kind == WorkKind::Update && !waiting_.empty()) worker_->pause_update();
  // As everywhere in the engine, a time within kTimeEpsilon of a due time has reached it,
  // so that a wait written in decimal seconds ends on the expected frame.
  if (in_work_ || now_ + kTimeEpsilon < next_attempt_at_) return;
  if (!waiting_.empty()) {
    in_work_ = std::move(waiting_.front());
    waiting_.pop_front();
    last_fetch_at_ = now_;
    ++attempts_;
    worker_->submit(in_work_->id, in_work_->pack);
    return;
  }
  // Missing packs first: an update waits until none has been asked for a while.
  if (!updates_.empty() && now_ + kTimeEpsilon >= last_fetch_at_ + options_.update_quiet_time) {
    in_work_ = Job{next_job_id_++, std::move(updates_.front()), {}, WorkKind::Update};
    updates_.pop_front();
    ++attempts_;
    worker_->submit(in_work_->id, in_work_->pack, WorkKind::Update);
    return;
  }
  if (now_ + kTimeEpsilon >= next_check_at_) {
    next_check_at_ = now_ + options_.update_check_interval;
    in_work_ = Job{next_job_id_++, {}, {}, WorkKind::Check};
    worker_->submit(in_work_->id, {}, WorkKind::Check);
  }
}

std::shared_ptr<LevelPack> DesktopPackDelivery::stored_pack(std::string_view name,
                                                            const PackContents& contents) {
  auto& weak = leases_[std::string(name)];
  auto lease = weak.lock();
  if (!lease) {
    lease = std::make_shared<int>(0);
    weak = lease;
  }
  return std::make_shared<StoredLevelPack>(std::string(name), contents, std::move(lease));
}

void DesktopPackDelivery::apply_update(std::string_view name) {
  if (!store_.has_update(name)) return;
  // The worker is writing this pack's update, or something taken from the stored version
  // may still open its files: it stays as it is for now.
  if (in_work_ && in_work_->kind == WorkKind::Update && in_work_->pack == name) return;
  if (auto it = leases_.find(name); it != leases_.end() && !it->second.expired()) return;
  const std::string from = store_.stored_digest(name);
  const std::string to = store_.update_digest(name);
  if (auto applied = store_.apply_update(name); !applied) {
    log("packs: " + std::string(name) + " not updated: " + applied.error().message);
    return;
  }
  log("packs: " + std::string(name) + " updated (" + short_digest(from) + " -> " +
      short_digest(to) + ")");
  if (options_.on_updated) options_.on_updated(name, from, to);
}

void DesktopPackDelivery::deliver(const WorkResult& result) {
  if (!in_work_ || in_work_->id != result.order) return;
  Job job = std::move(*in_work_);
  in_work_.reset();

  for (const auto& pack : result.outdated)
    if (std::find(updates_.begin(), updates_.end(), pack) == updates_.end())
      updates_.push_back(pack);
  if (!result.outcome) {
    // A check that fails holds nothing up: it is made again when the next one is due.
    if (job.kind == WorkKind::Check) {
      if (!result.outcome.error().said)
        log("packs: the catalog not read for updates: " +
            std::string(to_string(result.outcome.error().code)) + ": " +
            result.outcome.error().message);
      return;
    }
    if (job.kind == WorkKind::Update && result.outcome.error().stopped) {
      log("packs: " + job.pack + ": its update is paused for a missing pack");
      std::erase(updates_, job.pack);
      updates_.push_front(job.pack);
      return;
    }
    note_failure(job, result.outcome.error());
    return;
  }
  failures_in_row_ = 0;
  next_attempt_at_ = -std::numeric_limits<double>::infinity();
  switch (job.kind) {
    case WorkKind::Fetch:
      deliver_fetch(job, result);
      break;
    case WorkKind::Update:
      if (!result.update_digest.empty())
        log("packs: " + job.pack + ": a new version (" + short_digest(result.update_digest) +
            ") is fetched and verified; it replaces the stored one (" +
            short_digest(result.stored_digest) + ") once nothing plays from it");
      break;
    case WorkKind::Check:
      break;
  }
}

void DesktopPackDelivery::deliver_fetch(Job& job, const WorkResult& result) {
  {
    std::string line = "packs: " + job.pack + " fetched and stored (" +
                       std::to_string(result.report.bytes) + " bytes";
    if (result.report.resumed_from > 0)
      line += ", going on from byte " + std::to_string(result.report.resumed_from);
    log(line + ")");
    job.requests.finish(PackError::None, [&] { return stored_pack(job.pack, *result.outcome); });
    if (options_.on_fetched) options_.on_fetched(result.report);
  }
}

void DesktopPackDelivery::note_failure(Job& job, const PackFailure& failure) {
  const PackError error = failure.code;
  ++failures_in_row_;
  const double delay = std::min(
      kMaxRetryDelay, kFirstRetryDelay * std::pow(2.0, std::min(failures_in_row_ - 1, 16)));
  next_attempt_at_ = now_ + delay;
  const std::string what =
      job.pack + (job.kind == WorkKind::Update ? " not updated" : " not fetched");
  if (!failure.said)
    log("packs: " + what + ": " + std::string(to_string(error)) + ": " + failure.message +
        " (next attempt in " + seconds_text(delay) + " at the earliest)");
  job.requests.finish(error);
}

// Idle means only that the worker is done; its result reaches the requests at the next poll.
bool DesktopPackDelivery::wait_until_idle(std::chrono::milliseconds limit) {
  return worker_->wait_until_idle(limit);
}

void DesktopPackDelivery::log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

Result<std::unique_ptr<DesktopPackDelivery>> make_desktop_pack_delivery(
    std::string_view source, DesktopPackOptions options, const TransferLimits& limits) {
  auto made = make_pack_source(source, limits);
  if (!made) return made.release_error();
  return std::make_unique<DesktopPackDelivery>(std::move(*made), std::move(options));
}

}  // namespace engine::desktop
