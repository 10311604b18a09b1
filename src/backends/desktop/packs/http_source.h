#pragma once

// A pack source on an HTTP(S) server: BASE/catalog.json and the archives it names, fetched
// with libcurl's multi interface on the delivery's worker thread.
//
// Implements: PackSource. Certificates and host names are checked (HTTPS); redirects are
// followed, at most 5, within http and https (only https for an https source). A download that
// holds bytes from an earlier attempt asks for the rest with a Range request: a 206 answer from
// that byte on is appended; a 200 answer (the server does not do ranges) starts the file over; a
// 416 or a 206 from another byte starts over with a plain request. 404 and 410 are NotFound; any
// other answer outside 2xx, a refused or dropped connection and a stalled transfer are
// NetworkUnavailable. The body of an error answer is never written to the download. A text
// read again is asked for conditionally (If-None-Match with its ETag, If-Modified-Since
// with its Last-Modified), so that an unchanged catalog costs a 304 and no body.
//
// Does not implement: proxies beyond libcurl's own environment variables, authentication.

#include <curl/curl.h>

#include <atomic>
#include <string>

#include "backends/desktop/packs/pack_source.h"

namespace engine::desktop {

class HttpSource final : public PackSource {
 public:
  // libcurl's receive buffer: fewer, larger writes into the download file.
  static constexpr long kBufferBytes = 512 * 1024;

  // `base_url` is the folder URL that holds catalog.json ("https://cdn.example/packs").
  HttpSource(std::string base_url, const TransferLimits& limits);
  ~HttpSource() override;
  HttpSource(const HttpSource&) = delete;
  HttpSource& operator=(const HttpSource&) = delete;

  std::string location(std::string_view file) const override;
  Result<FetchedText> fetch_text(std::string_view file, std::uint64_t max_bytes,
                                 const TextVersion& known) override;
  Result<FetchedFile> fetch_file(std::string_view file, std::uint64_t size,
                                 const std::filesystem::path& partial,
                                 const Listener& listener) override;
  void interrupt() override;
  void resume() override { stop_ = false; }

  struct Transfer;

 private:
  // Runs one transfer on the multi handle until it ends or the source is interrupted.
  CURLcode run(CURL* easy);
  Result<void> fetch(const std::string& url, Transfer& transfer);

  std::string base_url_;
  TransferLimits limits_;
  CURLM* multi_ = nullptr;
  std::atomic<bool> stop_{false};
};

}  // namespace engine::desktop
