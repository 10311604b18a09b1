#pragma once

// The page's side of the web pack delivery (web/packs.js, `GlimmerfenPacks`), as the
// delivery sees it: what only the browser can do (fetch, WebCrypto, DecompressionStream,
// IndexedDB), each started as an operation that runs on in the page; the delivery is told
// when one ends. Every rule about what is fetched, kept or refused is the delivery's own
// (C++), and so is every CRC (the page computes a deflated entry's through crc32.h); the
// page only moves and stores bytes, hashes them and inflates them.
//
// Operations (kind, arguments; result on success besides "ok": true):
//   catalog   {url, pack, signature_url, etag, last_modified, signature}: the catalog,
//             conditionally; with `signature`, its signature file too -> {unchanged} or {text,
//             etag, last_modified, signature | signature_error}; meanwhile the page looks up
//             what it holds of `pack`'s download
//   verify    {catalog (the operation that read it), signature (hex), keys [hex]}: WebCrypto
//             Ed25519 over the catalog's bytes as served -> {valid}
//   download  {pack, url, size, partial}: the archive into the partial download and into
//             `buffer` (`size` bytes, the delivery's), going on with a Range request from the
//             bytes the partial download holds -> {bytes, resumed_from, sha256}; its progress
//             is the bytes held
//   entry     {entry}: one deflated entry of the archive in `buffer` inflated and checked
//             against its size and CRC -> {text}
//   install   {pack, version, partial, entries, manifest, record}: the entries of the archive
//             in `buffer` (`offset`: where an entry's data begins), the deflated ones
//             inflated and checked, stored with the record and the download removed, all in
//             one transaction
//   discard   {partial}: the download removed
// An entry is {name, offset, compressed_size, size, crc, method}. A failure is {"ok": false,
// "code": PackError's name, "message": why}. The page reads `buffer` only while it starts an
// operation, and writes into it (a download) only until the operation ends or is released.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine::web {

class PagePacks {
 public:
  virtual ~PagePacks() = default;
  // Starts an operation on the delivery's `buffer` (see above); its id.
  virtual int start(std::string_view kind, const nlohmann::json& arguments,
                    std::span<char> buffer) = 0;
  int start(std::string_view kind, const nlohmann::json& arguments) {
    return start(kind, arguments, {});
  }
  // While the operation runs, its progress (bytes); nothing once it has ended.
  virtual std::optional<double> running(int operation) = 0;
  // An ended operation's result.
  virtual nlohmann::json result(int operation) = 0;
  virtual void release(int operation) = 0;
  // Called by the page as soon as any operation has ended, between the frames, so that the
  // delivery can start its next one without waiting for a frame. Never while the game runs
  // a frame: the page's work ends only when the browser's own work comes round.
  virtual void on_operation_ended(std::function<void()> wake) = 0;

  // A pack whose record the page's store holds, read when the page opened it: {record,
  // manifest (its text), files {path: size}}; null when none.
  virtual nlohmann::json stored(std::string_view pack) = 0;
  // A URL the page's <video>, image and sound loaders open for a stored file.
  virtual std::string file_url(std::string_view pack, std::string_view path) = 0;
};

// The page's (web/packs.js), in the web build only.
std::unique_ptr<PagePacks> make_page_packs();

}  // namespace engine::web
