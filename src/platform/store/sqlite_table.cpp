// A table beside the key-value store in the save. Reads come from a copy loaded at open;
// every write is one transaction committed (and synced) before it returns; rows the disk
// refuses stay in memory and go with the next write, as the store's keys do.
#include "platform/store/sqlite_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "platform/log.h"
#include "platform/store/sqlite_db.h"

namespace gallop {

namespace {

namespace fs = std::filesystem;

// Double quotes let a name that is also an SQL keyword stand as a table or column name.
std::string ident(const std::string& name) { return "\"" + name + "\""; }  // names are plain (layoutProblem)

// These words are both written into the schema and compared with the declared types in
// shapeProblem. Changing one would make tables already on disk fail that check and go through
// repair.
const char* sqlType(ColumnType type) {
  switch (type) {
    case ColumnType::Integer:
      return "INTEGER";
    case ColumnType::Real:
      return "REAL";
    case ColumnType::Text:
      return "TEXT";
    case ColumnType::Blob:
      return "BLOB";
  }
  return "BLOB";
}

// The first layout column is the key. With id (Integer) and name (Text), table t becomes CREATE
// TABLE "t" ("id" INTEGER PRIMARY KEY NOT NULL, "name" TEXT), which is the form shapeProblem
// accepts.
std::string createSql(const TableLayout& layout, const std::string& name) {
  std::string sql = "CREATE TABLE " + ident(name) + " (";
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const TableColumn& c = layout.columns[i];
    sql += (i ? ", " : "") + ident(c.name) + " " + sqlType(c.type) + (i == 0 ? " PRIMARY KEY NOT NULL" : "");
  }
  return sql + ")";
}

std::string columnList(const TableLayout& layout) {
  std::string out;
  for (const TableColumn& c : layout.columns) out += (out.empty() ? "" : ", ") + ident(c.name);
  return out;
}

using sqlite::ColumnInfo;
using sqlite::columnsOf;

// What differs between the table in the file and `layout`; empty when nothing does.
std::string shapeProblem(sqlite3* db, const TableLayout& layout) {
  const std::vector<ColumnInfo> cols = columnsOf(db, layout.name);
  std::string names;
  for (const ColumnInfo& c : cols) names += (names.empty() ? "" : ", ") + c.name + " " + (c.type.empty() ? "-" : c.type);
  bool same = cols.size() == layout.columns.size();
  // A different column count ends the loop before it starts, so neither list is indexed past its
  // end. Order counts as well: the same columns in another sequence are another shape.
  for (std::size_t i = 0; same && i < cols.size(); ++i) {
    // pk is a place in the primary key, so 1 for the first column and 0 for the rest also rules
    // out a key made of several columns.
    same = cols[i].name == layout.columns[i].name && cols[i].type == sqlType(layout.columns[i].type) &&
           cols[i].pk == (i == 0 ? 1 : 0) && (i != 0 || cols[i].notNull);
  }
  if (same) return {};
  return "its " + layout.name + " table has another shape (" + (names.empty() ? "no columns" : names) + ")";
}

// The whole text must be the number: "42" and "-7" read, while "42 ", "+5", "1.5" and a value too
// large for long long give nothing.
std::optional<long long> wholeNumber(std::string_view text) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// A stored value as a cell of `type`, when it reads as one (SQLite lets any column hold any
// value); an empty value is an empty cell.
std::optional<Cell> readCell(sqlite3_stmt* row, int col, ColumnType type) {
  // The stored type is taken before any value is fetched, because fetching as text may convert the
  // value, after which sqlite3_column_type is no longer reliable.
  const int stored = sqlite3_column_type(row, col);
  if (stored == SQLITE_NULL) return Cell{};
  const auto text = [&] {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(row, col));
    // The byte count is asked for after the text, so it measures the converted form. Using it
    // instead of a terminating zero keeps text with embedded zeros whole.
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(row, col)));
  };
  switch (type) {
    case ColumnType::Integer:
      if (stored == SQLITE_INTEGER) return Cell{static_cast<std::int64_t>(sqlite3_column_int64(row, col))};
      if (stored == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(row, col);
        // Only whole numbers that fit are cast: 3.0 becomes 3, while 3.5 and 1e19 are unreadable.
        // The bound lies just under the 64-bit limit of about 9.22e18, beyond which the cast would
        // be undefined.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18) return Cell{static_cast<std::int64_t>(d)};
        return std::nullopt;
      }
      if (stored == SQLITE_TEXT) {
        if (const auto v = wholeNumber(text())) return Cell{static_cast<std::int64_t>(*v)};
      }
      return std::nullopt;
    case ColumnType::Real:
      if (stored == SQLITE_INTEGER || stored == SQLITE_FLOAT) {
        const double d = sqlite3_column_double(row, col);
        if (std::isfinite(d)) return Cell{d};
      }
      return std::nullopt;
    case ColumnType::Text:
      // Numbers are accepted here and read in their text form, so a stored 7 becomes "7".
      if (stored == SQLITE_BLOB) return std::nullopt;
      return Cell{text()};
    case ColumnType::Blob: {
      if (stored != SQLITE_BLOB) return std::nullopt;
      // SQLite gives a null pointer for a blob of zero length; with n at 0 that is an empty range,
      // hence an empty Blob rather than an empty cell.
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(row, col));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(row, col));
      return Cell{Blob(p, p + n)};
    }
  }
  return std::nullopt;
}

// An empty cell becomes NULL only on a freshly prepared statement, as insertRow uses.
// sqlite3_reset by itself keeps old bindings, so reuse could carry a value over from the row
// before.
void bindCell(sqlite::Statement& s, int index, const Cell& cell) {
  if (const auto* i = std::get_if<std::int64_t>(&cell)) {
    s.bindInt(index, *i);
  } else if (const auto* d = std::get_if<double>(&cell)) {
    s.bindDouble(index, *d);
  } else if (const auto* t = std::get_if<std::string>(&cell)) {
    s.bindText(index, *t);
  } else if (const auto* b = std::get_if<Blob>(&cell)) {
    s.bindBlob(index, b->data(), b->size());
  }  // empty: left unbound, which is NULL
}

std::string keyText(const Cell& key) {
  if (const auto* i = std::get_if<std::int64_t>(&key)) return std::to_string(*i);
  if (const auto* t = std::get_if<std::string>(&key)) return "\"" + sqlite::printable(*t) + "\"";
  return "?";
}

// For use after a failure: if the connection reports no error, the result is still an error code,
// so a caller can't take the failed step for success.
int errorOf(sqlite3* db) {
  const int rc = sqlite3_errcode(db);
  return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

// What readRows found. The two counts decide whether repair may drop the old table, so whatever is
// skipped while reading has to be counted here.
struct Loaded {
  std::map<Cell, TableRow> rows;
  long long unreadRows = 0;   // no readable key: left out
  long long unreadCells = 0;  // read as empty
};

// Every row of `from` read as `layout`'s columns, by name, later rows of a key winning.
int readRows(sqlite3* db, const std::string& from, const TableLayout& layout, Loaded& out) {
  const std::vector<ColumnInfo> cols = columnsOf(db, from);
  // The result column of each layout column, numbered in the order selected, or -1.
  std::vector<int> source;
  std::string select;
  int next = 0;
  for (const TableColumn& c : layout.columns) {
    // Only columns the file has are selected, since SQLite may take a double-quoted name that
    // matches no column as a string literal. For a layout of id, name, score and a file with id
    // and score, source is 0, -1, 1.
    const bool present = std::any_of(cols.begin(), cols.end(), [&](const ColumnInfo& have) { return have.name == c.name; });
    source.push_back(present ? next++ : -1);
    if (present) select += (select.empty() ? "" : ", ") + ident(c.name);
  }
  // With no column in common nothing can be read, so every row counts as unread and repair keeps
  // the old table.
  if (select.empty()) {
    sqlite::Statement count(db, "SELECT count(*) FROM " + ident(from));
    if (!count.valid()) return errorOf(db);
    if (count.step() == SQLITE_ROW) out.unreadRows = sqlite3_column_int64(count.get(), 0);
    count.reset();
    return SQLITE_OK;
  }
  // Rowid order lets the row with the higher rowid win when a key occurs twice. A table without
  // rowids can't be read this way, hence the second try without an order.
  sqlite::Statement read(db, "SELECT " + select + " FROM " + ident(from) + " ORDER BY rowid");
  if (!read.valid()) read = sqlite::Statement(db, "SELECT " + select + " FROM " + ident(from));
  if (!read.valid()) return errorOf(db);
  int rc = SQLITE_ROW;
  while ((rc = read.step()) == SQLITE_ROW) {
    TableRow row(layout.columns.size());
    bool keyRead = false;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      // A column the file lacks leaves its cell empty and isn't counted as unreadable. If it is
      // the key column, keyRead stays false and the row is left out.
      if (source[i] < 0) continue;
      const std::optional<Cell> cell = readCell(read.get(), source[i], layout.columns[i].type);
      if (i == 0) {
        // Alternative 0 is the empty cell, so a NULL key is no key.
        keyRead = cell && cell->index() != 0;
      } else if (!cell) {
        ++out.unreadCells;
      }
      if (cell) row[i] = *cell;
    }
    if (!keyRead) {
      ++out.unreadRows;
      continue;
    }
    // Copied, not moved, out of the row: the row keeps its key as first cell, and the map key must
    // equal it.
    Cell key = row.front();
    out.rows[std::move(key)] = std::move(row);
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Writes a whole row, replacing one with the same key. For three columns the parameters are "?1,
// ?2, ?3", in the order of columnList.
int insertRow(sqlite3* db, const TableLayout& layout, const std::string& into, const TableRow& row) {
  std::string params;
  for (std::size_t i = 0; i < layout.columns.size(); ++i) params += (i ? ", ?" : "?") + std::to_string(i + 1);
  sqlite::Statement s(db, "INSERT OR REPLACE INTO " + ident(into) + " (" + columnList(layout) + ") VALUES (" +
                              params + ")");
  if (!s.valid()) return errorOf(db);
  for (std::size_t i = 0; i < row.size(); ++i) bindCell(s, static_cast<int>(i + 1), row[i]);
  const int rc = s.step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Changes go to rows_ first and their keys to unsaved_; write then brings the file into line. The
// connection is borrowed and never closed here, so it must outlive the table, which is why
// SqliteStore closes its tables first.
class SqliteTable final : public SaveTable {
 public:
  SqliteTable(sqlite3* db, fs::path file, TableLayout layout, Log& log)
      : db_(db), file_(std::move(file)), layout_(std::move(layout)), log_(log) {}

  // A table already in shape is found without taking the write lock. When the table can't be
  // checked, made or repaired, ready_ stays false and the object still works from memory; write
  // tries ensure again.
  void open() {
    std::string report;
    bool fine = false;
    if (const int rc = inShape(fine); rc != SQLITE_OK) {
      refusedAtOpen(rc);
      return;
    }
    if (fine) {
      ready_ = true;
      load();
      return;
    }
    if (const int rc = sqlite::exec(db_, "BEGIN IMMEDIATE"); rc != SQLITE_OK) {
      refusedAtOpen(rc);
      return;
    }
    int rc = ensure(report);
    if (rc == SQLITE_OK) rc = sqlite::exec(db_, "COMMIT");
    if (rc != SQLITE_OK) {
      // Schema changes are part of the transaction too, so this also undoes a half-done repair:
      // the rename, the new table and the copied rows.
      sqlite::exec(db_, "ROLLBACK");
      refusedAtOpen(rc);
      return;
    }
    ready_ = true;
    // Logged only after the commit, so the message describes what the file really holds. A table
    // that was merely created leaves the report empty.
    if (!report.empty()) log_.error("The save " + file_.string() + ": " + sqlite::printable(report));
    load();
  }

  void load() {
    Loaded loaded;
    if (const int rc = readRows(db_, layout_.name, layout_, loaded); rc != SQLITE_OK) {
      log_.error("Could not read the " + layout_.name + " table of the save " + file_.string() + ": " +
                 sqlite::printable(sqlite3_errmsg(db_)));
      return;
    }
    // Replaced only once every row has been read, so a failure midway leaves no partial copy.
    rows_ = std::move(loaded.rows);
    if (loaded.unreadRows || loaded.unreadCells) {
      log_.error("The save " + file_.string() + ": its " + layout_.name + " table has " +
                 std::to_string(loaded.unreadRows) + " rows without a readable key and " +
                 std::to_string(loaded.unreadCells) + " unreadable values, read as missing");
    }
  }

  const TableLayout& layout() const override { return layout_; }
  // This is the live map, not a snapshot: later writes change what the caller sees.
  const std::map<Cell, TableRow>& rows() const override { return rows_; }

  bool put(const std::vector<TableRow>& rows) override {
    // All rows are checked before the first is stored, so one bad row refuses the batch and
    // changes nothing. After a failed write, by contrast, false means the rows are held in memory
    // and still unsaved.
    for (const TableRow& r : rows) {
      if (!rowProblem(layout_, r).empty()) return false;
    }
    bool changed = false;
    for (const TableRow& r : rows) {
      auto it = rows_.find(r.front());
      // An identical row costs no write, though the call still retries whatever earlier writes
      // left unsaved.
      if (it != rows_.end() && it->second == r) continue;
      rows_[r.front()] = r;
      unsaved_.insert(r.front());
      changed = true;
    }
    if (!changed && unsaved_.empty()) return true;
    return write();
  }

  bool erase(const Cell& key) override {
    if (rows_.erase(key) == 0 && unsaved_.empty()) return true;
    // A key in unsaved_ with no row in rows_ is how write recognises a removal.
    unsaved_.insert(key);
    return write();
  }

  bool flush() override { return unsaved_.empty() || write(); }

  std::string unsavedSummary() const override {
    if (unsaved_.empty()) return {};
    return layout_.name + " not saved to " + file_.string() + ": " + keyList() + " (" + sqlite::printable(problem_) +
           ")";
  }

 private:
  std::string keyList() const {
    std::string keys;
    for (const Cell& k : unsaved_) keys += (keys.empty() ? "" : ", ") + keyText(k);
    return keys;
  }

  // Whether the table is in the file in `layout_`'s shape.
  int inShape(bool& fine) {
    bool has = false;
    if (const int rc = exists(has); rc != SQLITE_OK) return rc;
    fine = has && shapeProblem(db_, layout_).empty();
    return SQLITE_OK;
  }

  int exists(bool& has) {
    sqlite::Statement q(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1");
    if (!q.valid()) return errorOf(db_);
    q.bindText(1, layout_.name);
    const int rc = q.step();
    if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
    has = sqlite3_column_int64(q.get(), 0) != 0;
    // Ends the read; a statement still standing on a row could block the schema changes that may
    // follow.
    q.reset();
    return SQLITE_OK;
  }

  // Inside the caller's transaction: the table in `layout_`'s shape, made or repaired.
  int ensure(std::string& report) {
    bool has = false;
    if (const int rc = exists(has); rc != SQLITE_OK) return rc;
    if (!has) return sqlite::exec(db_, createSql(layout_, layout_.name).c_str());
    const std::string wrong = shapeProblem(db_, layout_);
    if (wrong.empty()) return SQLITE_OK;
    return repair(wrong, report);
  }

  // Moves the old table aside, makes the current one and copies every readable row into it;
  // the old one is dropped when all of it came across, else kept under its new name.
  int repair(const std::string& wrong, std::string& report) {
    std::string aside = layout_.name + "_before_repair";
    for (int n = 2;; ++n) {
      // No filter on type, because indexes and views share their names with tables. If
      // t_before_repair is taken, t_before_repair_2 is tried, then _3, and so on.
      sqlite::Statement q(db_, "SELECT count(*) FROM sqlite_master WHERE name = ?1");
      if (!q.valid()) return errorOf(db_);
      q.bindText(1, aside);
      const int rc = q.step();
      if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
      const long long taken = sqlite3_column_int64(q.get(), 0);
      q.reset();
      if (!taken) break;
      aside = layout_.name + "_before_repair_" + std::to_string(n);
    }
    // The rename comes first because the new table needs the old one's name.
    if (int rc = sqlite::exec(db_, ("ALTER TABLE " + ident(layout_.name) + " RENAME TO " + ident(aside)).c_str());
        rc != SQLITE_OK) {
      return rc;
    }
    if (int rc = sqlite::exec(db_, createSql(layout_, layout_.name).c_str()); rc != SQLITE_OK) return rc;
    Loaded old;
    if (int rc = readRows(db_, aside, layout_, old); rc != SQLITE_OK) return rc;
    for (const auto& [key, row] : old.rows) {
      if (int rc = insertRow(db_, layout_, layout_.name, row); rc != SQLITE_OK) return rc;
    }
    report = wrong + "; read " + std::to_string(old.rows.size()) + " row" + (old.rows.size() == 1 ? "" : "s") +
             " into the current layout";
    if (old.unreadRows || old.unreadCells) {
      report += "; " + std::to_string(old.unreadRows) + " rows and " + std::to_string(old.unreadCells) +
                " values could not be read and are kept in its table " + aside;
      return SQLITE_OK;
    }
    return sqlite::exec(db_, ("DROP TABLE " + ident(aside)).c_str());
  }

  // The text comes from rc and not from the connection, whose last error a ROLLBACK may have
  // replaced by now.
  void refusedAtOpen(int rc) {
    problem_ = sqlite3_errstr(rc);
    log_.error("Could not make the " + layout_.name + " table in the save " + file_.string() + ": " +
               sqlite::printable(problem_) + "; its rows are kept for this run and written when the disk lets it");
  }

  // Commits every unsaved row (or its removal) in one transaction; on failure they all stay
  // unsaved and the next write tries again.
  bool write() {
    // IMMEDIATE takes the write lock at the start, so a busy database shows here and not halfway
    // through the rows.
    int rc = sqlite::exec(db_, "BEGIN IMMEDIATE");
    std::string report;
    const bool wasReady = ready_;
    if (rc == SQLITE_OK && !ready_) rc = ensure(report);
    // The first failure ends the loop and skips the later steps, so each error reaches the single
    // rollback below.
    for (auto k = unsaved_.begin(); rc == SQLITE_OK && k != unsaved_.end(); ++k) {
      if (const auto row = rows_.find(*k); row != rows_.end()) {
        rc = insertRow(db_, layout_, layout_.name, row->second);
      } else {
        sqlite::Statement del(db_, "DELETE FROM " + ident(layout_.name) + " WHERE " +
                                       ident(layout_.columns.front().name) + " = ?1");
        rc = del.valid() ? SQLITE_OK : errorOf(db_);
        if (rc == SQLITE_OK) {
          bindCell(del, 1, *k);
          rc = del.step();
          if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
      }
    }
    // A table made only now may hold rows of an older shape: they join what this run wrote.
    Loaded onDisk;
    // Read after this run's changes and before the commit, so removed keys are already gone and
    // can't come back through the merge.
    if (rc == SQLITE_OK && !wasReady) rc = readRows(db_, layout_.name, layout_, onDisk);
    if (rc == SQLITE_OK) rc = sqlite::exec(db_, "COMMIT");
    if (rc == SQLITE_OK) {
      if (!problem_.empty()) log_.info("The " + layout_.name + " of the save " + file_.string() + " are written again");
      if (!report.empty()) log_.error("The save " + file_.string() + ": " + sqlite::printable(report));
      ready_ = true;
      // try_emplace leaves rows already in memory alone and adds only keys this run didn't have.
      for (auto& [key, row] : onDisk.rows) rows_.try_emplace(key, std::move(row));
      unsaved_.clear();
      problem_.clear();
      return true;
    }
    // Fetched before the ROLLBACK, which would overwrite it. When the connection itself holds no
    // error, the text for rc is used instead.
    problem_ = sqlite3_errmsg(db_);
    if (problem_.empty() || problem_ == "not an error") problem_ = sqlite3_errstr(rc);
    sqlite::exec(db_, "ROLLBACK");
    log_.error("Could not save " + layout_.name + " " + keyList() + " to " + file_.string() + ": " +
               sqlite::printable(problem_) + "; kept for this run, tried again at the next save");
    return false;
  }

  sqlite3* db_;
  fs::path file_;
  TableLayout layout_;
  Log& log_;
  bool ready_ = false;  // the table is in the file, in the layout's shape
  std::map<Cell, TableRow> rows_;
  // Keys changed in memory but not yet committed; cleared only after a successful commit.
  std::set<Cell> unsaved_;
  // Text of the last failure. While it isn't empty, the next successful write logs that saving
  // works again.
  std::string problem_;
};

}  // namespace

// Returns a table even when the disk refuses it; the failure is logged and the rows live in memory
// until a write succeeds.
std::unique_ptr<SaveTable> openSqliteTable(sqlite3* db, const fs::path& file, TableLayout layout, Log& log) {
  auto table = std::make_unique<SqliteTable>(db, file, std::move(layout), log);
  table->open();
  return table;
}

}  // namespace gallop
