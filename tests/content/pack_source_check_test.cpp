// check-content on a pack source: make-packs' output of the sample passes; an archive, a
// catalog entry or a manifest that does not fit is named.

#include "tools/content/pack_source_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "backends/desktop/packs/pack_archive.h"
#include "backends/desktop/packs/pack_formats.h"
#include "backends/desktop/packs/pack_writer.h"
#include "content/sample_content.h"

namespace content {
namespace {

namespace fs = std::filesystem;
namespace desktop = engine::desktop;
using Severity = Problem::Severity;

std::string read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class PackSourceCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = fs::temp_directory_path() /
           ("glimmerfen-packs-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    fs::remove_all(out_);
    auto command = std::string(GLIMMERFEN_EXE) + " make-packs " + testing::tiny_sample().string() +
                   " " + out_.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void TearDown() override { fs::remove_all(out_); }

  std::vector<Problem> errors() {
    std::vector<Problem> found;
    for (auto& p : check_pack_source(out_.string(), {})) {
      if (p.severity == Severity::Error) found.push_back(p);
    }
    return found;
  }

  desktop::SourceCatalog catalog() { return *desktop::parse_catalog(read(out_ / "catalog.json")); }
  // make-packs names each archive by its content.
  fs::path archive(const std::string& pack) { return out_ / catalog().packs.at(pack).file; }
  void write_catalog(const desktop::SourceCatalog& c) {
    write(out_ / "catalog.json", desktop::catalog_text(c));
  }

  fs::path out_;
};

TEST_F(PackSourceCheck, TheSamplesPacksHaveNoErrors) {
  EXPECT_TRUE(is_pack_source(out_.string()));
  auto found = errors();
  EXPECT_TRUE(found.empty()) << problem_table(found);
}

// make-packs records what each file holds, so the records agree with the files to the
// warning: the sample's pictures are not the reference screen's size, its clips not 30 fps.
TEST_F(PackSourceCheck, TheSamplesPacksHaveNoWarningsEither) {
  auto found = check_pack_source(out_.string(), {});
  EXPECT_TRUE(found.empty()) << problem_table(found);
}

TEST_F(PackSourceCheck, AChangedByteInAnArchiveIsADigestThatDiffers) {
  auto bytes = read(archive("set5"));
  bytes[bytes.size() / 2] ^= 0x40;
  write(archive("set5"), bytes);
  auto found = errors();
  ASSERT_EQ(found.size(), 1u) << problem_table(found);
  EXPECT_EQ(found[0].level, 5);
  EXPECT_NE(found[0].what.find("SHA-256"), std::string::npos) << found[0].what;
}

// A catalog entry that does not fit its archive names the pack, one case at a time on the
// same packs.
TEST_F(PackSourceCheck, ACatalogEntryThatDoesNotFitItsArchiveIsNamed) {
  const desktop::SourceCatalog original = catalog();
  struct Case {
    const char* change;
    std::function<void(desktop::SourceCatalog&)> apply;
    int level;
    std::string asset;  // when not empty, the problem's asset
    std::string what;   // when not empty, the problem's text
  };
  const Case cases[] = {
      {"a size that is not the archive's", [](auto& c) { c.packs.at("set6").size += 10; }, 6,
       original.packs.at("set6").file, ""},
      {"a pack left out", [](auto& c) { c.packs.erase("set7"); }, 7, "", "not in the catalog"},
  };
  for (const Case& c : cases) {
    auto changed = original;
    c.apply(changed);
    write_catalog(changed);
    auto found = errors();
    ASSERT_EQ(found.size(), 1u) << c.change << "\n" << problem_table(found);
    EXPECT_EQ(found[0].level, c.level) << c.change;
    if (!c.asset.empty()) {
      EXPECT_EQ(found[0].asset, c.asset) << c.change;
    }
    if (!c.what.empty()) {
      EXPECT_EQ(found[0].what, c.what) << c.change;
    }
  }
  write_catalog(original);
}

// An archive rebuilt with a manifest whose clip timing is not the clip's own.
TEST_F(PackSourceCheck, AManifestTimingThatDisagreesWithItsClipIsNamed) {
  auto unpacked_dir = out_ / "unpacked";
  fs::create_directories(unpacked_dir);
  auto c = catalog();
  desktop::UnpackLimits limits;
  auto unpacked = desktop::unpack_pack_archive(archive("set8"), "set8", unpacked_dir, limits);
  ASSERT_TRUE(unpacked) << unpacked.error().message;
  auto contents = unpacked->contents;
  for (auto& list : {&contents.videos}) {
    for (auto& clip : *list) {
      clip.source = (unpacked_dir / clip.source).string();
      if (clip.name == "Level8Part2_idelvid") clip.frame_count += 5;
    }
  }
  for (auto& s : contents.sprites) s.source = (unpacked_dir / s.source).string();
  for (auto& a : contents.audio) a.source = (unpacked_dir / a.source).string();
  auto entry = desktop::write_pack_archive(out_ / "set8.zip", "set8.zip", "set8", contents);
  ASSERT_TRUE(entry) << entry.error().message;
  c.packs.at("set8") = *entry;
  write_catalog(c);
  fs::remove_all(unpacked_dir);

  auto found = errors();
  ASSERT_EQ(found.size(), 1u) << problem_table(found);
  EXPECT_EQ(found[0].asset, "Level8Part2_idelvid");
  EXPECT_NE(found[0].what.find("manifest says"), std::string::npos) << found[0].what;
}

}  // namespace
}  // namespace content
