// The SQLite save: durability across a process that ends without closing it, key handling,
// and what happens to a file that is not a readable save.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <map>

#include "platform/log.h"
#include "platform/store.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

namespace fs = std::filesystem;

// These tests write a save through one store, let go of it, and open the same path again, so that
// what they check has been through the file and not just memory. Each test gets its own folder and
// its own log. Stores made by open() report into that one log, so errors() gathers what several
// openings in a test said, and asideFiles() finds the broken saves that were renamed in the
// folder. Tests that loop over cases make a folder and a log for each case instead, so counts
// start from zero. A store has to be released before its path is opened again, since a save in use
// is refused.
class SqliteStoreTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir / "save.db"; }
  std::unique_ptr<Store> open() { return openSqliteStore(file(), log); }

  // Lists each moved save once: the prefix test picks names such as "save.db.corrupt-…", and the
  // -wal and -shm companions SQLite may keep beside a database are skipped so they don't raise the
  // count.
  std::vector<fs::path> asideFiles() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      // rfind with position 0 can match at the very start of the name and nowhere else, so this is
      // a plain "starts with".
      if (name.rfind("save.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos) {
        out.push_back(e.path());
      }
    }
    // A directory iterator gives no set order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Picks the Error lines alone, so a test that expects none still passes when something milder is
  // logged.
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : log.captured()) {
      if (l.level == LogLevel::Error) out.push_back(l.text);
    }
    return out;
  }

  test::TempDir dir;
  Log log;
};

TEST_F(SqliteStoreTest, AWriteIsKeptWhenTheProcessEndsWithoutClosingTheStore) {
  // The child reports through its result: 2 when the store did not open, 0 after both writes. A
  // gtest ASSERT would not do here, as it returns void from a lambda that must return an int.
  ASSERT_EQ(test::exitOfChild([&] {
              Log childLog;
              auto store = openSqliteStore(file(), childLog);
              if (!store) return 2;
              store->setInt("gamecoins", 1900);
              store->setInt("levels", 4);
              return 0;  // the connection is never closed
            }),
            0);

  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("gamecoins"), 1900);
  EXPECT_EQ(store->getInt("levels"), 4);
  // This covers the parent's opening; the child wrote to a log of its own.
  EXPECT_TRUE(errors().empty());
}

TEST_F(SqliteStoreTest, MissingKeysReadZeroAndKeysAreCaseSensitive) {
  auto store = open();
  ASSERT_NE(store, nullptr);
  // A missing key and a stored zero both read as 0, so hasKey() is what tells them apart.
  EXPECT_EQ(store->getInt("levels"), 0);
  EXPECT_FALSE(store->hasKey("levels"));

  store->setInt("levels", 7);
  store->setInt("Levels", -3);
  store->setInt("levels", 8);  // overwrite, not a second row
  EXPECT_EQ(store->getInt("LEVELS"), 0);

  // The reset must come first: in "store = open()" the right side runs before the old store is
  // released, and the save would still be in use.
  store.reset();
  store = open();
  EXPECT_EQ(store->getInt("levels"), 8);
  EXPECT_EQ(store->getInt("Levels"), -3);
  EXPECT_FALSE(store->hasKey("LEVELS"));
  // Comparing the whole map shows that the second write to "levels" left one entry, and that
  // asking for "LEVELS" did not create one.
  EXPECT_EQ(store->all(), (std::map<std::string, int, std::less<>>{{"Levels", -3}, {"levels", 8}}));
}

TEST_F(SqliteStoreTest, KeysWithQuotesAndSqlAreStoredVerbatim) {
  // The explicit length 10 keeps the whole of "nul\0inside" (3 + 1 + 6 characters); built from the
  // bare literal, the string would end at the NUL.
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "x'); DROP TABLE store; --",
      "100%_like",
      "back\\slash",
      "пони",
      std::string("nul\0inside", 10),
      "",
  };
  {
    auto store = open();
    ASSERT_NE(store, nullptr);
    // Values start at 1, so a key that was lost, and therefore reads 0, can't be mistaken for the
    // first one stored.
    for (std::size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int>(i) + 1);
  }
  auto store = open();
  ASSERT_NE(store, nullptr);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store->getInt(keys[i]), static_cast<int>(i) + 1) << "key #" << i;
  }
  // The count catches two keys falling together into one entry, and the next line shows that the
  // key with a NUL inside was not cut down to "nul".
  EXPECT_EQ(store->all().size(), keys.size());
  EXPECT_EQ(store->getInt("nul"), 0);
  EXPECT_TRUE(errors().empty());
}

// The two ends of int, -2147483648 and 2147483647, must come back from the file with neither sign
// nor size changed. The inner block closes the first store before the second opens.
TEST_F(SqliteStoreTest, ExtremeValuesRoundTrip) {
  {
    auto store = open();
    store->setInt("min", std::numeric_limits<int>::min());
    store->setInt("max", std::numeric_limits<int>::max());
  }
  auto store = open();
  EXPECT_EQ(store->getInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store->getInt("max"), std::numeric_limits<int>::max());
}

// Makers of files that are not a readable save.
void garbage(const fs::path& f) { test::writeFile(f, std::string(3000, 'x') + "not a database"); }

// Makes a real save, then spoils it. The 400 keys of 52 to 54 characters hold over 21,000 bytes of
// text, enough to fill several pages, and the block closes the store before the file is read back
// as bytes.
void damagedSave(const fs::path& f) {
  {
    Log quiet;
    auto store = openSqliteStore(f, quiet);
    for (int i = 0; i < 400; ++i) store->setInt("key number " + std::to_string(i) + std::string(40, 'k'), i);
  }
  // Scribble over the middle of the file, where the table's pages are.
  std::string bytes = test::readFile(f);
  // Overwrites bytes 4096 to 12287 at most. The first 4096, with SQLite's file header, stay whole,
  // so the file still begins like a database and the damage lies further in. The size check keeps
  // the loop inside a shorter file.
  for (std::size_t i = 4096; i < bytes.size() && i < 4096 * 3; ++i) bytes[i] = static_cast<char>(0xA5);
  test::writeFile(f, bytes);
}

void truncatedSave(const fs::path& f) {
  {
    Log quiet;
    auto store = openSqliteStore(f, quiet);
    for (int i = 0; i < 400; ++i) store->setInt("key number " + std::to_string(i) + std::string(40, 'k'), i);
  }
  std::string bytes = test::readFile(f);
  // SQLite files are a whole number of pages, and half the size plus 100 never falls on a page
  // boundary: 40960 bytes would become 20580, five pages of 4096 and 100 bytes of a sixth.
  test::writeFile(f, bytes.substr(0, bytes.size() / 2 + 100));
}

// Bare file names in sorted order, so a folder can be compared with a fixed list and an unexpected
// extra file shows up.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(SqliteStoreTest, AFileSqliteFindsDamagedIsMovedAsideReportedAndAFreshStoreStarts) {
  const struct {
    const char* what;
    void (*make)(const fs::path&);
  } cases[] = {
      {"garbage bytes", garbage},
      {"a damaged save", damagedSave},
      {"a save cut short", truncatedSave},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir here;
    const fs::path f = here / "save.db";
    c.make(f);
    // Taken before the opening, to compare with the file that was moved.
    const std::string before = test::readFile(f);
    Log caseLog;

    auto store = openSqliteStore(f, caseLog);
    ASSERT_NE(store, nullptr);
    // Nothing is salvaged from a damaged file, even where part of it might still be read: the new
    // store starts empty.
    EXPECT_TRUE(store->all().empty());

    // The fixture's asideFiles() looks in the fixture's folder, so the same search is repeated
    // here for the folder of this case.
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(here.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("save.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos) {
        aside.push_back(e.path());
      }
    }
    ASSERT_EQ(aside.size(), 1U);
    EXPECT_EQ(test::readFile(aside[0]), before);  // the old bytes are kept as they were

    // One message of any level is allowed, and it must give both the save's path and the place the
    // old file went.
    ASSERT_EQ(caseLog.captured().size(), 1U);
    const LogLine& line = caseLog.captured()[0];
    EXPECT_EQ(line.level, LogLevel::Error);
    EXPECT_NE(line.text.find(f.string()), std::string::npos) << line.text;
    EXPECT_NE(line.text.find(aside[0].string()), std::string::npos) << line.text;

    // The fresh store works and is the one found next time, without another move.
    store->setInt("gamecoins", 400);
    store.reset();
    store = openSqliteStore(f, caseLog);
    EXPECT_EQ(store->getInt("gamecoins"), 400);
    EXPECT_EQ(caseLog.captured().size(), 1U);
  }
}

// A sound database that is not ours is someone's file: refused, never moved or written.
TEST_F(SqliteStoreTest, AnotherProgramsDatabaseIsRefusedAndLeftAsItWas) {
  const struct {
    const char* what;
    const char* sql;
  } cases[] = {
      {"no mark, other tables", "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hello');"},
      {"another program's mark",
       "PRAGMA application_id = 1234; CREATE TABLE store (key TEXT, value INTEGER);"},
      // A table of the save's name, of another shape, in a file without our mark.
      {"no mark, a store table without types",
       "CREATE TABLE store (key, value, note); INSERT INTO store VALUES "
       "('gamecoins', 5, 'x');"},
      {"no mark, a store table of other columns", "CREATE TABLE store (k TEXT, v TEXT);"},
      {"no mark, a store table without its primary key",
       "CREATE TABLE store (key TEXT NOT NULL, value INTEGER NOT NULL); INSERT INTO store VALUES ('levels', "
       "3);"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir here;
    const fs::path f = here / "save.db";
    sqlite3* db = nullptr;
    sqlite3_open(f.c_str(), &db);
    sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    // Read after the connection is closed, so these are the finished bytes that the refusal must
    // leave alone.
    const std::string before = test::readFile(f);
    Log caseLog;
    std::string refusal;
    // The reason comes back in the refusal string and the log stays empty.
    EXPECT_EQ(openSqliteStore(f, caseLog, &refusal), nullptr);
    EXPECT_NE(refusal.find("another program's database"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(f.string()), std::string::npos) << refusal;
    EXPECT_TRUE(caseLog.captured().empty());  // the caller tells the player, once
    EXPECT_EQ(test::readFile(f), before);
    // The folder holds the one file again: no renamed copy, lock or journal is left by the
    // refusal.
    EXPECT_EQ(listing(here.path()), std::vector<std::string>{"save.db"});
  }
}

// A save table of an older or hand-made shape is read into the current one, naming what was
// wrong; rows that cannot be read stay in the file.
TEST_F(SqliteStoreTest, ASaveTableOfAnotherShapeIsReadIntoTheCurrentOne) {
  struct Case {
    const char* what;
    const char* sql;
    std::map<std::string, int, std::less<>> values;
    std::vector<std::string> said;  // parts of the one message
    const char* keptTable;          // the old table kept for rows not read, or null
  };
  // The same number as 0x474C4F50, which the test of unmarked saves expects to find in a file once
  // it has been taken.
  const std::string mark = "PRAGMA application_id = 1196183376;";
  // In the first case the later of two "gamecoins" rows wins, so three rows give two values and
  // nothing counts as unread. In the second, '1900' and 4.0 convert to whole numbers and
  // 99999999999 is held to the largest int, 2147483647; the row without a key and the value 'two'
  // are the 2 of 5 not read. In the third no column is usable, so its single row is kept aside.
  const Case cases[] = {
      {"no primary key, a key written twice",
       "CREATE TABLE store (key TEXT NOT NULL, value INTEGER NOT NULL);"
       "INSERT INTO store VALUES ('gamecoins', 400), ('levels', 2), ('gamecoins', 8000);",
       {{"gamecoins", 8000}, {"levels", 2}},
       {"lacks its primary key", "read 2 values into the current layout"},
       nullptr},
      {"no types, no NOT NULL, a bad row and an extra column",
       "CREATE TABLE store (key, value, note);"
       "INSERT INTO store VALUES ('gamecoins', '1900', 'x'), ('levels', 4.0, NULL), (NULL, 3, NULL),"
       " ('mat', 'two', NULL), ('music', 99999999999, NULL);",
       {{"gamecoins", 1900}, {"levels", 4}, {"music", 2147483647}},
       {"has key of type none", "has other columns (note)", "read 3 values",
        "2 of its 5 rows could not be read and are kept in its table store_before_repair"},
       "store_before_repair"},
      {"columns of other names", "CREATE TABLE store (k TEXT, v TEXT); INSERT INTO store VALUES ('gamecoins', '5');",
       {},
       {"no key and value columns (it has k, v)", "1 of its 1 rows could not be read"},
       "store_before_repair"},
  };
  for (const Case& c : cases) {
    {
      const bool marked = true;  // without the mark such a file is someone else's: see above
      SCOPED_TRACE(c.what);
      test::TempDir here;
      const fs::path f = here / "save.db";
      sqlite3* db = nullptr;
      sqlite3_open(f.c_str(), &db);
      ASSERT_EQ(sqlite3_exec(db, ((marked ? mark : "") + c.sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
      Log caseLog;
      auto store = openSqliteStore(f, caseLog);
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->all(), c.values);
      // However many things are wrong with the table, they are told in one message; the parts in
      // said are looked for inside it.
      ASSERT_EQ(caseLog.captured().size(), 1U);
      const std::string& text = caseLog.captured()[0].text;
      for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
      EXPECT_NE(text.find(f.string()), std::string::npos) << text;

      // Written in the current layout, found next time without a word.
      store->setInt("gamecoins", 123);
      store.reset();
      store = openSqliteStore(f, caseLog);
      ASSERT_NE(store, nullptr);
      EXPECT_EQ(store->getInt("gamecoins"), 123);
      EXPECT_EQ(caseLog.captured().size(), 1U);
      // Released before the file is opened directly with SQLite to look at its tables.
      store.reset();
      EXPECT_TRUE(asideFiles().empty());
      sqlite3_open(f.c_str(), &db);
      sqlite3_stmt* q = nullptr;
      // The inner query sorts the names so that the joined text is predictable: "store" alone, or
      // "store,store_before_repair" when rows were kept.
      sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)", -1, &q, nullptr);
      ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
      // Copied into a string at once, because SQLite's text pointer is no longer valid after the
      // statement is finalized.
      const std::string tables = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
      sqlite3_finalize(q);
      sqlite3_close(db);
      EXPECT_EQ(tables, c.keptTable ? "store," + std::string(c.keptTable) : "store");
    }
  }
}

// Saves of the first versions carry no mark: one whose table has exactly the save's shape is
// taken, marked, and opens as a save from then on.
TEST_F(SqliteStoreTest, AnUnmarkedSaveOfExactlyOurShapeIsTakenAndMarked) {
  sqlite3* db = nullptr;
  sqlite3_open(file().c_str(), &db);
  // The types, the NOT NULLs and the primary key all have to be there: the refusal test above has
  // an unmarked table that lacks just the primary key, and it is turned away.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL);"
                         "INSERT INTO store VALUES ('gamecoins', 700), ('levels', 4);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto store = open();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->getInt("gamecoins"), 700);
  EXPECT_EQ(store->getInt("levels"), 4);
  EXPECT_TRUE(errors().empty());
  store.reset();
  sqlite3_open(file().c_str(), &db);
  sqlite3_stmt* q = nullptr;
  // Reads the mark straight from the file through a separate connection, after the store has let
  // go of it.
  sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &q, nullptr);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(q, 0), 0x474C4F50) << "not marked as the game's";
  sqlite3_finalize(q);
  sqlite3_close(db);
}

TEST_F(SqliteStoreTest, ASecondBrokenSaveNeverOverwritesTheFirstOneMovedAside) {
  garbage(file());
  // The store returned here is a temporary that is gone by the end of the statement, so the save
  // is not in use when the next line overwrites it.
  ASSERT_NE(open(), nullptr);
  test::writeFile(file(), "second broken save");
  ASSERT_NE(open(), nullptr);

  const auto aside = asideFiles();
  ASSERT_EQ(aside.size(), 2U);
  std::vector<std::string> contents{test::readFile(aside[0]), test::readFile(aside[1])};
  // Sorted by content, so the test does not depend on how the moved files are named: "second…"
  // comes before the run of x's that begins the garbage file.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents[0], "second broken save");
  // "not a database" is 14 characters, the tail of the 3014 bytes that garbage() wrote.
  EXPECT_EQ(contents[1].substr(contents[1].size() - 14), "not a database");
  EXPECT_EQ(errors().size(), 2U);
}

TEST_F(SqliteStoreTest, NoStoreWhereNoFileCanBeMade) {
  test::writeFile(dir / "blocker", "a file where a folder should be");
  // A path below a regular file can't be created even by root, which folder permissions would not
  // stop. No refusal string is passed here, and the reason is found in the log as one error.
  auto store = openSqliteStore(dir / "blocker" / "save.db", log);
  EXPECT_EQ(store, nullptr);
  EXPECT_EQ(errors().size(), 1U);
  EXPECT_EQ(test::readFile(dir / "blocker"), "a file where a folder should be");
}

TEST(DataFolderTest, FollowsXdgDataHomeElseHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // Copied before the first setenv, which may invalidate or change what getenv's pointers refer
  // to. Later the pointers are tested for null alone, to tell an unset variable from an empty one.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string savedHome = oldHome ? oldHome : "";

  setenv("HOME", "/home/rider", 1);
  setenv("XDG_DATA_HOME", "/data/xdg", 1);
  // The checks are EXPECTs, which carry on after a failure, so the environment is put back at the
  // end either way.
  EXPECT_EQ(defaultDataFolder(), fs::path("/data/xdg/gallop"));
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(defaultDataFolder(), fs::path("/home/rider/.local/share/gallop"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(defaultDataFolder(), fs::path("/home/rider/.local/share/gallop"));

  // XDG_DATA_HOME is already unset at this point and needs work only if it had a value; HOME still
  // holds the test's path, so it must be either restored or removed.
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

}  // namespace
}  // namespace gallop
