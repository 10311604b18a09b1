// The page's storage (web/storage.js) behind BrowserStorage, through the emscripten library
// storage_library.js.

#include <string>
#include <vector>

#include "backends/web/browser_storage.h"

extern "C" {
// The number of entries the store holds; their keys and values by index, written into
// `out` (at most `capacity` bytes with the ending zero). Each returns the whole text's
// length in bytes, so that a caller whose buffer was too small asks again.
int gf_storage_count();
int gf_storage_key(int index, char* out, int capacity);
int gf_storage_value(int index, char* out, int capacity);
// 1 when the browser took the write or the removal, 0 otherwise (a full quota, storage off).
int gf_storage_write(const char* key, const char* value);
int gf_storage_erase(const char* key);
// 1 this tab holds the store, 0 it is still asking, -1 another tab holds it.
int gf_storage_holder();
}

namespace engine::web {

namespace {

template <typename Read>
std::string read_text(Read read) {
  std::string text(256, '\0');
  int length = read(text.data(), static_cast<int>(text.size()));
  if (length >= static_cast<int>(text.size())) {
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    length = read(text.data(), static_cast<int>(text.size()));
  }
  text.resize(static_cast<std::size_t>(length < 0 ? 0 : length));
  return text;
}

class PageStorage final : public BrowserStorage {
 public:
  std::vector<std::pair<std::string, std::string>> load() override {
    std::vector<std::pair<std::string, std::string>> entries;
    const int count = gf_storage_count();
    for (int i = 0; i < count; ++i) {
      entries.emplace_back(
          read_text([i](char* out, int capacity) { return gf_storage_key(i, out, capacity); }),
          read_text([i](char* out, int capacity) { return gf_storage_value(i, out, capacity); }));
    }
    return entries;
  }
  bool write(std::string_view key, std::string_view value) override {
    return gf_storage_write(std::string(key).c_str(), std::string(value).c_str()) == 1;
  }
  bool erase(std::string_view key) override {
    return gf_storage_erase(std::string(key).c_str()) == 1;
  }
  StoreHolder holder() override {
    const int holder = gf_storage_holder();
    return holder > 0   ? StoreHolder::ThisTab
           : holder < 0 ? StoreHolder::OtherTab
                        : StoreHolder::Pending;
  }
};

}  // namespace

std::unique_ptr<BrowserStorage> make_page_storage() {
  return std::make_unique<PageStorage>();
}

}  // namespace engine::web
