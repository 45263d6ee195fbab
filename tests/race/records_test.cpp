// The records: what a completion keeps, how records read, that they survive a kill at any
// write of the save, and the ghost track's packed form.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "platform/log.h"
#include "platform/store.h"
#include "race/ghost.h"
#include "race/records.h"
#include "support/fault_vfs.h"
#include "support/temp_dir.h"

namespace gallop {
namespace {

namespace fs = std::filesystem;

// ---- what a completion keeps -------------------------------------------------------------

TEST(Records, EachCompletionKeepsTheBestOfEachAndTheGhostOfTheBestTime) {
  MemoryTable table(Records::layout());
  Records records(&table, nullptr);
  const Blob first{1}, second{2}, third{3};
  struct Step {
    double seconds;
    int place, stars;
    Blob ghost;
    // expected afterwards
    double bestTime;
    int bestPlace, mostStars;
    Blob keptGhost;
    bool newTime, newPlace, moreStars;
    const char* line;
  };
  const Step steps[] = {
      {50.0, 3, 1, first, 50.0, 3, 1, first, true, true, true, "New best 0:50.00"},
      {52.5, 1, 3, second, 50.0, 1, 3, first, false, true, true, "Time 0:52.50, best 0:50.00"},
      {48.25, 2, 2, third, 48.25, 1, 3, third, true, false, false, "New best 0:48.25, beat 0:50.00"},
      {48.25, 2, 2, first, 48.25, 1, 3, third, false, false, false, "Time 0:48.25, best 0:48.25"},
      // A faster run that left no track keeps the ghost it has.
      {47.0, 4, 1, {}, 47.0, 1, 3, third, true, false, false, "New best 0:47.00, beat 0:48.25"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.seconds);
    const RecordOutcome o = records.complete(7, s.seconds, s.place, s.stars, s.ghost);
    EXPECT_EQ(o.newBestTime, s.newTime);
    EXPECT_EQ(o.newBestPlace, s.newPlace);
    EXPECT_EQ(o.moreStars, s.moreStars);
    EXPECT_EQ(resultLine(o, s.seconds), s.line);
    const auto r = records.level(7);
    ASSERT_TRUE(r && r->bestTime);
    EXPECT_DOUBLE_EQ(*r->bestTime, s.bestTime);
    EXPECT_EQ(r->bestPlace, s.bestPlace);
    EXPECT_EQ(r->stars, s.mostStars);
    EXPECT_EQ(r->ghost, s.keptGhost);
  }
  EXPECT_FALSE(records.level(6));
  EXPECT_EQ(records.all().size(), 1U);
  EXPECT_EQ(recordSummary(records.level(7)), "Best time 0:47.00   Best place 1st   Stars 3/3");
  EXPECT_EQ(recordSummary(records.level(6)), "No record yet");
}

// Rows put in the table by hand (or by an older game) read as far as they make sense.
TEST(Records, ValuesThatCannotBeRecordsReadAsNone) {
  MemoryTable table(Records::layout());
  auto row = [](std::int64_t level, Cell time, Cell place, Cell stars) {
    return TableRow{Cell{level}, std::move(time), std::move(place), std::move(stars), Cell{}};
  };
  using I = std::int64_t;
  ASSERT_TRUE(table.put({
      row(1, Cell{-3.0}, Cell{I{0}}, Cell{I{9}}),
      row(2, Cell{std::nan("")}, Cell{I{7}}, Cell{I{-1}}),
      row(3, Cell{}, Cell{}, Cell{}),
      row(4, Cell{61.5}, Cell{I{2}}, Cell{I{2}}),
      row(0, Cell{10.0}, Cell{I{1}}, Cell{I{3}}),  // no level 0
  }));
  const Records records(&table, nullptr);
  const auto all = records.all();
  ASSERT_EQ(all.size(), 4U);
  for (int level : {1, 2, 3}) {
    const auto r = records.level(level);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->bestTime);
    EXPECT_EQ(r->bestPlace, 0);
    EXPECT_EQ(r->stars, 0);
    EXPECT_EQ(recordSummary(r), "No record yet");
  }
  EXPECT_EQ(recordSummary(records.level(4)), "Best time 1:01.50   Best place 2nd   Stars 2/3");
  // A completion over a row that made no sense writes a sound one.
  Records writable(&table, nullptr);
  writable.complete(1, 30.0, 2, 2, {});
  EXPECT_EQ(recordSummary(writable.level(1)), "Best time 0:30.00   Best place 2nd   Stars 2/3");
}

TEST(Records, TimesAndPlacesReadAsThePlayerExpects) {
  const struct {
    double seconds;
    const char* text;
  } times[] = {{0.0, "0:00.00"},   {5.441, "0:05.44"},  {59.999, "1:00.00"}, {65.4, "1:05.40"},
               {600.0, "10:00.00"}, {-1.0, "-:--.--"}, {std::nan(""), "-:--.--"}};
  for (const auto& t : times) EXPECT_EQ(formatRecordTime(t.seconds), t.text) << t.seconds;

  const struct {
    const char* clock;
    std::optional<double> seconds;
  } clocks[] = {{"0:41.72", 41.72}, {"1:5.44", 65.44}, {"12:0.00", 720.0}, {"", std::nullopt},
                {":5.00", std::nullopt}, {"1:", std::nullopt}, {"1:60.00", std::nullopt},
                {"a:5.00", std::nullopt}, {"-1:5.00", std::nullopt}, {"1:5.00x", std::nullopt}};
  for (const auto& c : clocks) {
    const auto got = parseRaceClock(c.clock);
    ASSERT_EQ(got.has_value(), c.seconds.has_value()) << c.clock;
    if (got) {
      EXPECT_NEAR(*got, *c.seconds, 1e-9) << c.clock;
    }
  }
  const std::pair<int, const char*> places[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"},
                                                {11, "11th"}, {12, "12th"}, {21, "21st"}};
  for (const auto& [n, text] : places) EXPECT_EQ(placeName(n), text);
}

// ---- a kill at any write ---------------------------------------------------------------

// A campaign of twenty completions, each raising "levels" and filing a record with a ghost,
// killed at every write, sync and truncate of the save in turn: the save opens as it is
// (never moved aside), is sound, and holds every record and key that was reported written.
TEST(RecordsOnDisk, SurviveAKillAtAnyWriteOfTheSave) {
  test::TempDir dir;
  const fs::path file = dir / "save.db";
  auto ghostOf = [](int level) {
    GhostTrack t;
    for (int i = 0; i < 40 + level; ++i) t.add({Vec3{0.1F * i, 0.0F, 2.0F * i}, 0.01F * i, 4.0F, i % 9 == 0});
    return t.encode();
  };
  // Plays the campaign; after each completion is written, tells `report` its level.
  auto campaign = [&](int report) {
    Log quiet;
    auto store = openSqliteStore(file, quiet);
    if (!store) return;
    Records records(store->table(Records::layout()), &quiet);
    for (int level = 1; level <= 20; ++level) {
      store->setInt("levels", level);
      records.complete(level, 100.0 - level, 1 + level % 6, 1 + level % 3, ghostOf(level));
      if (report >= 0 && store->unsavedSummary().empty()) {
        const unsigned char l = static_cast<unsigned char>(level);
        if (::write(report, &l, 1) != 1) ::_exit(3);
      }
    }
  };

  test::FaultVfs vfs;
  const unsigned ops = test::kFaultWrite | test::kFaultSync | test::kFaultTruncate;
  vfs.arm(ops, 1 << 30, SQLITE_OK, false);
  campaign(-1);
  const int opsInRun = vfs.seen();
  vfs.disarm();
  ASSERT_GT(opsInRun, 60);

  int killed = 0;
  for (int n = 1; n <= opsInRun; ++n) {
    SCOPED_TRACE("killed at operation " + std::to_string(n));
    for (const char* suffix : {"", "-wal", "-shm", ".lock"}) fs::remove(file.string() + suffix);
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe[0]);
      vfs.arm(ops, n, test::kFaultKill, false);
      campaign(pipe[1]);
      ::_exit(0);
    }
    ::close(pipe[1]);
    int reported = 0;
    unsigned char l = 0;
    while (::read(pipe[0], &l, 1) == 1) reported = l;
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

    Log log;
    auto store = openSqliteStore(file, log);
    ASSERT_NE(store, nullptr);
    for (const auto& line : log.captured()) EXPECT_EQ(line.text.find("damaged"), std::string::npos) << line.text;
    EXPECT_GE(store->getInt("levels"), reported);
    const Records records(store->table(Records::layout()), &log);
    for (int level = 1; level <= reported; ++level) {
      const auto r = records.level(level);
      ASSERT_TRUE(r && r->bestTime) << "level " << level;
      EXPECT_DOUBLE_EQ(*r->bestTime, 100.0 - level);
      EXPECT_EQ(r->bestPlace, 1 + level % 6);
      EXPECT_EQ(r->ghost, ghostOf(level));
    }
    // What was not reported may or may not be there, but never half of it.
    for (const LevelRecord& r : records.all()) {
      EXPECT_TRUE(r.bestTime && r.ghost == ghostOf(r.level)) << "level " << r.level;
    }
    for (const auto& e : fs::directory_iterator(dir.path())) {
      EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos);
    }
  }
  EXPECT_EQ(killed, opsInRun);  // every operation was reached and killed the run
}

// ---- the ghost track's packed form -------------------------------------------------------

GhostTrack sampleRun() {
  // A lap of a bend with a jump, then a stop: turning through +-pi, rising and falling.
  GhostTrack t;
  for (int i = 0; i < 400; ++i) {
    const float s = static_cast<float>(i) / GhostTrack::kRate;
    const float angle = 0.6F * s;
    const bool jumping = i >= 120 && i < 138;
    const float height = jumping ? 1.2F * std::sin(static_cast<float>(i - 120) / 18.0F * 3.14159F) : 0.0F;
    t.add({Vec3{40.0F * std::sin(angle) - 1250.5F, 3.0F + height, 40.0F * std::cos(angle) + 733.25F},
           std::remainder(angle + 1.5708F, 6.2831853F), i < 380 ? 4.0F + 2.0F * (i % 50 == 0) : 0.0F, jumping});
  }
  return t;
}

TEST(GhostTrack, APackedTrackReadsBackToTheMillimetreInAFewBytesASample) {
  const GhostTrack run = sampleRun();
  const Blob packed = run.encode();
  EXPECT_LT(packed.size(), run.samples().size() * 8) << packed.size() << " bytes";
  const auto back = GhostTrack::decode(packed);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->samples().size(), run.samples().size());
  for (std::size_t i = 0; i < run.samples().size(); ++i) {
    const GhostPose& a = run.samples()[i];
    const GhostPose& b = back->samples()[i];
    EXPECT_LE(glm::length(a.position - b.position), 0.001F) << i;
    EXPECT_LE(std::fabs(std::remainder(a.yaw - b.yaw, 6.2831853F)), 0.001F) << i;
    EXPECT_NEAR(a.speed, b.speed, 0.006F) << i;
    EXPECT_EQ(a.jumping, b.jumping) << i;
  }
  EXPECT_FLOAT_EQ(back->duration(), 399.0F / GhostTrack::kRate);
  // Between samples the pose is blended; before and after, it holds.
  const GhostPose mid = back->at(0.025F);
  EXPECT_LE(glm::length(mid.position - (back->samples()[0].position + back->samples()[1].position) * 0.5F), 1e-4F);
  EXPECT_EQ(back->at(-5.0F).position, back->samples().front().position);
  EXPECT_EQ(back->at(1e6F).position, back->samples().back().position);
  EXPECT_TRUE(GhostTrack::decode(GhostTrack{}.encode()));
}

TEST(GhostTrack, TurningThroughABackwardHeadingBlendsTheShortWayRound) {
  GhostTrack t;
  t.add({Vec3{0.0F}, 3.10F, 0.0F, false});
  t.add({Vec3{0.0F}, -3.10F, 0.0F, false});
  const float mid = t.at(0.5F / GhostTrack::kRate).yaw;
  EXPECT_NEAR(std::fabs(mid), 3.14159F, 0.01F);
  for (float yaw : {0.0F, 1.0F, -2.5F, 3.1F}) EXPECT_NEAR(yawOf(yawRotation(yaw)), yaw, 1e-4F);
}

// A damaged or foreign blob is refused whole, whatever is wrong with it: never a crash, never
// a track read half-way, and no damaged blob read as a (wrong) track. The caller is left
// with nothing: no track, and the reason.
TEST(GhostTrack, DamagedOrForeignBlobsAreRefused) {
  const GhostTrack run = sampleRun();
  const Blob packed = run.encode();
  std::string error;
  auto refused = [&](const Blob& blob, const char* why) {
    error.clear();
    const auto track = GhostTrack::decode(blob, &error);
    EXPECT_FALSE(track.has_value());
    if (why) {
      EXPECT_EQ(error, why);
    } else {
      EXPECT_FALSE(error.empty());
    }
  };
  for (std::size_t cut = 0; cut < packed.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    refused(Blob(packed.begin(), packed.begin() + static_cast<long>(cut)), nullptr);
  }
  Blob longer = packed;
  longer.push_back(0);
  refused(longer, "a damaged ghost track (its checksum fails)");
  Blob otherVersion = packed;
  otherVersion[4] = 3;
  refused(otherVersion, "a ghost track of another version");
  refused(Blob{'P', 'N', 'G', 0, 0, 0, 0, 0}, "not a ghost track");

  // Every flip of one to four bits anywhere past the mark fails the checksum.
  std::mt19937 rng(16);
  for (int trial = 0; trial < 3000; ++trial) {
    Blob damaged = packed;
    for (int flips = 1 + trial % 4; flips > 0; --flips) {
      damaged[5 + rng() % (damaged.size() - 5)] ^= static_cast<std::uint8_t>(1U << (rng() % 8));
    }
    if (damaged == packed) continue;  // two flips of one bit
    SCOPED_TRACE("trial " + std::to_string(trial));
    refused(damaged, "a damaged ghost track (its checksum fails)");
  }
}

// Blobs of the first saves carry no checksum: they still read, checked as they always were.
TEST(GhostTrack, BlobsWithoutAChecksumStillRead) {
  const GhostTrack run = sampleRun();
  const Blob packed = run.encode();
  ASSERT_EQ(packed[4], 2);
  Blob old(packed.begin(), packed.end() - 4);
  old[4] = 1;
  const auto track = GhostTrack::decode(old);
  ASSERT_TRUE(track);
  EXPECT_EQ(track->samples().size(), run.samples().size());
  EXPECT_EQ(track->encode(), packed) << "read back, it is the same track";
  std::string error;
  Blob longer = old;
  longer.push_back(0);
  EXPECT_FALSE(GhostTrack::decode(longer, &error));
  EXPECT_EQ(error, "a ghost track with bytes after its end");
  // A count no blob of this size can hold is not believed (nor allocated for).
  Blob huge(old.begin(), old.begin() + 6);
  for (std::uint8_t b : {0xFF, 0xFF, 0xFF, 0x7F}) huge.push_back(b);
  EXPECT_FALSE(GhostTrack::decode(huge, &error));
}

}  // namespace
}  // namespace gallop
