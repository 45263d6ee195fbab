// The SQLite analytics log: one row per event with time, run id, name and JSON parameters.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/store.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

// Checks the analytics log by sending events through it and reading the events table back with
// plain SQLite, each row held here as four texts. The tests cover the content of the rows, a
// second opening that appends, a path where no database can be made, and a file shared with the
// save. The log object also keeps its own events in memory, so these can be checked apart from the
// file.
struct Row {
  std::string time, runId, name, params;
};

// Rows come in the order of their id, which lets the tests address events by position. If the file
// or the table cannot be read, the statement stays null and the result is empty.
std::vector<Row> readRows(const std::filesystem::path& file) {
  std::vector<Row> rows;
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT time, run_id, name, params FROM events ORDER BY id", -1, &s, nullptr);
  // Needs a column that is not NULL, since a std::string cannot be built from a null pointer.
  auto col = [&](int i) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, i))); };
  while (s && sqlite3_step(s) == SQLITE_ROW) rows.push_back({col(0), col(1), col(2), col(3)});
  sqlite3_finalize(s);
  sqlite3_close(db);
  return rows;
}

TEST(SqliteAnalyticsTest, EachEventIsARowWithTimeRunIdNameAndJsonParameters) {
  test::TempDir dir;
  const auto file = dir / "analytics.db";
  Log log;
  {
    auto analytics = openSqliteAnalytics(file, log);
    ASSERT_NE(analytics, nullptr);
    analytics->customEvent("level_start", {{"Carrier1.2", std::string("level 3")}});
    analytics->customEvent("level_complete", {{"coins", 400}, {"time", 61.25}, {"quote", std::string("it's \"x\"")}});
    ASSERT_EQ(analytics->events().size(), 2U);
    EXPECT_EQ(analytics->events()[1].name, "level_complete");
    EXPECT_EQ(std::get<int>(analytics->events()[1].params.at("coins")), 400);
  }
  const auto rows = readRows(file);
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].name, "level_start");
  // Compares parsed JSON, so spacing and the order of members do not matter.
  EXPECT_EQ(nlohmann::json::parse(rows[0].params), nlohmann::json({{"Carrier1.2", "level 3"}}));
  EXPECT_EQ(nlohmann::json::parse(rows[1].params),
            nlohmann::json({{"coins", 400}, {"time", 61.25}, {"quote", "it's \"x\""}}));
  // The time is text with three digits of milliseconds and a closing Z for UTC.
  EXPECT_TRUE(std::regex_match(rows[0].time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"))) << rows[0].time;
  EXPECT_FALSE(rows[0].runId.empty());
  EXPECT_EQ(rows[0].runId, rows[1].runId);

  // A second opening in the same run appends to the same table with the same run id.
  {
    auto again = openSqliteAnalytics(file, log);
    again->customEvent("level_fail", {});
    EXPECT_EQ(again->events().size(), 1U);  // this instance's events only
  }
  const auto all = readRows(file);
  ASSERT_EQ(all.size(), 3U);
  EXPECT_EQ(all[2].params, "{}");
  EXPECT_EQ(all[2].runId, rows[0].runId);
  EXPECT_TRUE(log.captured().empty());
}

TEST(SqliteAnalyticsTest, KeepsEventsInMemoryWhenNoDatabaseCanBeOpened) {
  test::TempDir dir;
  // A plain file stands where the database's folder would have to be, so neither the folder nor
  // the database can be made.
  test::writeFile(dir / "blocker", "x");
  Log log;
  auto analytics = openSqliteAnalytics(dir / "blocker" / "analytics.db", log);
  ASSERT_NE(analytics, nullptr);
  // The object is still usable without a database: the event is counted in memory, and the failure
  // shows as an error in the log.
  analytics->customEvent("level_start", {});
  EXPECT_EQ(analytics->events().size(), 1U);
  ASSERT_FALSE(log.captured().empty());
  EXPECT_EQ(log.captured().back().level, LogLevel::Error);
}

// Store and analytics hold the same file open together. Neither may take the other's tables for
// damage or for a foreign database, so the log must stay empty, also when the store opens the file
// again afterwards.
TEST(SqliteAnalyticsTest, SharesAFileWithTheSaveWithoutDisturbingIt) {
  test::TempDir dir;
  const auto file = dir / "gallop.db";
  Log log;
  auto store = openSqliteStore(file, log);
  store->setInt("gamecoins", 500);
  auto analytics = openSqliteAnalytics(file, log);
  analytics->customEvent("level_start", {});
  store.reset();
  analytics.reset();
  store = openSqliteStore(file, log);
  EXPECT_EQ(store->getInt("gamecoins"), 500);
  EXPECT_EQ(readRows(file).size(), 1U);
  EXPECT_TRUE(log.captured().empty());
}

}  // namespace
}  // namespace gallop
