// One pack fetched, verified and stored by the desktop delivery, as the game asks for it:
// `glimmerfen_pack_install URL PACK` into a store of its own (removed after), timed from
// the retrieval to the request done (bench/pack_install_figures, against the page's own
// delivery on the same file from the same server). Prints `figure native_pack_install_ms`.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "backends/desktop/packs/desktop_pack_delivery.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: glimmerfen_pack_install URL PACK\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path store =
      fs::temp_directory_path() / ("glimmerfen-pack-install-" + std::to_string(::getpid()));
  int status = 0;
  {
    engine::desktop::DesktopPackOptions options;
    options.store = store;
    options.log = [](std::string_view line) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
    auto delivery = engine::desktop::make_desktop_pack_delivery(argv[1], std::move(options));
    if (!delivery) {
      std::fprintf(stderr, "%s\n", delivery.error().message.c_str());
      return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto request = (*delivery)->retrieve(argv[2]);
    double now = 0;
    while (!request->done()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      now = std::chrono::duration<double>(Clock::now() - start).count();
      (*delivery)->poll(now);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (request->error() != engine::PackError::None) {
      std::fprintf(stderr, "the pack was not stored: %s\n",
                   std::string(engine::to_string(request->error())).c_str());
      status = 1;
    } else {
      std::printf("figure native_pack_install_ms %.2f\n", ms);
    }
  }
  std::error_code ec;
  fs::remove_all(store, ec);
  return status;
}
