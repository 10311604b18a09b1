// Fetching a 50 MB pack over loopback HTTP, against three yardsticks on the same file from
// the same server in the same run:
//   - BM_PackFetchVsCurl: the `curl` command's transfer, and the time the delivery spends
//     verifying and unpacking the pack against the time it spends downloading;
//   - BM_PackFetchVsLibcurl: libcurl in this process, with the delivery's buffer size, on a
//     connection a first request opened (as the delivery's archive transfer follows its
//     catalog request), writing the body into a file with write(2);
//   - BM_PackInstallVsCurlPipeline: the whole install (download, SHA-256, unpack) against
//     `curl URL | tee FILE | sha256sum` and then `unzip FILE`, as a shell does it.
//
// Each run makes rounds of one curl fetch and one delivery fetch (a fresh store and a new
// delivery each time), after a warm-up round, and reports the medians. curl's figure is its
// own transfer time (`%{time_total}`), the delivery's the time its worker spent on the
// archive's transfer; neither counts the process start or the catalog.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <httplib.h>
#include <stdlib.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backends/desktop/packs/desktop_pack_delivery.h"
#include "backends/desktop/packs/http_source.h"
#include "backends/desktop/packs/sha256.h"

namespace {

namespace fs = std::filesystem;

constexpr int kClips = 5;
constexpr std::size_t kClipBytes = 10u << 20;  // 5 clips of 10 MiB: a 50 MiB archive
constexpr int kRounds = 3;
// The two transfers are close, so more rounds, to keep a busy machine's noise out.
constexpr int kLibcurlRounds = 31;
constexpr double kMegabyte = 1e6;

// Bytes that do not compress, as encoded media do not.
std::string noise(std::size_t size, std::uint64_t seed) {
  std::string bytes(size, '\0');
  std::uint64_t state = seed;
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    state += 0x9e3779b97f4a7c15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    std::memcpy(bytes.data() + i, &z, 8);
  }
  return bytes;
}

std::string read_whole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pack, its catalog and a server for both, made once for every run of the benchmark.
struct Setup {
  fs::path folder;
  std::string archive;
  std::string catalog;
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string error;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "glimmerfen-bench-packs-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      error = "cannot make a temporary folder";
      return;
    }
    folder = pattern;
    make_archive();
    if (!error.empty()) return;
    catalog = R"({"format": 1, "packs": {"set2": {"file": "set2.zip", "size": )" +
              std::to_string(archive.size()) + R"(, "sha256": ")" +
              engine::desktop::sha256_hex(archive) + "\"}}}";
    server.Get("/catalog.json", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(catalog, "application/json");
    });
    server.Get("/set2.zip", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(
          archive.size(), "application/zip",
          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(archive.data() + offset, std::min<std::size_t>(length, 1u << 20));
          });
    });
    port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
      error = "the server cannot bind";
      return;
    }
    thread = std::thread([this] { server.listen_after_bind(); });
  }

  ~Setup() {
    server.stop();
    if (thread.joinable()) thread.join();
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }

  void make_archive() {
    std::vector<std::string> clips;
    std::string manifest = R"({"format": 1, "pack": "set2", "video": {)";
    for (int i = 0; i < kClips; ++i) {
      clips.push_back(noise(kClipBytes, static_cast<std::uint64_t>(i) + 1));
      if (i > 0) manifest += ", ";
      manifest += "\"clip" + std::to_string(i) + R"(": {"frame_rate": 30, "frame_count": 900})";
    }
    manifest += "}}";
    const fs::path file = folder / "set2.zip";
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
      error = "cannot make the archive";
      return;
    }
    auto add = [&](const std::string& name, const std::string& data) {
      zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
      const zip_int64_t index = zip_file_add(zip, name.c_str(), source, 0);
      zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    };
    add("manifest.json", manifest);
    for (int i = 0; i < kClips; ++i) add("video/clip" + std::to_string(i) + ".mp4", clips[i]);
    if (zip_close(zip) != 0) {
      error = "cannot write the archive";
      zip_discard(zip);
      return;
    }
    archive = read_whole(file);
    fs::remove(file);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
};

Setup& setup() {
  static Setup made;
  return made;
}

// curl's own transfer time for the archive, or a negative number on failure.
double curl_seconds(const Setup& s) {
  const fs::path out = s.folder / "curl.out";
  const std::string command = "curl --silent --show-error --output '" + out.string() +
                              "' --write-out '%{time_total} %{size_download}' '" + s.url() +
                              "/set2.zip'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  double seconds = -1;
  double bytes = 0;
  const int read = std::fscanf(pipe, "%lf %lf", &seconds, &bytes);
  const int status = pclose(pipe);
  std::error_code ec;
  fs::remove(out, ec);
  if (read != 2 || status != 0 || bytes != static_cast<double>(s.archive.size())) return -1;
  return seconds;
}

// One fetch by the delivery into a fresh store, or nothing on failure.
std::optional<engine::desktop::FetchReport> delivery_fetch(const Setup& s) {
  const fs::path store = s.folder / "store";
  std::error_code ec;
  fs::remove_all(store, ec);
  std::optional<engine::desktop::FetchReport> report;
  engine::desktop::DesktopPackOptions options;
  options.store = store;
  options.on_fetched = [&](const engine::desktop::FetchReport& r) { report = r; };
  auto made = engine::desktop::make_desktop_pack_delivery(s.url(), std::move(options));
  if (!made) return {};
  auto& delivery = **made;
  auto request = delivery.retrieve("set2");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!request->done() && std::chrono::steady_clock::now() < deadline) {
    delivery.poll(0);
    delivery.wait_until_idle(std::chrono::milliseconds(100));
  }
  delivery.poll(0);
  // The worker syncs the pack to disk once it is in place; that ends here, and the store
  // goes, so that no writeback or deletion of this round lands in the next one's timing
  // (the yardsticks' files go as soon as they are timed too).
  delivery.wait_until_idle(std::chrono::seconds(30));
  fs::remove_all(store, ec);
  if (!request->done() || request->error() != engine::PackError::None) return {};
  return report;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_PackFetchVsCurl(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::vector<double> curl, download, verify_unpack, verify, unpack;
  for (auto _ : state) {
    for (int round = 0; round <= kRounds; ++round) {
      const double by_curl = curl_seconds(s);
      const auto by_delivery = delivery_fetch(s);
      if (by_curl <= 0) {
        state.SkipWithError("the curl command failed (is curl installed?)");
        return;
      }
      if (!by_delivery) {
        state.SkipWithError("the delivery did not fetch the pack");
        return;
      }
      if (round == 0) continue;  // warm-up: page cache, first connections
      curl.push_back(by_curl);
      download.push_back(by_delivery->download_seconds);
      verify.push_back(by_delivery->verify_seconds);
      unpack.push_back(by_delivery->unpack_seconds);
      verify_unpack.push_back(by_delivery->verify_seconds + by_delivery->unpack_seconds);
    }
  }
  const double bytes = static_cast<double>(s.archive.size());
  const double curl_rate = bytes / median(curl) / kMegabyte;
  const double delivery_rate = bytes / median(download) / kMegabyte;
  state.counters["fetch_vs_curl"] = delivery_rate / curl_rate;
  state.counters["verify_unpack_vs_download"] = median(verify_unpack) / median(download);
  state.counters["curl_mb_per_s"] = curl_rate;
  state.counters["fetch_mb_per_s"] = delivery_rate;
  state.counters["download_s"] = median(download);
  state.counters["verify_s"] = median(verify);
  state.counters["unpack_s"] = median(unpack);
  state.counters["archive_mb"] = bytes / kMegabyte;
}
BENCHMARK(BM_PackFetchVsCurl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

extern "C" size_t write_to_fd(char* data, size_t size, size_t count, void* user) {
  const int fd = *static_cast<int*>(user);
  std::size_t left = size * count;
  while (left > 0) {
    const ssize_t put = ::write(fd, data, left);
    if (put <= 0) return 0;
    data += put;
    left -= static_cast<std::size_t>(put);
  }
  return size * count;
}

extern "C" size_t discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

// libcurl's transfer time for the archive into a file, or a negative number on failure.
double libcurl_seconds(const Setup& s) {
  const fs::path out = s.folder / "libcurl.out";
  CURL* easy = curl_easy_init();
  if (!easy) return -1;
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, engine::desktop::HttpSource::kBufferBytes);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // The first request opens the connection that the timed one reuses.
  curl_easy_setopt(easy, CURLOPT_URL, (s.url() + "/catalog.json").c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  bool ok = curl_easy_perform(easy) == CURLE_OK;

  int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  curl_easy_setopt(easy, CURLOPT_URL, (s.url() + "/set2.zip").c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, write_to_fd);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &fd);
  const auto start = Clock::now();
  ok = ok && fd >= 0 && curl_easy_perform(easy) == CURLE_OK;
  const double seconds = seconds_since(start);
  curl_off_t bytes = 0;
  curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
  curl_easy_cleanup(easy);
  if (fd >= 0) ::close(fd);
  std::error_code ec;
  fs::remove(out, ec);
  if (!ok || bytes != static_cast<curl_off_t>(s.archive.size())) return -1;
  return seconds;
}

// The shell pipeline's time to download, hash and unpack the archive, or a negative number.
double pipeline_seconds(const Setup& s) {
  const fs::path file = s.folder / "pipeline.zip";
  const fs::path folder = s.folder / "pipeline";
  std::error_code ec;
  fs::remove_all(folder, ec);
  const std::string command = "curl --silent --show-error '" + s.url() + "/set2.zip' | tee '" +
                              file.string() + "' | sha256sum >/dev/null && unzip -q -o '" +
                              file.string() + "' -d '" + folder.string() + "'";
  const auto start = Clock::now();
  const int status = std::system(command.c_str());
  const double seconds = seconds_since(start);
  const bool whole = fs::exists(folder / "manifest.json", ec);
  fs::remove(file, ec);
  fs::remove_all(folder, ec);
  if (status != 0 || !whole) return -1;
  return seconds;
}

void BM_PackFetchVsLibcurl(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::vector<double> libcurl, download;
  for (auto _ : state) {
    for (int round = 0; round <= kLibcurlRounds; ++round) {
      const double by_libcurl = libcurl_seconds(s);
      const auto by_delivery = delivery_fetch(s);
      if (by_libcurl <= 0) {
        state.SkipWithError("libcurl did not fetch the archive");
        return;
      }
      if (!by_delivery) {
        state.SkipWithError("the delivery did not fetch the pack");
        return;
      }
      if (round == 0) continue;  // warm-up
      libcurl.push_back(by_libcurl);
      download.push_back(by_delivery->download_seconds);
    }
  }
  const double bytes = static_cast<double>(s.archive.size());
  state.counters["fetch_vs_libcurl"] = median(libcurl) / median(download);
  state.counters["libcurl_mb_per_s"] = bytes / median(libcurl) / kMegabyte;
  state.counters["fetch_mb_per_s"] = bytes / median(download) / kMegabyte;
}
BENCHMARK(BM_PackFetchVsLibcurl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PackInstallVsCurlPipeline(benchmark::State& state) {
  Setup& s = setup();
  if (!s.error.empty()) {
    state.SkipWithError(s.error.c_str());
    return;
  }
  std::vector<double> pipeline, install;
  for (auto _ : state) {
    for (int round = 0; round <= kRounds; ++round) {
      const double by_pipeline = pipeline_seconds(s);
      const auto by_delivery = delivery_fetch(s);
      if (by_pipeline <= 0) {
        state.SkipWithError("the curl | sha256sum, unzip pipeline failed (curl, unzip?)");
        return;
      }
      if (!by_delivery) {
        state.SkipWithError("the delivery did not fetch the pack");
        return;
      }
      if (round == 0) continue;  // warm-up
      pipeline.push_back(by_pipeline);
      install.push_back(by_delivery->download_seconds + by_delivery->verify_seconds +
                        by_delivery->unpack_seconds);
    }
  }
  state.counters["install_vs_pipeline"] = median(pipeline) / median(install);
  state.counters["pipeline_s"] = median(pipeline);
  state.counters["install_s"] = median(install);
}
BENCHMARK(BM_PackInstallVsCurlPipeline)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
