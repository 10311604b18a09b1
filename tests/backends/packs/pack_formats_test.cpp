// The formats of pack delivery: the catalog, the archive's manifest, the kind of an archive
// entry, and the SHA-256 that checks a download. Bad input is an error naming the field,
// never a crash or a guess.

#include "backends/desktop/packs/pack_formats.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "backends/desktop/packs/sha256.h"

namespace engine {
using namespace engine::desktop;
namespace {

// Has the form of a SHA-256 digest, 64 hex digits, for cases where the digest itself isn't under
// test.
const std::string kSha = std::string(64, 'a');

// Takes the inside of set2's object, commas included, and closes three levels after it: set2,
// packs and the catalog. Passing only a size, for example, gives a pack whose file is missing.
std::string catalog_with(const std::string& pack_fields) {
  return R"({"format": 1, "packs": {"set2": {)" + pack_fields + "}}}";
}

// The unknown keys "future" and "note" must be passed over, so a catalog with added fields still
// parses. The digest is given as 64 capital F's and expected back as 64 small ones, so later
// comparisons needn't care about case.
TEST(PackCatalogTest, ListsEachPacksFileSizeAndDigestInLowerCase) {
  auto parsed = parse_catalog(R"({"format": 1, "future": true, "packs": {
      "set2": {"file": "packs/set2.zip", "size": 1048576, "sha256": ")" +
                              std::string(64, 'F') + R"(", "note": "ignored"},
      "set10": {"file": "set10.zip", "size": 1, "sha256": ")" +
                              kSha + R"("}}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto& catalog = parsed.value();
  // An assertion, because the lines below dereference the pointer; find gives null for a pack that
  // isn't listed, as set3 shows.
  ASSERT_NE(catalog.find("set2"), nullptr);
  EXPECT_EQ(catalog.find("set2")->file, "packs/set2.zip");
  EXPECT_EQ(catalog.find("set2")->size, 1048576u);
  EXPECT_EQ(catalog.find("set2")->sha256, std::string(64, 'f'));
  EXPECT_EQ(catalog.find("set10")->size, 1u);
  EXPECT_EQ(catalog.find("set3"), nullptr);
}

// Each field is spoiled in turn while the others stay valid, so the error can only come from that
// field. File paths fail for a parent step, a leading slash, an empty segment or a backslash;
// sizes fail for zero, negative, fractional, quoted and 2199023255552 (2^41) values.
TEST(PackCatalogTest, RejectsWhatDoesNotFitWithTheFieldNamed) {
  const std::string file = R"("file": "set2.zip")";
  const std::string size = R"("size": 10)";
  const std::string sha = R"("sha256": ")" + kSha + R"(")";
  // message is only a part of the expected error, so the rest of the wording may change. The path
  // is the joined keys: pack "../x" under "packs." reads "packs.../x".
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "not valid JSON"},
      {"{\"format\": 1, \"packs\": {", "not valid JSON"},
      {"[]", "the catalog: expected an object"},
      {R"({"packs": {}})", "format: missing"},
      {R"({"format": 2, "packs": {}})", "format: expected 1, saw 2"},
      {R"({"format": "1", "packs": {}})", "format: expected 1"},
      {R"({"format": 1})", "packs: missing"},
      {R"({"format": 1, "packs": []})", "packs: expected an object"},
      {R"({"format": 1, "packs": {"../x": {}}})", "packs.../x: not a pack name"},
      {R"({"format": 1, "packs": {"set2": 5}})", "packs.set2: expected an object"},
      {catalog_with(size + "," + sha), "packs.set2.file: missing"},
      {catalog_with(R"("file": "../set2.zip",)" + size + "," + sha), "packs.set2.file: expected"},
      {catalog_with(R"("file": "/srv/set2.zip",)" + size + "," + sha), "packs.set2.file: expected"},
      {catalog_with(R"("file": "a//set2.zip",)" + size + "," + sha), "packs.set2.file: expected"},
      {catalog_with(R"("file": "a\\set2.zip",)" + size + "," + sha), "packs.set2.file: expected"},
      {catalog_with(R"("file": 3,)" + size + "," + sha), "packs.set2.file: expected"},
      {catalog_with(file + "," + sha), "packs.set2.size: missing"},
      {catalog_with(file + R"(, "size": -1,)" + sha), "packs.set2.size: expected"},
      {catalog_with(file + R"(, "size": 0,)" + sha), "packs.set2.size: expected"},
      {catalog_with(file + R"(, "size": 1.5,)" + sha), "packs.set2.size: expected"},
      {catalog_with(file + R"(, "size": "10",)" + sha), "packs.set2.size: expected"},
      {catalog_with(file + R"(, "size": 2199023255552,)" + sha), "packs.set2.size: expected"},
      {catalog_with(file + "," + size), "packs.set2.sha256: missing"},
      {catalog_with(file + "," + size + R"(, "sha256": "abc")"), "packs.set2.sha256: expected"},
      {catalog_with(file + "," + size + R"(, "sha256": ")" + std::string(64, 'g') + "\""),
       "packs.set2.sha256: expected"},
      {catalog_with(file + "," + size + "," + sha + "," + size), "key 'size' given twice"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_catalog(c.text);
    // A case that parses ends the whole test here, before error() is called on a result that has
    // none. A wrong message below only marks the failure and lets the remaining cases run.
    ASSERT_TRUE(!parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().message.find(c.message), std::string::npos)
        << c.text << "\n  gave: " << parsed.error().message;
  }
}

TEST(PackCatalogTest, APackNamedTwiceIsAnError) {
  // Both entries are identical, so the error must come from the repeated name and not from values
  // that disagree.
  const std::string entry = R"({"file": "a.zip", "size": 1, "sha256": ")" + kSha + R"("})";
  auto parsed =
      parse_catalog(R"({"format": 1, "packs": {"set2": )" + entry + R"(, "set2": )" + entry + "}}");
  ASSERT_TRUE(!parsed.ok());
  EXPECT_NE(parsed.error().message.find("'set2' given twice"), std::string::npos);
}

TEST(PackManifestTest, GivesEachAssetsTimingAndSize) {
  auto parsed = parse_pack_manifest(R"({"format": 1, "pack": "set2",
      "video": {"Level2Part1_walk0": {"frame_rate": 29.97, "frame_count": 180}},
      "sprite": {"Level2Part1_right": {"width": 290, "height": 144}},
      "audio": {"LevelAudio2": {"length": 60.5}}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const auto& manifest = parsed.value();
  EXPECT_EQ(manifest.pack, "set2");
  // The count is asserted first because indexing an empty vector is undefined.
  ASSERT_EQ(manifest.contents.videos.size(), 1u);
  EXPECT_EQ(manifest.contents.videos[0].name, "Level2Part1_walk0");
  // Compares within a few units in the last place, as 29.97 has no exact binary form.
  EXPECT_DOUBLE_EQ(manifest.contents.videos[0].frame_rate, 29.97);
  EXPECT_EQ(manifest.contents.videos[0].frame_count, 180);
  ASSERT_EQ(manifest.contents.sprites.size(), 1u);
  EXPECT_EQ(manifest.contents.sprites[0].height, 144);
  ASSERT_EQ(manifest.contents.audio.size(), 1u);
  EXPECT_DOUBLE_EQ(manifest.contents.audio[0].length, 60.5);
}

TEST(PackManifestTest, RejectsWhatDoesNotFitWithTheFieldNamed) {
  // Supplies a valid format and pack name so that a case reaches the section it spoils. The first
  // four cases do without it because they test those two fields or the JSON itself.
  auto with = [](const std::string& rest) {
    return R"({"format": 1, "pack": "set2", )" + rest + "}";
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"{", "not valid JSON"},
      {R"({"pack": "set2"})", "format: missing"},
      {R"({"format": 1})", "pack: missing"},
      {R"({"format": 1, "pack": "../set2"})", "pack: expected a pack name"},
      {with(R"("video": [])"), "video: expected an object"},
      {with(R"("video": {"a": 1})"), "video.a: expected an object"},
      {with(R"("video": {"../a": {}})"), "video.../a: not an asset name"},
      {with(R"("video": {"a": {"frame_count": 10}})"), "video.a.frame_rate: missing"},
      {with(R"("video": {"a": {"frame_rate": "30", "frame_count": 10}})"),
       "video.a.frame_rate: expected"},
      {with(R"("video": {"a": {"frame_rate": 30, "frame_count": 0}})"),
       "video.a.frame_count: expected"},
      {with(R"("video": {"a": {"frame_rate": 30, "frame_count": 2.5}})"),
       "video.a.frame_count: expected"},
      {with(R"("sprite": {"a": {"width": 0, "height": 1}})"), "sprite.a.width: expected"},
      {with(R"("audio": {"a": {"length": -1}})"), "audio.a.length: expected"},
      {with(R"("audio": {"a": {"length": 1}, "a": {"length": 2}})"), "key 'a' given twice"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_pack_manifest(c.text);
    ASSERT_TRUE(!parsed.ok()) << c.text;
    EXPECT_NE(parsed.error().message.find(c.message), std::string::npos)
        << c.text << "\n  gave: " << parsed.error().message;
  }
}

// The last dot decides, so "take.2.webm" is named "take.2", and a file without a dot keeps its
// whole name. Paths with an empty name, a deeper folder, no folder, or a folder not spelled
// exactly like a kind ("videos", "Video") are not assets.
TEST(PackManifestTest, AnEntrysKindIsItsFolderAndItsNameTheFileNameBeforeTheLastDot) {
  // Where asset is false, kind and name are mere fillers that the loop doesn't compare.
  const struct {
    std::string path;
    bool asset;
    AssetKind kind;
    std::string name;
  } cases[] = {
      {"video/Level2Part1_walk0.mp4", true, AssetKind::Video, "Level2Part1_walk0"},
      {"sprite/Level2Part1_right.png", true, AssetKind::Sprite, "Level2Part1_right"},
      {"audio/LevelAudio2", true, AssetKind::Audio, "LevelAudio2"},
      {"video/take.2.webm", true, AssetKind::Video, "take.2"},
      {"video/.mp4", false, {}, ""},
      {"video/", false, {}, ""},
      {"video/a/b.mp4", false, {}, ""},
      {"videos/a.mp4", false, {}, ""},
      {"Video/a.mp4", false, {}, ""},
      {"a.mp4", false, {}, ""},
  };
  for (const auto& c : cases) {
    auto asset = asset_of_entry(c.path);
    ASSERT_EQ(asset.has_value(), c.asset) << c.path;
    // Entries rightly refused stop here, since there is no value to look into.
    if (!asset) continue;
    EXPECT_EQ(asset->kind, c.kind) << c.path;
    EXPECT_EQ(asset->name, c.name) << c.path;
  }
}

// Known answers check the digest against the standard itself, which comparing it with its own
// output could not do. The empty message is included because it consists of padding alone.
TEST(Sha256Test, MatchesTheStandardTestVectors) {
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  // Feeding "a" and then "bc" must equal hashing "abc" in one go: the digest may depend only on
  // the bytes, not on how they were split into pieces.
  Sha256 pieces;
  pieces.update("a", 1);
  pieces.update("bc", 2);
  EXPECT_EQ(pieces.hex_digest(), sha256_hex("abc"));
}

}  // namespace
}  // namespace engine
