// The save: an SQLite file in WAL mode with one row per key. Reads come from a copy loaded
// at open; every write is committed (and synced) before setInt returns.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "platform/log.h"
#include "platform/store.h"
#include "platform/store/sqlite_db.h"

namespace gallop {

namespace {

namespace fs = std::filesystem;

std::string verifyStoreTable(sqlite3* db) {
  sqlite::Statement probe(db, "SELECT key, value FROM store LIMIT 0");
  return probe.valid() ? std::string() : "its store table has another shape";
}

class SqliteStore final : public Store {
 public:
  SqliteStore(sqlite::Db db, fs::path file, Log& log)
      : db_(std::move(db)),
        file_(std::move(file)),
        log_(log),
        upsert_(db_.get(),
                "INSERT INTO store (key, value) VALUES (?1, ?2) "
                "ON CONFLICT (key) DO UPDATE SET value = excluded.value") {}

  // Loads every row; false when the table cannot be read through.
  bool load(std::string& problem) {
    sqlite::Statement all(db_.get(), "SELECT key, value FROM store");
    if (!all.valid()) {
      problem = sqlite3_errmsg(db_.get());
      return false;
    }
    int rc = SQLITE_ROW;
    while ((rc = all.step()) == SQLITE_ROW) {
      const long long v = sqlite3_column_int64(all.get(), 1);
      values_[all.columnText(0)] = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    }
    if (rc != SQLITE_DONE) {
      problem = sqlite3_errmsg(db_.get());
      return false;
    }
    if (!upsert_.valid()) {
      problem = sqlite3_errmsg(db_.get());
      return false;
    }
    return true;
  }

  int getInt(std::string_view key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }

  void setInt(std::string_view key, int value) override {
    auto it = values_.find(key);
    if (it != values_.end() && it->second == value) return;  // nothing new to make durable
    if (it == values_.end()) {
      values_.emplace(std::string(key), value);
    } else {
      it->second = value;
    }
    upsert_.bindText(1, key);
    upsert_.bindInt(2, value);
    const int rc = upsert_.step();
    if (rc != SQLITE_DONE) {
      // The value stays readable for this run; the player must not think it was kept.
      log_.error("Could not save \"" + sqlite::printable(key) + "\" to " + file_.string() + ": " +
                 sqlite3_errmsg(db_.get()));
    }
  }

  bool hasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  std::map<std::string, int, std::less<>> all() const override { return values_; }

 private:
  sqlite::Db db_;
  fs::path file_;
  Log& log_;  // never used from the destructor: the log may already be gone
  sqlite::Statement upsert_;
  std::map<std::string, int, std::less<>> values_;
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const fs::path& file, Log& log) {
  const sqlite::TableUse use{
      "save", "store", "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)",
      verifyStoreTable};
  sqlite::Db db = sqlite::openChecked(file, use, log);
  if (!db) return nullptr;
  auto store = std::make_unique<SqliteStore>(std::move(db), file, log);
  std::string problem;
  if (store->load(problem)) return store;

  // Readable header, unreadable rows: same treatment as any other broken save.
  store.reset();
  std::string error;
  const fs::path moved = sqlite::moveAside(file, error);
  if (moved.empty()) {
    log.error("The save " + file.string() + " is not readable (" + sqlite::printable(problem) +
              ") and could not be moved aside: " + error);
    return nullptr;
  }
  log.error("The save " + file.string() + " is not readable (" + sqlite::printable(problem) + "); moved it to " +
            moved.string() + " and started a fresh one");
  db = sqlite::openChecked(file, use, log);
  if (!db) return nullptr;
  store = std::make_unique<SqliteStore>(std::move(db), file, log);
  return store->load(problem) ? std::move(store) : nullptr;
}

fs::path defaultDataFolder() {
  // Relative values are to be ignored, as the XDG base directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "gallop";
  const char* home = std::getenv("HOME");
  std::string fromPasswd;
  if (!home || !*home) {
    passwd pw{};
    passwd* found = nullptr;
    std::string buf(16384, '\0');
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
      fromPasswd = found->pw_dir;
      home = fromPasswd.c_str();
    }
  }
  if (!home || !*home) return fs::path(".") / "gallop";
  return fs::path(home) / ".local" / "share" / "gallop";
}

}  // namespace gallop
