// The page's side of the pack delivery (web/packs.js) behind PagePacks, through the
// emscripten library packs_library.js.

#include "backends/web/packs/page_packs.h"

#include <emscripten/em_macros.h>

#include <string>
#include <vector>

#include "backends/web/packs/crc32.h"

extern "C" {
// Starts an operation of `kind` with its arguments (JSON text) on the delivery's bytes at
// `buffer` (`size` of them); its id.
int gf_packs_start(const char* kind, const char* arguments, char* buffer, double size);
// 1 while the operation runs (its progress in bytes written into `progress`), 0 once ended.
int gf_packs_running(int operation, double* progress);
// The ended operation's result (JSON text) written into `out` (at most `capacity` bytes);
// returns the whole length, so that a caller whose buffer was too small asks again.
int gf_packs_result(int operation, char* out, int capacity);
void gf_packs_release(int operation);
// The stored pack's JSON text (empty when none); a stored file's URL.
int gf_packs_stored(const char* pack, char* out, int capacity);
int gf_packs_file_url(const char* pack, const char* path, char* out, int capacity);
// `listener` is told (gf_packs_ended) when an operation ends; `scratch` (`capacity` bytes)
// is where the page puts bytes of its own to have their CRC computed (gf_packs_crc32).
void gf_packs_attach(void* listener, unsigned char* scratch, int capacity);
void gf_packs_detach(void* listener);
}

namespace engine::web {

namespace {

// What `read` writes, asked again with room enough when the first buffer was too small
// (a text needs a byte more than its length for its ending zero).
template <typename Read>
std::string read_all(Read read) {
  std::string out(4096, '\0');
  int length = read(out.data(), static_cast<int>(out.size()));
  if (length + 1 > static_cast<int>(out.size())) {
    out.assign(static_cast<std::size_t>(length + 1), '\0');
    length = read(out.data(), static_cast<int>(out.size()));
  }
  out.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
  return out;
}

nlohmann::json parsed(const std::string& text) {
  if (text.empty()) return nullptr;
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  return value.is_discarded() ? nlohmann::json() : value;
}

class PagePacksImpl final : public PagePacks {
 public:
  PagePacksImpl() : scratch_(64 * 1024) {
    gf_packs_attach(this, scratch_.data(), static_cast<int>(scratch_.size()));
  }
  ~PagePacksImpl() override { gf_packs_detach(this); }
  PagePacksImpl(const PagePacksImpl&) = delete;
  PagePacksImpl& operator=(const PagePacksImpl&) = delete;

  int start(std::string_view kind, const nlohmann::json& arguments,
            std::span<char> buffer) override {
    return gf_packs_start(std::string(kind).c_str(), arguments.dump().c_str(), buffer.data(),
                          static_cast<double>(buffer.size()));
  }
  std::optional<double> running(int operation) override {
    double progress = 0;
    if (gf_packs_running(operation, &progress)) return progress;
    return std::nullopt;
  }
  nlohmann::json result(int operation) override {
    return parsed(read_all([operation](char* out, int capacity) {
      return gf_packs_result(operation, out, capacity);
    }));
  }
  void release(int operation) override { gf_packs_release(operation); }
  void on_operation_ended(std::function<void()> wake) override { wake_ = std::move(wake); }
  nlohmann::json stored(std::string_view pack) override {
    const std::string name(pack);
    return parsed(read_all(
        [&](char* out, int capacity) { return gf_packs_stored(name.c_str(), out, capacity); }));
  }
  std::string file_url(std::string_view pack, std::string_view path) override {
    const std::string name(pack);
    const std::string file(path);
    return read_all([&](char* out, int capacity) {
      return gf_packs_file_url(name.c_str(), file.c_str(), out, capacity);
    });
  }

  void ended() const {
    if (wake_) wake_();
  }

 private:
  std::vector<unsigned char> scratch_;
  std::function<void()> wake_;
};

}  // namespace

std::unique_ptr<PagePacks> make_page_packs() {
  return std::make_unique<PagePacksImpl>();
}

}  // namespace engine::web

extern "C" {

// The page: an operation has ended (between frames).
EMSCRIPTEN_KEEPALIVE void gf_packs_ended(void* listener) {
  static_cast<const engine::web::PagePacksImpl*>(listener)->ended();
}

// The page: the CRC of `size` bytes it put at `data`, going on from `crc`.
EMSCRIPTEN_KEEPALIVE double gf_packs_crc32(double crc, const unsigned char* data, int size) {
  return engine::web::crc32(static_cast<std::uint32_t>(crc), data,
                            static_cast<std::size_t>(size < 0 ? 0 : size));
}
}
