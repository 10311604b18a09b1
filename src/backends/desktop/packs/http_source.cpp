/*
 * Fetches texts and archives over HTTP with one libcurl multi handle per source. fetch_text and
 * fetch_file fill in a Transfer and pass it to fetch, which sets up an easy handle and drives it
 * in run. libcurl calls back into the Transfer: read_header gathers range and version, decide
 * judges the answer before its first byte is kept, and take stores the body. A callback can only
 * make libcurl stop, so the reason is left in the Transfer for fetch to read afterwards. interrupt
 * sets stop_, which ends run and keeps later requests from running until resume.
 */
#include "backends/desktop/packs/http_source.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "backends/desktop/packs/partial_file.h"

namespace engine::desktop {

namespace {

constexpr long kMaxRedirects = 5;
constexpr int kPollMilliseconds = 1000;  // an interrupt wakes the poll sooner

// Global setup has to come before other libcurl calls; call_once keeps sources made on several
// threads from running it twice.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Folds only the text, and only ASCII letters, so the prefix must be given in lower case.
bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char a = text[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != prefix[i]) return false;
  }
  return true;
}

// Reads decimal digits off the front and moves the view past them. With no digit there, or a value
// beyond 64 bits, the result is empty and the view stays where it was.
std::optional<std::uint64_t> number_at(std::string_view& text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// A header's value, trimmed, to be sent back in a later request: only short printable
// ASCII, so that a hostile server cannot make it add a header of its own; empty otherwise.
std::string header_value(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t'))
    value.remove_suffix(1);
  if (value.empty() || value.size() > 200) return {};
  for (char c : value)
    if (c < 0x20 || c > 0x7e) return {};
  // Spaces inside the value are kept; a Last-Modified date contains them.
  return std::string(value);
}

struct SlistCleanup {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

// [SECTION] One transfer ----------------------------------------------------------------------

// What one request asked for, where its body goes, and what the answer turned out to be.
struct HttpSource::Transfer {
  // Borrowed from fetch, which frees the handle on return, so decide may only run while fetch
  // does.
  CURL* easy = nullptr;
  std::uint64_t range_from = 0;     // above 0: asked for the bytes from here on
  std::uint64_t expected_size = 0;  // a download: the whole file's size
  std::uint64_t max_bytes = 0;      // a text: the most accepted
  // Exactly one of text and file is set, and a null file is what marks a text request throughout.
  std::string* text = nullptr;
  const TextVersion* known = nullptr;  // a text: the version asked about, when any
  PartialFile* file = nullptr;
  const Listener* listener = nullptr;

  std::optional<std::uint64_t> range_start;  // from the last answer's Content-Range
  std::optional<std::uint64_t> range_total;
  TextVersion version;     // from the last answer's ETag and Last-Modified
  bool unchanged = false;  // a 304 to a conditional request
  bool decided = false;
  bool resumed = false;     // a 206 that continues the download's bytes
  bool start_over = false;  // the answer's range cannot continue the download
  // The failure found inside a callback; fetch prefers it to libcurl's own, vaguer write error.
  std::optional<PackFailure> abort;
  char error_text[CURL_ERROR_SIZE] = {};

  // Looks at the answer before its first body byte: whether the body is the file we asked
  // for, and whether it continues the download or replaces it.
  bool decide() {
    // Set before any verdict, so the answer is judged once even when it is refused.
    decided = true;
    long status = 0;
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    const std::string answer = "the server answered HTTP " + std::to_string(status);
    // The kept bytes do not fit the server's file, for instance when they reach past its end.
    // Without a range sent, a 416 falls through to the general refusal below.
    if (status == 416 && range_from > 0) return give_up_range();
    if (status == 404 || status == 410) return stop(pack_failure(PackError::NotFound, answer));
    // Accepted only when a version was there to ask about; any other 304 would leave the caller
    // with no text at all, and is refused below.
    if (status == 304 && !file && known && !known->empty()) {
      unchanged = true;
      return true;
    }
    if (status != 200 && !(status == 206 && file))
      return stop(pack_failure(PackError::NetworkUnavailable, answer));
    if (!file) {
      // A length of -1 means the server gave none; take then enforces the limit as the bytes
      // arrive.
      if (length >= 0 && static_cast<std::uint64_t>(length) > max_bytes) return too_large();
      return true;
    }
    if (status == 206) {
      // A missing or malformed Content-Range leaves range_start empty, which also compares as
      // different. Asked from 300, an answer of "bytes 0-999/1000" gives 0 and starts over instead
      // of putting the file's beginning after byte 300.
      if (range_from == 0 || range_start != range_from) return give_up_range();
      if (range_total && *range_total != expected_size) return wrong_size(*range_total);
      // The length of a 206 covers only the part sent: from 300, a length of 700 makes the
      // expected 1000.
      if (length >= 0 && range_from + static_cast<std::uint64_t>(length) != expected_size)
        return wrong_size(range_from + static_cast<std::uint64_t>(length));
      resumed = true;
      return true;
    }
    // Checked before the file is emptied below, so an answer of the wrong size does not cost the
    // bytes already kept.
    if (length >= 0 && static_cast<std::uint64_t>(length) != expected_size)
      return wrong_size(static_cast<std::uint64_t>(length));
    // A whole file where the rest was asked for: the server does not do ranges.
    if (file->size() > 0) {
      if (!file->truncate()) return storage_failed("cannot empty");
      if (listener->restarted) listener->restarted();
    }
    return true;
  }

  // Receives each piece of the body; returning false makes on_body end the transfer.
  bool take(const char* data, std::size_t size) {
    if (!decided && !decide()) return false;
    if (!file) {
      if (unchanged) return true;  // a 304 has no body of its own to keep
      if (text->size() + size > max_bytes) return too_large();
      text->append(data, size);
      return true;
    }
    // Tested before the append, so the file cannot grow past expected_size even when the server
    // stated no length.
    if (file->size() + size > expected_size)
      return stop(pack_failure(PackError::Corrupt, "the server sent more than the catalog's " +
                                                       std::to_string(expected_size) + " bytes"));
    if (!file->append(data, size)) return storage_failed("cannot write");
    if (listener->appended) listener->appended(data, size, file->size());
    return true;
  }

  bool stop(PackFailure result) {
    abort = std::move(result);
    return false;
  }
  // Kept apart from abort, so that fetch_file can tell an answer worth a second request from a
  // final failure.
  bool give_up_range() {
    start_over = true;
    return false;
  }
  bool too_large() {
    return stop(
        pack_failure(PackError::Corrupt, "larger than " + std::to_string(max_bytes) + " bytes"));
  }
  bool wrong_size(std::uint64_t size) {
    return stop(pack_failure(PackError::Corrupt, "the server's file is " + std::to_string(size) +
                                                     " bytes; the catalog says " +
                                                     std::to_string(expected_size)));
  }
  bool storage_failed(std::string_view what) {
    return stop(pack_failure(
        PackError::InsufficientStorage,
        std::string(what) + " the download file (" + std::strerror(file->error_number()) + ")"));
  }

  // "Content-Range: bytes 100-199/1000" (the total may be "*"), "ETag: ..." and
  // "Last-Modified: ...".
  void read_header(std::string_view line) {
    if (starts_with_no_case(line, "http/")) {  // a new answer (after a redirect or a 100)
      // Without this, the ETag of a redirect could be taken for the version of the text it leads
      // to.
      range_start.reset();
      range_total.reset();
      version = {};
      return;
    }
    if (starts_with_no_case(line, "etag:")) {
      version.etag = header_value(line.substr(5));
      return;
    }
    if (starts_with_no_case(line, "last-modified:")) {
      version.last_modified = header_value(line.substr(14));
      return;
    }
    if (!starts_with_no_case(line, "content-range:")) return;
    line.remove_prefix(std::strlen("content-range:"));
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    if (!starts_with_no_case(line, "bytes ")) return;
    line.remove_prefix(6);
    auto first = number_at(line);
    if (!first || line.empty() || line.front() != '-') return;
    line.remove_prefix(1);
    auto last = number_at(line);
    if (!last || line.empty() || line.front() != '/') return;
    line.remove_prefix(1);
    range_start = first;
    // Empty when the total is "*"; decide then relies on the length alone.
    range_total = number_at(line);
  }
};

extern "C" {
// Any return other than the byte count stops the transfer, and CURL_WRITEFUNC_ERROR cannot be
// mistaken for a count.
static size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<HttpSource::Transfer*>(user);
  return transfer->take(data, size * count) ? size * count : CURL_WRITEFUNC_ERROR;
}
// The line is not null-terminated, hence the view with its length. Headers are always accepted;
// the verdict waits for decide.
static size_t on_header(char* data, size_t size, size_t count, void* user) {
  static_cast<HttpSource::Transfer*>(user)->read_header(std::string_view(data, size * count));
  return size * count;
}
}

// [SECTION] The source ------------------------------------------------------------------------

HttpSource::HttpSource(std::string base_url, const TransferLimits& limits)
    : base_url_(std::move(base_url)), limits_(limits) {
  init_curl_once();
  while (base_url_.ends_with('/')) base_url_.pop_back();
  // May be null on failure, which fetch, interrupt and the destructor each test for.
  multi_ = curl_multi_init();
}

HttpSource::~HttpSource() {
  if (multi_) curl_multi_cleanup(multi_);
}

std::string HttpSource::location(std::string_view file) const {
  // Catalog files are checked to be unreserved characters and "/", so they need no escaping.
  return base_url_ + "/" + std::string(file);
}

void HttpSource::interrupt() {
  // The flag goes first: a loop woken before it was set could go back to sleep for a full poll
  // period.
  stop_ = true;
  if (multi_) curl_multi_wakeup(multi_);
}

CURLcode HttpSource::run(CURL* easy) {
  if (curl_multi_add_handle(multi_, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  // Also what is returned when the loop ends by an interrupt or a multi error; fetch looks at
  // stop_ before it reads this code.
  CURLcode result = CURLE_FAILED_INIT;
  bool finished = false;
  while (!finished && !stop_) {
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
        result = message->data.result;
        finished = true;
      }
    }
    // Sleeps until a socket is ready, a wakeup arrives or the time is up. It is skipped once
    // finished, or a completed transfer would wait here for nothing.
    if (!finished && curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK)
      break;
  }
  // Reached on each way out of the loop, since the easy handle must leave the multi handle before
  // fetch frees it.
  curl_multi_remove_handle(multi_, easy);
  return result;
}

Result<void> HttpSource::fetch(const std::string& url, Transfer& transfer) {
  if (!multi_) return pack_failure(PackError::Internal, "libcurl could not be set up");
  std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
  if (!easy) return pack_failure(PackError::Internal, "libcurl could not be set up");
  CURL* e = easy.get();
  transfer.easy = e;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A source reached over HTTPS is never redirected to plain HTTP: its catalog is what the
  // downloads are checked against.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                   base_url_.starts_with("https://") ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which does not go well with threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "glimmerfen-packs/1");
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, HttpSource::kBufferBytes);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(std::lround(limits_.connect_seconds * 1000)));
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, limits_.stall_bytes_per_second);
  // libcurl takes whole seconds and reads 0 as no limit, so the value is rounded up and held at 1
  // or more: 2.5 becomes 3, and 0 becomes 1.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(std::ceil(limits_.stall_seconds))));
  // libcurl writes here until the handle is freed; the caller's Transfer outlives the handle, as
  // it must for the callbacks too.
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, transfer.error_text);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  const std::string range = std::to_string(transfer.range_from) + "-";
  // "300-" asks for everything from byte 300 on. From 0 no range is sent, so that a plain 200 is
  // the normal answer.
  if (transfer.range_from > 0) curl_easy_setopt(e, CURLOPT_RANGE, range.c_str());
  std::unique_ptr<curl_slist, SlistCleanup> headers;
  // A failed append leaves the list as it was. The request then merely lacks one condition, and
  // the server may send the full text.
  auto add_header = [&](const std::string& line) {
    if (curl_slist* list = curl_slist_append(headers.get(), line.c_str())) {
      (void)headers.release();  // the longer list holds the old one
      headers.reset(list);
    }
  };
  if (transfer.known) {
    if (!transfer.known->etag.empty()) add_header("If-None-Match: " + transfer.known->etag);
    if (!transfer.known->last_modified.empty())
      add_header("If-Modified-Since: " + transfer.known->last_modified);
  }
  // libcurl keeps this pointer without copying the list, so headers has to live until run is over.
  if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = run(e);
  // The order matters: a stop or a refusal in a callback also shows up as a libcurl error, and
  // would be reported as a network failure if code were tested first.
  if (stop_) return stopped_failure();
  if (transfer.abort) return *transfer.abort;
  if (transfer.start_over)
    return pack_failure(PackError::NetworkUnavailable,
                        "the server's range answer does not continue the download");
  if (code != CURLE_OK) {
    std::string message = curl_easy_strerror(code);
    if (transfer.error_text[0] != '\0') message += std::string(" (") + transfer.error_text + ")";
    return pack_failure(PackError::NetworkUnavailable, message);
  }
  // An answer with no body never reached the body callback; judge it now.
  if (!transfer.decided && !transfer.decide()) {
    if (transfer.abort) return *transfer.abort;
    return pack_failure(PackError::NetworkUnavailable,
                        "the server's range answer does not continue the download");
  }
  // Only a short file gets here, as take refuses a longer one. It happens when an answer without a
  // stated length ends early.
  if (transfer.file && transfer.file->size() != transfer.expected_size)
    return pack_failure(PackError::NetworkUnavailable,
                        "the transfer ended after " + std::to_string(transfer.file->size()) +
                            " of " + std::to_string(transfer.expected_size) + " bytes");
  return {};
}

Result<FetchedText> HttpSource::fetch_text(std::string_view file, std::uint64_t max_bytes,
                                           const TextVersion& known) {
  FetchedText fetched;
  Transfer transfer;
  transfer.text = &fetched.text;
  transfer.known = &known;
  transfer.max_bytes = max_bytes;
  if (auto done = fetch(location(file), transfer); !done) return done.release_error();
  fetched.unchanged = transfer.unchanged;
  // After a 304 the known version stays, whatever headers that answer carried.
  fetched.version = transfer.unchanged ? known : transfer.version;
  if (fetched.unchanged) fetched.text.clear();
  return fetched;
}

Result<FetchedFile> HttpSource::fetch_file(std::string_view file, std::uint64_t size,
                                           const std::filesystem::path& partial,
                                           const Listener& listener) {
  PartialFile out;
  if (auto opened = open_download(out, partial, size, listener); !opened)
    return opened.release_error();
  // Nothing is left to ask for, and a range starting at the file's end would be answered with a
  // 416.
  if (out.size() == size) return FetchedFile{size};

  // A second request, without a range, when the server's answer to the first cannot
  // continue the download.
  for (int attempt = 0;; ++attempt) {
    // Made anew for each attempt, so no verdict carries over. After the truncation range_from is 0
    // and the second request has no range.
    Transfer transfer;
    transfer.file = &out;
    transfer.expected_size = size;
    transfer.range_from = out.size();
    transfer.listener = &listener;
    auto done = fetch(location(file), transfer);
    // When interrupted, the kept bytes are not thrown away. A second answer that cannot continue
    // ends in fetch's failure below.
    if (transfer.start_over && attempt == 0 && !stop_) {
      if (!out.truncate())
        return pack_failure(PackError::InsufficientStorage, "cannot empty the download file");
      if (listener.restarted) listener.restarted();
      continue;
    }
    if (!done) return done.release_error();
    // How many earlier bytes still count: 300 when a 206 continued from there, 0 when the file was
    // sent from its beginning.
    return FetchedFile{transfer.resumed ? transfer.range_from : 0};
  }
}

}  // namespace engine::desktop
