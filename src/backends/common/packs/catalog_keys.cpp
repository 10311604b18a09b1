/*
 * Turns the text forms of catalog keys and signatures into fixed-size byte arrays, and keys back
 * into text. The built-in key list is split at its commas and each piece goes through the same
 * parser as a single key. Both parsers drop trailing line ends and spaces, then demand an exact
 * length before they read any digit, and report bad text as Corrupt.
 */
#include "backends/common/packs/catalog_keys.h"

namespace engine::common {

namespace {

// Trims the end only; a leading space stays and makes the length check fail.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.remove_suffix(1);
  return text;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The keys GLIMMERFEN_CATALOG_KEYS names: 64 hex digits each, joined by commas (CMake
// checked them).
std::vector<PublicKey> keys_of(std::string_view list) {
  std::vector<PublicKey> keys;
  while (!list.empty()) {
    const auto comma = list.find(',');
    const std::string_view one = list.substr(0, comma);
    if (auto key = parse_public_key(one)) keys.push_back(*key);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return keys;
}

}  // namespace

#ifndef GLIMMERFEN_CATALOG_KEYS
#define GLIMMERFEN_CATALOG_KEYS ""
#endif

const std::vector<PublicKey>& built_catalog_keys() {
  // Parsed once, on the first call; the returned reference stays valid afterwards.
  static const std::vector<PublicKey> keys = keys_of(GLIMMERFEN_CATALOG_KEYS);
  return keys;
}

Result<PublicKey> parse_public_key(std::string_view hex) {
  hex = trimmed(hex);
  PublicKey key{};
  // The length is settled first, so the loop's indexes stay within the text.
  bool digits = hex.size() == key.size() * 2;
  for (std::size_t i = 0; digits && i < key.size(); ++i) {
    const int high = hex_value(hex[2 * i]);
    const int low = hex_value(hex[2 * i + 1]);
    digits = high >= 0 && low >= 0;
    // "a7" gives 10 * 16 + 7 = 167. A bad digit also writes here, but that key is never returned.
    key[i] = static_cast<unsigned char>(high * 16 + low);
  }
  if (!digits) return pack_failure(PackError::Corrupt, "a public key is 64 hex digits");
  return key;
}

// Writes lower case, which parse_public_key reads back to the same key.
std::string public_key_hex(const PublicKey& key) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : key) {
    text.push_back(kHex[byte >> 4]);
    text.push_back(kHex[byte & 0xf]);
  }
  return text;
}

Result<Signature> parse_signature(std::string_view text) {
  const std::string_view encoded = trimmed(text);
  Signature signature{};
  // 64 bytes are 86 characters of 6 bits and "==": the last character's low 4 bits are
  // padding and must be zero, as a strict decoder requires.
  constexpr std::size_t kCharacters = 86;
  bool good = encoded.size() == kCharacters + 2 && encoded.substr(kCharacters) == "==";
  std::uint32_t bits = 0;
  int held = 0;
  std::size_t out = 0;
  for (std::size_t i = 0; good && i < kCharacters; ++i) {
    const int value = base64_value(encoded[i]);
    if (value < 0) {
      good = false;
      break;
    }
    // Bits already written out are not cleared; they shift off the top, and the 0xff mask below
    // ignores them. Four characters yield three bytes, with held going 6, 4, 2, 0.
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    held += 6;
    if (held >= 8) {
      held -= 8;
      signature[out++] = static_cast<unsigned char>((bits >> held) & 0xff);
    }
  }
  // 86 characters carry 516 bits: 64 bytes and 4 bits left in held, so the mask is 15. A last
  // character of 'Q' (16) passes, 'R' (17) does not, which leaves one accepted spelling for each
  // signature.
  if (good && (out != signature.size() || (bits & ((1u << held) - 1)) != 0)) good = false;
  if (!good)
    return pack_failure(PackError::Corrupt,
                        std::string(kSignatureFile) + ": not a base64 Ed25519 signature");
  return signature;
}

}  // namespace engine::common
