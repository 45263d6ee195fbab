#pragma once
// Tables of rows kept in the save beside its key-value store: the same file, the same
// durability (every write committed and synced before it returns, a write the disk refuses
// kept for the run and tried again with the next one). A subsystem that keeps more than
// integers under keys (records, settings…) describes its table once and asks the store for
// it:
//
//   const TableLayout kLayout{"records", {{"level", ColumnType::Integer},
//                                          {"best_time", ColumnType::Real}}};
//   SaveTable* t = world.store().table(kLayout);   // made in the save when missing
//   t->put({Cell{std::int64_t{3}}, Cell{41.5}});   // replaces the row of key 3
//   const TableRow* row = t->find(Cell{std::int64_t{3}});
//
// The first column is the key (Integer or Text, never empty); the other cells may be empty.
// A table of another shape found in the save (older columns, other types) is brought into
// the layout asked for: readable cells are kept, the rest stays in a copy of the old table
// beside it, and the log says so. A damaged file is moved aside when the store opens, as for
// the key-value store.
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace gallop {

enum class ColumnType { Integer, Real, Text, Blob };

struct TableColumn {
  std::string name;  // letters, digits and '_'
  ColumnType type = ColumnType::Integer;
  bool operator==(const TableColumn&) const = default;
};

struct TableLayout {
  std::string name;  // letters, digits and '_'; not "store" (the key-value table)
  std::vector<TableColumn> columns;  // the first is the key
  bool operator==(const TableLayout&) const = default;
};

using Blob = std::vector<std::uint8_t>;
// Empty, an integer, a real, a text or a blob, as the column's type says.
using Cell = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
using TableRow = std::vector<Cell>;

// Empty when `layout` is usable, else what is wrong with it.
std::string layoutProblem(const TableLayout& layout);
// Empty when `row` fits `layout` (one cell per column, each empty or of its column's type,
// the key not empty), else what does not.
std::string rowProblem(const TableLayout& layout, const TableRow& row);

class SaveTable {
 public:
  virtual ~SaveTable() = default;
  virtual const TableLayout& layout() const = 0;
  // Every row, by key.
  virtual const std::map<Cell, TableRow>& rows() const = 0;
  const TableRow* find(const Cell& key) const;

  // Adds the rows or replaces those of the same keys, all in one commit. A row that does not
  // fit the layout refuses the whole call (false, nothing changed). Otherwise the rows are
  // readable at once; false when the disk refused them: they are then kept for the run and
  // written with the next write or flush.
  virtual bool put(const std::vector<TableRow>& rows) = 0;
  bool put(const TableRow& row) { return put(std::vector<TableRow>{row}); }
  // Removes the row of `key` (nothing when there is none); false as for put.
  virtual bool erase(const Cell& key) = 0;

  // Tries the refused writes again; true when nothing is left unsaved.
  virtual bool flush() { return true; }
  // One line saying which rows are not saved, where and why; empty when all are.
  virtual std::string unsavedSummary() const { return {}; }
};

// A table held in memory only (the in-memory store's, and tests').
class MemoryTable final : public SaveTable {
 public:
  explicit MemoryTable(TableLayout layout) : layout_(std::move(layout)) {}
  const TableLayout& layout() const override { return layout_; }
  const std::map<Cell, TableRow>& rows() const override { return rows_; }
  bool put(const std::vector<TableRow>& rows) override;
  bool erase(const Cell& key) override;

 private:
  TableLayout layout_;
  std::map<Cell, TableRow> rows_;
};

}  // namespace gallop
