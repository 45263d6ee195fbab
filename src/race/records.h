#pragma once
// The player's records: per level the best race time, the best place and the most stars,
// and the ghost of the run that set the best time. They live in the save's "records" table
// beside the progress keys and are written the moment a level is completed.
#include <optional>
#include <string>
#include <vector>

#include "platform/object.h"
#include "platform/save_table.h"

namespace gallop {

class GController;
class GhostRecorder;
class Log;
class Store;
class Text;
class TimerController;
class World;

struct LevelRecord {
  int level = 0;
  std::optional<double> bestTime;  // race-clock seconds
  int bestPlace = 0;               // 1 is first; 0: none yet
  int stars = 0;                   // 0 to 3
  Blob ghost;                      // the packed ghost track of the best-time run; may be empty
};

// What one completion changed.
struct RecordOutcome {
  LevelRecord before;  // as it was (level 0 when the level had no record)
  LevelRecord after;
  bool newBestTime = false;
  bool newBestPlace = false;
  bool moreStars = false;
};

class Records {
 public:
  static const TableLayout& layout();

  // Over `table` (nullptr: in memory only, for this run). `log` may be null.
  Records(SaveTable* table, Log* log);
  // The world's records, made on first use over its store's table.
  static Records& of(World& world);

  std::optional<LevelRecord> level(int number) const;
  // Every level with a record, by level.
  std::vector<LevelRecord> all() const;

  // A completed race of `level`: `seconds` on the race clock, finishing `place`, `stars`
  // earned, `ghost` the packed run. Keeps the better of old and new for each, the ghost with
  // the best time, and writes the row at once.
  RecordOutcome complete(int level, double seconds, int place, int stars, const Blob& ghost);

  // Whether races show the ghost of the level's best run. The window turns it on, headless
  // runs leave it off unless their script turns it on; a setting may change it.
  bool ghostEnabled() const { return ghostEnabled_; }
  void setGhostEnabled(bool on) { ghostEnabled_ = on; }

  // Counts the changes made through complete(), for views that redraw on change.
  long long revision() const { return revision_; }

 private:
  std::optional<LevelRecord> read(const TableRow& row) const;

  SaveTable* table_;
  MemoryTable fallback_;
  Log* log_;
  bool ghostEnabled_ = false;
  long long revision_ = 0;
};

// "1:05.40": the race time as every screen shows it (formatRaceTime).
std::string formatRecordTime(double seconds);
// "1st", "2nd", "3rd", "4th"…
std::string placeName(int place);
// A race-clock text ("1:05.44", or "1:5.44" as older clocks wrote it) in seconds; none if it
// is not one.
std::optional<double> parseRaceClock(const std::string& text);

// The line of the level details panel: the level's records, or that it has none.
std::string recordSummary(const std::optional<LevelRecord>& record);
// The line of the results panel after a completion.
std::string resultLine(const RecordOutcome& outcome, double seconds);

// In the race scene: once the level is completed (its results or the rating request show
// and the player is in the finish order), files the run with the records and writes the
// results panel's record line. A failed race files nothing.
class RecordKeeper : public Component {
 public:
  GController* controller = nullptr;
  TimerController* clock = nullptr;   // the player's race clock
  GhostRecorder* run = nullptr;       // the player's run, for the ghost
  Text* line = nullptr;               // on the results panel

  void update() override;
  bool filed() const { return filed_; }
  const RecordOutcome& outcome() const { return outcome_; }

 private:
  bool filed_ = false;
  RecordOutcome outcome_;
};

// In the menu: keeps the level details panel's record line on the chosen level's records.
class LevelRecordLine : public Component {
 public:
  Text* line = nullptr;

  void onEnable() override { refresh(); }
  void update() override { refresh(); }

 private:
  void refresh();
  int shownLevel_ = -1;
  long long shownRevision_ = -1;
};

}  // namespace gallop
