// The page's side of the pack delivery (web/packs.js) behind PagePacks, through the
// emscripten library packs_library.js.

#include "backends/web/packs/page_packs.h"

#include <string>

extern "C" {
// Starts an operation of `kind` with its arguments (JSON text); its id.
int gf_packs_start(const char* kind, const char* arguments);
// 1 while the operation runs (its progress in bytes written into `progress`), 0 once ended.
int gf_packs_running(int operation, double* progress);
// The ended operation's result (JSON text) or the bytes it read, written into `out` (at
// most `capacity` bytes); each returns the whole length, so that a caller whose buffer was
// too small asks again.
int gf_packs_result(int operation, char* out, int capacity);
int gf_packs_bytes(int operation, char* out, int capacity);
void gf_packs_release(int operation);
// The stored pack's JSON text (empty when none); a stored file's URL.
int gf_packs_stored(const char* pack, char* out, int capacity);
int gf_packs_file_url(const char* pack, const char* path, char* out, int capacity);
}

namespace engine::web {

namespace {

// What `read` writes, asked again with room enough when the first buffer was too small: a
// text needs a byte more than its length for its ending zero, bytes do not.
template <typename Read>
std::string read_all(Read read, bool text_with_zero = true) {
  const int extra = text_with_zero ? 1 : 0;
  std::string out(4096, '\0');
  int length = read(out.data(), static_cast<int>(out.size()));
  if (length + extra > static_cast<int>(out.size())) {
    out.assign(static_cast<std::size_t>(length + extra), '\0');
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
  int start(std::string_view kind, const nlohmann::json& arguments) override {
    return gf_packs_start(std::string(kind).c_str(), arguments.dump().c_str());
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
  std::string bytes(int operation) override {
    return read_all(
        [operation](char* out, int capacity) { return gf_packs_bytes(operation, out, capacity); },
        false);
  }
  void release(int operation) override { gf_packs_release(operation); }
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
};

}  // namespace

std::unique_ptr<PagePacks> make_page_packs() {
  return std::make_unique<PagePacksImpl>();
}

}  // namespace engine::web
