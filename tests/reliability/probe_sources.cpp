// The pack sources the reliability probe (tests/reliability/probe) plays against, made with
// the pack tests' own builders and server:
//
//   probe_sources hostile OUT
//       one folder per attack below OUT, each a source of its own (catalog.json and its
//       archives) for nginx to serve: "set2" broken one way, "set3" whole. The list of
//       folders is printed, one a line.
//   probe_sources serve FOLDER FAULTS STALL_SECONDS
//       serves every file below FOLDER over HTTP on 127.0.0.1; each archive (*.zip) answers
//       its first requests with FAULTS, one each (comma-separated: drop, stall, wrong-range,
//       ignore-range, 503, serve), then serves it. A stalled body is released (and its
//       connection closed) every STALL_SECONDS. Prints the URL, then serves until standard
//       input closes.

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "backends/packs/game_packs.h"
#include "backends/packs/pack_builder.h"
#include "backends/packs/test_http_server.h"

namespace fs = std::filesystem;
using namespace engine::test_packs;

namespace {

// [SECTION] Hostile sources -------------------------------------------------------------------

std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

// The set2 pack with one more entry.
std::string set2_with(ZipEntry entry) {
  return game_pack(2).extra(std::move(entry)).zip();
}

struct Source {
  std::string name;
  std::string catalog;  // empty: made from `items`
  std::vector<CatalogItem> items;
};

std::vector<Source> hostile_sources() {
  const std::string set2 = game_pack(2).zip();
  const std::string set3 = game_pack(3).zip();
  const CatalogItem whole3{"set3", "set3.zip", set3};
  const std::string bomb =
      game_pack(2).extra({"video/Level2Part1_zeros.mp4", std::string(64u << 20, '\0')}).zip(true);
  return {
      {"bad_digest", {}, {{"set2", "set2.zip", set2, sha256_of("another archive")}, whole3}},
      {"short_size", {}, {{"set2", "set2.zip", set2, std::nullopt, set2.size() - 1}, whole3}},
      {"long_size", {}, {{"set2", "set2.zip", set2, std::nullopt, set2.size() + 4096}, whole3}},
      {"parent_entry", {}, {{"set2", "set2.zip", set2_with({"../evil.mp4", "evil"})}, whole3}},
      {"absolute_entry",
       {},
       {{"set2", "set2.zip", set2_with({"/tmp/glimmerfen-probe-evil", "evil"})}, whole3}},
      {"link_entry",
       {},
       {{"set2", "set2.zip",
         set2_with({"video/Level2Part1_link.mp4", "/etc/passwd", ZipEntry::Type::Symlink})},
        whole3}},
      {"case_twins",
       {},
       {{"set2", "set2.zip", set2_with({"video/LEVEL2PART1_WALK0.mp4", "twin"})}, whole3}},
      {"deflate_bomb", {}, {{"set2", "set2.zip", bomb}, whole3}},
      {"bomb_claims_small",
       {},
       {{"set2", "set2.zip", bomb, std::nullopt, std::nullopt, std::uint64_t{1} << 20}, whole3}},
      {"deep_manifest",
       {},
       {{"set2", "set2.zip", game_pack(2).manifest(nested(100000)).zip()}, whole3}},
      {"other_packs_archive", {}, {{"set2", "set2.zip", set3}, whole3}},
      {"not_a_zip", {}, {{"set2", "set2.zip", std::string(70000, 'Z')}, whole3}},
      {"deep_catalog", "{\"format\": 1, \"packs\": " + nested(200000) + "}", {}},
      {"garbage_catalog",
       std::string("\x89\x00\xff{{{\"packs\"", 13) + std::string(5000, '\x7f'),
       {}},
      {"escaping_file", {}, {{"set2", "../../../../etc/passwd", set2}, whole3}},
  };
}

int write_hostile(const fs::path& out) {
  fs::remove_all(out);
  for (const Source& source : hostile_sources()) {
    const fs::path folder = out / source.name;
    fs::create_directories(folder);
    for (const CatalogItem& item : source.items)
      if (item.file.find("..") == std::string::npos) write_file(folder / item.file, item.archive);
    write_file(folder / "catalog.json",
               source.catalog.empty() ? catalog_json(source.items) : source.catalog);
    std::cout << source.name << "\n";
  }
  return 0;
}

// [SECTION] A misbehaving server --------------------------------------------------------------

using Behaviour = TestHttpServer::Behaviour;

std::optional<TestHttpServer::Route> fault_route(const std::string& fault,
                                                 const std::string& body) {
  using Route = TestHttpServer::Route;
  const std::size_t part = body.size() / 3;
  if (fault == "serve") return Route{body};
  if (fault == "drop") return Route{body, Behaviour::DropAfter, 200, part};
  if (fault == "stall") return Route{body, Behaviour::StallAfter, 200, part};
  if (fault == "wrong-range") return Route{body, Behaviour::WrongRange};
  if (fault == "ignore-range") return Route{body, Behaviour::IgnoreRange};
  if (fault == "503") return Route{{}, Behaviour::Status, 503};
  return std::nullopt;
}

int serve(const fs::path& folder, const std::string& faults, double stall_seconds) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at <= faults.size();) {
    const std::size_t comma = std::min(faults.find(',', at), faults.size());
    names.push_back(faults.substr(at, comma - at));
    at = comma + 1;
  }
  TestHttpServer server;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(entry.path(), folder).generic_string();
    std::string body = read_file(entry.path());
    if (entry.path().extension() != ".zip") {
      server.serve(path, std::move(body));
      continue;
    }
    std::vector<TestHttpServer::Route> routes;
    for (const std::string& name : names) {
      auto route = fault_route(name, body);
      if (!route) {
        std::cerr << "probe_sources: unknown fault '" << name << "'\n";
        return 2;
      }
      routes.push_back(std::move(*route));
    }
    routes.push_back(TestHttpServer::Route{body});
    server.route_sequence(path, std::move(routes));
  }
  std::cout << server.url() << "/" << std::endl;

  // Any route change releases the stalled bodies.
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread releaser([&] {
    std::unique_lock lock(mutex);
    while (
        !ended.wait_for(lock, std::chrono::duration<double>(stall_seconds), [&] { return done; }))
      server.route("/.release", TestHttpServer::Route{});
  });
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  {
    std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_all();
  releaser.join();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "hostile") return write_hostile(args[1]);
    double stall = 0;
    if (args.size() == 4 && args[0] == "serve" &&
        std::from_chars(args[3].data(), args[3].data() + args[3].size(), stall).ec == std::errc{} &&
        stall > 0)
      return serve(args[1], args[2], stall);
  } catch (const std::exception& e) {
    std::cerr << "probe_sources: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "usage: probe_sources hostile OUT | serve FOLDER FAULTS STALL_SECONDS\n";
  return 2;
}
