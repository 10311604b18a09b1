/*
 * Makes Ed25519 keys, signs a catalog's bytes with them and checks such signatures, with libsodium
 * doing the cryptography. A key made or parsed here signs into one base64 line, and verification
 * parses a signature text and tries it against the given public keys. The signature covers the
 * exact bytes, so even a changed space in the catalog makes it fail.
 */
#include "backends/desktop/packs/catalog_signature.h"

#include <sodium.h>

#include <cstdlib>

namespace engine::desktop {

namespace {

bool ready() {
  // sodium_init returns 1 when the library was already set up, so only a negative result is a
  // failure; the static keeps the first answer for later calls.
  static const bool initialised = ::sodium_init() >= 0;
  return initialised;
}

std::string hex_of(const unsigned char* bytes, std::size_t size) {
  // sodium_bin2hex also writes a terminating NUL: 32 bytes need 65 characters, and the pop below
  // leaves 64.
  std::string text(size * 2 + 1, '\0');
  ::sodium_bin2hex(text.data(), text.size(), bytes, size);
  text.pop_back();
  return text;
}

template <std::size_t N>
bool from_hex(std::string_view hex, std::array<unsigned char, N>& out) {
  std::size_t length = 0;
  // The length is compared first, so short or long text fails before decoding; with no ignore set,
  // a separator between digits fails too.
  return hex.size() == N * 2 &&
         ::sodium_hex2bin(out.data(), N, hex.data(), hex.size(), nullptr, &length, nullptr) == 0 &&
         length == N;
}

// Only the end is trimmed: a leading space stays and makes the key text too long.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  return text;
}

}  // namespace

Result<void> verify_catalog(std::string_view catalog, std::string_view signature_text,
                            const std::vector<PublicKey>& keys) {
  if (!ready()) return pack_failure(PackError::Internal, "libsodium cannot be initialised");
  const Signature signature = TRY(parse_signature(signature_text));
  const auto* bytes = reinterpret_cast<const unsigned char*>(catalog.data());
  // One matching key is enough, so old and new keys can be listed together; an empty list refuses
  // every catalog.
  for (const auto& key : keys)
    if (::crypto_sign_verify_detached(signature.data(), bytes, catalog.size(), key.data()) == 0)
      return {};
  return pack_failure(PackError::Corrupt,
                      "the catalog is not signed by a key this build trusts, or was changed "
                      "after it was signed; it is not used");
}

SigningKey new_signing_key() {
  SigningKey key;
  if (!ready()) std::abort();  // nothing can be signed without the library
  ::crypto_sign_keypair(key.public_key.data(), key.secret.data());
  return key;
}

std::string signing_key_text(const SigningKey& key) {
  // The seed alone is written, since the public key can be derived from it again.
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  ::crypto_sign_ed25519_sk_to_seed(seed.data(), key.secret.data());
  std::string text = hex_of(seed.data(), seed.size()) + "\n";
  ::sodium_memzero(seed.data(), seed.size());
  return text;
}

Result<SigningKey> parse_signing_key(std::string_view text) {
  if (!ready()) return pack_failure(PackError::Internal, "libsodium cannot be initialised");
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  if (!from_hex(trimmed(text), seed))
    return pack_failure(PackError::Corrupt, "a signing key file holds 64 hex digits");
  SigningKey key;
  ::crypto_sign_seed_keypair(key.public_key.data(), key.secret.data(), seed.data());
  ::sodium_memzero(seed.data(), seed.size());
  return key;
}

std::string catalog_signature_text(std::string_view catalog, const SigningKey& key) {
  std::array<unsigned char, crypto_sign_BYTES> signature{};
  ::crypto_sign_detached(signature.data(), nullptr,
                         reinterpret_cast<const unsigned char*>(catalog.data()), catalog.size(),
                         key.secret.data());
  // The macro counts the NUL: a 64-byte signature takes 88 characters plus one.
  std::string text(sodium_base64_ENCODED_LEN(signature.size(), sodium_base64_VARIANT_ORIGINAL),
                   '\0');
  ::sodium_bin2base64(text.data(), text.size(), signature.data(), signature.size(),
                      sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating NUL
  return text + "\n";
}

}  // namespace engine::desktop
