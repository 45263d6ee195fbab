// Analytics events recorded in an SQLite table, one row per event: when, which run of the
// game, the event name and its parameters as a JSON object.
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/log.h"
#include "platform/services.h"
#include "platform/store/sqlite_db.h"

namespace gallop {

namespace {

namespace fs = std::filesystem;

// One id per process run, so rows of different runs can be told apart.
const std::string& runId() {
  // A function-local static is built on the first call and reused afterwards, and C++ makes that
  // first construction thread-safe.
  static const std::string id = [] {
    std::random_device rd;
    std::array<char, 33> buf{};
    // Four zero-padded groups of eight hex digits make 32 characters, and the terminator fills the
    // 33rd.
    std::snprintf(buf.data(), buf.size(), "%08x%08x%08x%08x", rd(), rd(), rd(), rd());
    return std::string(buf.data());
  }();
  return id;
}

// UTC, ISO 8601 with milliseconds.
std::string isoNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part below one second: a count of 1700000000123 gives 123. Both parts
  // come from one clock reading, so they belong to the same moment.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&secs, &utc);
  std::array<char, 40> buf{};
  const std::size_t n = std::strftime(buf.data(), buf.size(), "%Y-%m-%dT%H:%M:%S", &utc);
  // strftime returns the length without the terminator, so the suffix starts on top of it: 19
  // characters followed by ".045Z" for 45 ms.
  std::snprintf(buf.data() + n, buf.size() - n, ".%03dZ", static_cast<int>(ms));
  return buf.data();
}

std::string toJson(const AnalyticsParams& params) {
  nlohmann::json obj = nlohmann::json::object();
  for (const auto& [key, value] : params) {
    // The init-capture is needed because before C++20 a lambda cannot capture a structured binding
    // directly.
    std::visit([&, &k = key](const auto& v) { obj[k] = v; }, value);
  }
  // Replace rather than throw on text that is not valid UTF-8.
  return obj.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string verifyEventsTable(sqlite3* db) {
  // Preparing the query is enough to prove that the table has these four columns. No row is read,
  // and column types are not compared.
  sqlite::Statement probe(db, "SELECT time, run_id, name, params FROM events LIMIT 0");
  return probe.valid() ? std::string() : "its events table has another shape";
}

// Member order matters: insert_ is prepared on db_, so db_ must be declared first, which also
// makes it close after the statement is destroyed.
class SqliteAnalytics final : public Analytics {
 public:
  SqliteAnalytics(sqlite::Db db, Log& log)
      : db_(std::move(db)),
        log_(log),
        insert_(db_.get(), "INSERT INTO events (time, run_id, name, params) VALUES (?1, ?2, ?3, ?4)") {}

  void customEvent(std::string_view name, const AnalyticsParams& params) override {
    // Kept in memory before the database is touched, so events() stays complete when the insert
    // cannot be prepared or fails.
    events_.push_back({std::string(name), params});
    if (!insert_.valid()) return;
    insert_.bindText(1, isoNow());
    insert_.bindText(2, runId());
    insert_.bindText(3, name);
    insert_.bindText(4, toJson(params));
    // An INSERT yields no rows, so SQLITE_DONE is its success code. A failure is logged and the
    // game carries on.
    if (const int rc = insert_.step(); rc != SQLITE_DONE) {
      log_.errorOnce(std::string("Could not record analytics events: ") + sqlite3_errstr(rc));
    }
  }
  const std::vector<AnalyticsEvent>& events() const override { return events_; }

 private:
  sqlite::Db db_;
  Log& log_;
  sqlite::Statement insert_;
  std::vector<AnalyticsEvent> events_;
};

}  // namespace

// The caller gets a usable object in either case: if the database cannot be opened or its table
// does not match, events go to a MemoryAnalytics instead.
std::unique_ptr<Analytics> openSqliteAnalytics(const fs::path& file, Log& log) {
  const sqlite::TableUse use{"analytics log", "events",
                              "CREATE TABLE events (id INTEGER PRIMARY KEY, time TEXT NOT NULL, "
                              "run_id TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL)",
                              verifyEventsTable};
  sqlite::Db db = sqlite::openChecked(file, use, log);
  if (!db) {
    log.error("Analytics events are kept in memory only for this run");
    return std::make_unique<MemoryAnalytics>();
  }
  return std::make_unique<SqliteAnalytics>(std::move(db), log);
}

}  // namespace gallop
