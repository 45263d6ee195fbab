#include "track/finish_line.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/physics/physics.h"
#include "platform/ui.h"
#include "race/race_clock.h"
#include "race/race_controller.h"

namespace gallop {
namespace {

// A prefix test serves both recorders: trigCube stores object names, which may continue after
// "Player", and LapsComp stores tags.
bool startsWithPlayer(std::string_view entry) { return entry.starts_with("Player"); }

// True when one of the first `count` entries (as far as the list reaches) is the player.
bool playerAmongFirst(const std::vector<std::string>& positions, long long count) {
  // A zero or negative count gives false, and a count past the end stops at the last entry. With a
  // count of 3, a player at index 2 passes and one at index 3 does not.
  for (long long i = 0; i < count && i < static_cast<long long>(positions.size()); ++i) {
    if (startsWithPlayer(positions[static_cast<std::size_t>(i)])) return true;
  }
  return false;
}

// The racer's race-clock text, or empty text (reported once) when the racer has no clock, so
// the two lists stay parallel.
std::string clockText(TimerController* clock, Log& log) {
  if (clock) return clock->compTime;
  log.errorOnce("finish line: a racer without a TimerController crossed the line");
  return {};
}

// A racer is listed once, at its first finish: past the line again it has nothing more to
// finish, and a second entry would put it twice in the results.
bool listed(const std::vector<std::string>& positions, const std::string& entry) {
  return std::find(positions.begin(), positions.end(), entry) != positions.end();
}

// The racer has run its whole race: its progress says so from now on.
void finishRun(SceneObject& racer) {
  if (RaceProgress* run = racer.get<RaceProgress>()) run->finish();
}

GController* raceController(Log& log, const char* who) {
  GController* gc = GController::gc.get();
  if (!gc) log.errorOnce(std::string(who) + ": GController.gc is not set");
  return gc;
}

void setLabel(Text* label, std::int32_t value, const char* field, Log& log) {
  if (label) {
    label->text = std::to_string(value);
  } else {
    log.errorOnce(std::string("LapsComp: GController.") + field + " is not set");
  }
}

}  // namespace

// ---- trigCube ---------------------------------------------------------------------------

void trigCube::start() { instance = this; }

void trigCube::onTriggerEnter(Collider& other) {
  SceneObject& racer = other.object();
  const bool isPlayer = racer.compareTag("Player");
  if (!isPlayer && !racer.compareTag("AIjump")) return;

  if (listed(Positions, racer.name())) return;

  TimerController* clock = racer.get<TimerController>();
  Positions.push_back(racer.name());
  timeVal.push_back(clockText(clock, log()));
  finishRun(racer);

  if (!isPlayer) {
    if (clock) clock->Finnish();
    return;
  }

  const int level = MenuManager::currentLevel;
  if (!playerAmongFirst(Positions, MenuManager::rank)) {
    log().info("curent : " + std::to_string(level - 1));
    // Level 1 is the tutorial: only the hurdle test decides it.
    if (level != 1) {
      if (GController* gc = raceController(log(), "trigCube")) gc->LevelFail(2);
      return;
    }
  }

  GController* gc = raceController(log(), "trigCube");
  if (!gc) return;
  if (gc->hurdlesTouched < MenuManager::barriers) {
    gc->LevelFail(1);
  } else {
    gc->CompleteLevel();
  }
}

// ---- LapsComp ---------------------------------------------------------------------------

std::int32_t LapsComp::shownLap(std::int32_t counter, std::int32_t laps) {
  // Past the last lap the counter says "finished"; the display stays on the last lap.
  return laps > 0 ? std::min(counter, laps) : counter;
}

void LapsComp::resetCounters() {
  counterLaps = counterLaps1 = counterLaps2 = counterLaps3 = counterLaps4 = counterLaps5 = 1;
}

// Level 11 maps to element 0 and level 13 to element 2. With five entries, levels 11 to 15 are
// valid and level 16 returns -1. Callers must check for -1 before indexing.
int LapsComp::levelIndex(const std::vector<std::int32_t>& values, const char* field) {
  // The arrays start at level 11; a level below that, or an array that stops short, would
  // index outside them.
  const long long index = static_cast<long long>(MenuManager::currentLevel) - 11;
  if (index < 0 || index >= static_cast<long long>(values.size())) {
    log().errorOnce("LapsComp: no " + std::string(field) + " entry for level " +
                    std::to_string(MenuManager::currentLevel) + " (entries start at level 11, " +
                    std::to_string(values.size()) + " given)");
    return -1;
  }
  return static_cast<int>(index);
}

void LapsComp::start() {
  instance = this;
  GController* gc = raceController(log(), "LapsComp");
  if (!gc) return;
  if (gc->lapsObject) gc->lapsObject->setActive(true);
  const int index = levelIndex(lapsValue, "lapsValue");
  const std::int32_t laps = index >= 0 ? lapsValue[static_cast<std::size_t>(index)] : 0;
  if (gc->CurentLap) gc->CurentLap->text = std::to_string(index >= 0 ? shownLap(counterLaps, laps) : counterLaps);
  if (gc->totalLaps && index >= 0) gc->totalLaps->text = std::to_string(laps);
}

void LapsComp::onTriggerEnter(Collider& other) {
  SceneObject& racer = other.object();
  const std::string& tag = racer.tag();
  std::int32_t* counter = nullptr;
  if (tag == "Player")
    counter = &counterLaps;
  else if (tag == "Opponent1")
    counter = &counterLaps1;
  else if (tag == "Opponent2")
    counter = &counterLaps2;
  else if (tag == "Opponent3")
    counter = &counterLaps3;
  else if (tag == "Opponent4")
    counter = &counterLaps4;
  else if (tag == "Opponent5")
    counter = &counterLaps5;
  if (!counter) return;
  const bool isPlayer = counter == &counterLaps;

  const int lapsIndex = levelIndex(lapsValue, "lapsValue");
  if (lapsIndex < 0) return;
  // The player's entry is ignored as a whole when it could not be decided.
  const int placeIndex = isPlayer ? levelIndex(posval, "posval") : 0;
  if (placeIndex < 0) return;
  const std::int32_t laps = lapsValue[static_cast<std::size_t>(lapsIndex)];

  std::int32_t& c = *counter;
  if (c <= laps) {
    ++c;
    if (isPlayer) {
      if (GController* gc = raceController(log(), "LapsComp")) {
        setLabel(gc->CurentLap, shownLap(c, laps), "CurentLap", log());
        setLabel(gc->totalLaps, laps, "totalLaps", log());
      }
    } else {
      log().info("opponent reache=" + std::to_string(c));
    }
  }

  if (c <= laps || listed(Positions, tag)) return;
  TimerController* clock = racer.get<TimerController>();
  Positions.push_back(tag);
  timeVal.push_back(clockText(clock, log()));
  if (clock) clock->Finnish();
  finishRun(racer);

  if (!isPlayer) return;
  GController* gc = raceController(log(), "LapsComp");
  if (!gc) return;
  const long long place = posval[static_cast<std::size_t>(placeIndex)];
  if (playerAmongFirst(Positions, place + 1)) {
    gc->CompleteLevel();
  } else {
    gc->LevelFail(2);
  }
}

// Completes the level without consulting Positions or the lap counters.
void LapsComp::DelayComplete() {
  if (GController* gc = raceController(log(), "LapsComp")) gc->CompleteLevel();
}

}  // namespace gallop
