#include "platform/store/sqlite_db.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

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

// ---- opening --------------------------------------------------------------------------------

namespace {

enum class Outcome { Ok, NotReadable, Fatal };

// Busy or out of memory says nothing about the file itself: never move a save aside for it.
Outcome classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_INTERRUPT:
    case SQLITE_FULL:
    case SQLITE_READONLY:
      return Outcome::Fatal;
    default:
      return Outcome::NotReadable;
  }
}

std::string describe(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : nullptr;
  return msg && *msg ? msg : sqlite3_errstr(rc);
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

Outcome tryOpen(const fs::path& file, const TableUse& use, Db& out, std::string& problem) {
  std::error_code ec;
  const bool existed = fs::exists(file, ec);
  if (existed && !fs::is_regular_file(file, ec)) {
    problem = "it is not a regular file";
    return Outcome::Fatal;
  }
  sqlite3* raw = nullptr;
  const int openRc = sqlite3_open_v2(file.c_str(), &raw,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(raw);
  if (openRc != SQLITE_OK) {
    problem = describe(db.get(), openRc);
    return existed ? classify(openRc) : Outcome::Fatal;
  }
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
  if (int rc = queryRow(db.get(), "PRAGMA quick_check", nullptr, &check); rc != SQLITE_OK) return fail(rc, {});
  if (check != "ok") {
    // The report lists every bad page; its start says enough.
    std::replace(check.begin(), check.end(), '\n', ' ');
    if (check.size() > 160) check = check.substr(0, 160) + "...";
    problem = "integrity check: " + check;
    return Outcome::NotReadable;
  }
  const bool fresh = appId == 0 && tables == 0;
  if (!fresh && appId != kApplicationId) {
    problem = "not a file of this game";
    return Outcome::NotReadable;
  }
  if (int rc = queryRow(db.get(), "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
                        &hasTable, nullptr, use.table);
      rc != SQLITE_OK) {
    return fail(rc, {});
  }
  if (hasTable && use.verify) {
    if (std::string wrong = use.verify(db.get()); !wrong.empty()) {
      problem = std::move(wrong);
      return Outcome::NotReadable;
    }
  }
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    problem = "the file is read-only";
    return Outcome::Fatal;
  }

  std::string mode;
  if (int rc = queryRow(db.get(), "PRAGMA journal_mode = WAL", nullptr, &mode); rc != SQLITE_OK) return fail(rc, {});
  if (mode != "wal") {
    problem = "cannot switch to write-ahead logging (journal mode " + mode + ")";
    return Outcome::Fatal;
  }
  // Every commit reaches the disk before it returns: no progress is lost to a crash.
  if (int rc = exec(db.get(), "PRAGMA synchronous = FULL"); rc != SQLITE_OK) return fail(rc, {});

  if (!hasTable) {
    std::string setup = "BEGIN IMMEDIATE;";
    if (fresh) setup += "PRAGMA application_id = " + std::to_string(kApplicationId) + ";";
    setup += use.createSql + ";COMMIT;";
    if (int rc = exec(db.get(), setup.c_str()); rc != SQLITE_OK) {
      const Outcome o = fail(rc, {});
      exec(db.get(), "ROLLBACK");
      return o;
    }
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

Db openChecked(const fs::path& file, const TableUse& use, Log& log) {
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    log.error("Could not create the folder of the " + use.what + " " + file.parent_path().string() + ": " +
              ec.message());
    return {};
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    Db db;
    std::string problem;
    const Outcome o = tryOpen(file, use, db, problem);
    if (o == Outcome::Ok) return db;
    if (o == Outcome::Fatal || attempt == 1) {
      log.error("Could not open the " + use.what + " " + file.string() + ": " + printable(problem));
      return {};
    }
    std::string error;
    const fs::path moved = moveAside(file, error);
    if (moved.empty()) {
      log.error("The " + use.what + " " + file.string() + " is not readable (" + printable(problem) +
                ") and could not be moved aside: " + error);
      return {};
    }
    log.error("The " + use.what + " " + file.string() + " is not readable (" + printable(problem) +
              "); moved it to " + moved.string() + " and started a fresh one");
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
