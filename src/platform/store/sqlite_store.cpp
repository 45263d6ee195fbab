// The save: an SQLite file in WAL mode with one row per key. Reads come from a copy loaded
// at open; every write is committed (and synced) before setInt returns, and a write the disk
// refuses is kept in memory and committed with the next one.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

#include "platform/log.h"
#include "platform/store.h"
#include "platform/store/sqlite_db.h"
#include "platform/store/sqlite_table.h"

namespace gallop {

namespace {

namespace fs = std::filesystem;

constexpr const char* kCreateStore = "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";

// ---- one game per save ----------------------------------------------------------------------

// An exclusive flock on `<save>.lock`. The system drops it when the process ends, however it
// ends, so a lock file left by a killed game never blocks the next one.
class SaveLock {
 public:
  static std::optional<SaveLock> acquire(const fs::path& save, std::string& error) {
    const fs::path path = save.string() + ".lock";
    for (int attempt = 0; attempt < 5; ++attempt) {
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (fd < 0) {
        error = "cannot make its lock file " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
      }
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
          const std::string holder = readPid(fd);
          error = "it is in use by another copy of the game (" +
                  (holder.empty() ? std::string("another process") : "process " + holder) + ")";
        } else {
          error = "cannot lock " + path.string() + ": " + std::strerror(err);
        }
        ::close(fd);
        return std::nullopt;
      }
      // The holder before us may have removed the file between our open and our lock: the
      // lock counts only on the file that is still there.
      struct stat held {};
      struct stat named {};
      if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
          held.st_dev == named.st_dev) {
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) {
          [[maybe_unused]] const ssize_t n = ::pwrite(fd, pid.data(), pid.size(), 0);  // the lock holds without it
        }
        return SaveLock(fd, path);
      }
      ::close(fd);
    }
    error = "cannot lock " + path.string() + ": it keeps changing";
    return std::nullopt;
  }

  SaveLock(SaveLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}
  SaveLock& operator=(SaveLock&&) = delete;
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;
  ~SaveLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());  // still held: the next game finds no file, or a fresh one
    ::close(fd_);
  }

 private:
  SaveLock(int fd, fs::path path) : fd_(fd), path_(std::move(path)) {}

  static std::string readPid(int fd) {
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string text(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const bool digits = !text.empty() && text.size() < 12 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? text : std::string();
  }

  int fd_ = -1;
  fs::path path_;
};

// ---- the table's shape ----------------------------------------------------------------------

using sqlite::columnsOf;
using Column = sqlite::ColumnInfo;

// What differs from `key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL`; empty when
// nothing does.
std::string verifyStoreTable(sqlite3* db) {
  const std::vector<Column> cols = columnsOf(db, "store");
  const Column* key = nullptr;
  const Column* value = nullptr;
  std::vector<std::string> other;
  for (const Column& c : cols) {
    if (c.name == "key") {
      key = &c;
    } else if (c.name == "value") {
      value = &c;
    } else {
      other.push_back(c.name);
    }
  }
  std::vector<std::string> wrong;
  if (!key || !value) {
    std::string names;
    for (const Column& c : cols) names += (names.empty() ? "" : ", ") + c.name;
    return "its store table has no key and value columns (it has " + (names.empty() ? "none" : names) + ")";
  }
  const int pkColumns =
      static_cast<int>(std::count_if(cols.begin(), cols.end(), [](const Column& c) { return c.pk > 0; }));
  if (key->pk != 1 || pkColumns != 1) wrong.emplace_back("lacks its primary key on key");
  if (key->type != "TEXT") wrong.push_back("has key of type " + (key->type.empty() ? "none" : key->type));
  if (value->type != "INTEGER") wrong.push_back("has value of type " + (value->type.empty() ? "none" : value->type));
  if (!key->notNull || !value->notNull) wrong.emplace_back("allows empty (NULL) keys or values");
  if (!other.empty()) {
    std::string names;
    for (const std::string& n : other) names += (names.empty() ? "" : ", ") + n;
    wrong.push_back("has other columns (" + names + ")");
  }
  if (wrong.empty()) return {};
  std::string text = "its store table ";
  for (std::size_t i = 0; i < wrong.size(); ++i) text += (i == 0 ? "" : ", ") + wrong[i];
  return text;
}

int clampToInt(long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); }

// A stored value as the game's integer, when it is one.
std::optional<int> readValue(sqlite3_stmt* row, int col) {
  switch (sqlite3_column_type(row, col)) {
    case SQLITE_INTEGER:
      return clampToInt(sqlite3_column_int64(row, col));
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(row, col);
      if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
      return static_cast<int>(std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
      const int n = sqlite3_column_bytes(row, col);
      long long v = 0;
      auto [end, ec] = std::from_chars(p, p + n, v);
      if (ec != std::errc{} || end != p + n) return std::nullopt;
      return clampToInt(v);
    }
    default:
      return std::nullopt;
  }
}

// Moves the old table aside, makes the current one and copies every row that reads as a
// key and a whole number, later rows winning over earlier ones of the same key. The old
// table is dropped when every row came across, else kept under its new name.
int repairStoreTable(sqlite3* db, std::string& report) {
  std::string aside = "store_before_repair";
  for (int n = 2;; ++n) {
    long long taken = 0;
    sqlite::Statement q(db, "SELECT count(*) FROM sqlite_master WHERE name = ?1");
    q.bindText(1, aside);
    if (q.step() == SQLITE_ROW) taken = sqlite3_column_int64(q.get(), 0);
    q.reset();
    if (!taken) break;
    aside = "store_before_repair_" + std::to_string(n);
  }
  if (int rc = sqlite::exec(db, ("ALTER TABLE store RENAME TO \"" + aside + "\"").c_str()); rc != SQLITE_OK) return rc;
  if (int rc = sqlite::exec(db, kCreateStore); rc != SQLITE_OK) return rc;

  bool hasColumns = false;
  for (const Column& c : columnsOf(db, aside)) hasColumns |= c.name == "key";
  long long rows = 0;
  long long unread = 0;
  std::map<std::string, int> values;
  if (hasColumns) {
    // Rowid order is insertion order for a table without a key of its own.
    sqlite::Statement read(db, "SELECT key, value FROM \"" + aside + "\" ORDER BY rowid");
    if (!read.valid()) read = sqlite::Statement(db, "SELECT key, value FROM \"" + aside + "\"");
    if (!read.valid()) return sqlite3_errcode(db);
    int rc = SQLITE_ROW;
    while ((rc = read.step()) == SQLITE_ROW) {
      ++rows;
      const auto v = readValue(read.get(), 1);
      if (sqlite3_column_type(read.get(), 0) == SQLITE_NULL || !v) {
        ++unread;
        continue;
      }
      values[read.columnText(0)] = *v;
    }
    if (rc != SQLITE_DONE) return rc;
  } else {
    sqlite::Statement count(db, "SELECT count(*) FROM \"" + aside + "\"");
    if (count.step() == SQLITE_ROW) rows = sqlite3_column_int64(count.get(), 0);
    count.reset();
    unread = rows;
  }
  sqlite::Statement insert(db, "INSERT INTO store (key, value) VALUES (?1, ?2)");
  if (!insert.valid()) return sqlite3_errcode(db);
  for (const auto& [key, value] : values) {
    insert.bindText(1, key);
    insert.bindInt(2, value);
    if (int rc = insert.step(); rc != SQLITE_DONE) return rc;
  }
  report = "read " + std::to_string(values.size()) + " value" + (values.size() == 1 ? "" : "s") +
           " into the current layout";
  if (unread > 0) {
    report += "; " + std::to_string(unread) + " of its " + std::to_string(rows) +
              " rows could not be read and are kept in its table " + aside;
    return SQLITE_OK;
  }
  return sqlite::exec(db, ("DROP TABLE \"" + aside + "\"").c_str());
}

// ---- the store ------------------------------------------------------------------------------

class SqliteStore final : public Store {
 public:
  SqliteStore(sqlite::Db db, fs::path file, Log& log)
      : db_(std::move(db)),
        file_(std::move(file)),
        log_(log),
        upsert_(db_.get(),
                "INSERT INTO store (key, value) VALUES (?1, ?2) "
                "ON CONFLICT (key) DO UPDATE SET value = excluded.value") {}

  // Loads every row; on failure returns the SQLite result code and sets `problem`.
  int load(std::string& problem) {
    sqlite::Statement all(db_.get(), "SELECT key, value FROM store");
    if (!all.valid()) {
      problem = sqlite3_errmsg(db_.get());
      return sqlite3_errcode(db_.get());
    }
    int rc = SQLITE_ROW;
    while ((rc = all.step()) == SQLITE_ROW) {
      values_[all.columnText(0)] = clampToInt(sqlite3_column_int64(all.get(), 1));
    }
    if (rc != SQLITE_DONE) {
      problem = sqlite3_errmsg(db_.get());
      return rc;
    }
    if (!upsert_.valid()) {
      problem = sqlite3_errmsg(db_.get());
      return sqlite3_errcode(db_.get()) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db_.get());
    }
    return SQLITE_OK;
  }

  void hold(SaveLock lock) { lock_.emplace(std::move(lock)); }

  int getInt(std::string_view key) const override {
    auto it = values_.find(key);
    return it == values_.end() ? 0 : it->second;
  }

  void setInt(std::string_view key, int value) override {
    auto it = values_.find(key);
    const bool changed = it == values_.end() || it->second != value;
    if (!changed && unsaved_.empty()) return;  // nothing new to make durable
    if (it == values_.end()) {
      values_.emplace(std::string(key), value);
    } else {
      it->second = value;
    }
    if (changed) unsaved_.emplace(key);
    if (inBatch()) return;  // written with the rest of the batch
    write();  // with whatever earlier writes left unsaved
  }

  bool hasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }
  std::map<std::string, int, std::less<>> all() const override { return values_; }

  std::vector<std::string> unsavedKeys() const override { return {unsaved_.begin(), unsaved_.end()}; }

  ~SqliteStore() override { closeTables(); }  // before the connection they use

  bool flush() override {
    bool all = true;
    for (const auto& [name, t] : tables()) all &= t->flush();
    if (unsaved_.empty()) return all;
    write();
    return all && unsaved_.empty();
  }

  std::string unsavedSummary() const override {
    std::string out;
    if (!unsaved_.empty()) {
      std::string keys;
      for (const std::string& k : unsaved_) keys += (keys.empty() ? "\"" : ", \"") + sqlite::printable(k) + "\"";
      out = "progress not saved to " + file_.string() + ": " + keys + " (" + sqlite::printable(problem_) + ")";
    }
    for (const auto& [name, t] : tables()) {
      if (std::string line = t->unsavedSummary(); !line.empty()) out += (out.empty() ? "" : "; ") + line;
    }
    return out;
  }

 protected:
  std::unique_ptr<SaveTable> makeTable(const TableLayout& layout) override {
    return openSqliteTable(db_.get(), file_, layout, log_);
  }
  void commitBatch() override {
    if (!unsaved_.empty()) write();
  }

 private:
  // Commits every unsaved key in one transaction; on failure they all stay unsaved, the
  // values stay in memory and the next write tries again.
  void write() {
    const bool several = unsaved_.size() > 1;
    int rc = several ? sqlite::exec(db_.get(), "BEGIN IMMEDIATE") : SQLITE_OK;
    for (auto k = unsaved_.begin(); rc == SQLITE_OK && k != unsaved_.end(); ++k) {
      upsert_.bindText(1, *k);
      upsert_.bindInt(2, values_.find(*k)->second);
      rc = upsert_.step();
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    if (rc == SQLITE_OK && several) rc = sqlite::exec(db_.get(), "COMMIT");
    if (rc == SQLITE_OK) {
      if (!problem_.empty()) log_.info("The save " + file_.string() + " is written again");
      unsaved_.clear();
      problem_.clear();
      return;
    }
    problem_ = sqlite3_errmsg(db_.get());
    if (several) sqlite::exec(db_.get(), "ROLLBACK");
    // The value stays readable for this run; the player must not think it was kept.
    std::string keys;
    for (const std::string& k : unsaved_) keys += (keys.empty() ? "\"" : ", \"") + sqlite::printable(k) + "\"";
    log_.error("Could not save " + keys + " to " + file_.string() + ": " + sqlite::printable(problem_) +
               "; kept for this run, tried again at the next save");
  }

  std::optional<SaveLock> lock_;  // released last, after the connection is closed
  sqlite::Db db_;
  fs::path file_;
  Log& log_;  // never used from the destructor: the log may already be gone
  sqlite::Statement upsert_;
  std::map<std::string, int, std::less<>> values_;
  std::set<std::string, std::less<>> unsaved_;
  std::string problem_;  // why the last write failed
};

}  // namespace

std::unique_ptr<Store> openSqliteStore(const fs::path& file, Log& log, std::string* refusal) {
  // The folders this opening makes, innermost first: a refused opening takes them away again.
  std::vector<fs::path> madeFolders;
  std::error_code ec;
  for (fs::path p = file.parent_path(); !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
    madeFolders.push_back(p);
    if (p == p.parent_path()) break;
  }
  std::optional<SaveLock> lock;
  auto refuse = [&](const std::string& message) -> std::unique_ptr<Store> {
    lock.reset();
    for (const fs::path& p : madeFolders) fs::remove(p, ec);  // only when empty
    if (refusal) {
      *refusal = message;
    } else {
      log.error(message);
    }
    return nullptr;
  };
  if (!madeFolders.empty()) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      return refuse("Could not open the save " + file.string() + ": cannot make its folder " +
                    file.parent_path().string() + ": " + ec.message());
    }
  }
  std::string why;
  if (std::optional<SaveLock> got = SaveLock::acquire(file, why)) lock.emplace(std::move(*got));
  if (!lock) return refuse("Could not open the save " + file.string() + ": " + sqlite::printable(why));
  const sqlite::TableUse use{"save", "store", kCreateStore, verifyStoreTable, repairStoreTable};
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string refused;
    sqlite::Db db = sqlite::openChecked(file, use, log, &refused);
    if (!db) return refuse(refused);
    auto store = std::make_unique<SqliteStore>(std::move(db), file, log);
    std::string problem;
    const int rc = store->load(problem);
    if (rc == SQLITE_OK) {
      store->hold(std::move(*lock));
      return store;
    }
    store.reset();
    if (!sqlite::damagedFile(rc) || attempt == 1) {
      return refuse("Could not read the save " + file.string() + ": " + sqlite::printable(problem) +
                    "; the file is left as it was");
    }
    // Readable header, damaged rows: moved aside like any other damaged save.
    std::string error;
    const fs::path moved = sqlite::moveAside(file, error);
    if (moved.empty()) {
      return refuse("The save " + file.string() + " is damaged (" + sqlite::printable(problem) +
                    ") and could not be moved aside: " + error);
    }
    log.error("The save " + file.string() + " is damaged (" + sqlite::printable(problem) + "); moved it to " +
              moved.string() + " and started a fresh one");
  }
  return nullptr;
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
