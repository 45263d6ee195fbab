#pragma once
// Backend-private SQLite helpers shared by the save store and the analytics log: RAII
// handles, bound statements, and opening a database file that must hold our own tables,
// moving a file that is not readable as such aside rather than overwriting it.
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace gallop {

class Log;

namespace sqlite {

// "GLOP": marks files written by this game. The save and the analytics log use the same
// mark and keep their own tables, so the two may even share one file.
inline constexpr int kApplicationId = 0x474C4F50;

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;

// A prepared statement; parameters are always bound, never spliced into the SQL.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  bool valid() const { return stmt_ != nullptr; }
  sqlite3_stmt* get() const { return stmt_.get(); }
  void bindText(int index, std::string_view text);
  void bindInt(int index, long long value);
  void bindDouble(int index, double value);
  void bindBlob(int index, const void* data, std::size_t bytes);
  // One step; returns the SQLite result code. The statement is reset for reuse when done.
  int step();
  void reset();
  std::string columnText(int col) const;

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
  };
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

// Runs SQL without parameters (schema and pragmas only).
int exec(sqlite3* db, const char* sql);

// One column of a table as the file declares it: its name, its type in upper case ("" for
// none), whether it refuses NULL and its place in the primary key (0: not in it).
struct ColumnInfo {
  std::string name;
  std::string type;
  bool notNull = false;
  int pk = 0;
};
// The columns of `table` in their order; none when there is no such table.
std::vector<ColumnInfo> columnsOf(sqlite3* db, const std::string& table);

struct TableUse {
  std::string what;   // "save", "analytics log": used in messages
  std::string table;  // the table this user needs
  std::string createSql;  // creates `table`
  // Extra shape check of an existing `table` (columns); empty message when fine.
  std::function<std::string(sqlite3*)> verify;
  // Brings a `table` of another shape into the current one, inside a transaction the caller
  // commits. Sets `report` to what it did; returns an SQLite result code. Without it a table
  // of another shape is refused.
  std::function<int(sqlite3*, std::string& report)> repair;
};

// True for the result codes by which SQLite says the file itself is damaged or is no
// database: the only reasons to move a file aside.
bool damagedFile(int rc);

// Opens `file` for `use`: creates folders and a fresh database as needed, switches to WAL
// with full sync. Only a file SQLite finds damaged or not a database is renamed aside
// (`<name>.corrupt-YYYYMMDD-HHMMSS`, with -2, -3… when taken), reported at error level with
// both names, and a fresh one started. Anything else that stops the opening (a full disk, an
// I/O error, a read-only or locked file, another program's database) leaves the file as it
// was, removes whatever this attempt created beside it and returns null with the reason in
// `refusal` (or, without it, on the log at error level).
Db openChecked(const std::filesystem::path& file, const TableUse& use, Log& log, std::string* refusal = nullptr);

// Renames `file` (and its -wal/-shm companions) to a free `.corrupt-…` name; returns the
// new path, or an empty path with `error` set.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string& error);

// Text safe for one log line: control characters shown as \xNN.
std::string printable(std::string_view text);

}  // namespace sqlite
}  // namespace gallop
