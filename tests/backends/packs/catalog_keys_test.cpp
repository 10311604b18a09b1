// The signature file and the public keys as every backend reads them (backends/common):
// a strict base64 reading that takes what make-packs writes and nothing a lenient decoder
// would let through, and keys of exactly 64 hex digits.

#include <gtest/gtest.h>

#include <string>

#include "backends/desktop/packs/catalog_signature.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

TEST(CatalogKeys, ASignatureMakePacksWritesReadsBackToItsBytes) {
  const SigningKey key = new_signing_key();
  for (const std::string& catalog : {std::string(), std::string("{}"), std::string(5000, 'x')}) {
    const std::string text = catalog_signature_text(catalog, key);
    auto signature = parse_signature(text);
    ASSERT_TRUE(signature) << text;
    // The bytes read are the signature: libsodium's check takes them.
    EXPECT_TRUE(verify_catalog(catalog, text, {key.public_key}));
    std::string again = text;
    again.pop_back();  // without the line end
    auto without = parse_signature(again);
    ASSERT_TRUE(without);
    EXPECT_EQ(*without, *signature);
  }
}

struct SignatureCase {
  const char* name;
  std::string text;
};

class SignatureText : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureText, IsRefusedAsNotASignature) {
  auto signature = parse_signature(GetParam().text);
  ASSERT_FALSE(signature);
  EXPECT_EQ(signature.error().code, PackError::Corrupt);
  EXPECT_EQ(signature.error().message, "catalog.json.sig: not a base64 Ed25519 signature");
}

const std::string kGood = std::string(85, 'A') + "A==";

INSTANTIATE_TEST_SUITE_P(
    CatalogKeys, SignatureText,
    ::testing::Values(SignatureCase{"empty", ""}, SignatureCase{"short", kGood.substr(4)},
                      SignatureCase{"no_padding", std::string(86, 'A')},
                      SignatureCase{"padding_bits_set", std::string(85, 'A') + "B=="},
                      SignatureCase{"url_alphabet", "-" + kGood.substr(1)},
                      SignatureCase{"space_inside", kGood.substr(0, 40) + " " + kGood.substr(41)},
                      SignatureCase{"longer", "AAAA" + kGood},
                      SignatureCase{"line_end_inside",
                                    kGood.substr(0, 44) + "\n" + kGood.substr(44)}),
    [](const ::testing::TestParamInfo<SignatureCase>& test) { return test.param.name; });

TEST(CatalogKeys, APublicKeyIsSixtyFourHexDigits) {
  const std::string hex(64, 'a');
  auto key = parse_public_key(hex + "\n");
  ASSERT_TRUE(key);
  EXPECT_EQ(public_key_hex(*key), hex);
  EXPECT_EQ(public_key_hex(*parse_public_key(std::string(64, 'F'))), std::string(64, 'f'));
  EXPECT_FALSE(parse_public_key(hex.substr(1)));
  EXPECT_FALSE(parse_public_key(hex + "a"));
  EXPECT_FALSE(parse_public_key(std::string(63, 'a') + "g"));
}

}  // namespace
}  // namespace engine::test_packs
