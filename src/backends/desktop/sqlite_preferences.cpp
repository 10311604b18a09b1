#include "backends/desktop/sqlite_preferences.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <type_traits>
#include <utility>

namespace engine::desktop {

namespace {

// [SECTION] Schema and statements ------------------------------------------------------------

// WAL lets a reader see the last committed write while another is being written. With WAL,
// synchronous=NORMAL already keeps a committed write through a killed process (it sits in
// the WAL file), but not through a power loss, because the WAL is only synced at
// checkpoints; FULL syncs it at every commit. Preference writes are rare and small, so the
// cost of a sync per write buys a store that keeps every write it has confirmed.
constexpr const char* kSetUp =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=FULL;";

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS preferences ("
    "  key TEXT PRIMARY KEY NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  value"
    ") WITHOUT ROWID;";

constexpr const char* kSelect = "SELECT type, value FROM preferences WHERE key = ?1;";
constexpr const char* kUpsert =
    "INSERT INTO preferences (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value;";
constexpr const char* kDelete = "DELETE FROM preferences WHERE key = ?1;";

// A writer that holds the database locked makes a write wait this long before it gives up
// (and is tried again with the next write): a few milliseconds, so a frame is never held up.
constexpr int kBusyTimeoutMs = 4;

bool is_unreadable(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Resets a statement when leaving a scope, so it is ready for its next use whatever
// path the caller took.
struct ResetOnExit {
  sqlite3_stmt* statement;
  ~ResetOnExit() {
    if (statement) sqlite3_reset(statement);
  }
};

// Binds text by pointer and length; an empty view may have no pointer, which SQLite would
// bind as NULL, so it gets an empty string instead.
int bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  return sqlite3_bind_text64(statement, index, text.empty() ? "" : text.data(), text.size(),
                             SQLITE_STATIC, SQLITE_UTF8);
}

std::string quoted(std::string_view key) {
  std::string text = "\"";
  text += key;
  text += '"';
  return text;
}

// A path as a file: URI, every byte outside the unreserved set and '/' percent-encoded.
std::string file_uri(const std::filesystem::path& path, std::string_view query) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

}  // namespace

// [SECTION] Opening --------------------------------------------------------------------------

SqlitePreferences::SqlitePreferences(const std::filesystem::path& folder, LogFunction log,
                                     OpenRetry retry)
    : log_(std::move(log)), retry_(std::move(retry)) {
  constexpr int kReadWrite = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    report("preferences: cannot create the folder " + folder.string() + ": " + ec.message());
  } else if (file_ = folder / kFileName; !set_aside_non_files()) {
    report("preferences: cannot use " + file_.string() +
           ": a file of the store is not a regular file and cannot be moved aside");
  } else {
    auto error = open(file_.string(), kReadWrite);
    if (error && error->unreadable) {
      report("preferences: " + file_.string() + " cannot be read (" + error->message +
             "); moving it aside to start afresh");
      if (move_aside(file_)) {
        error = open(file_.string(), kReadWrite);
      }
    }
    if (error && error->busy) {
      // Held by another program past the busy timeout: tried again later, and the game
      // plays on with its writes waiting.
      persistent_ = true;
      waiting_to_open_ = true;
      next_retry_ = now() + (retry_.delays.empty() ? 1.0 : retry_.delays.front());
      notice_ = "Progress is not being saved yet: " + file_.string() +
                " is held locked by another program. The game saves as soon as it is free; "
                "if it stays locked, what is played now is lost when the game closes.";
      report("preferences: " + notice_ + " Writes wait in memory, not committed, until then.");
      return;
    }
    if (error && !error->unreadable && std::filesystem::exists(file_, ec)) {
      // A read-only file or folder: the saved progress can still be read.
      if (!open_read_only()) error.reset();
    }
    if (error) {
      report("preferences: cannot open " + file_.string() + " (" + error->message + ")");
    }
    persistent_ = !error.has_value();
  }
  if (persistent_) {
    if (auto why = why_not_writable()) {
      notice_ = "Progress cannot be saved: " + file_.string() + " can be read but not written (" +
                *why +
                "). The game goes on and saves as soon as it can; until then, what is played "
                "now is lost when the game closes.";
      report("preferences: " + notice_);
    } else {
      writable_ = true;
    }
    return;
  }

  file_.clear();
  notice_ = "Progress cannot be saved: the save folder " + folder.string() +
            " cannot be used, so what is played now is lost when the game closes.";
  if (auto error = open(":memory:", kReadWrite)) {
    report("preferences: cannot open an in-memory store either (" + error->message +
           "); nothing will be kept");
  } else {
    report("preferences: keeping preferences in memory; they will be lost when the app ends");
  }
}

SqlitePreferences::~SqlitePreferences() {
  closing_ = true;
  if (waiting_to_open_ && !pending_.empty()) retry_open(true);
  if (!pending_.empty() && db_ && !waiting_to_open_) commit_pending();
  if (!pending_.empty()) {
    report("preferences: " + std::to_string(pending_.size()) +
           (pending_.size() == 1 ? " write" : " writes") +
           " could not be saved before closing; this run's progress since then is lost");
  }
  close();
}

bool SqlitePreferences::retry_open(bool force) {
  if (!waiting_to_open_) return db_ != nullptr;
  const double t = now();
  if (!force && t < next_retry_) return false;
  ++retries_;
  if (!retry_.delays.empty()) {
    next_retry_ = t + retry_.delays[std::min(retries_, retry_.delays.size() - 1)];
  }
  auto error = open(file_.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (error && error->busy) return false;
  waiting_to_open_ = false;
  if (error) {
    // No longer busy but not usable either: the writes stay in memory for this run.
    persistent_ = false;
    report("preferences: " + file_.string() + " opened no better after its lock was freed (" +
           error->message + "); this run keeps its writes in memory only");
    file_.clear();
    open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    return false;
  }
  writable_ = !why_not_writable().has_value();
  keep_saved_values();
  const std::size_t waiting = pending_.size();
  if (commit_pending() == SQLITE_OK) {
    report("preferences: " + file_.string() + " is free again; " + std::to_string(waiting) +
           (waiting == 1 ? " waiting write is" : " waiting writes are") + " saved");
  }
  return true;
}

void SqlitePreferences::keep_saved_values() {
  if (!read_defaults_) return;
  std::size_t dropped = 0;
  for (auto it = pending_.begin(); it != pending_.end();) {
    ResetOnExit reset{select_};
    if (find(it->first)) {
      it = pending_.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  if (dropped > 0) {
    report("preferences: " + file_.string() +
           " opened after this run had started from the defaults; its saved progress is kept "
           "and this run's " +
           std::to_string(dropped) + (dropped == 1 ? " change" : " changes") +
           " to saved values dropped");
  }
}

void SqlitePreferences::before_read(std::string_view key) const {
  if (!waiting_to_open_) return;
  // Reading does not change what the store holds; opening it late is part of reading it.
  if (const_cast<SqlitePreferences*>(this)->retry_open()) return;
  if (!waiting(key)) read_defaults_ = true;
}

double SqlitePreferences::now() const {
  if (retry_.now) return retry_.now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool SqlitePreferences::set_aside_non_files() {
  namespace fs = std::filesystem;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = file_.string() + suffix;
    struct stat info {};
    // stat neither opens nor blocks; a missing file is SQLite's to make.
    if (::stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) continue;
    std::error_code ec;
    int n = 1;
    while (fs::exists(fs::symlink_status(file.string() + ".not-a-file-" + std::to_string(n), ec)))
      ++n;
    const std::string aside = file.string() + ".not-a-file-" + std::to_string(n);
    fs::rename(file, aside, ec);
    if (ec) {
      report("preferences: " + file.string() +
             " is not a regular file and cannot be moved aside (" + ec.message() + ")");
      return false;
    }
    report("preferences: " + file.string() + " is not a regular file; it was moved aside as " +
           aside);
  }
  return true;
}

std::optional<SqlitePreferences::OpenError> SqlitePreferences::open(const std::string& location,
                                                                    int flags) {
  auto fail = [this](int code, bool unreadable = false) {
    const int primary = code & 0xff;
    OpenError error{db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code),
                    unreadable || is_unreadable(code),
                    primary == SQLITE_BUSY || primary == SQLITE_LOCKED};
    close();
    return std::optional<OpenError>(std::move(error));
  };

  int rc = sqlite3_open_v2(location.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  // Opening may wait for another program's lock a while; a write later only a few ms.
  sqlite3_busy_timeout(db_, std::max(retry_.busy_timeout_ms, kBusyTimeoutMs));
  const bool read_only = sqlite3_db_readonly(db_, "main") == 1;

  // A damaged file can open and even answer the pragmas; the check reads every page.
  sqlite3_stmt* check = nullptr;
  if ((rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check;", -1, &check, nullptr)) != SQLITE_OK) {
    return fail(rc);
  }
  rc = sqlite3_step(check);
  const bool healthy =
      rc == SQLITE_ROW &&
      std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
  sqlite3_finalize(check);
  if (!healthy) {
    if (rc != SQLITE_ROW) return fail(rc);
    OpenError error{"integrity check failed", true};
    close();
    return error;
  }

  // A table that exists with other columns fails here: the file is not ours to read. A
  // read-only file without the table cannot get it, which says nothing about the file.
  if ((rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) {
    return fail(rc, (rc & 0xff) != SQLITE_READONLY);
  }
  for (auto [sql, statement] :
       {std::pair{kSelect, &select_}, std::pair{kUpsert, &upsert_}, std::pair{kDelete, &delete_}}) {
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) return fail(rc, true);
  }
  // Only a file known to be ours is switched to WAL, so one moved aside stays as it was.
  if (!read_only) {
    if ((rc = sqlite3_exec(db_, kSetUp, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return std::nullopt;
}

std::optional<SqlitePreferences::OpenError> SqlitePreferences::open_read_only() {
  constexpr int kReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  auto error = open(file_uri(file_, "mode=ro"), kReadOnly);
  // In a folder where SQLite cannot make its shared-memory index, a WAL database can only
  // be read as an unchanging file; that is whole once its log has been folded in.
  std::error_code ec;
  if (error && !std::filesystem::exists(file_.string() + "-wal", ec)) {
    error = open(file_uri(file_, "immutable=1"), kReadOnly);
  }
  return error;
}

std::optional<std::string> SqlitePreferences::why_not_writable() {
  if (!db_) return "it could not be opened";
  if (sqlite3_db_readonly(db_, "main") == 1) return "it is read-only";
  const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return std::nullopt;
  }
  if ((rc & 0xff) == SQLITE_BUSY) return "another program is holding it locked";
  if ((rc & 0xff) == SQLITE_READONLY) return "it is read-only";
  return sqlite3_errmsg(db_);
}

void SqlitePreferences::close() {
  for (sqlite3_stmt** statement : {&select_, &upsert_, &delete_}) {
    sqlite3_finalize(*statement);
    *statement = nullptr;
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqlitePreferences::move_aside(const std::filesystem::path& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path wal = file.string() + "-wal";
  const fs::path shm = file.string() + "-shm";
  if (!fs::exists(file, ec) && !fs::exists(wal, ec)) return false;

  int n = 1;
  while (fs::exists(file.string() + ".corrupt-" + std::to_string(n), ec)) ++n;
  const std::string aside = file.string() + ".corrupt-" + std::to_string(n);

  // The write-ahead log belongs to the broken file: left in place, SQLite would replay it
  // into the fresh one. The shared-memory index is rebuilt from the log, so it can go.
  bool moved = false;
  if (fs::exists(file, ec)) {
    fs::rename(file, aside, ec);
    if (ec) {
      report("preferences: cannot move " + file.string() + " aside: " + ec.message());
      return false;
    }
    moved = true;
  }
  if (fs::exists(wal, ec)) {
    fs::rename(wal, aside + "-wal", ec);
    if (ec) {
      report("preferences: cannot move " + wal.string() + " aside: " + ec.message());
      return false;
    }
    moved = true;
  }
  fs::remove(shm, ec);
  if (moved) report("preferences: the unreadable database was kept as " + aside);
  return moved;
}

void SqlitePreferences::report(std::string_view line) const {
  if (log_) log_(line);
}

// [SECTION] Reads ----------------------------------------------------------------------------
// A write that has not committed yet is what this process reads for its key.

bool SqlitePreferences::find(std::string_view key) const {
  if (!select_) return false;
  if (bind_text(select_, 1, key) != SQLITE_OK) return false;
  const int rc = sqlite3_step(select_);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) {
    report("preferences: cannot read " + quoted(key) + ": " + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

std::optional<SqlitePreferences::ValueType> SqlitePreferences::row_type() const {
  if (sqlite3_column_type(select_, 0) != SQLITE_INTEGER) return std::nullopt;
  const std::int64_t type = sqlite3_column_int64(select_, 0);
  if (type < 0 || type > static_cast<int>(ValueType::String)) return std::nullopt;
  return static_cast<ValueType>(type);
}

const std::optional<SqlitePreferences::Value>* SqlitePreferences::waiting(
    std::string_view key) const {
  auto it = pending_.find(key);
  return it == pending_.end() ? nullptr : &it->second;
}

namespace {

template <typename T>
std::optional<T> waiting_as(
    const std::optional<std::variant<std::int32_t, float, std::string>>& v) {
  if (!v) return std::nullopt;
  if (const T* value = std::get_if<T>(&*v)) return *value;
  return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> SqlitePreferences::get_int(std::string_view key) const {
  before_read(key);
  if (const auto* value = waiting(key)) return waiting_as<std::int32_t>(*value);
  ResetOnExit reset{select_};
  if (!find(key) || row_type() != ValueType::Int) return std::nullopt;
  if (sqlite3_column_type(select_, 1) != SQLITE_INTEGER) return std::nullopt;
  const std::int64_t value = sqlite3_column_int64(select_, 1);
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

std::optional<float> SqlitePreferences::get_float(std::string_view key) const {
  before_read(key);
  if (const auto* value = waiting(key)) return waiting_as<float>(*value);
  ResetOnExit reset{select_};
  if (!find(key) || row_type() != ValueType::Float) return std::nullopt;
  switch (sqlite3_column_type(select_, 1)) {
    case SQLITE_NULL:  // SQLite stores a NaN as NULL
      return std::numeric_limits<float>::quiet_NaN();
    case SQLITE_FLOAT: {
      const double value = sqlite3_column_double(select_, 1);
      // A finite number beyond the float range would read as an infinity nobody wrote.
      if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
        return std::nullopt;
      }
      return static_cast<float>(value);
    }
    default:
      return std::nullopt;
  }
}

std::optional<std::string> SqlitePreferences::get_string(std::string_view key) const {
  before_read(key);
  if (const auto* value = waiting(key)) return waiting_as<std::string>(*value);
  ResetOnExit reset{select_};
  if (!find(key) || row_type() != ValueType::String) return std::nullopt;
  if (sqlite3_column_type(select_, 1) != SQLITE_TEXT) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
  const int size = sqlite3_column_bytes(select_, 1);
  return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool SqlitePreferences::has(std::string_view key) const {
  before_read(key);
  if (const auto* value = waiting(key)) return value->has_value();
  ResetOnExit reset{select_};
  return find(key);
}

// [SECTION] Writes ---------------------------------------------------------------------------
// Every write goes through the queue of waiting writes; the queue is committed in one
// transaction (synced before it returns, with synchronous=FULL), or stays as it was.

int SqlitePreferences::apply(const std::string& key, const std::optional<Value>& value) {
  sqlite3_stmt* statement = value ? upsert_ : delete_;
  ResetOnExit reset{statement};
  bind_text(statement, 1, key);
  if (value) {
    sqlite3_bind_int(statement, 2, static_cast<int>(value->index()));
    std::visit(
        [statement](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::int32_t>) {
            sqlite3_bind_int64(statement, 3, v);
          } else if constexpr (std::is_same_v<T, float>) {
            if (std::isnan(v)) {
              sqlite3_bind_null(statement, 3);
            } else {
              sqlite3_bind_double(statement, 3, v);
            }
          } else {
            bind_text(statement, 3, v);
          }
        },
        *value);
  }
  const int rc = sqlite3_step(statement);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SqlitePreferences::commit_pending() {
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
  for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
    rc = apply(it->first, it->second);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    return rc;
  }
  pending_.clear();
  writable_ = persistent_;
  return SQLITE_OK;
}

bool SqlitePreferences::write(std::string_view key, std::optional<Value> value) {
  if (auto it = pending_.find(key); it != pending_.end()) {
    it->second = std::move(value);
  } else {
    pending_.emplace(std::string(key), std::move(value));
  }
  if (waiting_to_open_) {
    // Opening commits what waits, this write with it.
    if (retry_open()) return pending_.empty() && persistent_;
    return false;
  }
  if (!db_) return false;  // nothing could be opened; the start said so

  const std::size_t waiting = pending_.size();
  if (const int rc = commit_pending(); rc != SQLITE_OK) {
    failing_ = true;
    std::string line = "preferences: cannot save " + quoted(key) + " (" + sqlite3_errstr(rc) +
                       "); the game keeps it and tries again at the next write";
    if (waiting > 1) line += " (" + std::to_string(waiting) + " writes waiting)";
    report(line);
    return false;
  }
  if (failing_) {
    report("preferences: saving works again; " + std::to_string(waiting) +
           " waiting writes are saved");
    failing_ = false;
  }
  // A store in memory commits, but keeps nothing past this run.
  return persistent_;
}

bool SqlitePreferences::set_int(std::string_view key, std::int32_t value) {
  return write(key, Value(value));
}

bool SqlitePreferences::set_float(std::string_view key, float value) {
  return write(key, Value(value));
}

bool SqlitePreferences::set_string(std::string_view key, std::string_view value) {
  return write(key, Value(std::string(value)));
}

bool SqlitePreferences::remove(std::string_view key) {
  return write(key, std::nullopt);
}

}  // namespace engine::desktop
