#pragma once

// A desktop pack delivery on a fresh store, driven as the engine drives it: `poll(now)` on
// simulated time. Waiting for real I/O is done by polling at the same simulated time,
// blocking on the worker between polls, up to a wall-clock limit that only a hang reaches.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "backends/desktop/packs/desktop_pack_delivery.h"
#include "backends/packs/pack_builder.h"

namespace engine::test_packs {
using namespace engine::desktop;

class DeliveryFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60;

  TempFolder temp;
  std::filesystem::path store = temp.path() / "store";
  std::vector<std::string> lines;
  std::vector<FetchReport> reports;
  std::vector<std::string> updated;  // "set2 <from 16 hex> <to 16 hex>" for each update
  std::unique_ptr<DesktopPackDelivery> delivery;
  double now = 0;
  double update_check_interval = 600;
  double update_quiet_time = 5;
  // The keys catalogs must be signed with; none (whatever the build says) unless a test sets
  // them, so that the tests' catalogs need no signature.
  std::vector<PublicKey> catalog_keys;

  void open_delivery(const std::string& source, const TransferLimits& limits = {}) {
    DesktopPackOptions options;
    options.store = store;
    options.log = [this](std::string_view line) { lines.emplace_back(line); };
    options.on_fetched = [this](const FetchReport& report) { reports.push_back(report); };
    options.on_updated = [this](std::string_view pack, std::string_view from, std::string_view to) {
      updated.push_back(std::string(pack) + " " + std::string(from.substr(0, 16)) + " " +
                        std::string(to.substr(0, 16)));
    };
    options.update_check_interval = update_check_interval;
    options.update_quiet_time = update_quiet_time;
    options.catalog_keys = catalog_keys;
    auto made = make_desktop_pack_delivery(source, std::move(options), limits);
    ASSERT_TRUE(made.ok()) << made.error().message;
    delivery = std::move(*made);
  }

  // True once `request` is done; false when it did not end within the limit.
  bool settle(const std::shared_ptr<PackRequest>& request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    delivery->poll(now);
    while (!request->done() && std::chrono::steady_clock::now() < deadline) {
      delivery->wait_until_idle(std::chrono::milliseconds(100));
      delivery->poll(now);
    }
    return request->done();
  }

  // Runs frames of simulated time up to `time`, polling in each.
  void advance_to(double time) {
    while (now + 1e-9 < time) {
      now = std::min(time, now + kFrame);
      delivery->poll(now);
    }
  }

  // Lets the delivery start and finish the work it has in mind without a request (checks
  // and updates): each round polls and waits for the worker, at the same simulated time.
  void drain(int rounds = 8) {
    for (int i = 0; i < rounds; ++i) {
      delivery->poll(now);
      delivery->wait_until_idle(std::chrono::seconds(30));
    }
    delivery->poll(now);
  }

  // Past the pacing window of the last failure.
  void after_pacing() { advance_to(std::max(now, delivery->next_attempt_at())); }

  std::shared_ptr<PackRequest> fetch(const std::string& pack) {
    auto request = delivery->retrieve(pack);
    EXPECT_TRUE(settle(request)) << "the retrieval of " << pack << " did not end";
    return request;
  }

  // The store's files outside its work folders: what counts as stored.
  std::vector<std::string> stored() const {
    std::vector<std::string> files;
    for (const auto& file : files_below(store))
      if (!file.starts_with(".partial") && !file.starts_with(".staging")) files.push_back(file);
    return files;
  }
  std::vector<std::string> in_work_folder(const std::string& folder) const {
    return files_below(store / folder);
  }

  bool logged(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  std::string all_lines() const {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
  }

  // Checks a fetched sample pack (sample_pack) and that its files are in the store.
  void expect_sample_pack(const std::shared_ptr<PackRequest>& request, const std::string& pack,
                          std::size_t padding) {
    ASSERT_TRUE(request->done());
    ASSERT_EQ(request->error(), PackError::None) << all_lines();
    EXPECT_EQ(request->progress(), 1);
    auto level = request->pack();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->name(), pack);
    EXPECT_TRUE(level->loaded());
    auto walk = level->load_video("Level2Part1_walk0");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->frame_rate, 30);
    EXPECT_EQ(walk->frame_count, 180);
    EXPECT_EQ(std::filesystem::path(walk->source),
              store / pack / "video" / "Level2Part1_walk0.mp4");
    EXPECT_EQ(read_file(walk->source), "walk clip of " + pack + std::string(padding, '#'));
    ASSERT_NE(level->load_sprite("Level2Part1_right"), nullptr);
    EXPECT_EQ(level->load_sprite("Level2Part1_right")->width, 290);
    ASSERT_NE(level->load_audio("LevelAudio2"), nullptr);
    EXPECT_EQ(level->load_audio("LevelAudio2")->length, 60);
    EXPECT_EQ(read_file(level->load_audio("LevelAudio2")->source), "audio LevelAudio2");
    EXPECT_EQ(level->load_video("Level2Part1_right"), nullptr);  // names are per kind
  }
};

}  // namespace engine::test_packs
