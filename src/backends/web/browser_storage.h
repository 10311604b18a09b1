#pragma once

// The browser's storage as the web preference store sees it: text values by key, each
// write committed or not, and whether this tab holds the store (web/storage.js: the
// page's localStorage, a Web Lock held for the page's life).

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::web {

enum class StoreHolder {
  Pending,  // the page is still asking for the store's lock
  ThisTab,  // this tab writes
  OtherTab  // the game is open in another tab of the same site: this one never writes
};

class BrowserStorage {
 public:
  virtual ~BrowserStorage() = default;
  // Every entry the store holds, as stored.
  virtual std::vector<std::pair<std::string, std::string>> load() = 0;
  // True once the browser has taken the write (false: the quota is full, storage is off).
  virtual bool write(std::string_view key, std::string_view value) = 0;
  virtual bool erase(std::string_view key) = 0;
  virtual StoreHolder holder() = 0;
};

// The page's storage (web/storage.js), in the web build only.
std::unique_ptr<BrowserStorage> make_page_storage();

}  // namespace engine::web
