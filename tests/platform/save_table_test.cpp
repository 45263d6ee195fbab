// Tables beside the key-value store in the save: made in a save that lacks them without
// touching its keys, durable at every write, tables of another shape read into the current
// one, and rows the disk refuses kept for the run and written when it lets them.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "platform/log.h"
#include "platform/store.h"
#include "support/child_process.h"
#include "support/fault_vfs.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

namespace fs = std::filesystem;

// Writes tables beside the save's keys and checks what reaches the database file. The tests open a
// store on a file in a temporary folder, ask it for a table by layout, put rows identified by
// their first cell, then open the file again with a new store or read it with plain SQLite. Most
// share the layout here, an integer key followed by a real, a text and a blob. A store has to be
// gone before its file is reopened for a check, so tests reset it or let its scope end first.
const TableLayout kLayout{"laps",
                          {{"level", ColumnType::Integer},
                           {"seconds", ColumnType::Real},
                           {"who", ColumnType::Text},
                           {"track", ColumnType::Blob}}};

// Cells stand in the column order of kLayout, because a row is matched to its layout by position;
// a cell of another type in a place makes the table refuse the row.
TableRow lap(std::int64_t level, double seconds, std::string who = "Player", Blob track = {1, 2, 3}) {
  return {Cell{level}, Cell{seconds}, Cell{std::move(who)}, Cell{std::move(track)}};
}

std::string query(const fs::path& f, const std::string& sql) {
  sqlite3* db = nullptr;
  // The result code can be ignored: after a failed open the prepare below fails as well and leaves
  // q null, which the condition further down tests.
  sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
  std::string out = "<none>";
  if (q && sqlite3_step(q) == SQLITE_ROW && sqlite3_column_text(q, 0)) {
    // The text belongs to the statement, so it is copied into out before the statement is
    // finalized.
    out = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
  }
  sqlite3_finalize(q);
  sqlite3_close(db);
  return out;
}

class SaveTableTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir / "save.db"; }
  // As members of the fixture, the folder and the log outlive the stores that a test body holds as
  // locals.
  test::TempDir dir;
  Log log;
};

// Goes through three openings of one file: the first writes only keys, the second adds the table
// and two rows, the third reads both back and erases a row. The keys are compared after the table
// is made and again after reopening.
TEST_F(SaveTableTest, ASaveWithoutTheTableGainsItAndKeepsEveryKey) {
  const std::map<std::string, int, std::less<>> keys{{"gamecoins", 8400}, {"levels", 7}, {"mat", 2}, {"mat0", 1}};
  {
    auto store = openSqliteStore(file(), log);
    ASSERT_NE(store, nullptr);
    for (const auto& [k, v] : keys) store->setInt(k, v);
  }
  {
    auto store = openSqliteStore(file(), log);
    ASSERT_NE(store, nullptr);
    SaveTable* t = store->table(kLayout);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->rows().empty());
    EXPECT_EQ(store->table(kLayout), t);  // one table per name
    // Both rows go in with one put. The text holds quotes and a statement that would drop the key
    // table if it were pasted into the SQL, and the comparison of all keys below would show that.
    EXPECT_TRUE(t->put({lap(3, 41.25), lap(1, 12.5, "it's \"quoted\"; DROP TABLE store", {})}));
    EXPECT_EQ(store->all(), keys);
  }
  auto store = openSqliteStore(file(), log);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->all(), keys);
  SaveTable* t = store->table(kLayout);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->rows().size(), 2U);
  EXPECT_EQ(*t->find(Cell{std::int64_t{3}}), lap(3, 41.25));
  // An empty blob stays a blob, not an empty cell.
  EXPECT_EQ(*t->find(Cell{std::int64_t{1}}), lap(1, 12.5, "it's \"quoted\"; DROP TABLE store", {}));
  // Level 2 was never put, so looking it up gives null and not a neighbouring row.
  EXPECT_EQ(t->find(Cell{std::int64_t{2}}), nullptr);
  EXPECT_TRUE(t->erase(Cell{std::int64_t{1}}));
  // Closes the store, so that the count below comes from the file: two rows were put, one was
  // erased, one is left.
  store.reset();
  EXPECT_EQ(query(file(), "SELECT count(*) FROM laps"), "1");
  for (const auto& l : log.captured()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

// The child puts level 5 twice with a key written in between, and the parent reads the same file
// afterwards. The second put must replace the first, so 61.0 is found and not 63.5.
TEST_F(SaveTableTest, ARowIsKeptWhenTheProcessEndsWithoutClosingTheStore) {
  // The child reports through its exit code: 2 when the store or table could not be had, 3 when
  // the second put was refused, 0 otherwise. Requiring 0 keeps a failure in the child from looking
  // like a lost row.
  ASSERT_EQ(test::exitOfChild([&] {
              Log childLog;
              auto store = openSqliteStore(file(), childLog);
              if (!store || !store->table(kLayout)) return 2;
              store->table(kLayout)->put(lap(5, 63.5));
              store->setInt("levels", 5);
              return store->table(kLayout)->put(lap(5, 61.0)) ? 0 : 3;  // the store is never closed
            }),
            0);
  auto store = openSqliteStore(file(), log);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("levels"), 5);
  const TableRow* row = store->table(kLayout)->find(Cell{std::int64_t{5}});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(*row, lap(5, 61.0));
}

// The memory store and the SQLite store must refuse the same things, so code tried against one
// behaves the same with the other.
TEST_F(SaveTableTest, LayoutsAndRowsThatDoNotFitAreRefusedAndChangeNothing) {
  MemoryStore memory;
  auto sqlite = openSqliteStore(file(), log);
  ASSERT_NE(sqlite, nullptr);
  // The cast gives both entries the type Store*, without which the braced list has no single
  // element type.
  for (Store* store : {static_cast<Store*>(&memory), sqlite.get()}) {
    // Each layout is paired with a part of the message it must produce. "Store" counts as taken
    // and "K" as a repeat of "k" because SQLite compares table and column names without regard to
    // ASCII case.
    const struct {
      TableLayout layout;
      const char* said;
    } badLayouts[] = {
        {{"store", {{"k", ColumnType::Text}}}, "taken"},
        {{"Store", {{"k", ColumnType::Text}}}, "taken"},
        {{"sqlite_master", {{"k", ColumnType::Text}}}, "taken"},
        {{"a\"b", {{"k", ColumnType::Text}}}, "not letters"},
        {{"empty", {}}, "no columns"},
        {{"realkey", {{"k", ColumnType::Real}}}, "neither an integer nor a text"},
        {{"twice", {{"k", ColumnType::Text}, {"K", ColumnType::Integer}}}, "comes twice"},
        {{"badcol", {{"k", ColumnType::Text}, {"x y", ColumnType::Integer}}}, "not letters"},
    };
    for (const auto& bad : badLayouts) {
      std::string problem;
      EXPECT_EQ(store->table(bad.layout, &problem), nullptr) << bad.layout.name;
      EXPECT_NE(problem.find(bad.said), std::string::npos) << problem;
    }
    SaveTable* t = store->table(kLayout);
    ASSERT_NE(t, nullptr);
    std::string problem;
    // Asks for a table that is already open under the same name but with three columns instead of
    // four. It must be refused, as the table handed out above still works with the first layout.
    TableLayout other = kLayout;
    other.columns.pop_back();
    EXPECT_EQ(store->table(other, &problem), nullptr);
    EXPECT_NE(problem.find("already open"), std::string::npos) << problem;

    ASSERT_TRUE(t->put(lap(1, 10.0)));
    const TableRow badRows[] = {
        {Cell{std::int64_t{2}}, Cell{1.0}},                                       // too few cells
        {Cell{}, Cell{1.0}, Cell{}, Cell{}},                                      // no key
        {Cell{std::string("2")}, Cell{1.0}, Cell{}, Cell{}},                      // key of the wrong type
        {Cell{std::int64_t{2}}, Cell{std::int64_t{1}}, Cell{}, Cell{}},           // integer for a real
        {Cell{std::int64_t{2}}, Cell{1.0}, Cell{Blob{1}}, Cell{std::string("x")}},  // swapped
    };
    // Each bad row is put together with a good one for level 3. A put is all or nothing, so after
    // five refusals the table still holds only level 1.
    for (const TableRow& bad : badRows) {
      EXPECT_FALSE(rowProblem(kLayout, bad).empty());
      EXPECT_FALSE(t->put({lap(3, 30.0), bad}));  // the good row beside it is refused too
    }
    EXPECT_EQ(t->rows().size(), 1U);
    EXPECT_TRUE(t->put({Cell{std::int64_t{4}}, Cell{}, Cell{}, Cell{}}));  // empty cells are fine
  }
}

// A table of an older or hand-made shape is read into the asked one by column name; what
// cannot be read stays in a copy of the old table.
TEST_F(SaveTableTest, ATableOfAnotherShapeIsReadIntoTheCurrentOne) {
  // One old table, given as SQL, and what must come of it: the rows by key, a part of the single
  // log message, and the table names in sorted order.
  struct Case {
    const char* what;
    const char* sql;
    std::map<Cell, TableRow> rows;
    const char* said;
    const char* tables;  // every table of the file afterwards
  };
  // In the second case '3' reads as the key 3, 4.0 as 4 and the number 7 as the text "7". The row
  // with a NULL key is the 1 row not read; 'fast' as seconds and 'text' as a blob are the 2
  // values. Key 3 comes twice and the later row wins, giving 30.5 and 'c'. The first case loses
  // nothing, so no copy of its table is kept.
  const Case cases[] = {
      {"an older table without the last column",
       "CREATE TABLE laps (level INTEGER PRIMARY KEY NOT NULL, seconds REAL, who TEXT);"
       "INSERT INTO laps VALUES (1, 12.5, 'Player'), (2, 20, 'x');",
       {{Cell{std::int64_t{1}}, {Cell{std::int64_t{1}}, Cell{12.5}, Cell{std::string("Player")}, Cell{}}},
        {Cell{std::int64_t{2}}, {Cell{std::int64_t{2}}, Cell{20.0}, Cell{std::string("x")}, Cell{}}}},
       "read 2 rows into the current layout",
       "laps,store"},
      {"no types, a key twice, values that do not read",
       "CREATE TABLE laps (level, seconds, who, track, note);"
       "INSERT INTO laps VALUES ('3', 'fast', 'a', x'01', 'n'), (NULL, 1, 'b', NULL, NULL),"
       " (4.0, 9, 7, 'text', NULL), (3, 30.5, 'c', x'02', NULL);",
       {{Cell{std::int64_t{3}}, {Cell{std::int64_t{3}}, Cell{30.5}, Cell{std::string("c")}, Cell{Blob{2}}}},
        {Cell{std::int64_t{4}}, {Cell{std::int64_t{4}}, Cell{9.0}, Cell{std::string("7")}, Cell{}}}},
       "1 rows and 2 values could not be read and are kept in its table laps_before_repair",
       "laps,laps_before_repair,store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir here;
    const fs::path f = here / "save.db";
    {
      // The store itself makes the file first, so the hand-made table lands in a real save with a
      // key that must survive the conversion.
      Log quiet;
      auto store = openSqliteStore(f, quiet);
      store->setInt("gamecoins", 400);
    }
    sqlite3* db = nullptr;
    sqlite3_open(f.c_str(), &db);
    ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    Log caseLog;
    auto store = openSqliteStore(f, caseLog);
    ASSERT_NE(store, nullptr);
    SaveTable* t = store->table(kLayout);
    EXPECT_EQ(t->rows(), c.rows);
    // The whole conversion is told in one message, which names the file and what was read or kept.
    ASSERT_EQ(caseLog.captured().size(), 1U);
    const std::string& text = caseLog.captured()[0].text;
    EXPECT_NE(text.find("has another shape"), std::string::npos) << text;
    EXPECT_NE(text.find(c.said), std::string::npos) << text;
    EXPECT_NE(text.find(f.string()), std::string::npos) << text;
    EXPECT_EQ(store->getInt("gamecoins"), 400);

    // In the current layout from now on: found next time without a word.
    EXPECT_TRUE(t->put(lap(9, 90.0)));
    // The old store is closed before the new one opens; assigning directly would open the second
    // while the first still held the file.
    store.reset();
    store = openSqliteStore(f, caseLog);
    EXPECT_EQ(store->table(kLayout)->rows().size(), c.rows.size() + 1);
    EXPECT_EQ(caseLog.captured().size(), 1U);
    store.reset();
    EXPECT_EQ(query(f, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'table' "
                       "ORDER BY name)"),
              c.tables);
  }
}

// A run whose writes the disk refuses: each row stays readable, is said, and is written with
// the next write or the last flush once the disk lets it; what was written before stays.
TEST_F(SaveTableTest, RowsTheDiskRefusesAreKeptForTheRunAndWrittenWhenItCan) {
  // A kind of disk failure: which file operations it strikes and the SQLite result code they then
  // return.
  struct Fault {
    const char* name;
    unsigned ops;
    int code;
  };
  const Fault faults[] = {{"full", test::kFaultWrite | test::kFaultSync, SQLITE_FULL},
                          {"I/O error", test::kFaultAll, SQLITE_IOERR_WRITE}};
  test::FaultVfs vfs;
  for (const Fault& f : faults) {
    // Moves the start of the failure one operation later on each pass, so it falls in turn on the
    // different steps of making a table and writing rows. The loop ends at the first pass that
    // finishes its writes before the failure begins; 200 is only a ceiling.
    for (int n = 1; n < 200; ++n) {
      SCOPED_TRACE(std::string(f.name) + " from operation " + std::to_string(n));
      fs::remove(file());
      {
        Log quiet;
        auto store = openSqliteStore(file(), quiet);
        store->table(kLayout)->put(lap(1, 10.0));
      }
      Log runLog;
      auto store = openSqliteStore(file(), runLog);
      ASSERT_NE(store, nullptr);
      // Armed after the store is open and level 1 is in the file, so the failure meets the table
      // work and not the opening.
      vfs.arm(f.ops, n, f.code, true);
      SaveTable* t = store->table(kLayout);
      TableLayout second{"more", {{"name", ColumnType::Text}, {"value", ColumnType::Integer}}};
      SaveTable* made = store->table(second);  // a table made while the disk fails
      bool refused = false;
      // The |= operator does not short-circuit, so the remaining rows are still put after one has
      // been refused.
      for (int level = 2; level <= 6; ++level) refused |= !t->put(lap(level, 10.0 * level));
      refused |= !made->put({Cell{std::string("volume")}, Cell{std::int64_t{80}}});
      // Read before the flushes below, so it tells whether the failure struck during the tables
      // and puts themselves.
      const bool hit = vfs.failed() > 0;
      // Level 1 from the earlier run and levels 2 to 6 from this one, readable whether or not the
      // disk took them.
      EXPECT_EQ(t->rows().size(), 6U);
      EXPECT_EQ(made->rows().size(), 1U);
      const std::string summary = store->unsavedSummary();
      if (refused) {
        EXPECT_NE(summary.find("not saved to " + file().string()), std::string::npos) << summary;
        // The disk still fails here, so a flush has to report that rows are waiting.
        EXPECT_FALSE(store->flush());
      }
      vfs.disarm();
      // With the disk working again, one flush must write whatever was held back and leave nothing
      // in the summary.
      EXPECT_TRUE(store->flush()) << store->unsavedSummary();
      EXPECT_EQ(store->unsavedSummary(), "");
      store.reset();
      EXPECT_EQ(query(file(), "PRAGMA quick_check"), "ok");
      store = openSqliteStore(file(), runLog);
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->table(kLayout)->rows().size(), 6U);
      EXPECT_EQ(*store->table(kLayout)->find(Cell{std::int64_t{1}}), lap(1, 10.0));
      ASSERT_NE(store->table(second)->find(Cell{std::string("volume")}), nullptr);
      store.reset();
      if (!hit) break;
    }
  }
}

}  // namespace
}  // namespace gallop
