// The hash of a download read behind its writer: the bytes kept from an earlier attempt,
// then pieces as they are written, and a download emptied to start over at any moment
// (the hash thread may be reading the old bytes just then).

#include "backends/desktop/packs/trailing_hasher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backends/packs/pack_builder.h"

namespace engine::test_packs {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

void append(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << bytes;
}

TEST(TrailingHasherTest, HashesKeptBytesThenEachPieceAsTheFileGrows) {
  TempFolder temp;
  const fs::path file = temp.path() / "download.part";
  const std::string kept(60'000, 'k');
  const std::string rest(5'000'000, 'r');
  write_file(file, kept);
  TrailingHasher hasher(file, kept.size());
  for (std::size_t at = 0; at < rest.size(); at += 100'000) {
    append(file, rest.substr(at, 100'000));
    hasher.grew(kept.size() + std::min(rest.size(), at + 100'000));
  }
  auto digest = hasher.finish(kept.size() + rest.size());
  ASSERT_TRUE(digest.ok()) << digest.error().message;
  EXPECT_EQ(*digest, sha256_of(kept + rest));
}

TEST(TrailingHasherTest, ADownloadEmptiedToStartOverIsHashedFromItsNewStart) {
  TempFolder temp;
  const fs::path file = temp.path() / "download.part";
  const std::string fresh(300'000, 'f');
  // Many times over, so that the emptying falls at every moment of the thread's reading.
  for (int round = 0; round < 200; ++round) {
    write_file(file, std::string(60'000, 'o'));
    TrailingHasher hasher(file, 60'000);
    fs::resize_file(file, 0);
    hasher.restart();
    append(file, fresh);
    hasher.grew(fresh.size());
    auto digest = hasher.finish(fresh.size());
    ASSERT_TRUE(digest.ok()) << "round " << round << ": " << digest.error().message;
    ASSERT_EQ(*digest, sha256_of(fresh)) << "round " << round;
  }
}

TEST(TrailingHasherTest, AFileShorterThanSaidCannotBeReadBack) {
  TempFolder temp;
  const fs::path file = temp.path() / "download.part";
  write_file(file, "short");
  TrailingHasher hasher(file, 5);
  hasher.grew(50);
  auto digest = hasher.finish(50);
  ASSERT_FALSE(digest.ok());
  EXPECT_EQ(digest.error().code, PackError::InsufficientStorage);
}

}  // namespace
}  // namespace engine::test_packs
