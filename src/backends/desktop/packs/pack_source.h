#pragma once

// Where packs come from: a folder or an HTTP(S) server holding `catalog.json` and the
// archives it names. A source runs on the delivery's worker thread; its fetches block that
// thread only, and `interrupt` (from any thread) ends a fetch in progress soon.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/platform/packs.h"

namespace engine::desktop {

struct FetchResult {
  PackError error = PackError::None;  // NetworkUnavailable, NotFound, Corrupt (the source
                                      // gave something else than asked), InsufficientStorage
  std::string message;                // why, for the log; empty when fine
  bool stopped = false;               // interrupted: no fault of the source
  std::uint64_t resumed_from = 0;     // bytes of an earlier attempt kept and continued

  bool ok() const { return error == PackError::None && !stopped; }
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
  // Reads a small file whole; a file larger than `max_bytes` is Corrupt.
  virtual FetchResult fetch_text(std::string_view file, std::uint64_t max_bytes,
                                 std::string& text) = 0;
  // Brings `file`, of `size` bytes, into the download `partial`, going on after the bytes it
  // already holds where the source allows and starting over where it does not. Done only
  // when `partial` holds exactly `size` bytes; a source that sends more, or says its file
  // has another size, is Corrupt. A cut-off transfer keeps what arrived.
  virtual FetchResult fetch_file(std::string_view file, std::uint64_t size,
                                 const std::filesystem::path& partial,
                                 const Listener& listener) = 0;
  virtual void interrupt() = 0;
};

// A failed fetch, for the log.
FetchResult fetch_failed(PackError error, std::string message);

class PartialFile;
// Opens the download `partial` for a file of `size` bytes, emptying it (and telling the
// listener) when it holds more than that; a failure when it cannot, else nothing.
std::optional<FetchResult> open_download(PartialFile& out, const std::filesystem::path& partial,
                                         std::uint64_t size, const PackSource::Listener& listener);

// How long an HTTP transfer may make no progress before it is given up.
struct TransferLimits {
  double connect_seconds = 15;
  // A transfer averaging fewer than `stall_bytes_per_second` for `stall_seconds` is cut.
  long stall_bytes_per_second = 1024;
  double stall_seconds = 30;
};

// "http://…" and "https://…" give an HTTP source; any other text without "://" is a folder.
// Another scheme is an error message.
std::variant<std::unique_ptr<PackSource>, std::string> make_pack_source(
    std::string_view source, const TransferLimits& limits = {});

}  // namespace engine::desktop
