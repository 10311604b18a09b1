#pragma once

// Desktop preference store: one SQLite database, `preferences.db`, in a folder the caller
// names.
//
// Implements: PreferenceStore with typed values, one committed transaction per write
// (a write that has returned true survives the process being killed, and a power loss too).
// Does not implement: sharing one folder between processes that write at the same time
// (the data folder's lock keeps a second copy of the game out); threads (main thread only).
//
// Opening never fails and never blocks for long. Every file of the store (`preferences.db`,
// its `-wal` and `-shm`) is first checked to be a regular file without opening it, since
// SQLite's open of a FIFO blocks for ever; one that is not (a FIFO, a folder, a device) is
// moved aside as `<name>.not-a-file-<n>`. A database that cannot be opened or read (a
// corrupt file, a file that is not a database) is logged, moved aside as
// `preferences.db.corrupt-<n>` and replaced by a fresh one; when even that fails (a folder
// that cannot be created or written), the store is logged as such and kept in memory for
// this run only. A database that can be read but not written (a read-only file or folder,
// another program holding its write lock) is opened for reading and said so once, in
// `notice()` and on the log.
//
// A database another program holds locked at opening (so that it cannot even be read) is
// waited for with SQLite's busy timeout, then tried again on a schedule of growing delays
// (at each write and `retry_open`, when due) and once more at closing; until it opens,
// writes wait in memory and return false (not committed), and when it opens they are
// written. A run that ends before they could be says so once on the log.
//
// A write that does not commit (read-only, busy for more than a few milliseconds, a full
// disk) returns false and is logged; the value stays readable in this process and is
// committed with the next write that gets through, so a busy store never holds a frame up.
// Every stored value is read with its real type and range: a row that does not hold what
// its type says (text in an integer row, an integer beyond 32 bits, an unknown type) reads
// as absent, while `has` still reports the key.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine::desktop {

// How a store that is busy at opening is waited for.
struct SqliteOpenRetry {
  int busy_timeout_ms = 1000;  // SQLite's busy timeout while opening
  // The delays between later tries, in seconds; the last one repeats.
  std::vector<double> delays = {0.5, 1, 2, 4, 8};
  std::function<double()> now;  // seconds on a steady clock; the process's by default
};

class SqlitePreferences final : public PreferenceStore {
 public:
  using LogFunction = std::function<void(std::string_view line)>;

  inline static const char* const kFileName = "preferences.db";

  using OpenRetry = SqliteOpenRetry;

  // Opens or creates `folder`/preferences.db (the folder too, when missing). `log`
  // receives one line for each problem met while opening or writing.
  explicit SqlitePreferences(const std::filesystem::path& folder, LogFunction log = {},
                             OpenRetry retry = {});
  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  // False when the database could not be kept on disk and lives in memory instead.
  bool persistent() const { return persistent_; }
  // False when writes cannot be kept: in memory, or a database that can only be read.
  bool writable() const { return writable_; }
  // When progress cannot be saved, one sentence for the player saying so (said once on the
  // log at opening; the window build shows it); empty otherwise.
  const std::string& notice() const { return notice_; }
  // Writes made in this process that the database has not committed yet.
  std::size_t waiting_writes() const { return pending_.size(); }
  // True while the database was busy at opening and has not opened since.
  bool waiting_to_open() const { return waiting_to_open_; }
  // Tries to open a store that was busy at opening, when the schedule says a try is due
  // (at once with `force`), and writes what waits once it opens; true when it is open.
  bool retry_open(bool force = false);
  // The database file in use (empty when in memory).
  const std::filesystem::path& file() const { return file_; }

  std::optional<std::int32_t> get_int(std::string_view key) const override;
  std::optional<float> get_float(std::string_view key) const override;
  std::optional<std::string> get_string(std::string_view key) const override;
  bool has(std::string_view key) const override;

  bool set_int(std::string_view key, std::int32_t value) override;
  bool set_float(std::string_view key, float value) override;
  bool set_string(std::string_view key, std::string_view value) override;
  bool remove(std::string_view key) override;

 private:
  // The stored type of a value, as written in the `type` column.
  enum class ValueType : int { Int = 0, Float = 1, String = 2 };
  using Value = std::variant<std::int32_t, float, std::string>;

  // Why opening failed, and whether the file itself is at fault (so moving it aside helps).
  struct OpenError {
    std::string message;
    bool unreadable = false;
    bool busy = false;  // another connection holds a lock that keeps even readers out
  };

  // Opens `location` (a path, a file: URI or ":memory:") with the SQLite open `flags` and
  // prepares everything; on failure leaves no connection and returns the reason.
  std::optional<OpenError> open(const std::string& location, int flags);
  // Opens the file for reading only, when it exists but cannot be opened for writing.
  std::optional<OpenError> open_read_only();
  // Whether a write could commit now; the reason in plain words when not.
  std::optional<std::string> why_not_writable();
  void close();
  bool move_aside(const std::filesystem::path& file);
  // Moves aside each file of the store that is there but is not a regular file; false when
  // one cannot be moved (the store must not be opened then).
  bool set_aside_non_files();
  double now() const;
  // Commits every waiting write in one transaction; SQLITE_OK when it did.
  int commit_pending();
  void report(std::string_view line) const;

  // Binds `key` and steps the lookup, leaving the row on the statement for the caller to
  // read; false when there is no row or on error.
  bool find(std::string_view key) const;
  // The type column of the row `find` left, when it holds one of the types.
  std::optional<ValueType> row_type() const;
  // A write not yet committed for `key`, when there is one (nullopt inside: a removal).
  const std::optional<Value>* waiting(std::string_view key) const;
  // Before a read of `key`: a store still busy since opening is tried when a try is due,
  // and a read it cannot answer is remembered (the run then plays from a default).
  void before_read(std::string_view key) const;
  // Once a store busy since opening opens: the waiting writes to keys it already holds are
  // dropped when the run read defaults in its place, since they were made from those.
  void keep_saved_values();

  // Queues the write (a removal when `value` is empty) and commits every queued write in
  // one transaction; true when it committed.
  bool write(std::string_view key, std::optional<Value> value);
  int apply(const std::string& key, const std::optional<Value>& value);

  LogFunction log_;
  std::filesystem::path file_;
  bool persistent_ = false;
  bool writable_ = false;
  bool failing_ = false;  // the last write did not commit
  bool closing_ = false;
  bool waiting_to_open_ = false;
  mutable bool read_defaults_ = false;  // a read was answered while the store had not opened
  OpenRetry retry_;
  std::size_t retries_ = 0;
  double next_retry_ = 0;
  std::string notice_;
  std::map<std::string, std::optional<Value>, std::less<>> pending_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* select_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
};

}  // namespace engine::desktop
