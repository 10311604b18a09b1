// The SQLite preference store: typed values that survive reopening and a killed process,
// keys taken literally, and recovery from files it cannot use. The rules every store
// follows are in preference_store_test.cpp.

#include "backends/desktop/sqlite_preferences.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/log.h"
#include "game/state/datamanager.h"
#include "support/temp_folder.h"

namespace engine {
using namespace engine::desktop;
namespace {

namespace fs = std::filesystem;

// Collects the store's log lines in `lines` and opens stores on one folder, so a second
// open_store() reads what the first left on disk. The log callback writes into this fixture, so a
// store must not outlive it.
class SqlitePreferencesTest : public ::testing::Test {
 protected:
  test_support::TempFolder temp{"glimmerfen-prefs"};
  fs::path folder = temp.path();
  std::vector<std::string> lines;

  std::unique_ptr<SqlitePreferences> open_store() {
    return std::make_unique<SqlitePreferences>(
        folder, [this](std::string_view line) { lines.emplace_back(line); });
  }
  fs::path database() const { return folder / SqlitePreferences::kFileName; }

  // True when some line contains the text; neither the number of such lines nor their order is
  // checked.
  bool logged(std::string_view text) const {
    for (const auto& line : lines) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

// [SECTION] Values ---------------------------------------------------------------------------

TEST_F(SqlitePreferencesTest, EveryTypeReadsBackExactlyAfterReopening) {
  const std::array ints{std::int32_t{0}, std::int32_t{-1}, std::numeric_limits<std::int32_t>::min(),
                        std::numeric_limits<std::int32_t>::max()};
  // Values that a detour through text or a careless conversion would change: negative zero, 0.1
  // (inexact in binary), 1e-38 (below the smallest normal float), one near the maximum, and
  // infinity.
  const std::array floats{0.0f,   -0.0f,   0.1f,
                          1e-38f, 3.4e38f, std::numeric_limits<float>::infinity()};
  // The last string is given its length, 3 + 1 + 6 = 10 bytes, because a plain literal would end
  // at the NUL.
  const std::array<std::string, 4> strings{"", "plain", "snow \xE2\x9D\x84 unicode",
                                           std::string("nul\0inside", 10)};
  {
    auto store = open_store();
    ASSERT_TRUE(store->persistent());
    for (std::size_t i = 0; i < ints.size(); ++i)
      store->set_int("int" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i)
      store->set_float("float" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < strings.size(); ++i)
      store->set_string("string" + std::to_string(i), strings[i]);
    // Kept out of the array because NaN is not equal to itself and would fail the comparison
    // there.
    store->set_float("nan", std::numeric_limits<float>::quiet_NaN());
  }
  // The first store was closed at the end of its block, so the values now come from the file.
  auto store = open_store();
  for (std::size_t i = 0; i < ints.size(); ++i)
    EXPECT_EQ(store->get_int("int" + std::to_string(i)), ints[i]) << i;
  for (std::size_t i = 0; i < floats.size(); ++i) {
    auto value = store->get_float("float" + std::to_string(i));
    ASSERT_TRUE(value) << i;
    EXPECT_EQ(*value, floats[i]) << i;
    // -0.0 == 0.0 is true, so a lost sign shows up here and not in the comparison above.
    EXPECT_EQ(std::signbit(*value), std::signbit(floats[i])) << i;
  }
  for (std::size_t i = 0; i < strings.size(); ++i)
    EXPECT_EQ(store->get_string("string" + std::to_string(i)), strings[i]) << i;
  ASSERT_TRUE(store->get_float("nan"));
  EXPECT_TRUE(std::isnan(*store->get_float("nan")));
  EXPECT_TRUE(lines.empty());
}

TEST_F(SqlitePreferencesTest, KeysAndValuesThatLookLikeSqlAreStoredLiterally) {
  // Quotes and statements that would break out of spliced SQL, the wildcards of LIKE and GLOB, an
  // empty key, and one with a NUL inside.
  const std::vector<std::string> keys{"'",
                                      "\"",
                                      "'; DROP TABLE preferences; --",
                                      "\"); DELETE FROM preferences; --",
                                      "SELECT",
                                      "key = ?1",
                                      "%_*",
                                      "",
                                      std::string("a\0b", 3)};
  {
    auto store = open_store();
    // The value repeats the key, so the same awkward text is tested as a key and as a value.
    for (const auto& key : keys) store->set_string(key, key + "|" + key);
  }
  auto store = open_store();
  for (const auto& key : keys) EXPECT_EQ(store->get_string(key), key + "|" + key) << key;
  EXPECT_FALSE(store->has("a"));  // "a\0b" is not cut at the NUL
  EXPECT_TRUE(lines.empty());
}

// [SECTION] Durability -----------------------------------------------------------------------

// The value the child writes at its i-th write: its counter, then a run whose length and
// letter depend on it, so a value cut short or mixed with another cannot pass for whole.
std::string value_for(std::uint32_t i) {
  std::string value = std::to_string(i) + ":";
  // For i = 41 the run is 100 + 1 * 97 = 197 letters, and 41 % 26 = 15 makes them 'p': "41:", the
  // run, ":41". The longest run is 100 + 39 * 97 = 3883.
  value.append(100 + (i % 40) * 97, static_cast<char>('a' + i % 26));
  return value + ":" + std::to_string(i);
}

// Reads one acknowledgement (the counter of a completed write), waiting at most `timeout_ms`;
// false at end of file or when the time is up.
bool read_ack(int fd, std::uint32_t& counter, int timeout_ms) {
  pollfd pfd{fd, POLLIN, 0};
  // Zero means the time is up and a negative result an error; both end the reading.
  if (poll(&pfd, 1, timeout_ms) <= 0) return false;
  // The four bytes are written in one call, and a pipe does not split so small a write, so a
  // counter arrives whole. At end of file read gives 0.
  return read(fd, &counter, sizeof counter) == static_cast<ssize_t>(sizeof counter);
}

TEST_F(SqlitePreferencesTest, ConfirmedWritesSurviveTheProcessBeingKilled) {
  // Seven keys written in turn: writes i and i + 7 go to the same key, so values are also
  // overwritten while the kill may fall.
  constexpr std::uint32_t kKeys = 7;
  constexpr std::uint32_t kAckedBeforeKill = 120;
  auto key_for = [](std::uint32_t i) { return "key" + std::to_string(i % kKeys); };

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    // Opened after the fork, since a SQLite connection must not be carried across one.
    SqlitePreferences store(folder);
    for (std::uint32_t i = 0; i < 1'000'000; ++i) {
      store.set_string(key_for(i), value_for(i));
      // Sent once set_string has returned, so a counter in the pipe stands for a finished call.
      if (write(fds[1], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) _exit(1);
    }
    // _exit skips the exit handlers and destructors that the child copied from the test program.
    // Getting here means that the kill did not come, which the WIFSIGNALED check reports.
    _exit(2);
  }
  // While the parent held a write end open, the pipe would not reach end of file when the child
  // dies, and read_ack would wait out its time.
  close(fds[1]);

  // The newest write of each key that the child confirmed.
  std::vector<std::int64_t> confirmed(kKeys, -1);
  std::uint32_t counter = 0;
  std::uint32_t acked = 0;
  while (acked < kAckedBeforeKill && read_ack(fds[0], counter, 30'000)) {
    // Counters arrive in rising order, so the last one stored for a key is its newest. 120 of them
    // cover all seven keys.
    confirmed[counter % kKeys] = counter;
    ++acked;
  }
  // SIGKILL cannot be caught, so the child's store gets no chance to close its database.
  kill(child, SIGKILL);
  int status = 0;
  // The child must be gone, and its file locks with it, before the store is opened again below.
  waitpid(child, &status, 0);
  ASSERT_EQ(acked, kAckedBeforeKill) << "the writing process stopped early";
  ASSERT_TRUE(WIFSIGNALED(status));
  // Confirmations still in the pipe were sent after their write had returned.
  while (read_ack(fds[0], counter, 0)) confirmed[counter % kKeys] = counter;
  close(fds[0]);

  auto store = open_store();
  // Opening after the kill must not log anything: the file is neither set aside nor reported.
  EXPECT_TRUE(lines.empty());
  for (std::uint32_t k = 0; k < kKeys; ++k) {
    auto value = store->get_string(key_for(k));
    ASSERT_TRUE(value) << k;
    // strtoul stops at the colon, so "41:ppp" gives 41, the counter from which the expected value
    // is rebuilt.
    const auto written = static_cast<std::uint32_t>(std::strtoul(value->c_str(), nullptr, 10));
    EXPECT_EQ(*value, value_for(written)) << "key " << k << " holds a partial value";
    EXPECT_EQ(written % kKeys, k);
    // Not equality: the child may have been killed after a write was committed but before it was
    // confirmed, so a newer value is fine.
    EXPECT_GE(static_cast<std::int64_t>(written), confirmed[k]) << "a confirmed write was lost";
  }
}

// [SECTION] Recovery -------------------------------------------------------------------------

void write_garbage(const fs::path& file) {
  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file on
  // return. An existing file is emptied first.
  std::ofstream(file, std::ios::binary) << "this is not a database, only some text";
}

void write_foreign_database(const fs::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.string().c_str(), &db);
  // A valid SQLite file with a table of the expected name but other columns, so it opens as a
  // database and fails on its layout.
  sqlite3_exec(db, "CREATE TABLE preferences (a, b); INSERT INTO preferences VALUES (1, 2);",
               nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads raw bytes, whitespace included, so that two files can be compared exactly.
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(SqlitePreferencesTest, AnUnreadableDatabaseIsKeptAsideAndReplacedByAFreshOne) {
  const struct {
    const char* what;
    void (*make)(const fs::path&);
  } cases[] = {{"garbage", write_garbage},
               {"a database of another layout", write_foreign_database}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);  // each case on a fresh folder
    fs::create_directories(folder);
    lines.clear();
    c.make(database());
    // Taken before the store opens the file, to compare with the copy set aside.
    const std::string broken = contents(database());

    auto store = open_store();
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(logged("cannot be read"));
    EXPECT_TRUE(logged("preferences.db.corrupt-1"));
    // Compared inside EXPECT_TRUE, so a mismatch prints the message and not the binary contents.
    EXPECT_TRUE(contents(folder / "preferences.db.corrupt-1") == broken) << "kept as it was";
    EXPECT_FALSE(store->has("a"));
    store->set_int("a", 1);

    // The new store is opened before the assignment closes the old one, so the value must already
    // be committed.
    store = open_store();
    EXPECT_EQ(store->get_int("a"), 1);
  }
}

TEST_F(SqlitePreferencesTest, EachBrokenFileKeptAsideGetsItsOwnName) {
  write_garbage(database());
  // The returned store is dropped at once, which closes the fresh database before the next line
  // overwrites it with text again.
  open_store();
  write_garbage(database());
  open_store();
  EXPECT_TRUE(fs::exists(folder / "preferences.db.corrupt-1"));
  EXPECT_TRUE(fs::exists(folder / "preferences.db.corrupt-2"));
  EXPECT_TRUE(logged("preferences.db.corrupt-2"));
}

TEST_F(SqlitePreferencesTest, AFolderThatCannotHoldTheDatabaseFallsBackToMemory) {
  // A regular file stands where the parent folder would be, so creating "file/prefs" fails
  // whatever rights the user has.
  const fs::path not_a_folder = folder / "file";
  std::ofstream(not_a_folder) << "x";
  SqlitePreferences store(not_a_folder / "prefs",
                          [this](std::string_view line) { lines.emplace_back(line); });
  EXPECT_FALSE(store.persistent());
  EXPECT_TRUE(logged("cannot create the folder"));
  EXPECT_TRUE(logged("in memory"));
  store.set_string("still", "works");
  EXPECT_EQ(store.get_string("still"), "works");
}

// Runs `body` in a child process that is killed after a few seconds, so that an open that
// blocks fails the test instead of hanging it; the child's exit status is its failures.
void within_seconds(unsigned seconds, const std::function<int()>& body) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGALRM ends the process by default, so a blocked open shows up in the parent as a death by
    // signal.
    alarm(seconds);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(WIFSIGNALED(status)) << "the store blocked (signal " << WTERMSIG(status) << ")";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed in the child";
}

TEST_F(SqlitePreferencesTest, AStoreFileThatIsNotARegularFileIsSetAsideWithoutBlocking) {
  const struct {
    const char* what;
    const char* file;
    bool fifo;  // else a folder
  } cases[] = {{"a FIFO as the database", "preferences.db", true},
               {"a FIFO as the write-ahead log", "preferences.db-wal", true},
               {"a FIFO as the shared-memory index", "preferences.db-shm", true},
               {"a folder as the database", "preferences.db", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);  // each case on a fresh folder
    fs::create_directories(folder);
    const fs::path planted = folder / c.file;
    if (c.fifo) {
      // Opening a FIFO for reading blocks until a writer comes, and here none does; the time limit
      // below turns such a wait into a failure.
      ASSERT_EQ(mkfifo(planted.c_str(), 0644), 0);
    } else {
      fs::create_directories(planted);
    }
    within_seconds(20, [&] {
      std::vector<std::string> seen;
      SqlitePreferences store(folder, [&](std::string_view line) { seen.emplace_back(line); });
      // The child works on a copy of the memory, so failures recorded there would not reach this
      // process. They are counted and returned as the exit status.
      int failures = 0;
      auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
      check(store.persistent() && store.writable());
      check(store.set_int("currentlevel", 4));
      check(!seen.empty() && seen[0].find("not a regular file") != std::string::npos);
      return failures;
    });
    // Opened in the parent, so the value can come from nowhere but the folder on disk.
    EXPECT_EQ(SqlitePreferences(folder).get_int("currentlevel"), 4);
    // symlink_status inspects the entry without opening it. The name follows the planted file, for
    // example "preferences.db-wal.not-a-file-1".
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / (std::string(c.file) + ".not-a-file-1"))));
  }
}

// [SECTION] A store that cannot be written --------------------------------------------------

// Another program's connection to the same database, holding its write lock while it lives.
class LockHolder {
 public:
  // BEGIN EXCLUSIVE takes the write lock at once instead of at the first write. A constructor
  // returns nothing, so tests check locked() before relying on it.
  explicit LockHolder(const fs::path& file) {
    sqlite3_open(file.string().c_str(), &db_);
    locked_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~LockHolder() {
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  bool locked() const { return locked_; }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

TEST_F(SqlitePreferencesTest, AWriteThatCannotCommitIsReportedAsFailedKeptAndRetriedLater) {
  auto store = open_store();
  // A committed 3, to tell apart below from the 4 that stays in memory.
  ASSERT_TRUE(store->set_int("currentlevel", 3));
  {
    LockHolder other(database());
    ASSERT_TRUE(other.locked());
    EXPECT_FALSE(store->set_int("currentlevel", 4));
    EXPECT_FALSE(store->set_string("LevelPassed", "1|1|1|"));
    // The key was not stored, yet its removal counts as a write, which makes three waiting.
    EXPECT_FALSE(store->remove("introplayed"));
    EXPECT_TRUE(logged("cannot save \"currentlevel\""));
    EXPECT_TRUE(logged("3 writes waiting"));
    // The game plays on with what it wrote.
    EXPECT_EQ(store->get_int("currentlevel"), 4);
    EXPECT_EQ(store->get_string("LevelPassed"), "1|1|1|");
    EXPECT_EQ(store->waiting_writes(), 3u);
    // A second store on the folder sees what is committed, not what the first one holds back.
    EXPECT_EQ(SqlitePreferences(folder).get_int("currentlevel"), 3) << "nothing reached the disk";
  }
  // The next write takes every waiting one with it.
  EXPECT_TRUE(store->set_int("isMusicOn", 0));
  EXPECT_EQ(store->waiting_writes(), 0u);
  EXPECT_TRUE(logged("saving works again"));
  // Closed first, so the values read next come from disk.
  store.reset();
  SqlitePreferences reopened(folder);
  EXPECT_EQ(reopened.get_int("currentlevel"), 4);
  EXPECT_EQ(reopened.get_string("LevelPassed"), "1|1|1|");
  EXPECT_EQ(reopened.get_int("isMusicOn"), 0);
}

TEST_F(SqlitePreferencesTest, WritesStillWaitingAreTriedOnceMoreWhenTheStoreCloses) {
  auto store = open_store();
  {
    LockHolder other(database());
    // No write follows the release of the lock, so closing the store is the one occasion left to
    // save this.
    EXPECT_FALSE(store->set_int("Highestlevel", 7));
  }
  store.reset();
  EXPECT_EQ(SqlitePreferences(folder).get_int("Highestlevel"), 7);
}

TEST_F(SqlitePreferencesTest, AStoreLockedAtOpeningIsSaidOnceInPlainWords) {
  // This temporary store creates the database and closes it before the lock is taken.
  SqlitePreferences(folder).set_int("currentlevel", 5);
  LockHolder other(database());
  ASSERT_TRUE(other.locked());
  auto store = open_store();
  EXPECT_TRUE(store->persistent());
  EXPECT_FALSE(store->writable());
  EXPECT_NE(store->notice().find("can be read but not written"), std::string::npos);
  EXPECT_NE(store->notice().find("another program"), std::string::npos);
  // Exactly one line, and it carries the same text as notice(), so the player's message and the
  // log agree.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(store->notice()), std::string::npos);
  EXPECT_EQ(store->get_int("currentlevel"), 5);

  // The counterpart: a store that nobody locks has no notice. Its folder lies beside the test's
  // own, so it is removed by hand.
  SqlitePreferences writable(folder.string() + "-elsewhere");
  EXPECT_TRUE(writable.writable());
  EXPECT_TRUE(writable.notice().empty());
  std::error_code ec;
  fs::remove_all(folder.string() + "-elsewhere", ec);
}

// Another program's connection that keeps even readers out while it lives: an exclusive
// locking mode with a write in progress.
class ReaderLockHolder {
 public:
  explicit ReaderLockHolder(const fs::path& file) {
    sqlite3_open(file.string().c_str(), &db_);
    // The table and row make this a transaction that has really written; the rollback in release()
    // undoes both, so the stored preferences stay as they were.
    locked_ = sqlite3_exec(db_,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                           " CREATE TABLE IF NOT EXISTS held (x); INSERT INTO held VALUES (1);",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~ReaderLockHolder() { release(); }
  void release() {
    // A test may release early and the destructor calls this again, so a second call finds null
    // and does nothing.
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }
  bool locked() const { return locked_; }

 private:
  sqlite3* db_ = nullptr;
  bool locked_ = false;
};

// Adds a clock that moves when a test moves it, so the schedule of retries is tested without
// waiting.
class BusyStoreTest : public SqlitePreferencesTest {
 protected:
  double clock = 100;

  std::unique_ptr<SqlitePreferences> open_busy_store() {
    SqlitePreferences::OpenRetry retry;
    retry.busy_timeout_ms = 20;
    // With the clock at 100, the first retry is due at 100.5. Tests add 0.6 and reach 100.6, just
    // past it.
    retry.delays = {0.5, 1};
    retry.now = [this] { return clock; };
    return std::make_unique<SqlitePreferences>(
        folder, [this](std::string_view line) { lines.emplace_back(line); }, retry);
  }
};

TEST_F(BusyStoreTest, AStoreLockedAtStartIsRetriedOnItsScheduleAndGetsEveryWaitingWrite) {
  // Stored and closed before the lock is taken; the last check of this test looks for it again.
  SqlitePreferences(folder).set_int("Highestlevel", 6);
  ReaderLockHolder other(database());
  ASSERT_TRUE(other.locked());
  auto store = open_busy_store();
  EXPECT_TRUE(store->waiting_to_open());
  EXPECT_TRUE(store->persistent()) << "not a store in memory: it is waited for";
  EXPECT_FALSE(store->writable());
  EXPECT_NE(store->notice().find("held locked by another program"), std::string::npos);
  EXPECT_TRUE(logged("not committed"));

  EXPECT_FALSE(store->set_int("currentlevel", 1)) << "a write that waits is not committed";
  EXPECT_FALSE(store->set_string("LevelPassed", "1|"));
  // The database is still shut, so this is the run's own waiting value.
  EXPECT_EQ(store->get_int("currentlevel"), 1);
  EXPECT_EQ(store->waiting_writes(), 2u);

  other.release();
  // The lock is free, but the clock still stands at 100, so no try is made.
  EXPECT_FALSE(store->retry_open()) << "the next try is not due before 0.5 s";
  EXPECT_TRUE(store->waiting_to_open());
  clock += 0.6;
  // The two writes that waited and this one make the three that the log line below counts.
  EXPECT_TRUE(store->set_int("isMusicOn", 0)) << "the due try opens it and commits everything";
  EXPECT_FALSE(store->waiting_to_open());
  EXPECT_TRUE(store->writable());
  EXPECT_EQ(store->waiting_writes(), 0u);
  EXPECT_TRUE(logged("3 waiting writes are saved"));
  store.reset();

  SqlitePreferences reopened(folder);
  EXPECT_EQ(reopened.get_int("currentlevel"), 1);
  EXPECT_EQ(reopened.get_string("LevelPassed"), "1|");
  EXPECT_EQ(reopened.get_int("Highestlevel"), 6) << "what was stored before is kept";
}

// A run that read defaults because the store was busy played from them; once the store
// opens, its saved progress is not overwritten by what that run made of the defaults.
// A read made after the lock was freed opens the store and reads what it holds.
TEST_F(BusyStoreTest, AStoreThatOpensLateKeepsItsSavedProgressAndAReadOpensItWhenDue) {
  SqlitePreferences(folder).set_int("Highestlevel", 7);
  {
    ReaderLockHolder other(database());
    ASSERT_TRUE(other.locked());
    auto store = open_busy_store();
    EXPECT_EQ(store->get_int("Highestlevel"), std::nullopt) << "busy: the run plays a default";
    // The store holds 7 under this key, so the late opening must drop this 1. It is the one change
    // the log line below counts.
    EXPECT_FALSE(store->set_int("Highestlevel", 1));
    // No saved value stands against this one, so it is written when the store opens.
    EXPECT_FALSE(store->set_int("isMusicOn", 0)) << "a key the store does not hold yet";
    other.release();
    clock += 0.6;
    EXPECT_TRUE(store->retry_open());
    EXPECT_TRUE(logged("its saved progress is kept and this run's 1 change to saved values"));
  }
  {
    SqlitePreferences reopened(folder);
    EXPECT_EQ(reopened.get_int("Highestlevel"), 7) << "the saved progress was overwritten";
    EXPECT_EQ(reopened.get_int("isMusicOn"), 0) << "a new key is still written";
  }

  lines.clear();
  ReaderLockHolder other(database());
  ASSERT_TRUE(other.locked());
  auto store = open_busy_store();
  other.release();
  // The clock goes from 100.6 to 101.2, past the 101.1 at which this store's first retry falls
  // due. No write is made: the read alone has to open it.
  clock += 0.6;
  EXPECT_EQ(store->get_int("Highestlevel"), 7) << "the due try opens the store for the read";
  EXPECT_FALSE(store->waiting_to_open());
}

TEST_F(BusyStoreTest, TheRunsEndTriesOnceMoreAndSaysSoWhenTheWritesAreLost) {
  const struct {
    const char* what;
    bool freed_before_closing;
  } cases[] = {{"freed before closing", true}, {"locked to the end", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);  // each case on a fresh folder
    fs::create_directories(folder);
    lines.clear();
    ReaderLockHolder other(database());
    ASSERT_TRUE(other.locked());
    auto store = open_busy_store();
    EXPECT_FALSE(store->set_int("currentlevel", 2));
    if (c.freed_before_closing) other.release();
    // The clock has not moved, so no retry is due; closing makes its last try regardless of the
    // schedule.
    store.reset();
    // Does nothing when already released. In the other case it frees the file, so that the check
    // below can open it.
    other.release();
    EXPECT_EQ(logged("could not be saved before closing"), !c.freed_before_closing);
    // An absent value in the locked case confirms that the log line told the truth about the lost
    // write.
    EXPECT_EQ(SqlitePreferences(folder).get_int("currentlevel"),
              c.freed_before_closing ? std::optional<std::int32_t>(2) : std::nullopt);
  }
}

// Runs `body` in a child process without the rights of the superuser (who may write to any
// file), so that file permissions hold; the child's exit status is its number of failures.
void as_plain_user(const std::function<int()>& body) {
  // An ordinary user is already bound by file permissions, so the body runs right here.
  if (geteuid() != 0) {
    EXPECT_EQ(body(), 0);
    return;
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user is changed, the process no longer has the right to
    // change its group. Status 100 stands for this failure, well above the seven checks that the
    // body below can fail.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 100) GTEST_SKIP() << "cannot drop the superuser's rights";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "checks that failed in the child";
}

TEST_F(SqlitePreferencesTest, AReadOnlyStoreIsReadSaidOnceAndNeverReportsAWriteAsDone) {
  const struct {
    const char* what;
    // In the second case the file itself may be written, but SQLite cannot create its companion
    // files in a folder without write permission.
    mode_t file_mode;
    mode_t folder_mode;
  } cases[] = {{"a read-only file", 0444, 0777}, {"a read-only folder", 0666, 0555}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder);  // each case on a fresh folder
    fs::create_directories(folder);
    // Written before the permissions are taken away, so there is something to read.
    SqlitePreferences(folder).set_int("currentlevel", 6);
    chmod(database().c_str(), c.file_mode);
    chmod(folder.c_str(), c.folder_mode);
    as_plain_user([&] {
      std::vector<std::string> seen;
      SqlitePreferences store(folder, [&](std::string_view line) { seen.emplace_back(line); });
      int failures = 0;
      auto check = [&failures](bool ok) { failures += ok ? 0 : 1; };
      check(store.persistent());
      check(!store.writable());
      check(store.notice().find("it is read-only") != std::string::npos);
      // One line for the opening; the count is taken before the refused write.
      check(seen.size() == 1);
      check(store.get_int("currentlevel") == 6);
      check(!store.set_int("currentlevel", 7));
      // The refused 7 is what this run goes on with, while the check after the child finds 6 still
      // on disk.
      check(store.get_int("currentlevel") == 7);
      return failures;
    });
    // Removing a file needs write permission on its folder, not on the file, so this lets the next
    // case and the cleanup delete everything.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(SqlitePreferences(folder).get_int("currentlevel"), 6);
  }
}

// [SECTION] Tampered values ------------------------------------------------------------------

TEST_F(SqlitePreferencesTest, AValueThatIsNotWhatItsRowSaysReadsAsAbsent) {
  // Rows another program could have written: the type column, then the value, as SQL.
  const struct {
    // The rows that read back show the codes: 0 for an integer, 1 for a float, 2 for text.
    // 1099511627776 is 2^40, which would pass for type 0 if cut to 32 bits, as 0.5 would if
    // rounded down.
    const char* type;
    // 4294967298 is 2^32 + 2 and would read as 2 if cut to 32 bits; -2147483649 is one below the
    // smallest integer allowed; 1e300 is beyond a float.
    const char* value;
    // What each getter must return; an empty optional means that the value reads as absent.
    std::optional<std::int32_t> as_int;
    std::optional<float> as_float;
    std::optional<std::string> as_string;
  } cases[] = {
      {"0", "2147483647", 2147483647, {}, {}},
      {"0", "-2147483648", -2147483647 - 1, {}, {}},
      {"0", "4294967298", {}, {}, {}},
      {"0", "9223372036854775807", {}, {}, {}},
      {"0", "-2147483649", {}, {}, {}},
      {"0", "'3'", {}, {}, {}},
      {"0", "3.5", {}, {}, {}},
      {"0", "3.0", {}, {}, {}},
      {"0", "x'03'", {}, {}, {}},
      {"0", "NULL", {}, {}, {}},
      {"1099511627776", "1", {}, {}, {}},
      {"'int'", "1", {}, {}, {}},
      {"0.5", "1", {}, {}, {}},
      {"-1", "1", {}, {}, {}},
      {"3", "1", {}, {}, {}},
      {"1", "0.5", {}, 0.5f, {}},
      {"1", "1e300", {}, {}, {}},
      {"1", "2", {}, {}, {}},
      {"1", "'0.5'", {}, {}, {}},
      {"2", "'1|0|'", {}, {}, "1|0|"},
      {"2", "7", {}, {}, {}},
      {"2", "x'31'", {}, {}, {}},
      {"2", "NULL", {}, {}, {}},
  };
  { SqlitePreferences create(folder); }
  // The store above made the table and closed. This plain connection then writes rows without the
  // store's checks.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database().string().c_str(), &db), SQLITE_OK);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Type and value are spliced in as SQL, so the literal decides what is stored: '3' is text,
    // x'03' a blob and 3 an integer.
    const std::string sql = "INSERT INTO preferences VALUES ('k" + std::to_string(i) + "', " +
                            cases[i].type + ", " + cases[i].value + ");";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }
  sqlite3_close(db);

  auto store = open_store();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string key = "k" + std::to_string(i);
    SCOPED_TRACE(std::string("type ") + c.type + ", value " + c.value);
    // Each row is read through all three getters, so a good integer must also be absent as a float
    // and as a string.
    EXPECT_EQ(store->get_int(key), c.as_int);
    EXPECT_EQ(store->get_float(key), c.as_float);
    EXPECT_EQ(store->get_string(key), c.as_string);
    EXPECT_TRUE(store->has(key)) << "the key is there, its value is not";
  }
}

TEST_F(SqlitePreferencesTest, ATamperedLevelIsRepairedWithALogLineAsAnyUnreadableValue) {
  { SqlitePreferences create(folder); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database().string().c_str(), &db), SQLITE_OK);
  // Both numbers are whole but do not fit 32 bits: cut down, 4294967298 would pass for level 2 and
  // 9223372036854775807 for -1.
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO preferences VALUES ('currentlevel', 0, 4294967298),"
                         " ('Highestlevel', 0, 9223372036854775807);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);

  auto store = open_store();
  Log log;
  std::vector<std::string> game_lines;
  log.add_listener([&](std::string_view line) { game_lines.emplace_back(line); });
  // Datamanager keeps its values in statics that outlast a test, so it is reset before use, and
  // again below before `store` and `log` go.
  game::Datamanager::reset();
  game::Datamanager::attach(*store, &log);
  game::Datamanager::Loaddata();
  // Both levels come out as 1, not as a truncated form of the stored number.
  EXPECT_EQ(game::Datamanager::Currentlevel, 1);
  EXPECT_EQ(game::Datamanager::Highestlevel, 1);
  game::Datamanager::reset();
  // One line for each repaired key, in the order in which they are checked below.
  ASSERT_EQ(game_lines.size(), 2u);
  EXPECT_NE(game_lines[0].find("\"currentlevel\" is not an integer"), std::string::npos);
  EXPECT_NE(game_lines[1].find("\"Highestlevel\" is not an integer"), std::string::npos);
  EXPECT_EQ(store->get_int("currentlevel"), 1) << "repaired in the store";
}

}  // namespace
}  // namespace engine
