#pragma once

// SHA-256 over a stream of bytes (OpenSSL EVP), written out as 64 lower-case hex digits.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "backends/desktop/packs/pack_formats.h"

namespace engine::desktop {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t size);
  // The digest of everything given so far; the hasher is then spent.
  std::string hex_digest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::string sha256_hex(std::string_view data);

// The digest of a whole regular file; InsufficientStorage when it cannot be read, stopped
// when `stop` became true while reading (so that a shutdown does not wait for a large file).
Result<std::string> sha256_file(const std::filesystem::path& file,
                                const std::atomic<bool>* stop = nullptr);

}  // namespace engine::desktop
