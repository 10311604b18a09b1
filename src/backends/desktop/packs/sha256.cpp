/*
 * Feeds bytes to an OpenSSL digest context and writes the result as hex. Both free functions
 * follow the order a Sha256 needs: construct it, update it as often as needed, then call
 * hex_digest once. Files are read through one fixed buffer, so memory use does not grow with their
 * size.
 */
#include "backends/desktop/packs/sha256.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "backends/desktop/packs/regular_file.h"

namespace engine::desktop {

struct Sha256::Context {
  EVP_MD_CTX* md = nullptr;
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256::Sha256() : context_(std::make_unique<Context>()) {
  // If this throws, the context_ member is already built and frees md, which may be null.
  context_->md = EVP_MD_CTX_new();
  if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
    throw std::bad_alloc();
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) {
  // An empty view may carry a null pointer, which is not passed on.
  if (size > 0) EVP_DigestUpdate(context_->md, data, size);
}

std::string Sha256::hex_digest() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: 0xa7 gives 'a' (0xa7 >> 4 is 10), then '7'. The 32 bytes become 64 digits.
    text.push_back(kHex[digest[i] >> 4]);
    text.push_back(kHex[digest[i] & 0xf]);
  }
  return text;
}

std::string sha256_hex(std::string_view data) {
  Sha256 hasher;
  hasher.update(data.data(), data.size());
  return hasher.hex_digest();
}

Result<std::string> sha256_file(const std::filesystem::path& file, const std::atomic<bool>* stop) {
  auto opened = open_regular_file(file, Links::Follow);
  if (!opened) {
    // Every failure to open, a missing file included, becomes InsufficientStorage here, with the
    // path put in front.
    return pack_failure(PackError::InsufficientStorage,
                        file.string() + ": " + opened.error().message);
  }
  Sha256 hasher;
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    // Checked before each read, so a stop waits for at most one block of 1 MiB.
    if (stop && stop->load(std::memory_order_relaxed)) return stopped_failure();
    const ssize_t got = ::read(opened->handle.get(), buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return pack_failure(PackError::InsufficientStorage,
                          file.string() + ": cannot be read (" + std::strerror(errno) + ")");
    }
    hasher.update(buffer.data(), static_cast<std::size_t>(got));
  }
  return hasher.hex_digest();
}

}  // namespace engine::desktop
