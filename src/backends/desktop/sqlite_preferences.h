#pragma once

// Desktop preference store: one SQLite database, `preferences.db`, in a folder the caller
// names.
//
// Implements: PreferenceStore with typed values, one committed transaction per write
// (a write that has returned survives the process being killed, and a power loss too).
// Does not implement: sharing one folder between processes that write at the same time
// (it works, one waits for the other, but nothing here is built for it); threads (main
// thread only).
//
// Opening never fails. A database that cannot be opened or read (a corrupt file, a file
// that is not a database) is logged, moved aside as `preferences.db.corrupt-<n>` and
// replaced by a fresh one; when even that fails (a folder that cannot be created or
// written), the store is logged as such and kept in memory for this run only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::desktop {

class SqlitePreferences final : public PreferenceStore {
 public:
  using LogFunction = std::function<void(std::string_view line)>;

  inline static const char* const kFileName = "preferences.db";

  // Opens or creates `folder`/preferences.db (the folder too, when missing). `log`
  // receives one line for each problem met while opening or writing.
  explicit SqlitePreferences(const std::filesystem::path& folder, LogFunction log = {});
  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  // False when the database could not be kept on disk and lives in memory instead.
  bool persistent() const { return persistent_; }
  // The database file in use (empty when in memory).
  const std::filesystem::path& file() const { return file_; }

  std::optional<std::int32_t> get_int(std::string_view key) const override;
  std::optional<float> get_float(std::string_view key) const override;
  std::optional<std::string> get_string(std::string_view key) const override;
  bool has(std::string_view key) const override;

  void set_int(std::string_view key, std::int32_t value) override;
  void set_float(std::string_view key, float value) override;
  void set_string(std::string_view key, std::string_view value) override;
  void remove(std::string_view key) override;

 private:
  // The stored type of a value, as written in the `type` column.
  enum class ValueType : int { Int = 0, Float = 1, String = 2 };

  // Why opening failed, and whether the file itself is at fault (so moving it aside helps).
  struct OpenError {
    std::string message;
    bool unreadable = false;
  };

  // Opens `location` (a path or ":memory:") and prepares everything; on failure leaves no
  // connection and returns the reason.
  std::optional<OpenError> open(const std::string& location);
  void close();
  bool move_aside(const std::filesystem::path& file);
  void report(std::string_view line) const;

  // Binds `key`, steps the lookup and returns the stored type, leaving the row on the
  // statement for the caller to read; nothing when absent or on error.
  std::optional<ValueType> find(std::string_view key) const;
  // Binds `key` and `type` to the upsert; the caller binds the value as parameter 3.
  sqlite3_stmt* begin_upsert(std::string_view key, ValueType type);
  void finish_write(sqlite3_stmt* statement, std::string_view key);

  LogFunction log_;
  std::filesystem::path file_;
  bool persistent_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

}  // namespace engine::desktop
