// The gallop command fed what a careless user or a damaged disk gives it: odd saves, odd
// scripts, odd command lines. It ends with a clear line and a documented status, writes over
// nothing it reads, never hangs and never leaves its temporary folder behind.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace gallop {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `gallop ARGS` in a shell, `input` on standard input, with temporary files under `tmp`
// (so a folder left behind shows) and a minute at most: a hang fails instead of stopping the
// test run.
ProgramRun gallop(const std::string& args, const TempDir& tmp, const std::string& input = "") {
  const fs::path in = tmp / "stdin.txt";
  const fs::path err = tmp / "stderr.txt";
  writeFile(in, input);
  const fs::path scratch = tmp / "tmp";
  fs::create_directories(scratch);
  const std::string cmd = "TMPDIR=" + scratch.string() + " timeout 60 " + GALLOP_BINARY + " " + args + " < " +
                          in.string() + " 2> " + err.string();
  ProgramRun r;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 1 << 14> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = readFile(err);
  fs::remove(in);
  fs::remove(err);
  return r;
}

bool emptyFolder(const fs::path& dir) { return fs::is_empty(dir); }

std::size_t lines(const std::string& s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

void sql(const fs::path& file, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A save the game made, then given a row by another program.
fs::path saveWith(const TempDir& dir, const std::string& sqlText) {
  const fs::path save = dir / "save.db";
  EXPECT_EQ(gallop("--headless --store " + save.string() + " --script -", dir, "frames 1\n").status, 0);
  sql(save, sqlText);
  return save;
}

// ---- scripts ------------------------------------------------------------------------------------

// A script with no command has nothing to do: the run ends at once, saying so, status 0.
TEST(BadInput, AScriptWithoutACommandEndsAtOnce) {
  for (const char* text : {"", "\n\n", "# only a comment\n   # and another\n"}) {
    SCOPED_TRACE(std::string("script '") + text + "'");
    TempDir dir;
    const fs::path script = dir / "empty.txt";
    writeFile(script, text);
    for (const std::string& from : {"--script " + script.string(), std::string("--script -")}) {
      const ProgramRun r = gallop("--headless " + from, dir, text);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_NE(r.err.find("holds no command; nothing to do"), std::string::npos) << r.err;
      EXPECT_EQ(lines(r.err), 1U) << r.err;
      EXPECT_TRUE(emptyFolder(dir / "tmp")) << "a temporary folder was left behind";
    }
  }
}

// A bad argument of a command the game would have run as nothing stops the run before it
// starts: status 2, the line named, the save untouched.
TEST(BadInput, ABadScriptArgumentStopsTheRunBeforeItStarts) {
  TempDir dir;
  const fs::path save = dir / "save.db";
  for (const char* line : {"menu Bogus", "press Bogus", "settings Music=nan", "settings Loudness=5",
                           "settings Tilt=1000", "race Bogus", "level 99"}) {
    SCOPED_TRACE(line);
    const ProgramRun r = gallop("--headless --store " + save.string() + " --script -", dir,
                                "until-scene menu 30\n" + std::string(line) + "\ndump\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("gallop: -: line 2: ", 0), 0U) << r.err;
    EXPECT_EQ(lines(r.err), 1U) << r.err;
    EXPECT_EQ(r.out.find("STATE"), std::string::npos) << "the script ran";
    EXPECT_FALSE(fs::exists(save)) << "the save was opened";
  }
}

// ---- what a recording may not overwrite -----------------------------------------------------------

// `--record` naming a file the run reads is refused before anything is written: the script,
// the save (and its side files), the data files, by any path that leads to them.
TEST(BadInput, ARecordingIsNeverWrittenOverAnInputOfTheRun) {
  TempDir dir;
  const fs::path data = dir / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(GALLOP_DATA_DIR) / "levels.toml", data / "levels.toml");
  fs::copy_file(fs::path(GALLOP_DATA_DIR) / "settings.toml", data / "settings.toml");
  const fs::path script = dir / "run.txt";
  writeFile(script, "frames 5\n");
  const fs::path save = dir / "save.db";
  ASSERT_EQ(gallop("--headless --store " + save.string() + " --script -", dir, "frames 1\n").status, 0);
  fs::create_symlink(script, dir / "link.txt");
  const std::string base = "--headless --data " + data.string() + " --store " + save.string() + " --script " +
                           script.string() + " --record ";
  struct Case {
    std::string record;
    const char* says;
  };
  const Case cases[] = {
      {script.string(), "is the script of this run"},
      {(dir / "link.txt").string(), "is the script of this run"},
      {(dir / "." / "run.txt").string(), "is the script of this run"},
      {save.string(), "is the save of this run"},
      {save.string() + "-wal", "is the save of this run"},
      {(data / "levels.toml").string(), "is the levels file of this run"},
      {(data / "settings.toml").string(), "is the settings file of this run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const std::string scriptBefore = readFile(script);
    const std::string saveBefore = readFile(save);
    const std::string levelsBefore = readFile(data / "levels.toml");
    const std::string settingsBefore = readFile(data / "settings.toml");
    const ProgramRun r = gallop(base + c.record, dir);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(lines(r.err), 1U) << r.err;
    EXPECT_EQ(readFile(script), scriptBefore);
    EXPECT_EQ(readFile(save), saveBefore);
    EXPECT_EQ(readFile(data / "levels.toml"), levelsBefore);
    EXPECT_EQ(readFile(data / "settings.toml"), settingsBefore);
  }
  // A file of its own is fine.
  const ProgramRun fine = gallop(base + (dir / "run.replay").string(), dir);
  EXPECT_EQ(fine.status, 0) << fine.err;
  EXPECT_TRUE(fs::exists(dir / "run.replay"));
}

// ---- the command line ----------------------------------------------------------------------------

// Every refusal is one line starting "gallop:", the parser's own included, with status 2.
TEST(BadInput, EveryCommandLineRefusalIsOneLine) {
  TempDir dir;
  const std::string folder = dir.path().string();
  struct Case {
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"--headless --seed", "--seed"},
      {"--headless --level x --autoplay", "--level"},
      {"--headless --settings " + folder + " --script -", "--settings: " + folder + ": is a folder"},
      {"--headless --record /dev/full --script -", "/dev/full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun r = gallop(c.args, dir, "frames 1\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err.rfind("gallop: ", 0), 0U) << r.err;
    EXPECT_EQ(lines(r.err), 1U) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// --help names every exit status the program has.
TEST(BadInput, HelpListsEveryExitStatus) {
  TempDir dir;
  const ProgramRun r = gallop("--help", dir);
  EXPECT_EQ(r.status, 0);
  const auto at = r.out.find("Exit status:");
  ASSERT_NE(at, std::string::npos) << r.out;
  for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "}) {
    EXPECT_NE(r.out.find(status, at), std::string::npos) << status << "\n" << r.out;
  }
}

// ---- saves that are not quite ours --------------------------------------------------------------

// Text that is not UTF-8 in the save is shown with replacement characters, said once in the
// log; dump, a recording and its replay all finish, and no temporary folder is left.
TEST(BadInput, TextThatIsNotUtf8InTheSaveIsShownReplaced) {
  TempDir dir;
  const fs::path save = saveWith(dir, "INSERT INTO store VALUES (CAST(X'676F6F64C328FF' AS TEXT), 7);");
  const ProgramRun dump =
      gallop("--headless --store " + save.string() + " --script -", dir, "frames 1\ndump\ndump\n");
  ASSERT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"good\xEF\xBF\xBD(\xEF\xBF\xBD\":7"), std::string::npos) << dump.out;
  // Said once on the console, in a line of its own, for two dumps.
  std::size_t said = 0;
  const std::string line = "\n[error] inspector: the save holds text that is not UTF-8";
  for (auto at = dump.out.find(line); at != std::string::npos; at = dump.out.find(line, at + 1)) ++said;
  EXPECT_EQ(said, 1U) << dump.out;

  const fs::path replay = dir / "run.replay";
  const ProgramRun recorded =
      gallop("--headless --store " + save.string() + " --record " + replay.string() + " --script -", dir,
             "frames 3\n");
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const ProgramRun replayed = gallop("--headless --replay " + replay.string(), dir);
  ASSERT_EQ(replayed.status, 0) << replayed.err;
  EXPECT_NE(replayed.out.find("STATE "), std::string::npos);
  EXPECT_EQ(recorded.out.substr(recorded.out.rfind("STATE ")),
            replayed.out.substr(replayed.out.rfind("STATE ")));
  EXPECT_TRUE(emptyFolder(dir / "tmp")) << "a temporary folder was left behind";
}

// A value of megabytes in the save or a script is cut in what is logged and shown.
TEST(BadInput, AHugeValueIsCutInTheLogAndTheDump) {
  TempDir dir;
  const std::string huge(5 << 20, 'x');
  const fs::path save = saveWith(dir, "INSERT INTO settings VALUES ('music_volume', '" + huge +
                                          "');"
                                          "INSERT INTO store VALUES ('" +
                                          huge + "', 1);");
  const ProgramRun r = gallop("--headless --store " + save.string() + " --script -", dir, "frames 1\ndump\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(r.out.size() + r.err.size(), 64U * 1024U);
  EXPECT_NE(r.out.find("bytes cut)"), std::string::npos);
  EXPECT_NE(r.out.find("music_volume"), std::string::npos) << "the refusal is not in the log";

  const ProgramRun script = gallop("--headless --script -", dir, "menu " + huge + "\n");
  EXPECT_EQ(script.status, 2);
  EXPECT_LT(script.err.size(), 4096U);
  EXPECT_NE(script.err.find("bytes cut)"), std::string::npos);
}

// A file is a save only with the game's mark, or (a save of the first versions) with exactly
// the save's table; anything else is refused untouched, naming the file, status 2.
TEST(BadInput, AnotherProgramsDatabaseWithAStoreTableIsNoSave) {
  TempDir dir;
  const fs::path foreign = dir / "foreign.db";
  sql(foreign,
      "CREATE TABLE store (id INTEGER PRIMARY KEY, item TEXT, price REAL);"
      "INSERT INTO store VALUES (1, 'hay', 2.5);");
  const std::string before = readFile(foreign);
  const ProgramRun r = gallop("--headless --store " + foreign.string() + " --script -", dir, "frames 1\n");
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(foreign.string()), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("another program's database"), std::string::npos) << r.err;
  EXPECT_EQ(lines(r.err), 1U) << r.err;
  EXPECT_EQ(readFile(foreign), before);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"foreign.db", "tmp"})) << "something was written beside it";
}

}  // namespace
}  // namespace gallop

namespace gallop {
namespace {

// Ctrl-C or SIGTERM ends a headless run like a closed window: at the next frame, status 0,
// the temporary save's folder removed.
TEST(BadInput, AnInterruptedHeadlessRunCleansUpItsTemporaryFolder) {
  for (const char* sig : {"INT", "TERM"}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const fs::path scratch = dir / "tmp";
    fs::create_directories(scratch);
    const fs::path script = dir / "long.txt";
    writeFile(script, "until-scene menu 30\nwait 100000\n");
    const std::string cmd = "TMPDIR=" + scratch.string() + " " + GALLOP_BINARY + " --headless --script " +
                            script.string() + " >/dev/null 2>&1 & pid=$!; n=0; " + "while [ -z \"$(ls " +
                            scratch.string() + ")\" ] && [ $n -lt 600 ]; do sleep 0.05; " +
                            "n=$((n+1)); done; sleep 0.5; kill -" + sig + " $pid; wait $pid; echo $?";
    FILE* p = ::popen(("sh -c '" + cmd + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::array<char, 64> buf{};
    std::string out;
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) out += buf.data();
    ::pclose(p);
    EXPECT_EQ(out, "0\n");
    EXPECT_TRUE(fs::is_empty(scratch)) << "the temporary folder was left behind";
  }
}

}  // namespace
}  // namespace gallop
