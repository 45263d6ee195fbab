#include "platform/store/sqlite_db.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/log.h"

namespace gallop::sqlite {

namespace fs = std::filesystem;

// ---- Statement ------------------------------------------------------------------------------

Statement::Statement(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) == SQLITE_OK) {
    stmt_.reset(raw);
  } else {
    sqlite3_finalize(raw);
  }
}

void Statement::bindText(int index, std::string_view text) {
  sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void Statement::bindInt(int index, long long value) { sqlite3_bind_int64(stmt_.get(), index, value); }
void Statement::bindDouble(int index, double value) { sqlite3_bind_double(stmt_.get(), index, value); }
void Statement::bindBlob(int index, const void* data, std::size_t bytes) {
  // A zero-length blob is still a blob, not NULL: SQLite needs a non-null pointer for that.
  static const char kEmpty = 0;
  sqlite3_bind_blob64(stmt_.get(), index, bytes ? data : &kEmpty, bytes, SQLITE_TRANSIENT);
}

int Statement::step() {
  if (!stmt_) return SQLITE_MISUSE;
  const int rc = sqlite3_step(stmt_.get());
  if (rc != SQLITE_ROW) reset();
  return rc;
}

void Statement::reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

std::string Statement::columnText(int col) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), col));
  const int bytes = sqlite3_column_bytes(stmt_.get(), col);
  return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::vector<ColumnInfo> columnsOf(sqlite3* db, const std::string& table) {
  std::vector<ColumnInfo> out;
  Statement info(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info(?1)");
  if (!info.valid()) return out;
  info.bindText(1, table);
  while (info.step() == SQLITE_ROW) {
    out.push_back({info.columnText(0), info.columnText(1), sqlite3_column_int(info.get(), 2) != 0,
                   sqlite3_column_int(info.get(), 3)});
  }
  return out;
}

// ---- opening --------------------------------------------------------------------------------

bool damagedFile(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace {

enum class Outcome { Ok, NotReadable, Fatal };

// A full disk, an I/O error, a busy or locked file, a permission problem say nothing about the
// file's contents: a save is never moved aside for them.
Outcome classify(int rc) { return damagedFile(rc) ? Outcome::NotReadable : Outcome::Fatal; }

std::string describe(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  std::string text = msg && *msg && std::string_view(msg) != "not an error" ? msg : sqlite3_errstr(rc);
  if (const int sys = db ? sqlite3_system_errno(db) : 0; sys != 0) text += " (" + std::string(std::strerror(sys)) + ")";
  return text;
}

// First column of the first row as an integer or text.
int queryRow(sqlite3* db, std::string_view sql, long long* asInt, std::string* asText,
             std::string_view bind = {}) {
  Statement s(db, sql);
  if (!s.valid()) return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
  if (!bind.empty()) s.bindText(1, bind);
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    if (asInt) *asInt = sqlite3_column_int64(s.get(), 0);
    if (asText) *asText = s.columnText(0);
    s.reset();
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Every line of the quick check, one after another ("ok" alone when the file is sound).
int checkPages(sqlite3* db, std::string& report) {
  Statement s(db, "PRAGMA quick_check");
  if (!s.valid()) return sqlite3_errcode(db) == SQLITE_OK ? SQLITE_ERROR : sqlite3_errcode(db);
  report.clear();
  int rc = SQLITE_ROW;
  while ((rc = s.step()) == SQLITE_ROW) {
    if (!report.empty()) report += '\n';
    report += s.columnText(0);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The check reports a page it could not read as "unable to get the page. error code=N": the
// first such code that says nothing about the file's contents (an I/O error, a full disk),
// or SQLITE_OK when every problem it found is in the file itself.
int pageReadFailure(std::string_view report) {
  constexpr std::string_view kMark = "error code=";
  for (std::size_t at = report.find(kMark); at != std::string_view::npos; at = report.find(kMark, at + 1)) {
    int code = 0;
    const char* first = report.data() + at + kMark.size();
    const auto [end, ec] = std::from_chars(first, report.data() + report.size(), code);
    if (ec == std::errc{} && end != first && code != SQLITE_OK && !damagedFile(code)) return code;
  }
  return SQLITE_OK;
}

// SQLite opens a file it may not write read-only without a word, and a read-only connection
// to a WAL database still makes its -wal and -shm files. Ask the system first.
std::string notWritable(const fs::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::string path = file.string() + suffix;
    std::error_code ec;
    if (*suffix && !fs::exists(fs::symlink_status(path, ec))) continue;
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
      ::close(fd);
      continue;
    }
    const int err = errno;
    const std::string which = *suffix ? "its " + std::string(suffix + 1) + " file " + path : "the file";
    if (err == EACCES || err == EPERM || err == EROFS) return which + " is read-only (" + std::strerror(err) + ")";
    return which + " cannot be opened for writing (" + std::strerror(err) + ")";
  }
  return {};
}

#if defined(__EMSCRIPTEN__)
// In the browser the file lives in memory and IndexedDB keeps copies of it (IDBFS). A copy
// picks the files that changed at one moment and reads them a little later, while the game
// runs on. With a write-ahead log a commit lives in two files (the log, and the database once
// the log is checkpointed), so a copy could pair a database and a log of different moments.
// With a rollback journal the journal exists only inside a transaction, which never spans
// the page's events: whenever a copy reads the file, it holds whole commits only. A tab
// killed at any moment therefore leaves the last stored copy whole.
constexpr const char* kJournalMode = "PRAGMA journal_mode = DELETE";
constexpr const char* kJournalName = "delete";
constexpr const char* kJournalWhat = "a rollback journal";
#else
constexpr const char* kJournalMode = "PRAGMA journal_mode = WAL";
constexpr const char* kJournalName = "wal";
constexpr const char* kJournalWhat = "write-ahead logging";
#endif

Outcome tryOpen(const fs::path& file, const TableUse& use, Db& out, std::string& problem, std::string& report) {
  std::error_code ec;
  const bool existed = fs::exists(file, ec);
  if (existed && !fs::is_regular_file(file, ec)) {
    problem = "it is not a regular file";
    return Outcome::Fatal;
  }
  if (existed) {
    if (problem = notWritable(file); !problem.empty()) return Outcome::Fatal;
  }
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (existed ? 0 : SQLITE_OPEN_CREATE);
  const int openRc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
  Db db(raw);
  if (openRc != SQLITE_OK) {
    problem = describe(db.get(), openRc);
    return existed ? classify(openRc) : Outcome::Fatal;
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), 2000);

  auto fail = [&](int rc, std::string what) {
    problem = what.empty() ? describe(db.get(), rc) : std::move(what);
    return classify(rc);
  };

  long long appId = 0;
  long long tables = 0;
  long long hasTable = 0;
  std::string check;
  if (int rc = queryRow(db.get(), "PRAGMA application_id", &appId, nullptr); rc != SQLITE_OK) return fail(rc, {});
  if (int rc = queryRow(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table'", &tables, nullptr);
      rc != SQLITE_OK) {
    return fail(rc, {});
  }
  if (int rc = checkPages(db.get(), check); rc != SQLITE_OK) return fail(rc, {});
  if (check != "ok") {
    // A page the disk would not give is the disk's fault, not the file's.
    if (const int rc = pageReadFailure(check); rc != SQLITE_OK) {
      problem = std::string("the disk failed while reading it: ") + sqlite3_errstr(rc);
      return Outcome::Fatal;
    }
    // The report lists every bad page; its start says enough.
    std::replace(check.begin(), check.end(), '\n', ' ');
    if (check.size() > 160) check = check.substr(0, 160) + "...";
    problem = "integrity check: " + check;
    return Outcome::NotReadable;
  }
  if (int rc = queryRow(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
                        &hasTable, nullptr, use.table);
      rc != SQLITE_OK) {
    return fail(rc, {});
  }
  // Another program's database is sound: it is left alone, never taken over nor moved.
  // Files of this game carry its mark. Early versions wrote none: a file without it is taken
  // as ours only when our table is there in exactly our shape (and then marked); a table of
  // that name in another shape is someone else's.
  const bool fresh = appId == 0 && tables == 0;
  if (!fresh && appId != kApplicationId && !(appId == 0 && hasTable)) {
    problem = "it is another program's database, not a file of this game";
    return Outcome::Fatal;
  }
  std::string wrongShape;
  if (hasTable && use.verify) {
    wrongShape = use.verify(db.get());
    if (!wrongShape.empty() && appId == 0) {
      problem = "it is another program's database, not a file of this game (it has no mark of this game and " +
                wrongShape + ")";
      return Outcome::Fatal;
    }
    if (!wrongShape.empty() && !use.repair) {
      problem = wrongShape;
      return Outcome::Fatal;
    }
  }
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    problem = "the file is read-only";
    return Outcome::Fatal;
  }

  std::string mode;
  if (int rc = queryRow(db.get(), kJournalMode, nullptr, &mode); rc != SQLITE_OK) return fail(rc, {});
  if (mode != kJournalName) {
    problem = std::string("cannot switch to ") + kJournalWhat + " (journal mode " + mode + ")";
    return Outcome::Fatal;
  }
  // Every commit reaches the disk before it returns: no progress is lost to a crash.
  if (int rc = exec(db.get(), "PRAGMA synchronous = FULL"); rc != SQLITE_OK) return fail(rc, {});

  if (!hasTable || !wrongShape.empty() || appId == 0) {
    if (int rc = exec(db.get(), "BEGIN IMMEDIATE"); rc != SQLITE_OK) return fail(rc, {});
    int rc = SQLITE_OK;
    if (appId == 0) rc = exec(db.get(), ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    if (rc == SQLITE_OK && !hasTable) rc = exec(db.get(), use.createSql.c_str());
    std::string repaired;
    if (rc == SQLITE_OK && !wrongShape.empty()) rc = use.repair(db.get(), repaired);
    if (rc == SQLITE_OK) rc = exec(db.get(), "COMMIT");
    if (rc != SQLITE_OK) {
      const Outcome o = fail(rc, {});
      exec(db.get(), "ROLLBACK");
      return o;
    }
    if (!wrongShape.empty()) report = wrongShape + "; " + repaired;
  }
  out = std::move(db);
  return Outcome::Ok;
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::array<char, 32> buf{};
  std::strftime(buf.data(), buf.size(), "%Y%m%d-%H%M%S", &local);
  return buf.data();
}

bool taken(const fs::path& p) {
  std::error_code ec;
  auto taken1 = [&](const std::string& s) { return fs::exists(fs::symlink_status(s, ec)); };
  return taken1(p.string()) || taken1(p.string() + "-wal") || taken1(p.string() + "-shm");
}

// What an opening attempt may leave behind: folders, the file and its companions that were
// not there before it.
class Traces {
 public:
  explicit Traces(const fs::path& file) : file_(file) {
    std::error_code ec;
    for (fs::path p = file.parent_path(); !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
      folders_.push_back(p);
      if (p == p.parent_path()) break;
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (!fs::exists(fs::symlink_status(file.string() + suffix, ec))) absent_.emplace_back(suffix);
    }
  }
  // Removes what was not there before; the connection must be closed.
  void removeNew() const {
    std::error_code ec;
    for (const std::string& suffix : absent_) fs::remove(file_.string() + suffix, ec);
    for (const fs::path& p : folders_) fs::remove(p, ec);  // only when empty
  }

 private:
  fs::path file_;
  std::vector<fs::path> folders_;  // innermost first
  std::vector<std::string> absent_;
};

}  // namespace

fs::path moveAside(const fs::path& file, std::string& error) {
  const std::string base = file.string() + ".corrupt-" + timestamp();
  fs::path target;
  for (int n = 1; n < 10000 && target.empty(); ++n) {
    fs::path candidate = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    if (!taken(candidate)) target = std::move(candidate);
  }
  if (target.empty()) {
    error = "no free name next to it";
    return {};
  }
  std::error_code ec;
  fs::rename(file, target, ec);
  if (ec) {
    error = ec.message();
    return {};
  }
  // A write-ahead log left beside a fresh file would be replayed into it: it goes too.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path from = file.string() + suffix;
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, target.string() + suffix, ec);
    if (ec && std::string_view(suffix) == "-wal") {
      error = "moved the file to " + target.string() + " but not its write-ahead log: " + ec.message();
      return {};
    }
    if (ec) fs::remove(from, ec);  // the shared-memory index is rebuilt from the log
  }
  return target;
}

Db openChecked(const fs::path& file, const TableUse& use, Log& log, std::string* refusal) {
  // After a damaged file was moved aside, what the second attempt makes is new again.
  std::optional<Traces> before(std::in_place, file);
  auto refuse = [&](const std::string& message) {
    before->removeNew();
    if (refusal) {
      *refusal = message;
    } else {
      log.error(message);
    }
    return Db{};
  };
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    return refuse("Could not create the folder of the " + use.what + " " + file.parent_path().string() + ": " +
                  ec.message());
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    Db db;
    std::string problem;
    std::string report;
    const bool existed = fs::exists(fs::symlink_status(file, ec));
    const Outcome o = tryOpen(file, use, db, problem, report);
    if (o == Outcome::Ok) {
      if (!report.empty()) log.error("The " + use.what + " " + file.string() + ": " + printable(report));
      return db;
    }
    if (o == Outcome::Fatal || attempt == 1) {
      return refuse("Could not open the " + use.what + " " + file.string() + ": " + printable(problem) +
                    (existed ? "; the file is left as it was" : ""));
    }
    std::string error;
    const fs::path moved = moveAside(file, error);
    if (moved.empty()) {
      return refuse("The " + use.what + " " + file.string() + " is damaged (" + printable(problem) +
                    ") and could not be moved aside: " + error);
    }
    log.error("The " + use.what + " " + file.string() + " is damaged (" + printable(problem) + "); moved it to " +
              moved.string() + " and started a fresh one");
    before.emplace(file);
  }
  return {};
}

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x20 || u == 0x7f) {
      std::array<char, 8> buf{};
      std::snprintf(buf.data(), buf.size(), "\\x%02x", u);
      out += buf.data();
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace gallop::sqlite
