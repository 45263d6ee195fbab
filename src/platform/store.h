#pragma once
// Persistent store: 32-bit integers under case-sensitive string keys. A missing key reads 0;
// writes are immediate and durable. A write the disk refuses (full, failing) keeps its value
// for this run and is tried again with every later write, until it is kept.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_table.h"

namespace gallop {

class Log;

class Store {
 public:
  virtual ~Store() = default;
  virtual int getInt(std::string_view key) const = 0;
  virtual void setInt(std::string_view key, int value) = 0;
  virtual bool hasKey(std::string_view key) const = 0;
  // Every key with its value, sorted by key.
  virtual std::map<std::string, int, std::less<>> all() const = 0;

  // While one lives, writes are kept in memory and committed together, in one durable
  // transaction, when the last one ends: values that belong together (a race's coins and
  // the level it unlocked) reach the disk both or neither.
  class Batch {
   public:
    explicit Batch(Store& store) : store_(store) { ++store_.batches_; }
    ~Batch() {
      if (--store_.batches_ == 0) store_.commitBatch();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Store& store_;
  };

  // Keys whose latest value could not be written and lives only in memory, sorted.
  virtual std::vector<std::string> unsavedKeys() const { return {}; }
  // Tries the failed writes again; true when nothing is left unsaved.
  virtual bool flush() { return true; }
  // One line saying what is not saved, where and why; empty when everything is saved.
  virtual std::string unsavedSummary() const { return {}; }

  // The table `layout.name` of this save (see save_table.h), made when missing and brought
  // into `layout` when found in another shape; owned by the store, alive as long as it.
  // Asking again for the same name gives the same table. nullptr, with `problem` set, only
  // for a layout that is not usable or differs from the one the name was first asked with.
  SaveTable* table(const TableLayout& layout, std::string* problem = nullptr);

 protected:
  // Makes the table for a new name; the in-memory store keeps it in memory.
  virtual std::unique_ptr<SaveTable> makeTable(const TableLayout& layout);
  const std::map<std::string, std::unique_ptr<SaveTable>, std::less<>>& tables() const { return tables_; }
  void closeTables() { tables_.clear(); }
  bool inBatch() const { return batches_ > 0; }
  // The last Batch ended: write what it held back.
  virtual void commitBatch() {}

 private:
  int batches_ = 0;
  std::map<std::string, std::unique_ptr<SaveTable>, std::less<>> tables_;
};

class MemoryStore final : public Store {
 public:
  int getInt(std::string_view key) const override;
  void setInt(std::string_view key, int value) override;
  bool hasKey(std::string_view key) const override;
  std::map<std::string, int, std::less<>> all() const override { return values_; }

 private:
  std::map<std::string, int, std::less<>> values_;
};

// Opens (or creates) the SQLite save at `file`, for this process alone: a lock file beside it
// (`<file>.lock`, holding the process id, released by the system when the process ends)
// keeps a second copy of the game out. A file SQLite finds damaged is renamed aside,
// reported at error level on `log`, and a fresh store is started; a save table of an older
// shape is brought into the current one, saying what was wrong. Anything else that stops
// the opening (a full disk, an I/O error, a read-only file, another program's database, the
// save in use by another copy) returns nullptr and leaves the file and its folder as they
// were; the reason goes to `refusal` when given, else to `log`.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file, Log& log,
                                       std::string* refusal = nullptr);

// $XDG_DATA_HOME/gallop, else ~/.local/share/gallop.
std::filesystem::path defaultDataFolder();

}  // namespace gallop
