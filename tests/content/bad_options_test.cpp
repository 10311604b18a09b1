// The content commands refuse options they cannot honour in one line with exit status 2,
// before any work: a number of workers the machine cannot start, a time that is no number,
// packs written over the content folder they are made from.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct BadOption {
  const char* name;
  std::string words;  // after the executable; DIR is an empty scratch folder
  std::string said;
};

void PrintTo(const BadOption& bad, std::ostream* out) {
  *out << bad.name;
}

class ContentCommands : public ::testing::TestWithParam<BadOption> {};

TEST_P(ContentCommands, RefuseABadOptionInOneLine) {
  const auto dir =
      fs::temp_directory_path() /
      ("glimmerfen-bad-option-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::string words = GetParam().words;
  for (auto at = words.find("DIR"); at != std::string::npos; at = words.find("DIR"))
    words.replace(at, 3, dir.string());
  const std::string command = std::string(GLIMMERFEN_EXE) + " " + words + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  const int status = WEXITSTATUS(pclose(pipe));
  const bool untouched = fs::is_empty(dir);
  fs::remove_all(dir);
  EXPECT_EQ(status, 2) << output;
  EXPECT_NE(output.find(GetParam().said), std::string::npos) << output;
  EXPECT_TRUE(untouched) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Options, ContentCommands,
    ::testing::Values(BadOption{"CheckContentJobsBeyondTheMachine",
                                "check-content DIR --jobs 100000",
                                "--jobs: Value 100000 not in range 1 to 256"},
                      BadOption{"MakeContentNoJobs", "make-content DIR --jobs 0 --only intro",
                                "--jobs: Value 0 not in range 1 to 256"},
                      BadOption{"ConformNegativeJobs", "conform DIR DIR/out --jobs -1",
                                "--jobs: Value -1 not in range 1 to 256"},
                      BadOption{"TimelineTapAfterNan", "timeline 1 1 --tap-after nan",
                                "--tap-after: expected a finite number of seconds"},
                      BadOption{"MakePacksIntoTheContentFolder", "make-packs DIR DIR/.",
                                "cannot go into the content folder"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
