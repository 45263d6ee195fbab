// The save through the real binary when the disk refuses writes or another copy holds it:
// the run says so on standard error and in its exit status, and what was saved stays saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string drain(int fd) {
  std::string text;
  std::array<char, 1 << 14> buf{};
  ssize_t n = 0;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0) text.append(buf.data(), static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the game headless on `store`; `fileLimit` > 0 caps the size of every file it writes,
// as a full disk does.
GameRun runGame(const fs::path& store, const std::vector<std::string>& args, long fileLimit = 0) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    if (fileLimit > 0) {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails instead of ending the process
      const rlimit cap{static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
      ::setrlimit(RLIMIT_FSIZE, &cap);
    }
    std::vector<std::string> all{GALLOP_BINARY, "--headless", "--store", store.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(GALLOP_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  GameRun r;
  // Standard error is small; read it after standard output, which may be long.
  r.out = drain(out[0]);
  r.err = drain(err[0]);
  int st = 0;
  ::waitpid(child, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

int storedValue(const fs::path& store, const std::string& key) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM store WHERE key = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  const int v = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : 0;
  sqlite3_finalize(q);
  sqlite3_close(db);
  return v;
}

class SaveE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gallop-save-e2e-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path store() const { return dir_ / "save.db"; }
  fs::path dir_;
};

TEST_F(SaveE2E, ACampaignOnAFullDiskPlaysOnAndEndsSayingWhatWasNotSaved) {
  const GameRun r = runGame(store(), {"--autoplay", "--campaign"}, 40 * 1024);
  EXPECT_EQ(r.status, 3) << r.err;
  // The game went on: every level was played with the values kept in memory.
  EXPECT_NE(r.out.find("Level 20 completed"), std::string::npos);
  // One line on standard error, naming the save and what it lacks.
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  EXPECT_EQ(r.err.rfind("gallop: progress not saved to " + store().string() + ": ", 0), 0U) << r.err;
  EXPECT_NE(r.err.find("\"gamecoins\""), std::string::npos) << r.err;

  // What reached the disk is a sound save a later run opens and plays on from.
  const int levels = storedValue(store(), "levels");
  EXPECT_LT(levels, 20);
  const GameRun next = runGame(store(), {"--autoplay", "--level", "1"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_GE(storedValue(store(), "levels"), std::max(levels, 1));
}

TEST_F(SaveE2E, ASecondGameOnTheSameSaveIsRefusedNamingTheFirst) {
  // The first game holds the save while it waits on its script.
  const fs::path script = dir_ / "wait.txt";
  std::ofstream(script) << "frames 1\nwait 1000000\n";
  const pid_t first = ::fork();
  if (first == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execl(GALLOP_BINARY, GALLOP_BINARY, "--headless", "--store", store().c_str(), "--script", script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(first, 0);
  const fs::path lock = store().string() + ".lock";
  for (int i = 0; i < 400 && !fs::exists(store()); ++i) ::usleep(10000);

  const GameRun second = runGame(store(), {"--autoplay", "--level", "1"});
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  EXPECT_EQ(second.status, 2) << second.err;
  EXPECT_NE(second.err.find("in use by another copy of the game (process " + std::to_string(first) + ")"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.out.find("completed"), std::string::npos);

  // Killed, the first game leaves its lock file; it blocks nobody.
  EXPECT_TRUE(fs::exists(lock));
  const GameRun third = runGame(store(), {"--autoplay", "--level", "1"});
  EXPECT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(storedValue(store(), "levels"), 1);
}

}  // namespace
