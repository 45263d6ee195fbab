// Replays: a recorded run played back ends in exactly the state the run ended in; files that
// are damaged, cut short or made on other data are refused; the reader survives any bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "app/replay.h"
#include "app/settings_table.h"
#include "race/records.h"

namespace {

namespace fs = std::filesystem;
using gallop::Blob;
using gallop::Cell;
using gallop::InputKind;
using gallop::Replay;
using gallop::ReplayEvent;
using I = std::int64_t;

struct Outcome {
  int status = -1;
  std::string out;
  // The last STATE line: where the run ended.
  std::string finalState() const {
    const auto at = out.rfind("STATE ");
    if (at == std::string::npos) return {};
    return out.substr(at, out.find('\n', at) - at);
  }
};

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class ReplayRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("gallop-replay-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome gallop(const std::string& args) const {
    const std::string cmd = std::string(GALLOP_BINARY) + " " + args + " 2>&1";
    Outcome r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 1 << 16> buf{};
    while (std::fgets(buf.data(), static_cast<int>(buf.size()), p)) r.out += buf.data();
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
  }

  fs::path script(const std::string& text) const {
    const fs::path f = dir_ / "script.txt";
    writeFile(f, text);
    return f;
  }

  // Records a headless run of `text`, then replays it headless; both must end in one state.
  std::pair<Outcome, Outcome> recordAndReplay(const std::string& text, const std::string& extra = "") const {
    const fs::path file = dir_ / "run.replay";
    Outcome rec = gallop("--headless " + extra + " --script " + script(text).string() + " --record " + file.string());
    Outcome rep = gallop("--headless --replay " + file.string());
    return {rec, rep};
  }

  static std::string toLevel(int level) {
    return "until-scene menu\nmenu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel " + std::to_string(level) +
           "\nframes 2\nstart-level\nuntil-scene race\nautopilot on\n";
  }

  fs::path dir_;
};

// A whole level each: the tutorial (prompts closed by clicks), a race against five opponents
// (ads, the rating panel) and a lap level; each script also pauses the app, feeds input of
// its own and ends with a command after the last frame.
TEST_F(ReplayRun, ARecordedLevelReplaysToExactlyTheSameState) {
  struct Case {
    int level;
    std::string middle;  // between the race start and its end
    std::string after;   // after the result
  };
  const Case cases[] = {
      {1, "wait 3\napp pause\nframes 20\napp resume\n", "race Home\n"},
      {4, "wait 2\nhold LeftShift\nwait 1.5\nrelease LeftShift\npress Jump\n", "until-scene race 1\nrace Next\n"},
      {12, "wait 2\naxis Horizontal1 -0.4\nwait 0.5\naxis Horizontal1 0\ncall GController.Speed_blur\n",
       "wait 2\nrace Restart\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    const auto [rec, rep] = recordAndReplay(toLevel(c.level) + c.middle + "until-end\n" + c.after);
    ASSERT_EQ(rec.status, 0) << rec.out.substr(0, 2000);
    ASSERT_EQ(rep.status, 0) << rep.out.substr(0, 2000);
    const std::string state = rec.finalState();
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(rep.finalState(), state);
    // The run really raced: a result was reached and time passed.
    EXPECT_NE(state.find("\"gamecoins\""), std::string::npos);
    EXPECT_TRUE(state.find("level_complete") != std::string::npos || state.find("level_fail") != std::string::npos)
        << state.substr(0, 600);
  }
}

// The same inputs on another seed take another course (the opponents' start differs), so
// the equal states above come from the replay, not from a race that always ends alike.
TEST_F(ReplayRun, AReplayCarriesItsSeed) {
  const std::string text = toLevel(3) + "until-end\n";
  const auto [a, aReplayed] = recordAndReplay(text, "--seed 7");
  const auto [b, bReplayed] = recordAndReplay(text, "--seed 8");
  ASSERT_EQ(a.status, 0) << a.out.substr(0, 2000);
  ASSERT_EQ(b.status, 0) << b.out.substr(0, 2000);
  EXPECT_EQ(aReplayed.finalState(), a.finalState());
  EXPECT_EQ(bReplayed.finalState(), b.finalState());
  EXPECT_NE(a.finalState(), b.finalState());
}

TEST_F(ReplayRun, DamagedTruncatedAndForeignFilesAreRefused) {
  const fs::path good = dir_ / "good.replay";
  const Outcome rec =
      gallop("--headless --script " + script(toLevel(2) + "wait 5\n").string() + " --record " + good.string());
  ASSERT_EQ(rec.status, 0) << rec.out;
  const std::string bytes = readFile(good);
  ASSERT_GT(bytes.size(), 2000U);

  // The same data, but for one comment: another checksum.
  const fs::path otherData = dir_ / "data";
  fs::create_directories(otherData);
  fs::copy_file(fs::path(GALLOP_DATA_DIR) / "settings.toml", otherData / "settings.toml");
  writeFile(otherData / "levels.toml", readFile(fs::path(GALLOP_DATA_DIR) / "levels.toml") + "\n# changed\n");

  std::string flipped = bytes;
  flipped[bytes.size() / 2] = static_cast<char>(flipped[bytes.size() / 2] ^ 0x10);
  struct Case {
    const char* name;
    std::string bytes;
    std::string args;
    std::string says;
  };
  const Case cases[] = {
      {"a flipped bit", flipped, "", "damaged"},
      {"cut inside a frame", bytes.substr(0, bytes.size() / 2 + 3), "", "truncated"},
      {"cut inside the header", bytes.substr(0, 20), "", "truncated"},
      {"other data", bytes, "--data " + otherData.string(), "recorded with other data"},
      {"not a replay", "until-scene menu\n", "", "not a gallop replay"},
      {"empty", "", "", "not a gallop replay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path f = dir_ / "bad.replay";
    writeFile(f, c.bytes);
    const Outcome r = gallop("--headless --replay " + f.string() + " " + c.args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("STATE"), std::string::npos) << "a refused replay must not run";
    // One line, naming the file.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find(f.string()), std::string::npos) << r.out;
  }
}

TEST_F(ReplayRun, OptionsThatClashWithAReplayAreRefusedByName) {
  const fs::path f = dir_ / "x.replay";
  const std::string s = script("frames 1\n").string();
  const std::pair<std::string, std::string> cases[] = {
      {"--record " + f.string() + " --replay " + f.string(), "--record and --replay"},
      {"--replay " + f.string() + " --seed 3", "--seed"},
      {"--replay " + f.string() + " --script " + s, "--script"},
      {"--replay " + f.string() + " --autoplay", "--autoplay"},
      {"--replay " + f.string() + " --store " + (dir_ / "s.db").string(), "--store"},
      {"--replay " + f.string() + " --max-seconds 4", "--max-seconds"},
      {"--record " + (dir_ / "s.db").string() + " --store " + (dir_ / "s.db").string(), "--record"},
      {"--record ''", "--record: the path is empty"},
  };
  for (const auto& [args, says] : cases) {
    SCOPED_TRACE(args);
    const Outcome r = gallop("--headless " + args);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(says), std::string::npos) << r.out;
  }
  EXPECT_FALSE(fs::exists(dir_ / "s.db"));
}

// A game killed in the middle of a race leaves every frame it finished: the replay plays
// them and says the end is missing.
TEST_F(ReplayRun, AKilledRecordingPlaysUpToItsLastFrame) {
  const fs::path file = dir_ / "killed.replay";
  const std::string cmd = std::string(GALLOP_BINARY) + " --headless --autoplay --campaign --record " + file.string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    ::execl("/bin/sh", "sh", "-c", ("exec " + cmd).c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Until a good part of a race is on the disk.
  for (int i = 0; i < 400 && (!fs::exists(file) || fs::file_size(file) < 100000); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::string error;
  const auto replay = gallop::readReplay(file, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_FALSE(replay->complete);
  ASSERT_GT(replay->frames.size(), 100U);
  const Outcome r = gallop("--headless --replay " + file.string());
  EXPECT_EQ(r.status, 0) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("without its closing record"), std::string::npos) << r.out.substr(0, 2000);
  EXPECT_FALSE(r.finalState().empty());
}

// A save that already holds a record of level 1 with its ghost, and settings changed on the
// options screen: a recorded race against that ghost replays, from a fresh save, to the very
// state it ended in, the record it beat and the settings included.
TEST_F(ReplayRun, ARunFromAStoredRecordGhostAndSettingsReplaysToTheSameState) {
  const fs::path save = dir_ / "save.db";
  const Outcome first = gallop("--headless --store " + save.string() + " --script " +
                               script(toLevel(1) + "autopilot nosprint\nuntil-end\nrace Home\nuntil-scene menu\n"
                                      "settings Open\nsettings Camera\nsettings Effects-\nsettings Bind.Jump.Key1\n"
                                      "settings Key.J\nsettings Close\nframes 2\n")
                                   .string());
  ASSERT_EQ(first.status, 0) << first.out.substr(0, 2000);

  const fs::path file = dir_ / "ghost.replay";
  const Outcome rec = gallop("--headless --store " + save.string() + " --record " + file.string() + " --script " +
                             script("ghost on\n" + toLevel(1) + "wait 8\n").string());
  ASSERT_EQ(rec.status, 0) << rec.out.substr(0, 2000);
  const Outcome rep = gallop("--headless --replay " + file.string());
  ASSERT_EQ(rep.status, 0) << rep.out.substr(0, 2000);
  const std::string state = rec.finalState();
  ASSERT_FALSE(state.empty());
  EXPECT_EQ(rep.finalState(), state);
  // The run raced the stored ghost, in the view and with the keys the player chose.
  EXPECT_NE(state.find("\"ghost\":{\"position\""), std::string::npos) << state.substr(0, 2000);
  EXPECT_NE(state.find("\"camera\":\"rider\""), std::string::npos);
  EXPECT_NE(state.find("\"bind.Jump.Key1\":\"J\""), std::string::npos) << state.substr(0, 2000);

  std::string error;
  const auto replay = gallop::readReplay(file, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_FALSE(replay->header.ghost) << "a headless run starts without ghosts; its script turned them on";
  ASSERT_EQ(replay->header.tables.size(), 2U);
  const auto& records = replay->header.tables[0];
  EXPECT_EQ(records.layout, gallop::Records::layout());
  ASSERT_EQ(records.rows.size(), 1U);
  EXPECT_EQ(records.rows[0][0], Cell{I{1}});
  const auto* ghost = std::get_if<Blob>(&records.rows[0][4]);
  ASSERT_NE(ghost, nullptr);
  EXPECT_GT(ghost->size(), 100U) << "the record's ghost track";
  EXPECT_EQ(replay->header.tables[1].layout, gallop::settingsTableLayout());
  EXPECT_FALSE(replay->header.tables[1].rows.empty());
}

// A file of the first format, which carried no tables, still plays: from a save without them,
// saying so, to the state it always reached.
TEST_F(ReplayRun, AReplayOfTheFirstFormatStillPlays) {
  const fs::path file = dir_ / "run.replay";
  const Outcome rec = gallop("--headless --script " + script(toLevel(2) + "wait 6\n").string() + " --record " +
                             file.string());
  ASSERT_EQ(rec.status, 0) << rec.out.substr(0, 2000);
  std::string error;
  const auto replay = gallop::readReplay(file, error);
  ASSERT_TRUE(replay) << error;
  const fs::path old = dir_ / "old.replay";
  writeFile(old, gallop::encodeReplay(*replay, 1));
  const Outcome rep = gallop("--headless --replay " + old.string());
  ASSERT_EQ(rep.status, 0) << rep.out.substr(0, 2000);
  EXPECT_EQ(rep.finalState(), rec.finalState());
  EXPECT_NE(rep.out.find("format version 1"), std::string::npos) << rep.out.substr(0, 2000);
}

// A replay whose tables are not this game's (another build's) is refused before it runs.
TEST_F(ReplayRun, AReplayOfAnotherBuildsTablesIsRefused) {
  const fs::path file = dir_ / "run.replay";
  const Outcome rec = gallop("--headless --script " + script("frames 5\n").string() + " --record " + file.string());
  ASSERT_EQ(rec.status, 0) << rec.out;
  std::string error;
  auto replay = gallop::readReplay(file, error);
  ASSERT_TRUE(replay) << error;
  const std::pair<void (*)(Replay&), std::string> cases[] = {
      {[](Replay& r) {
         r.header.tables[0].layout.columns.pop_back();
         for (auto& row : r.header.tables[0].rows) row.pop_back();
       },
       "its records table has other columns"},
      {[](Replay& r) { r.header.tables.push_back({{"trophies", {{"id", gallop::ColumnType::Integer}}}, {}}); },
       "a table \"trophies\" this game does not keep"},
  };
  for (const auto& [spoil, says] : cases) {
    Replay r = *replay;
    spoil(r);
    const fs::path bad = dir_ / "other.replay";
    writeFile(bad, gallop::encodeReplay(r));
    const Outcome o = gallop("--headless --replay " + bad.string());
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find("another build"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find(says), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("STATE"), std::string::npos);
  }
}

// ---- the file format --------------------------------------------------------------------------

Replay everyKind() {
  Replay r;
  r.header.seed = 0xFEEDFACECAFEBEEFULL;
  r.header.dataChecksum = 42;
  r.header.headless = false;
  r.header.fixedStep = false;
  r.header.effects = true;
  r.header.adsAutoClose = false;
  r.header.ghost = true;
  r.header.pauseCauses = 1;
  r.header.store = {{"gamecoins", 1900}, {"levels", 4}, {"mat", -1}};
  r.header.tables = {
      {gallop::Records::layout(),
       {{Cell{I{1}}, Cell{41.25}, Cell{I{2}}, Cell{I{3}}, Cell{Blob{1, 2, 3, 0, 255}}},
        {Cell{I{4}}, Cell{}, Cell{}, Cell{I{-9000000000LL}}, Cell{Blob{}}}}},
      {gallop::settingsTableLayout(),
       {{Cell{std::string("camera")}, Cell{std::string("rider")}}, {Cell{std::string("Jump.Key1")}, Cell{}}}}};
  auto ev = [](InputKind k, std::string name, std::string source, float value, int number,
               std::vector<std::uint32_t> path = {}) {
    return ReplayEvent{k, std::move(name), std::move(source), value, number, std::move(path)};
  };
  r.frames.push_back({1.0 / 60.0, {ev(InputKind::Axis, "Horizontal1", "keys", -1.0F, 0),
                                   ev(InputKind::Held, "Jump", "pad 3 buttons", 0, 1), ev(InputKind::Tap, "Fire1", "", 0, 0)}});
  r.frames.push_back({0.0123456789, {}});
  r.frames.push_back({0.1, {ev(InputKind::ReleaseSource, "", "keys", 0, 0), ev(InputKind::Clear, "", "", 0, 0),
                            ev(InputKind::Click, "", "", 0, 0, {3, 0, 7}), ev(InputKind::HoldPress, "", "", 0, 0, {1}),
                            ev(InputKind::HoldRelease, "", "", 0, 0, {1, 2}), ev(InputKind::AppPause, "", "", 1, 1)}});
  r.frames.push_back({1.0 / 60.0, {ev(InputKind::Command, "menu", "Start", 0, 0), ev(InputKind::Command, "level", "", 0, 7),
                                   ev(InputKind::Command, "call", "GController.Speed_blur", 0, 0),
                                   ev(InputKind::Command, "ad", "", 2, 6)}});
  r.frames.back().events.push_back(ev(InputKind::Command, "ghost", "on", 0, 0));
  r.tail = {ev(InputKind::Command, "race", "Next", 0, 0)};
  r.complete = true;
  return r;
}

TEST(ReplayFormat, EveryKindOfInputReadsBackAsWritten) {
  const Replay r = everyKind();
  std::string error;
  const auto back = gallop::parseReplay(gallop::encodeReplay(r), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->header, r.header);
  EXPECT_EQ(back->frames, r.frames);
  EXPECT_EQ(back->tail, r.tail);
  EXPECT_TRUE(back->complete);
  EXPECT_EQ(back->version, gallop::kReplayVersion);
}

// The first format reads as it was written: no tables, and ghosts raced as that game raced
// them, in a window only. A format from a later game is refused by its number.
TEST(ReplayFormat, TheFirstFormatReadsWithoutTablesAndALaterOneIsRefused) {
  for (const bool headless : {true, false}) {
    Replay r = everyKind();
    r.header.headless = headless;
    std::string error;
    const auto back = gallop::parseReplay(gallop::encodeReplay(r, 1), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->version, 1U);
    EXPECT_TRUE(back->header.tables.empty());
    EXPECT_EQ(back->header.ghost, !headless);
    EXPECT_EQ(back->header.store, r.header.store);
    EXPECT_EQ(back->frames, r.frames);
  }
  std::string later = gallop::encodeReplay(everyKind());
  later[8] = 3;  // the version, just after the mark
  std::string error;
  EXPECT_FALSE(gallop::parseReplay(later, error));
  EXPECT_NE(error.find("format version 3; this game reads versions 1 to 2"), std::string::npos) << error;
}

// Cut anywhere, the file is refused unless the cut falls between two records, where it is
// read as a recording stopped there.
TEST(ReplayFormat, EveryCutIsRefusedOrEndsAtAWholeFrame) {
  const Replay full = everyKind();
  const std::string bytes = gallop::encodeReplay(full);
  std::size_t whole = 0;
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    std::string error;
    const auto r = gallop::parseReplay(std::string_view(bytes).substr(0, n), error);
    if (r) {
      ++whole;
      EXPECT_FALSE(r->complete) << n;
      ASSERT_LE(r->frames.size(), full.frames.size());
      EXPECT_TRUE(std::equal(r->frames.begin(), r->frames.end(), full.frames.begin())) << n;
    } else {
      EXPECT_FALSE(error.empty()) << n;
    }
  }
  // After the save's tables and after each frame: a file cut between its header and its
  // tables would play from another save.
  EXPECT_EQ(whole, full.frames.size() + 1);
}

TEST(ReplayFormat, ValuesOutOfRangeAreRefused) {
  struct Case {
    const char* name;
    void (*spoil)(Replay&);
    const char* says;
  };
  const Case cases[] = {
      {"a negative frame time", [](Replay& r) { r.frames[1].delta = -0.01; }, "frame 2: its frame time is out of range"},
      {"an endless frame", [](Replay& r) { r.frames[1].delta = 1e300; }, "frame time is out of range"},
      {"an unknown operation", [](Replay& r) { r.frames[3].events[2].source = "GController.Nothing"; }, "unknown command"},
      {"an unknown command", [](Replay& r) { r.frames[3].events[0].name = "rm"; }, "unknown command"},
      {"an axis beyond its end", [](Replay& r) { r.frames[0].events[0].value = 3.0F; }, "axis value"},
      {"a click on nothing", [](Replay& r) { r.frames[2].events[2].path.clear(); }, "names no object"},
      {"a ghost switch neither on nor off", [](Replay& r) { r.frames[3].events[4].source = "maybe"; },
       "unknown command"},
      {"a value of another column's type", [](Replay& r) { r.header.tables[0].rows[0][1] = Cell{I{41}}; },
       "the save's table 1: a cell of the wrong type for the column best_time"},
      {"a row without its key", [](Replay& r) { r.header.tables[1].rows[0][0] = Cell{}; }, "without a key"},
      {"two rows of one key", [](Replay& r) { r.header.tables[0].rows[1][0] = Cell{I{1}}; }, "have one key"},
      {"a time that is no number", [](Replay& r) { r.header.tables[0].rows[0][1] = Cell{std::nan("")}; },
       "not a number"},
      {"the store's own table", [](Replay& r) { r.header.tables[1].layout.name = "store"; }, "is taken"},
      {"a table twice", [](Replay& r) { r.header.tables[1] = r.header.tables[0]; }, "comes twice"},
  };
  for (const auto& c : cases) {
    Replay r = everyKind();
    c.spoil(r);
    std::string error;
    EXPECT_FALSE(gallop::parseReplay(gallop::encodeReplay(r), error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

// Seeded mutations of a real recording: flipped bits, overwritten and inserted bytes, cuts.
// The reader answers each with a replay or one message, and never reads out of bounds.
TEST_F(ReplayRun, TheReaderSurvivesAnyBytes) {
  const fs::path good = dir_ / "good.replay";
  const Outcome rec =
      gallop("--headless --script " + script(toLevel(1) + "wait 4\n").string() + " --record " + good.string());
  ASSERT_EQ(rec.status, 0) << rec.out;
  const std::string sources[] = {readFile(good), gallop::encodeReplay(everyKind())};
  std::mt19937_64 rng(20261224);
  int refused = 0;
  for (const auto& original : sources) {
    for (int i = 0; i < 1500; ++i) {
      std::string b = original;
      const int edits = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < edits && !b.empty(); ++k) {
        const std::size_t at = rng() % b.size();
        switch (rng() % 4) {
          case 0: b[at] = static_cast<char>(b[at] ^ (1U << (rng() % 8))); break;
          case 1: b[at] = static_cast<char>(rng()); break;
          case 2: b.insert(at, 1 + rng() % 8, static_cast<char>(rng())); break;
          default: b.resize(at); break;
        }
      }
      std::string error;
      const auto r = gallop::parseReplay(b, error);
      if (!r) {
        ++refused;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
      }
    }
  }
  EXPECT_GT(refused, 2500);  // nearly every edit is caught by the records' checksums
}

}  // namespace

#include "app/game_session.h"
#include "platform/world.h"

namespace {

// A recording stops at its size limit with one clear error, the file holding whole frames up
// to there, and the game playing on.
TEST(ReplayRecording, ARecordingStopsAtItsSizeLimit) {
  const fs::path dir = fs::temp_directory_path() / ("gallop-replay-limit-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  gallop::SessionOptions options;
  options.dataDir = GALLOP_DATA_DIR;
  options.storePath = dir / "save.db";
  options.console = false;
  std::string error;
  auto session = gallop::GameSession::open(options, error);
  ASSERT_TRUE(session) << error;
  const fs::path file = dir / "run.replay";
  constexpr std::uint64_t kLimit = 64 * 1024;
  auto recorder = gallop::ReplayRecorder::create(file, error, kLimit);
  ASSERT_TRUE(recorder) << error;
  gallop::ReplayHeader header;
  gallop::captureSave(session->world().store(), header);
  session->begin();
  ASSERT_TRUE(recorder->start(session->world(), header)) << recorder->error();
  long long frames = 0;
  for (; frames < 100000 && recorder->error().empty(); ++frames) {
    session->world().input().setAxis("Horizontal1", "test", static_cast<float>(frames % 7) / 7.0F);
    recorder->frame(1.0 / 60.0);
  }
  EXPECT_LT(frames, 100000) << "never stopped";
  EXPECT_NE(recorder->error().find("reached 65536 bytes, the most a recording may hold"), std::string::npos)
      << recorder->error();
  EXPECT_LE(fs::file_size(file), kLimit);
  EXPECT_FALSE(recorder->finish());
  const auto replay = gallop::readReplay(file, error);
  ASSERT_TRUE(replay) << error;
  EXPECT_FALSE(replay->complete);
  EXPECT_EQ(static_cast<long long>(replay->frames.size()), recorder->framesWritten());
  recorder.reset();
  session.reset();
  fs::remove_all(dir);
}

}  // namespace
