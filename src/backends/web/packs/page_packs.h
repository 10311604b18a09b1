#pragma once

// The page's side of the web pack delivery (web/packs.js, `GlimmerfenPacks`), as the
// delivery sees it: what only the browser can do (fetch, WebCrypto, DecompressionStream,
// IndexedDB), each started as an operation that runs on in the page and is looked at once
// a frame. Every rule about what is fetched, kept or refused is the delivery's own (C++);
// the page only moves and stores bytes, hashes them, inflates them and checks their CRC.
//
// Operations (kind, arguments; result on success besides "ok": true):
//   catalog   {url, signature_url, etag, last_modified, signature}: the catalog,
//             conditionally; with `signature`, its signature file too -> {unchanged} or {text,
//             etag, last_modified, signature | signature_error}
//   verify    {catalog (the operation that read it), signature (hex), keys [hex]}: WebCrypto
//             Ed25519 over the catalog's bytes as served -> {valid}
//   download  {pack, url, size, partial, tail}: the archive into the partial download,
//             going on with a Range request from the bytes it holds -> {bytes,
//             resumed_from, sha256} and its last `tail` bytes (`bytes`); its progress is
//             the bytes held
//   read      {partial, offset, length}: bytes of the download (`bytes`)
//   entry     {partial, entry}: one entry inflated and checked against its CRC -> {text}
//   install   {pack, version, partial, entries, record}: every entry inflated and checked,
//             then all of them and the record stored in one transaction; the download
//             removed
//   discard   {partial}: the download removed
// A failure is {"ok": false, "code": PackError's name, "message": why}.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine::web {

class PagePacks {
 public:
  virtual ~PagePacks() = default;
  // Starts an operation; its id.
  virtual int start(std::string_view kind, const nlohmann::json& arguments) = 0;
  // While the operation runs, its progress (bytes); nothing once it has ended.
  virtual std::optional<double> running(int operation) = 0;
  // An ended operation's result, and the bytes it read (`read`).
  virtual nlohmann::json result(int operation) = 0;
  virtual std::string bytes(int operation) = 0;
  virtual void release(int operation) = 0;

  // A pack whose record the page's store holds, read when the page opened it: {record,
  // manifest (its text), files {path: size}}; null when none.
  virtual nlohmann::json stored(std::string_view pack) = 0;
  // A URL the page's <video>, image and sound loaders open for a stored file.
  virtual std::string file_url(std::string_view pack, std::string_view path) = 0;
};

// The page's (web/packs.js), in the web build only.
std::unique_ptr<PagePacks> make_page_packs();

}  // namespace engine::web
