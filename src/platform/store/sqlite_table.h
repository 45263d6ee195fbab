#pragma once
// Backend-private: a table of rows in the save's SQLite database, on the store's connection.
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "platform/save_table.h"

namespace gallop {

class Log;

// Makes the table when the save lacks it, brings a table of another shape into `layout`, and
// loads every row. Never fails: what the disk refuses now is kept in memory and tried again
// with the next write, and said on `log`. `db` and `log` must outlive the table.
std::unique_ptr<SaveTable> openSqliteTable(sqlite3* db, const std::filesystem::path& file, TableLayout layout,
                                           Log& log);

}  // namespace gallop
