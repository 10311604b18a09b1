// A game built with catalog keys, against an HTTP server: a catalog signed by a trusted key
// is used; one changed byte, a signature by another key, a missing or garbled signature are
// each refused, said once, while the stored packs are still given; a build that trusts two
// keys takes either (a key rotation).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/desktop/packs/catalog_signature.h"
#include "backends/packs/delivery_fixture.h"
#include "backends/packs/pack_builder.h"
#include "backends/packs/test_http_server.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

using Behaviour = TestHttpServer::Behaviour;

// Each test gets two fresh key pairs and signs the catalog with either, while open() decides which
// public keys the build trusts. SetUp publishes the packs but not the catalog, so a test calls
// serve() before open().
class SignedCatalogTest : public DeliveryFixture {
 protected:
  TestHttpServer server;
  SigningKey ours = new_signing_key();
  SigningKey theirs = new_signing_key();
  std::string set2 = sample_pack("set2").zip();
  std::string set3 = sample_pack("set3").zip();
  // Built from the bytes of set2 and set3, so it stays declared below them: members are
  // initialised in declaration order.
  std::string catalog = catalog_json({{"set2", "set2.zip", set2}, {"set3", "set3.zip", set3}});

  void SetUp() override {
    server.serve("/set2.zip", set2);
    server.serve("/set3.zip", set3);
  }
  // `delivery` belongs to a base class and would outlive `server`, a member of this class, so it
  // is closed here while the server still answers.
  void TearDown() override { delivery.reset(); }

  // The signature is passed apart from the text, so a test can pair a catalog with the signature
  // of another text.
  void serve(const std::string& text, const std::string& signature) {
    server.serve("/catalog.json", text);
    server.serve("/catalog.json.sig", signature);
  }
  void open(std::vector<PublicKey> keys) {
    catalog_keys = std::move(keys);
    open_delivery(server.url());
  }
  int lines_with(const std::string& text) const {
    int count = 0;
    // Adds 1 for a matching line, however often the text occurs in it.
    for (const auto& line : lines) count += line.find(text) != std::string::npos;
    return count;
  }
};

TEST_F(SignedCatalogTest, ACatalogSignedByTheBuildsKeyIsUsed) {
  serve(catalog, catalog_signature_text(catalog, ours));
  open({ours.public_key});
  EXPECT_EQ(fetch("set2")->error(), PackError::None) << all_lines();
  EXPECT_EQ(server.hits("/catalog.json.sig"), 1);
}

TEST_F(SignedCatalogTest, EachCatalogThatIsNotSignedAsItShouldBeIsRefusedAndSaidOnce) {
  std::string changed = catalog;
  // The length stays the same, so the content alone differs from what was signed.
  changed[changed.find("set3.zip")] = 'S';  // one byte: "Set3.zip"
  const struct {
    const char* what;
    std::function<void()> publish;
    std::string said;
  } cases[] = {
      {"one byte of the catalog changed",
       [&] { serve(changed, catalog_signature_text(catalog, ours)); },
       "not signed by a key this build trusts, or was changed"},
      {"signed by another key", [&] { serve(catalog, catalog_signature_text(catalog, theirs)); },
       "not signed by a key this build trusts"},
      {"no signature",
       [&] {
         server.serve("/catalog.json", catalog);
         // A good signature was served at the start of the case, so this route has to replace it
         // to make it missing.
         server.route("/catalog.json.sig", {"", Behaviour::Status, 404});
       },
       "no signature"},
      {"a signature that is not one", [&] { serve(catalog, "c2lnbmVk\n"); },
       "not a base64 Ed25519 signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The delivery is closed before its store is deleted. Clearing `lines` keeps the count of
    // refusals below to this case.
    delivery.reset();
    std::filesystem::remove_all(store);
    lines.clear();
    // set2 fetched while the catalog was signed, then the catalog changes.
    serve(catalog, catalog_signature_text(catalog, ours));
    open({ours.public_key});
    ASSERT_EQ(fetch("set2")->error(), PackError::None) << all_lines();
    c.publish();
    // A new delivery over the same store, as at the game's next start: set2 is already stored, and
    // the bad catalog is what it finds.
    delivery.reset();
    open({ours.public_key});

    auto first = fetch("set3");
    EXPECT_EQ(first->error(), PackError::Corrupt);
    after_pacing();
    // The refusal is met a second time, yet the line count below must still be 1.
    auto second = fetch("set3");
    EXPECT_EQ(second->error(), PackError::Corrupt);
    EXPECT_EQ(lines_with(c.said), 1) << all_lines();
    // Hits add up over all the cases, so 0 here means that set3 was not requested in any case so
    // far.
    EXPECT_EQ(server.hits("/set3.zip"), 0);
    // What the device has is still given.
    auto stored = delivery->retrieve("set2");
    EXPECT_TRUE(stored->done());
    EXPECT_EQ(stored->error(), PackError::None);
  }
}

TEST_F(SignedCatalogTest, ABuildThatTrustsTwoKeysTakesEitherAndOneThatDroppedAKeyDoesNot) {
  const SigningKey& old_key = theirs;
  const SigningKey& new_key = ours;
  const struct {
    const char* what;
    const SigningKey* signer;
    std::vector<PublicKey> trusted;
    // The signature is good in all three cases; the outcome depends on whether the signer is among
    // the trusted keys.
    PackError error;
  } cases[] = {
      {"the new key, during the rotation",
       &new_key,
       {old_key.public_key, new_key.public_key},
       PackError::None},
      {"the old key, during the rotation",
       &old_key,
       {old_key.public_key, new_key.public_key},
       PackError::None},
      {"the old key, after it", &old_key, {new_key.public_key}, PackError::Corrupt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    delivery.reset();
    std::filesystem::remove_all(store);
    serve(catalog, catalog_signature_text(catalog, *c.signer));
    open(c.trusted);
    EXPECT_EQ(fetch("set2")->error(), c.error) << all_lines();
  }
}

TEST(CatalogKeys, AKeyFileGivesBackItsKeyAndWrongTextIsRefused) {
  const SigningKey key = new_signing_key();
  auto read = parse_signing_key(signing_key_text(key));
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read->public_key, key.public_key);
  EXPECT_FALSE(parse_signing_key("abc").ok());
  // 63 hex digits are one short of the 64 that a 32-byte Ed25519 public key takes.
  EXPECT_FALSE(parse_public_key(std::string(63, 'a')).ok());
  auto hex = parse_public_key(public_key_hex(key.public_key));
  ASSERT_TRUE(hex.ok());
  EXPECT_EQ(*hex, key.public_key);
}

}  // namespace
}  // namespace engine::test_packs
