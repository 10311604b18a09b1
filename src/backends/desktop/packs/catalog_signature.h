#pragma once

// Ed25519 signatures of a catalog (libsodium), so that a game built with a public key takes
// only catalogs its publisher signed (docs/packs.md, "Signed catalogs"). The keys and the
// signature file are read by backends/common/packs/catalog_keys.h. A signing key is kept as
// its 32-byte seed in 64 hex digits on one line.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/packs/pack_formats.h"

namespace engine::desktop {

// Whether `signature_text` (the signature file) is a signature of `catalog` by one of
// `keys`; Corrupt with why not ("not base64", "signed by a key this build does not trust
// or the catalog was changed").
Result<void> verify_catalog(std::string_view catalog, std::string_view signature_text,
                            const std::vector<PublicKey>& keys);

// --- Publishing ---------------------------------------------------------------------------
struct SigningKey {
  std::array<unsigned char, 64> secret{};  // libsodium's form: the seed, then the public key
  PublicKey public_key{};
};

// A new key, and its file's text.
SigningKey new_signing_key();
std::string signing_key_text(const SigningKey& key);
// The key a signing key file holds (64 hex digits of the seed), or Corrupt.
Result<SigningKey> parse_signing_key(std::string_view text);
// The text of `catalog.json.sig` for `catalog`.
std::string catalog_signature_text(std::string_view catalog, const SigningKey& key);

}  // namespace engine::desktop
