/*
 * Queues pack requests, hands them to a worker one at a time, and passes each outcome to the
 * requests waiting for it. A retrieval is answered from the store, joins a job for the same pack,
 * or adds a job; poll then collects results, moves progress and starts the next job. Jobs hold
 * their requests weakly, so a caller shows its interest by keeping the request alive. The queue
 * has no lock: retrieve and poll belong on one thread.
 */
#include "backends/desktop/packs/desktop_pack_delivery.h"

#include <algorithm>
#include <cmath>

#include "backends/desktop/packs/pack_names.h"
#include "backends/desktop/packs/stored_level_pack.h"
#include "engine/clock.h"

namespace engine::desktop {

namespace {

std::string seconds_text(double seconds) {
  std::string text = std::to_string(seconds);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.ends_with('.')) text.pop_back();
  return text + " s";
}

}  // namespace

// [SECTION] Requests --------------------------------------------------------------------------

class DesktopPackDelivery::Request final : public PackRequest {
 public:
  bool done() const override { return done_; }
  PackError error() const override { return error_; }
  float progress() const override { return progress_; }
  std::shared_ptr<LevelPack> pack() const override { return pack_; }

  // The present value is the lower bound, so a request's progress does not move back when a lower
  // figure comes in.
  void set_progress(float progress) { progress_ = std::clamp(progress, progress_, 1.0f); }
  void finish(PackError error, std::shared_ptr<LevelPack> pack) {
    done_ = true;
    error_ = error;
    pack_ = std::move(pack);
    if (error == PackError::None) progress_ = 1;
  }

 private:
  bool done_ = false;
  PackError error_ = PackError::None;
  float progress_ = 0;
  std::shared_ptr<LevelPack> pack_;
};

// [SECTION] The delivery ----------------------------------------------------------------------

DesktopPackDelivery::DesktopPackDelivery(std::unique_ptr<PackSource> source,
                                         DesktopPackOptions options)
    : options_(std::move(options)),
      store_(options_.store),
      worker_(std::make_unique<PackWorker>(std::move(source), store_, options_.unpack)) {}

DesktopPackDelivery::~DesktopPackDelivery() = default;

std::shared_ptr<DesktopPackDelivery::Request> DesktopPackDelivery::finished(
    PackError error, std::shared_ptr<LevelPack> pack) {
  auto request = std::make_shared<Request>();
  request->finish(error, std::move(pack));
  return request;
}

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
    return finished(PackError::NotFound, nullptr);
  }
  // Jobs are looked at before the store, so a pack in work is joined and not read from the store
  // while the worker may be writing it.
  if (Job* job = job_for(name)) {
    auto request = std::make_shared<Request>();
    // A late joiner starts at the fetch's present progress instead of showing 0 until the next
    // poll.
    if (in_work_ && job == &*in_work_) request->set_progress(worker_->progress());
    job->requests.push_back(request);
    return request;
  }
  auto stored = store_.load(name);
  if (stored)
    return finished(PackError::None, std::make_shared<StoredLevelPack>(std::string(name), *stored));
  // NotFound is the ordinary case and is not logged. Either way the pack is queued below.
  if (stored.error() != PackError::NotFound)
    log("packs: " + std::string(name) + " in the store is not whole (" + stored.failure().message +
        "); fetching it again");

  auto request = std::make_shared<Request>();
  waiting_.push_back(Job{next_job_id_++, std::string(name), {request}});
  return request;
}

void DesktopPackDelivery::poll(double now) {
  now_ = now;
  // Results come first: deliver frees in_work_, so the next job can start in this same poll. It
  // also counts the retry delay from now_, which must be set by then.
  if (auto result = worker_->take_result()) deliver(*result);
  if (in_work_) {
    const float progress = worker_->progress();
    for (auto& weak : in_work_->requests)
      if (auto request = weak.lock()) request->set_progress(progress);
  }

  // Nobody waits for a pack that has not started: it is not fetched.
  std::erase_if(waiting_, [](const Job& job) {
    return std::none_of(job.requests.begin(), job.requests.end(),
                        [](const std::weak_ptr<Request>& weak) { return !weak.expired(); });
  });
  // As everywhere in the engine, a time within kTimeEpsilon of a due time has reached it,
  // so that a wait written in decimal seconds ends on the expected frame.
  if (!in_work_ && !waiting_.empty() && now + kTimeEpsilon >= next_attempt_at_) {
    in_work_ = std::move(waiting_.front());
    waiting_.pop_front();
    ++attempts_;
    worker_->submit(in_work_->id, in_work_->pack);
  }
}

void DesktopPackDelivery::deliver(const WorkResult& result) {
  if (!in_work_ || in_work_->id != result.order) return;
  // The job is moved out before on_fetched runs, so that a retrieval made from that callback does
  // not join a job already finished.
  Job job = std::move(*in_work_);
  in_work_.reset();

  if (result.outcome) {
    failures_in_row_ = 0;
    next_attempt_at_ = -std::numeric_limits<double>::infinity();
    std::string line = "packs: " + job.pack + " fetched and stored (" +
                       std::to_string(result.report.bytes) + " bytes";
    if (result.report.resumed_from > 0)
      line += ", going on from byte " + std::to_string(result.report.resumed_from);
    log(line + ")");
    for (auto& weak : job.requests)
      if (auto request = weak.lock())
        request->finish(PackError::None,
                        std::make_shared<StoredLevelPack>(job.pack, *result.outcome));
    if (options_.on_fetched) options_.on_fetched(result.report);
    return;
  }

  const PackError error = result.outcome.error();
  ++failures_in_row_;
  // The delay doubles with each failure in a row: 0.5 s, 1 s, 2 s, and at the seventh 0.5 * 64 =
  // 32, cut to 30. The cap on the exponent keeps the power small however long the row grows. The
  // wait holds back the whole queue, not just this pack.
  const double delay = std::min(
      kMaxRetryDelay, kFirstRetryDelay * std::pow(2.0, std::min(failures_in_row_ - 1, 16)));
  next_attempt_at_ = now_ + delay;
  log("packs: " + job.pack + " not fetched: " + std::string(to_string(error)) + ": " +
      result.outcome.failure().message + " (next attempt in " + seconds_text(delay) +
      " at the earliest)");
  // The job is not queued again: its requests end with the error, and another attempt needs a new
  // retrieve.
  for (auto& weak : job.requests)
    if (auto request = weak.lock()) request->finish(error, nullptr);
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
  if (!made) return std::move(made).failure();
  return std::make_unique<DesktopPackDelivery>(std::move(*made), std::move(options));
}

}  // namespace engine::desktop
