/*
 * Validates table layouts and rows, and hands out the tables a store keeps. Store::table checks a
 * layout once, then either returns the table already open under that name or makes and keeps a new
 * one. MemoryTable checks its rows against that layout before it stores them. Both checks report
 * through a string, where empty means no problem.
 */
#include "platform/save_table.h"

#include <algorithm>

#include "platform/store.h"

namespace gallop {

namespace {

// Accepts 1 to 64 ASCII characters with no leading digit: "best_time" passes, "2nd" does not.
bool plainName(const std::string& name) {
  return !name.empty() && name.size() <= 64 && !(name[0] >= '0' && name[0] <= '9') &&
         std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
         });
}

// The arguments are taken by value because both are lowered in place. Only A to Z are folded.
bool lowerEqual(std::string a, std::string b) {
  auto lower = [](std::string& s) { std::transform(s.begin(), s.end(), s.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }); };
  lower(a);
  lower(b);
  return a == b;
}

// The variant index each column type holds.
std::size_t holds(ColumnType type) {
  switch (type) {
    case ColumnType::Integer:
      return 1;
    case ColumnType::Real:
      return 2;
    case ColumnType::Text:
      return 3;
    case ColumnType::Blob:
      return 4;
  }
  // Reached only by a value outside the enum. As 0 is the index of an empty cell, rowProblem then
  // accepts no filled cell for that column.
  return 0;
}

}  // namespace

std::string layoutProblem(const TableLayout& layout) {
  if (!plainName(layout.name)) return "the table name \"" + layout.name + "\" is not letters, digits and _";
  // SQLite's names are case-blind: "Store" is the key-value table too.
  if (lowerEqual(layout.name, "store") || lowerEqual(layout.name.substr(0, 7), "sqlite_")) {
    return "the table name \"" + layout.name + "\" is taken";
  }
  if (layout.columns.empty()) return "the table " + layout.name + " has no columns";
  const ColumnType key = layout.columns.front().type;
  if (key != ColumnType::Integer && key != ColumnType::Text) {
    return "the key of the table " + layout.name + " is neither an integer nor a text";
  }
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const std::string& name = layout.columns[i].name;
    if (!plainName(name)) return "the column name \"" + name + "\" is not letters, digits and _";
    // Each name is compared with the earlier ones only, which covers every pair once; "Level"
    // after "level" is refused.
    for (std::size_t j = 0; j < i; ++j) {
      if (lowerEqual(layout.columns[j].name, name)) return "the column " + name + " comes twice";
    }
  }
  return {};
}

std::string rowProblem(const TableLayout& layout, const TableRow& row) {
  // Must come first: the loop below indexes columns by cell, and front() needs a cell, which any
  // layout accepted by layoutProblem guarantees.
  if (row.size() != layout.columns.size()) {
    return "a row of " + std::to_string(row.size()) + " cells for the " + std::to_string(layout.columns.size()) +
           " columns of " + layout.name;
  }
  if (row.front().index() == 0) return "a row of " + layout.name + " without a key";
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i].index() != 0 && row[i].index() != holds(layout.columns[i].type)) {
      return "a cell of the wrong type for the column " + layout.columns[i].name + " of " + layout.name;
    }
  }
  return {};
}

// The pointer leads into the map itself. Adding other keys to a std::map leaves it valid; erasing
// its row does not.
const TableRow* SaveTable::find(const Cell& key) const {
  const auto& all = rows();
  const auto it = all.find(key);
  return it == all.end() ? nullptr : &it->second;
}

bool MemoryTable::put(const std::vector<TableRow>& rows) {
  // All rows are checked before the first is stored, so one bad row leaves the table as it was.
  // Among rows with the same key in one call, the last wins.
  for (const TableRow& r : rows) {
    if (!rowProblem(layout_, r).empty()) return false;
  }
  for (const TableRow& r : rows) rows_[r.front()] = r;
  return true;
}

bool MemoryTable::erase(const Cell& key) {
  rows_.erase(key);
  return true;
}

// `problem` may be null, and is written only on failure.
SaveTable* Store::table(const TableLayout& layout, std::string* problem) {
  auto fail = [&](std::string why) -> SaveTable* {
    if (problem) *problem = std::move(why);
    return nullptr;
  };
  if (std::string why = layoutProblem(layout); !why.empty()) return fail(why);
  if (const auto it = tables_.find(layout.name); it != tables_.end()) {
    if (it->second->layout() != layout) return fail("the table " + layout.name + " is already open with other columns");
    return it->second.get();
  }
  std::unique_ptr<SaveTable> made = makeTable(layout);
  // Taken before the move below empties `made`; the store keeps ownership and callers get a plain
  // pointer.
  SaveTable* out = made.get();
  tables_.emplace(layout.name, std::move(made));
  return out;
}

std::unique_ptr<SaveTable> Store::makeTable(const TableLayout& layout) { return std::make_unique<MemoryTable>(layout); }

}  // namespace gallop
