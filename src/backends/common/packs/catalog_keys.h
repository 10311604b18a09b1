#pragma once

// The reading half of signed catalogs (docs/packs.md, "Signed catalogs"), for every
// backend: the public keys a build trusts and the signature file's text. Checking a
// signature is each backend's own (libsodium on the desktop, WebCrypto in the browser).
//
// The signature sits beside the catalog as `catalog.json.sig`: the 64-byte Ed25519
// signature (RFC 8032, pure Ed25519, no pre-hash) of the catalog file's exact bytes,
// written in standard base64 with padding (88 characters) and an optional line end. A
// public key is 64 hex digits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/packs/pack_result.h"

namespace engine::common {

inline constexpr std::string_view kSignatureFile = "catalog.json.sig";
inline constexpr std::uint64_t kMaxSignatureBytes = 256;

using PublicKey = std::array<unsigned char, 32>;
using Signature = std::array<unsigned char, 64>;

// The public keys a game built with GLIMMERFEN_CATALOG_KEYS trusts; none when it was built
// without (catalogs are then not checked).
const std::vector<PublicKey>& built_catalog_keys();

// A public key from 64 hex digits (either case, a line end after them allowed), or Corrupt.
Result<PublicKey> parse_public_key(std::string_view hex);
std::string public_key_hex(const PublicKey& key);

// The signature a signature file holds: 88 characters of standard base64 with its padding
// and nothing else but a line end; Corrupt ("catalog.json.sig: not a base64 Ed25519
// signature") for anything else.
Result<Signature> parse_signature(std::string_view text);

}  // namespace engine::common
