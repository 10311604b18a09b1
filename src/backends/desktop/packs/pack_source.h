#pragma once

// Where packs come from: a folder or an HTTP(S) server holding `catalog.json` and the
// archives it names. A source runs on the delivery's worker thread; its fetches block that
// thread only, and `interrupt` (from any thread) ends a fetch in progress soon.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "backends/desktop/packs/pack_formats.h"
#include "engine/platform/packs.h"

namespace engine::desktop {

// What a source said about a text's version, to ask next time whether it changed: an HTTP
// server's ETag and Last-Modified, a folder's file size and time. Empty when it said none.
struct TextVersion {
  std::string etag;
  std::string last_modified;

  bool empty() const { return etag.empty() && last_modified.empty(); }
  bool operator==(const TextVersion&) const = default;
};

struct FetchedText {
  std::string text;  // empty when `unchanged`
  TextVersion version;
  bool unchanged = false;  // the source said the text is still the version asked about
};

struct FetchedFile {
  std::uint64_t resumed_from = 0;  // bytes of an earlier attempt kept and continued
};

class PackSource {
 public:
  // Hears the download file change: `appended` after each piece is written (with the
  // file's size then), `restarted` when the file is emptied to start over.
  struct Listener {
    std::function<void(const char* data, std::size_t size, std::uint64_t bytes_in_file)> appended;
    std::function<void()> restarted;
  };

  virtual ~PackSource() = default;
  // Where `file` is, for log lines: a URL or a path.
  virtual std::string location(std::string_view file) const = 0;
  // Reads a small file whole; a file larger than `max_bytes` is Corrupt. Given the version
  // of an earlier read, a source that can tell answers `unchanged` without the text (an
  // HTTP server: 304 to a conditional request).
  virtual Result<FetchedText> fetch_text(std::string_view file, std::uint64_t max_bytes,
                                         const TextVersion& known = {}) = 0;
  // Brings `file`, of `size` bytes, into the download `partial`, going on after the bytes it
  // already holds where the source allows and starting over where it does not. Done only
  // when `partial` holds exactly `size` bytes; a source that sends more, or says its file
  // has another size, is Corrupt. A cut-off transfer keeps what arrived. Failures:
  // NetworkUnavailable, NotFound, Corrupt (the source gave something else than asked),
  // InsufficientStorage (the download cannot be written), stopped (`interrupt`).
  virtual Result<FetchedFile> fetch_file(std::string_view file, std::uint64_t size,
                                         const std::filesystem::path& partial,
                                         const Listener& listener) = 0;
  virtual void interrupt() = 0;
  // Takes an interrupt back, so that the next fetch runs (the worker, before each order).
  virtual void resume() = 0;
};

class PartialFile;
// Opens the download `partial` for a file of `size` bytes, emptying it (and telling the
// listener) when it holds more than that; InsufficientStorage when it cannot.
Result<void> open_download(PartialFile& out, const std::filesystem::path& partial,
                           std::uint64_t size, const PackSource::Listener& listener);

// How long an HTTP transfer may make no progress before it is given up.
struct TransferLimits {
  double connect_seconds = 15;
  // A transfer averaging fewer than `stall_bytes_per_second` for `stall_seconds` is cut.
  long stall_bytes_per_second = 1024;
  double stall_seconds = 30;
};

// "http://…" and "https://…" give an HTTP source; any other text without "://" is a folder.
// Another scheme, or nothing, is NotFound with a message for the player.
Result<std::unique_ptr<PackSource>> make_pack_source(std::string_view source,
                                                     const TransferLimits& limits = {});

}  // namespace engine::desktop
