// The save on a failing disk, a read-only file and two games at once: what was saved stays
// saved, nothing is moved aside for a fault of the disk, and what could not be written is
// said, kept for the run and written when the disk lets it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/log.h"
#include "platform/store.h"
#include "support/fault_vfs.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, int, std::less<>>;

std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A player twenty levels in: the keys of a finished campaign.
Values campaignSave() {
  Values v{{"gamecoins", 8000}, {"levels", 20}, {"mat", 2}, {"music", 1}, {"IsTilt", 1}, {"rateclick", 1}};
  for (int i = 0; i < 4; ++i) v["mat" + std::to_string(i)] = 1;
  return v;
}

std::string quickCheck(const fs::path& f) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(f.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &q, nullptr);
  std::string out = sqlite3_step(q) == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(q, 0)) : "?";
  sqlite3_finalize(q);
  sqlite3_close(db);
  return out;
}

struct Fault {
  const char* name;
  unsigned ops;
  int code;
};

// The faults a disk gives: full at a write or a sync, an I/O error at any operation.
const Fault kFaults[] = {
    {"full at a write", test::kFaultWrite, SQLITE_FULL},
    {"full at a sync", test::kFaultSync, SQLITE_FULL},
    {"I/O error at a write", test::kFaultWrite, SQLITE_IOERR_WRITE},
    {"I/O error at a sync", test::kFaultSync, SQLITE_IOERR_FSYNC},
    {"I/O error at a read", test::kFaultRead, SQLITE_IOERR_READ},
    {"I/O error at an open", test::kFaultOpen, SQLITE_IOERR},
    {"no file at an open", test::kFaultOpen, SQLITE_CANTOPEN},
    {"I/O error at a truncate", test::kFaultTruncate, SQLITE_IOERR_TRUNCATE},
};

class SaveFaultsTest : public ::testing::Test {
 protected:
  fs::path file() const { return dir / "save.db"; }

  void writeSave(const Values& values) {
    Log quiet;
    auto store = openSqliteStore(file(), quiet);
    ASSERT_NE(store, nullptr);
    for (const auto& [k, v] : values) store->setInt(k, v);
  }

  Values reopen() {
    Log quiet;
    auto store = openSqliteStore(file(), quiet);
    return store ? store->all() : Values{{"<not opened>", -1}};
  }

  test::TempDir dir;
};

// Opening a healthy save with the disk failing at every operation of the opening in turn:
// either it opens with every value, or it is refused with one message and the folder is as
// it was. Never moved aside, never replaced by a fresh one.
TEST_F(SaveFaultsTest, AFailingDiskWhileOpeningNeverCostsAHealthySave) {
  const Values saved = campaignSave();
  writeSave(saved);
  const std::string bytes = test::readFile(file());
  const auto before = listing(dir.path());
  ASSERT_EQ(before, std::vector<std::string>{"save.db"});

  test::FaultVfs vfs;
  for (const Fault& f : kFaults) {
    for (const bool persistent : {true, false}) {
      for (int n = 1; n < 400; ++n) {
        SCOPED_TRACE(std::string(f.name) + (persistent ? " from" : " only at") + " operation " + std::to_string(n));
        vfs.arm(f.ops, n, f.code, persistent);
        Log log;
        std::string refusal;
        auto store = openSqliteStore(file(), log, &refusal);
        const bool hit = vfs.failed() > 0;
        if (store) {
          EXPECT_EQ(store->all(), saved);
          EXPECT_TRUE(refusal.empty());
        } else {
          EXPECT_TRUE(hit);
          EXPECT_NE(refusal.find(file().string()), std::string::npos) << refusal;
          EXPECT_NE(refusal.find("left as it was"), std::string::npos) << refusal;
        }
        // Nothing of a damaged file is ever reported: the disk failed, not the save.
        for (const auto& l : log.texts()) EXPECT_EQ(l.find("damaged"), std::string::npos) << l;
        store.reset();
        vfs.disarm();
        EXPECT_EQ(listing(dir.path()), before);
        EXPECT_TRUE(test::readFile(file()) == bytes) << "the save changed";
        if (!hit) break;  // the opening has no operation n of this kind
      }
    }
  }
  EXPECT_EQ(reopen(), saved);
}

// A first start on a failing disk leaves no empty save behind to be taken for one later.
TEST_F(SaveFaultsTest, AFirstStartOnAFailingDiskLeavesNoFileBehind) {
  test::FaultVfs vfs;
  const fs::path nested = dir / "data" / "gallop" / "save.db";
  for (const Fault& f : kFaults) {
    int faultsTried = 0;
    for (int n = 1; n < 400; ++n, ++faultsTried) {
      SCOPED_TRACE(std::string(f.name) + " from operation " + std::to_string(n));
      vfs.arm(f.ops, n, f.code, true);
      Log log;
      std::string refusal;
      auto store = openSqliteStore(nested, log, &refusal);
      const bool hit = vfs.failed() > 0;
      if (store) {
        store->setInt("gamecoins", 400);  // may fail too: then it is said
        EXPECT_EQ(store->unsavedKeys().empty(), store->unsavedSummary().empty());
        store.reset();
        std::error_code ec;
        fs::remove_all(dir / "data", ec);
      } else {
        EXPECT_FALSE(refusal.empty());
        EXPECT_TRUE(listing(dir.path()).empty()) << refusal;
      }
      vfs.disarm();
      if (!hit) break;
    }
    // A fresh file is never cut short; everything else an opening does meets the disk.
    if (f.ops != test::kFaultTruncate) {
      EXPECT_GT(faultsTried, 0) << f.name << ": the opening never reached the disk";
    }
  }
}

// One run: twenty completions, each adding 400 coins and raising "levels", with the disk
// failing at every operation of the run in turn, for good or just once.
// A race's coins and the level it unlocks go to the disk in one batch: with the disk full
// from any operation of its commit on, the save holds both new values or both old ones.
TEST_F(SaveFaultsTest, ABatchReachesTheDiskWholeOrNotAtAll) {
  const Values before{{"gamecoins", 400}, {"levels", 1}};
  const Values after{{"gamecoins", 800}, {"levels", 2}};
  test::FaultVfs vfs;
  auto finishRace = [](Store& store) {
    const Store::Batch batch(store);
    store.setInt("gamecoins", 800);
    EXPECT_EQ(store.getInt("gamecoins"), 800) << "read back within the batch";
    store.setInt("levels", 2);
  };
  int ops = 0;
  {
    writeSave(before);
    Log log;
    auto store = openSqliteStore(file(), log);
    vfs.arm(test::kFaultAll, 1 << 30, SQLITE_OK, false);
    finishRace(*store);
    ops = vfs.seen();
    vfs.disarm();
    EXPECT_EQ(store->all(), after);
  }
  EXPECT_EQ(reopen(), after);
  ASSERT_GT(ops, 2);
  for (int n = 1; n <= ops; ++n) {
    SCOPED_TRACE("full from operation " + std::to_string(n));
    fs::remove(file());
    writeSave(before);
    {
      Log log;
      auto store = openSqliteStore(file(), log);
      ASSERT_NE(store, nullptr);
      vfs.arm(test::kFaultWrite | test::kFaultSync, n, SQLITE_FULL, true);
      finishRace(*store);
      vfs.disarm();
      EXPECT_EQ(store->all(), after) << "the run plays on with the values";
    }
    const Values saved = reopen();
    EXPECT_TRUE(saved == before || saved == after)
        << "coins " << saved.at("gamecoins") << " with level " << saved.at("levels");
  }
}

TEST_F(SaveFaultsTest, AWriteTheDiskRefusesIsKeptForTheRunAndWrittenWhenItCan) {
  writeSave({{"mat0", 1}});
  test::FaultVfs vfs;
  // How many operations of each kind a clean run asks for.
  auto run = [&](Store& store, std::map<std::string, std::set<int>>* written, int healAfter) {
    for (int level = 1; level <= 20; ++level) {
      if (level == healAfter) vfs.disarm();
      store.setInt("gamecoins", store.getInt("gamecoins") + 400);
      store.setInt("levels", level);
      if (written) {
        (*written)["gamecoins"].insert(store.getInt("gamecoins"));
        (*written)["levels"].insert(level);
      }
      // In memory it is the value just written, whatever the disk did.
      EXPECT_EQ(store.getInt("gamecoins"), 400 * level);
      EXPECT_EQ(store.getInt("levels"), level);
    }
  };
  int opsInRun = 0;
  {
    Log log;
    auto store = openSqliteStore(file(), log);
    vfs.arm(test::kFaultAll, 1 << 30, SQLITE_OK, false);
    run(*store, nullptr, 0);
    opsInRun = vfs.seen();
    vfs.disarm();
  }
  ASSERT_GT(opsInRun, 40);

  const Fault runFaults[] = {
      {"full", test::kFaultWrite | test::kFaultSync, SQLITE_FULL},
      {"I/O error", test::kFaultAll, SQLITE_IOERR_WRITE},
  };
  const struct {
    const char* name;
    bool persistent;
    int healAfter;  // the level before which the disk is freed; 0: never
  } kinds[] = {{"once", false, 0}, {"until freed", true, 15}, {"for good", true, 0}};

  for (const Fault& f : runFaults) {
    for (const auto& kind : kinds) {
      for (int n = 1; n <= opsInRun; ++n) {
        SCOPED_TRACE(std::string(f.name) + " " + kind.name + " from operation " + std::to_string(n));
        fs::remove(file());
        writeSave({{"mat0", 1}});
        Log log;
        auto store = openSqliteStore(file(), log);
        ASSERT_NE(store, nullptr);
        std::map<std::string, std::set<int>> written;
        vfs.arm(f.ops, n, f.code, kind.persistent);
        run(*store, &written, kind.healAfter);
        const bool hit = vfs.failed() > 0;
        const bool forGood = kind.persistent && kind.healAfter == 0;
        // The end of the run tries once more, as the game does before it exits.
        const bool flushed = store->flush();
        const auto unsaved = store->unsavedKeys();
        const std::string summary = store->unsavedSummary();
        vfs.disarm();
        if (!forGood) {
          // A later write, or the last try, took everything with it.
          EXPECT_TRUE(flushed) << summary;
          EXPECT_TRUE(unsaved.empty()) << summary;
        } else if (hit) {
          EXPECT_FALSE(flushed);
          EXPECT_NE(summary.find("progress not saved to " + file().string()), std::string::npos) << summary;
          for (const std::string& k : unsaved) EXPECT_NE(summary.find("\"" + k + "\""), std::string::npos);
        }
        if (hit) {
          bool said = false;
          for (const auto& l : log.captured()) said |= l.level == LogLevel::Error && l.text.find("Could not save") == 0;
          EXPECT_TRUE(said);
        }
        store.reset();  // closes without a flush: the disk is still taken as failing

        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"save.db"});
        EXPECT_EQ(quickCheck(file()), "ok");
        const Values after = reopen();
        EXPECT_EQ(after.at("mat0"), 1);
        const std::set<std::string> lost(unsaved.begin(), unsaved.end());
        for (const char* key : {"gamecoins", "levels"}) {
          const int finalValue = key == std::string("gamecoins") ? 8000 : 20;
          const auto it = after.find(key);
          const int got = it == after.end() ? 0 : it->second;
          if (!lost.count(key)) {
            EXPECT_EQ(got, finalValue) << key;
          } else {
            // A value of the run (or none yet): never one that was not written.
            EXPECT_TRUE(got == 0 || written[key].count(got)) << key << " = " << got;
          }
        }
      }
    }
  }
}

// Runs `check` in a child process as an ordinary user (root may write any file); returns
// what it reported, empty on success.
std::string asOrdinaryUser(const std::function<std::string()>& check) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string out;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) out = "cannot drop root";
    if (out.empty()) out = check();
    [[maybe_unused]] const ssize_t n = ::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n = 0;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "the check died";
  return out;
}

TEST_F(SaveFaultsTest, AReadOnlySaveIsRefusedWithoutLeavingFilesAndWorksOnceWritable) {
  ::chmod(dir.path().c_str(), 0777);
  const std::string report = asOrdinaryUser([&]() -> std::string {
    writeSave(campaignSave());
    if (listing(dir.path()) != std::vector<std::string>{"save.db"}) return "the save left companions";
    ::chmod(file().c_str(), 0444);
    Log log;
    std::string refusal;
    if (openSqliteStore(file(), log, &refusal)) return "a read-only save was opened";
    if (refusal.find("read-only") == std::string::npos) return "refusal does not say read-only: " + refusal;
    if (listing(dir.path()) != std::vector<std::string>{"save.db"}) return "refusing left files behind";
    ::chmod(file().c_str(), 0644);
    auto store = openSqliteStore(file(), log, &refusal);
    if (!store) return "writable again, still refused: " + refusal;
    store->setInt("gamecoins", 8400);
    if (!store->unsavedKeys().empty()) return "writable again, the write failed: " + store->unsavedSummary();
    store.reset();
    if (reopen().at("gamecoins") != 8400) return "the write was not kept";
    return {};
  });
  EXPECT_EQ(report, "");
}

TEST_F(SaveFaultsTest, OneGamePerSaveAndALockLeftByAKilledGameNeverBlocks) {
  Log log;
  auto first = openSqliteStore(file(), log);
  ASSERT_NE(first, nullptr);
  first->setInt("gamecoins", 400);

  std::string refusal;
  EXPECT_EQ(openSqliteStore(file(), log, &refusal), nullptr);
  EXPECT_NE(refusal.find("in use by another copy of the game (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << refusal;
  first->setInt("gamecoins", 800);  // the refused second copy took nothing from the first
  first.reset();
  EXPECT_FALSE(fs::exists(dir / "save.db.lock"));

  // A game killed while it holds the save: its lock file stays, its lock does not.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Log childLog;
    auto store = openSqliteStore(file(), childLog);
    if (store) store->setInt("gamecoins", 1200);
    [[maybe_unused]] const ssize_t n = ::write(ready[1], store ? "y" : "n", 1);
    ::pause();
    ::_exit(0);
  }
  ::close(ready[1]);
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(answer, 'y');
  refusal.clear();
  EXPECT_EQ(openSqliteStore(file(), log, &refusal), nullptr);
  EXPECT_NE(refusal.find("(process " + std::to_string(child) + ")"), std::string::npos) << refusal;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(fs::exists(dir / "save.db.lock"));

  auto again = openSqliteStore(file(), log, &refusal);
  ASSERT_NE(again, nullptr) << refusal;
  EXPECT_EQ(again->getInt("gamecoins"), 1200);
}

}  // namespace
}  // namespace gallop
