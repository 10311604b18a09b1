#include "backends/desktop/sqlite_preferences.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <system_error>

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

constexpr int kBusyTimeoutMs = 2000;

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

}  // namespace

// [SECTION] Opening --------------------------------------------------------------------------

SqlitePreferences::SqlitePreferences(const std::filesystem::path& folder, LogFunction log)
    : log_(std::move(log)) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    report("preferences: cannot create the folder " + folder.string() + ": " + ec.message());
  } else {
    file_ = folder / kFileName;
    auto error = open(file_.string());
    if (error && error->unreadable) {
      report("preferences: " + file_.string() + " cannot be read (" + error->message +
             "); moving it aside to start afresh");
      if (move_aside(file_)) {
        error = open(file_.string());
      }
    }
    if (error) {
      report("preferences: cannot open " + file_.string() + " (" + error->message + ")");
    }
    persistent_ = !error.has_value();
  }
  if (persistent_) return;

  file_.clear();
  if (auto error = open(":memory:")) {
    report("preferences: cannot open an in-memory store either (" + error->message +
           "); nothing will be kept");
  } else {
    report("preferences: keeping preferences in memory; they will be lost when the app ends");
  }
}

SqlitePreferences::~SqlitePreferences() {
  close();
}

std::optional<SqlitePreferences::OpenError> SqlitePreferences::open(const std::string& location) {
  auto fail = [this](int code, bool unreadable = false) {
    OpenError error{db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code),
                    unreadable || is_unreadable(code)};
    close();
    return std::optional<OpenError>(std::move(error));
  };

  int rc =
      sqlite3_open_v2(location.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);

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

  // A table that exists with other columns fails here: the file is not ours to read.
  if ((rc = sqlite3_exec(db_, kCreateTable, nullptr, nullptr, nullptr)) != SQLITE_OK) {
    return fail(rc, true);
  }
  for (auto [sql, statement] :
       {std::pair{kSelect, &select_}, std::pair{kUpsert, &upsert_}, std::pair{kDelete, &delete_}}) {
    rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr);
    if (rc != SQLITE_OK) return fail(rc, true);
  }
  // Only a file known to be ours is switched to WAL, so one moved aside stays as it was.
  if ((rc = sqlite3_exec(db_, kSetUp, nullptr, nullptr, nullptr)) != SQLITE_OK) return fail(rc);
  return std::nullopt;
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

std::optional<SqlitePreferences::ValueType> SqlitePreferences::find(std::string_view key) const {
  if (!select_) return std::nullopt;
  if (bind_text(select_, 1, key) != SQLITE_OK) return std::nullopt;
  const int rc = sqlite3_step(select_);
  if (rc == SQLITE_DONE) return std::nullopt;
  if (rc != SQLITE_ROW) {
    report("preferences: cannot read " + quoted(key) + ": " + sqlite3_errmsg(db_));
    return std::nullopt;
  }
  const int type = sqlite3_column_int(select_, 0);
  if (type < 0 || type > static_cast<int>(ValueType::String)) return std::nullopt;
  return static_cast<ValueType>(type);
}

std::optional<std::int32_t> SqlitePreferences::get_int(std::string_view key) const {
  ResetOnExit reset{select_};
  if (find(key) != ValueType::Int) return std::nullopt;
  return static_cast<std::int32_t>(sqlite3_column_int64(select_, 1));
}

std::optional<float> SqlitePreferences::get_float(std::string_view key) const {
  ResetOnExit reset{select_};
  if (find(key) != ValueType::Float) return std::nullopt;
  // SQLite stores a NaN as NULL.
  if (sqlite3_column_type(select_, 1) == SQLITE_NULL) {
    return std::numeric_limits<float>::quiet_NaN();
  }
  return static_cast<float>(sqlite3_column_double(select_, 1));
}

std::optional<std::string> SqlitePreferences::get_string(std::string_view key) const {
  ResetOnExit reset{select_};
  if (find(key) != ValueType::String) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
  const int size = sqlite3_column_bytes(select_, 1);
  return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

bool SqlitePreferences::has(std::string_view key) const {
  ResetOnExit reset{select_};
  return find(key).has_value();
}

// [SECTION] Writes ---------------------------------------------------------------------------
// Each statement runs in autocommit mode: it is its own transaction, committed (and, with
// synchronous=FULL, synced) before it returns.

sqlite3_stmt* SqlitePreferences::begin_upsert(std::string_view key, ValueType type) {
  if (!upsert_) return nullptr;
  bind_text(upsert_, 1, key);
  sqlite3_bind_int(upsert_, 2, static_cast<int>(type));
  return upsert_;
}

void SqlitePreferences::finish_write(sqlite3_stmt* statement, std::string_view key) {
  ResetOnExit reset{statement};
  if (sqlite3_step(statement) != SQLITE_DONE) {
    report("preferences: cannot write " + quoted(key) + ": " + sqlite3_errmsg(db_));
  }
}

void SqlitePreferences::set_int(std::string_view key, std::int32_t value) {
  if (auto* statement = begin_upsert(key, ValueType::Int)) {
    sqlite3_bind_int64(statement, 3, value);
    finish_write(statement, key);
  }
}

void SqlitePreferences::set_float(std::string_view key, float value) {
  if (auto* statement = begin_upsert(key, ValueType::Float)) {
    if (std::isnan(value)) {
      sqlite3_bind_null(statement, 3);
    } else {
      sqlite3_bind_double(statement, 3, value);
    }
    finish_write(statement, key);
  }
}

void SqlitePreferences::set_string(std::string_view key, std::string_view value) {
  if (auto* statement = begin_upsert(key, ValueType::String)) {
    bind_text(statement, 3, value);
    finish_write(statement, key);
  }
}

void SqlitePreferences::remove(std::string_view key) {
  if (!delete_) return;
  bind_text(delete_, 1, key);
  finish_write(delete_, key);
}

}  // namespace engine::desktop
