// The desktop platform: its store in the data folder, the sample packs as the default
// source, share to the clipboard, links limited to the build's list, window focus, events.

#include "backends/desktop/platform/desktop_platform.h"

#include <SDL.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/desktop/platform/clipboard_bridge.h"
#include "backends/desktop/platform/desktop_application.h"
#include "game/screens/share_sheet.h"
#include "support/temp_folder.h"
#include "window_fixture.h"

namespace desktop_test {
namespace {

namespace fs = std::filesystem;

using test_support::TempFolder;

// Makes a platform without window or renderer. The log callback keeps the raw pointer, so a vector
// passed in must outlive the platform; with nullptr the lines are dropped.
engine::desktop::DesktopPlatform platform_in(const fs::path& data, std::vector<std::string>* log) {
  engine::desktop::DesktopOptions options;
  options.data_dir = data;
  options.log = [log](std::string_view line) {
    if (log) log->emplace_back(line);
  };
  return engine::desktop::make_desktop_platform(std::move(options));
}

TEST(DesktopPlatform, KeepsPreferencesInTheDataFolderItMakesOnTheFirstRun) {
  TempFolder temp;
  // Three missing levels, so making the last folder alone would not be enough.
  const fs::path data = temp.path() / "not" / "yet" / "there";
  {
    // The block ends this platform before the second one opens the same folder, so the 7 read back
    // has to come from the stored file and not from a shared object.
    auto made = platform_in(data, nullptr);
    ASSERT_TRUE(made.error.empty());
    made.platform.preferences->set_int("currentlevel", 7);
  }
  EXPECT_TRUE(fs::exists(data / "preferences.db"));
  auto again = platform_in(data, nullptr);
  EXPECT_EQ(again.platform.preferences->get_int("currentlevel"), 7);
}

TEST(DesktopPlatform, RunsOnMemoryPreferencesWithOneLineWhenTheStoreCannotBeOpened) {
  TempFolder temp;
  // A regular file stands where the data folder should be, so no database can be created beneath
  // it.
  const fs::path not_a_folder = temp.path() / "file";
  std::ofstream(not_a_folder) << "x";
  std::vector<std::string> log;
  auto store = engine::desktop::open_desktop_preferences(
      not_a_folder, [&log](std::string_view line) { log.emplace_back(line); });
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("memory"), std::string::npos) << log[0];
  // The fallback still has to work as a store: a value set is read back from the same object.
  store->set_int("Highestlevel", 3);
  EXPECT_EQ(store->get_int("Highestlevel"), 3);
}

TEST(DesktopPlatform, TheStoreReportsThroughTheLogForAsLongAsItLives) {
  // Another program holds the store's write lock from before the game opens it: each write
  // the store cannot commit is said as it happens, and so are the writes still unsaved when
  // it closes, long after opening has returned.
  TempFolder temp;
  // This first opening creates the database and the table that the raw INSERT below needs. The
  // temporary store is gone at the end of the statement, so it holds no connection when the lock
  // is taken.
  engine::desktop::open_desktop_preferences(temp.path(), {})->set_int("probe", 1);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((temp.path() / "preferences.db").c_str(), &other), SQLITE_OK);
  // The transaction is left open on purpose: the lock lasts until the ROLLBACK at the end, through
  // the store's whole life.
  ASSERT_EQ(
      sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT OR REPLACE INTO preferences VALUES ('x', 0, 1)",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  // Declared outside the block because the store still logs while it is being destroyed.
  std::vector<std::string> log;
  {
    auto store = engine::desktop::open_desktop_preferences(
        temp.path(), [&log](std::string_view line) { log.emplace_back(line); });
    // Opening against the lock may log lines of its own, so the failed write is judged by growth
    // from here and not by a total.
    const std::size_t opened = log.size();
    EXPECT_FALSE(store->set_int("Highestlevel", 3));
    ASSERT_GT(log.size(), opened);
    EXPECT_NE(log.back().find("cannot save \"Highestlevel\""), std::string::npos) << log.back();
  }
  // The store was destroyed at the brace above, so the last line is the one it wrote on closing
  // with Highestlevel still unsaved.
  EXPECT_NE(log.back().find("could not be saved before closing"), std::string::npos) << log.back();
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

TEST(DesktopPlatform, PlaysTheSamplePacksWhenTheyHaveBeenMade) {
  TempFolder temp;
  // An empty result, not an error, stands for packs that haven't been made.
  EXPECT_TRUE(engine::desktop::find_sample_content(temp.path()).packs.empty());
  fs::create_directories(temp.path() / "packs" / "media");
  // An empty JSON object is enough: the search does not ask for any pack to be listed.
  std::ofstream(temp.path() / "packs" / "catalog.json") << "{}";
  auto found = engine::desktop::find_sample_content(temp.path());
  EXPECT_EQ(fs::path(found.packs), temp.path() / "packs");
  EXPECT_EQ(fs::path(found.media), temp.path() / "packs" / "media");
}

TEST(DesktopPlatform, WritesAnalyticsAndAttributionAsJsonLinesInTheDataFolder) {
  TempFolder temp;
  auto made = platform_in(temp.path(), nullptr);
  made.platform.analytics->log_event("LevelNo_1");
  made.platform.attribution->track_event("Level - 1", {{"Opened", "Opened"}});
  // Read while the platform is still alive, so both events must have reached the file when their
  // calls returned, not when the platform closes.
  std::ifstream in(temp.path() / "events.jsonl");
  std::string first, second;
  ASSERT_TRUE(std::getline(in, first));
  ASSERT_TRUE(std::getline(in, second));
  // Each line is parsed by itself, so an event spread over several lines would throw here.
  auto a = nlohmann::json::parse(first), b = nlohmann::json::parse(second);
  EXPECT_EQ(a["kind"], "analytics");
  EXPECT_EQ(a["name"], "LevelNo_1");
  EXPECT_EQ(b["kind"], "attribution");
  EXPECT_EQ(b["parameters"]["Opened"], "Opened");
}

TEST(DesktopApplication, OpensOnlyTheBuildsLinks) {
  std::vector<std::string> opened, log;
  engine::desktop::DesktopApplication application(
      "media", {"https://example.invalid/app", "https://example.invalid/privacy"},
      [&log](std::string_view line) { log.emplace_back(line); },
      [&opened](const std::string& url) {
        // Stands in for the system's browser: it records the address and reports success, so
        // nothing is really opened.
        opened.push_back(url);
        return true;
      });
  struct Case {
    const char* url;
    bool opens;
  };
  // Addresses are compared whole. The first one with "?x=1" added is refused, so a match on the
  // beginning would not do, and so is the one that carries on after a line break.
  const Case cases[] = {
      {"https://example.invalid/app", true},
      {"https://example.invalid/privacy", true},
      {"https://example.invalid/app?x=1", false},
      {"file:///etc/passwd", false},
      {"https://example.invalid/app\nforged line", false},
  };
  for (const auto& c : cases) {
    // Both lists start empty for each case, so the counts below belong to this address alone.
    opened.clear();
    log.clear();
    application.open_url(c.url);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    // A refusal is said in exactly one line, and an opened link adds none.
    EXPECT_EQ(log.size(), c.opens ? 0u : 1u) << c.url;
    if (!log.empty()) {
      // The refused address with a line break in it must not split its log entry in two.
      EXPECT_EQ(log[0].find('\n'), std::string::npos);
    }
  }
}

class DesktopWindowTest : public WindowFixture {};

TEST_F(DesktopWindowTest, ShareCopiesTheTextToTheClipboardAndTheWindowSaysSo) {
  open(270, 480);
  TempFolder temp;
  engine::desktop::DesktopOptions options;
  options.data_dir = temp.path();
  // Window and renderer are lent as raw pointers; the fixture keeps them, and the platform, a
  // local, is gone before they are.
  options.window = window.get();
  options.renderer = renderer.get();
  std::vector<std::string> shared;
  options.events.share = [&shared](std::string_view text) { shared.emplace_back(text); };
  auto made = engine::desktop::make_desktop_platform(std::move(options));
  // The desktop bridge answers to the Android intent class, and the share sheet below is given
  // nothing but this bridge and the text.
  ASSERT_TRUE(made.platform.bridge->has_class("android.content.Intent"));

  const std::string text = "Glimmerfen! PLAY NOW :https://example.invalid/app";
  ASSERT_TRUE(game::open_share_sheet(*made.platform.bridge, text));
  // SDL hands over an allocated string, which is copied for the comparison and then released with
  // SDL_free.
  char* clipboard = SDL_GetClipboardText();
  EXPECT_EQ(std::string(clipboard ? clipboard : ""), text);
  SDL_free(clipboard);
  // Exactly one share event, carrying the text unchanged.
  EXPECT_EQ(shared, std::vector<std::string>{text});
  EXPECT_EQ(renderer->notice(), engine::desktop::kCopiedNotice);
}

TEST_F(DesktopWindowTest, TheScreenIsTheWindowsDrawableAndFollowsAResize) {
  open(300, 500);
  TempFolder temp;
  engine::desktop::DesktopOptions options;
  options.data_dir = temp.path();
  options.window = window.get();
  auto made = engine::desktop::make_desktop_platform(std::move(options));
  EXPECT_EQ(made.platform.device->screen_width(), 300);
  EXPECT_EQ(made.platform.device->screen_height(), 500);
  // From upright to sideways, so both sides change. The same device object is asked again, and a
  // size kept from when the platform was made would fail.
  window->resize(640, 360);
  settle();
  EXPECT_EQ(made.platform.device->screen_width(), 640);
  EXPECT_EQ(made.platform.device->screen_height(), 360);
}

TEST_F(DesktopWindowTest, FocusEventsAndClosingComeThroughThePump) {
  open(200, 300);
  // Puts an event into SDL's queue under this window's own ID, as if the window system had sent
  // it.
  auto push_window_event = [this](Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window->sdl_window());
    event.window.event = what;
    SDL_PushEvent(&event);
  };
  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  auto input = window->pump();
  // One pump takes both events and keeps them in order, lost then gained. Reporting only the final
  // state would hide that the focus had gone.
  EXPECT_EQ(input.focus, (std::vector<bool>{false, true}));
  EXPECT_FALSE(input.close);
  push_window_event(SDL_WINDOWEVENT_CLOSE);
  EXPECT_TRUE(window->pump().close);
}

}  // namespace
}  // namespace desktop_test
