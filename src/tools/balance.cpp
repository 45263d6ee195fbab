/*
 * Plays whole races headlessly with simulated riders and turns the outcomes into balance figures.
 * playRace opens a fresh session, walks the menus to the level, lets the autopilot ride and fills
 * one RaceOutcome; it stops early with `error` set when a stage fails. Outcomes can travel between
 * processes as text lines through formatOutcome and parseOutcome. summarise then averages them per
 * level and rider, while checkCurve holds them against the bands of curveTargets. The game's menu,
 * finish line and race controller are reached through static instances, so playRace looks them up
 * only once the scene that sets them is running.
 */
#include "tools/balance.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "app/game_session.h"
#include "app/headless_runner.h"
#include "content/race_parts.h"
#include "horse/horse_controller.h"
#include "horse/horse_gait.h"
#include "horse/rider.h"
#include "menu/menu_manager.h"
#include "platform/ui.h"
#include "race/race_controller.h"
#include "race/records.h"
#include "track/finish_line.h"
#include "track/waypoint.h"

namespace gallop {

namespace {

constexpr double kFrame = HeadlessRunner::kFrame;
constexpr double kRaceLimit = 600.0;  // s of game time; no level comes near it

// A panel that was never set counts as not shown, like one that is not live.
bool shown(const SceneObject* o) { return o && o->live(); }

}  // namespace

// Works on the rider in place, and only as its last step: the value is parsed and the field looked
// up first, so a false return leaves the profile as it was.
bool tweakRider(RiderProfile& rider, const std::string& assignment) {
  const auto eq = assignment.find('=');
  if (eq == std::string::npos) return false;
  const std::string field = assignment.substr(0, eq);
  float value = 0.0F;
  try {
    // std::stof throws on an empty or non-numeric value and on one out of float's range; the catch
    // turns each of these into a plain false.
    value = std::stof(assignment.substr(eq + 1));
  } catch (...) {
    return false;
  }
  // The map points into this very rider, so it is built anew on each call.
  const std::map<std::string, float*> fields = {
      {"reaction", &rider.reaction},     {"jumpSpread", &rider.jumpSpread}, {"jumpLate", &rider.jumpLate},
      {"jumpForget", &rider.jumpForget}, {"wobble", &rider.wobble},         {"steerNoise", &rider.steerNoise},
      {"sprintFocus", &rider.sprintFocus}, {"sprintLapse", &rider.sprintLapse}, {"reserve", &rider.reserve},
      {"finalDash", &rider.finalDash}};
  // A bool cannot sit in the map of floats: 0 switches it off, any other number on.
  if (field == "seeksPickups") {
    rider.seeksPickups = value != 0.0F;
    return true;
  }
  auto it = fields.find(field);
  if (it == fields.end()) return false;
  *it->second = value;
  return true;
}

// Returns on the first failure with `error` saying which stage it was. `finished` is set once the
// player is at the line, so an outcome can be finished and still carry an error when no result
// panel follows.
RaceOutcome playRace(const std::filesystem::path& dataDir, const RaceRequest& request) {
  RaceOutcome out;
  out.level = request.level;
  out.rider = request.rider;
  out.seed = request.seed;

  RiderProfile rider;
  // "nosprint" is no profile to look up: it keeps the default RiderProfile, and only the
  // autopilot's mode, set once the race has loaded, makes the difference.
  const bool noSprint = request.rider == "nosprint";
  if (!noSprint && !RiderProfile::byName(request.rider, rider)) {
    out.error = "unknown rider '" + request.rider + "'";
    return out;
  }
  // Applied in order, so the later of two tweaks to the same field wins.
  for (const std::string& t : request.tweaks) {
    if (!tweakRider(rider, t)) {
      out.error = "cannot apply '" + t + "' to the rider";
      return out;
    }
  }
  SessionOptions options;
  options.dataDir = dataDir;
  options.headless = true;
  options.console = false;
  options.seed = request.seed;
  std::string error;
  auto session = GameSession::open(options, error);
  if (!session) {
    out.error = error;
    return out;
  }
  const LevelData* level = session->content().levels.level(request.level);
  if (!level) {
    out.error = "no level " + std::to_string(request.level);
    return out;
  }
  World& world = session->world();
  // Declared after the session it refers to, so it is destroyed before it.
  Autopilot autopilot(*session);
  autopilot.setRider(rider, request.seed);

  int loads = world.loadCount();
  int framesSinceLoad = 0;
  // The autopilot acts before the step, so its input counts in the same frame. A changed load
  // count restarts framesSinceLoad, which `ready` uses to tell a scene just loaded from one that
  // has already run a frame.
  const auto frame = [&] {
    autopilot.beforeFrame();
    world.step(kFrame);
    if (world.loadCount() != loads) {
      loads = world.loadCount();
      framesSinceLoad = 0;
    } else {
      ++framesSinceLoad;
    }
  };
  const auto ready = [&](const char* scene) {
    return world.activeSceneName() == scene && !world.loadPending() && framesSinceLoad >= 1;
  };
  // Steps the game until `done` holds or `seconds` of game time, not real time, have passed. The
  // check after the loop still counts a condition that the last frame brought about.
  const auto until = [&](const std::function<bool()>& done, double seconds) {
    for (double t = 0.0; t < seconds; t += kFrame) {
      if (done()) return true;
      frame();
    }
    return done();
  };

  session->begin();
  if (!until([&] { return ready("menu"); }, 60.0) || !MenuManager::mManager) {
    out.error = "the menu did not appear";
    return out;
  }
  MenuManager* menu = MenuManager::mManager.get();
  // One frame runs between the menu calls, so the game gets to act on each choice before the next
  // one is made.
  menu->MenuFunc("Start");
  frame();
  menu->MenuFunc("SelectHorse");
  frame();
  menu->Level_No(request.level);
  frame();
  menu->levelstart();
  if (!until([&] { return ready("race"); }, 30.0)) {
    out.error = "the race did not load";
    return out;
  }
  autopilot.setMode(noSprint ? AutopilotMode::NoSprint : AutopilotMode::On);
  // Nobody watches: the horses' and riders' body language only moves their visual parts, and
  // posing them costs more than the rest of the race.
  for (HorseGait* gait : world.findObjectsOfType<HorseGait>(true)) gait->setEnabled(false);
  for (RiderPose* pose : world.findObjectsOfType<RiderPose>(true)) pose->setEnabled(false);

  // Single-lap levels list arrivals at trigCube, lap levels at LapsComp. The instance is looked up
  // on every call, and null means there is no such finish line at the moment.
  const auto arrivals = [&]() -> const std::vector<std::string>* {
    if (level->singleLap()) return trigCube::instance ? &trigCube::instance->Positions : nullptr;
    return LapsComp::instance ? &LapsComp::instance->Positions : nullptr;
  };
  const auto arrivalTimes = [&]() -> const std::vector<std::string>* {
    if (level->singleLap()) return trigCube::instance ? &trigCube::instance->timeVal : nullptr;
    return LapsComp::instance ? &LapsComp::instance->timeVal : nullptr;
  };
  // Any of the three panels ends the race; which one it is gets sorted out at the end of playRace.
  const auto ended = [] {
    const GController* g = GController::gc.get();
    return g && (shown(g->completePanel) || shown(g->failPanel) || shown(g->rateusPanel));
  };

  // Race until the player is listed at the line.
  int playerIndex = -1;
  for (double t = 0.0; t < kRaceLimit && playerIndex < 0; t += kFrame) {
    frame();
    const auto* list = arrivals();
    if (!list) continue;
    for (std::size_t i = 0; i < list->size(); ++i) {
      // trigCube lists racers by name and LapsComp by tag; the prefix test finds the player in
      // both.
      if ((*list)[i].rfind("Player", 0) == 0) {
        playerIndex = static_cast<int>(i);
        break;
      }
    }
  }
  if (playerIndex < 0) {
    out.error = "the player did not reach the line";
    return out;
  }
  out.finished = true;
  out.place = playerIndex + 1;
  const GController* g = GController::gc.get();
  out.hurdles = g ? g->hurdlesTouched : 0;
  const auto* times = arrivalTimes();
  // The finish line appends to both lists together, so the player's index also finds its clock. A
  // clock that cannot be read leaves `seconds` at 0.
  const auto clock = times && static_cast<std::size_t>(playerIndex) < times->size()
                         ? parseRaceClock((*times)[static_cast<std::size_t>(playerIndex)])
                         : std::nullopt;
  out.seconds = clock.value_or(0.0);

  // The gaps are the results table's, as the player sees it at the line: opponents already
  // there by their clocks, the others by the time their pace so far brings them in.
  bool any = false;
  // With the player at 60.0 and opponents at 58.5 and 62.4, the gaps are -1.5 and +2.4: gapNearest
  // becomes -1.5, the smaller in size, and gapLast +2.4. `any` lets the first opponent replace the
  // initial zeros; otherwise gapLast would stay 0 whenever the whole field was ahead.
  for (const Standing& s : g ? g->results() : std::vector<Standing>{}) {
    if (s.player || s.seconds < 0.0) continue;
    const double gap = s.seconds - out.seconds;
    if (!any || std::abs(gap) < std::abs(out.gapNearest)) out.gapNearest = gap;
    if (!any || gap > out.gapLast) out.gapLast = gap;
    any = true;
  }

  if (request.watchField) {
    // The player has an entry in the list too, hence the one added to the opponents.
    const std::size_t field = level->opponents.size() + 1;
    // The result is ignored on purpose of the loop below: if the time runs out, the opponents
    // listed by then are still recorded.
    until([&] { return arrivals() && arrivals()->size() >= field; }, 300.0);
    if (const auto* list = arrivals(); list && (times = arrivalTimes())) {
      for (std::size_t i = 0; i < list->size() && i < times->size(); ++i) {
        if ((*list)[i].rfind("Player", 0) == 0) continue;
        if (const auto t = parseRaceClock((*times)[i])) out.fieldAtLine.push_back(*t);
      }
    }
  }

  // The controller is fetched again because frames have run since the last look at it.
  if (!until(ended, 30.0) || !(g = GController::gc.get())) {
    out.error = "no result after the finish";
    return out;
  }
  if (shown(g->failPanel)) {
    // The fail panel's text tells the reasons apart: one beginning with "Target rank" means place
    // or rank, anything else, a missing label included, means hurdles.
    out.failReason = g->reason && g->reason->text.rfind("Target rank", 0) == 0 ? 2 : 1;
  } else {
    out.completed = true;
  }
  return out;
}

// The ordered map groups by level and then rider name, so the rows come out sorted that way
// whatever the order of the outcomes.
std::vector<BalanceRow> summarise(const std::vector<RaceOutcome>& outcomes) {
  std::map<std::pair<int, std::string>, BalanceRow> rows;
  for (const RaceOutcome& o : outcomes) {
    BalanceRow& r = rows[{o.level, o.rider}];
    r.level = o.level;
    r.rider = o.rider;
    ++r.races;
    // A race that finished but brought no result has an error as well; it counts as an error and
    // stays out of the means.
    if (!o.finished || !o.error.empty()) {
      ++r.errors;
      continue;
    }
    if (o.completed) ++r.completed;
    if (o.failReason == 2) ++r.failPlace;
    if (o.failReason == 1) ++r.failHurdles;
    r.place += o.place;
    r.hurdles += o.hurdles;
    r.seconds += o.seconds;
    r.gapNearest += o.gapNearest;
    r.gapLast += o.gapLast;
  }
  std::vector<BalanceRow> out;
  for (auto& [key, r] : rows) {
    // Until here the fields hold sums. Five races with one error are divided by 4; a row of errors
    // alone keeps its zeros.
    const int n = r.races - r.errors;
    if (n > 0) {
      r.place /= n;
      r.hurdles /= n;
      r.seconds /= n;
      r.gapNearest /= n;
      r.gapLast /= n;
    }
    out.push_back(r);
  }
  return out;
}

const std::vector<CurveTarget>& curveTargets() {
  using M = CurveTarget::Measure;
  // Each row gives rider, first and last level, measure, low and high. The upper bound counts as
  // well: a skilled rider completing 90 % of levels 16 to 20 misses the 0.5 to 0.8 band.
  static const std::vector<CurveTarget> targets = {
      {"perfect", 1, 20, M::Completed, 1.0, 1.0},
      {"skilled", 1, 10, M::Completed, 0.9, 1.0},
      {"skilled", 16, 20, M::Completed, 0.5, 0.8},
      {"novice", 1, 5, M::Completed, 0.8, 1.0},
      {"novice", 16, 20, M::Completed, 0.0, 0.4},
      // Without the sprint the lap levels are lost on place, most of them at least.
      {"nosprint", 11, 20, M::FailedOnPlace, 0.6, 1.0},
      {"skilled", 1, 10, M::Seconds, 40.0, 90.0},
      {"skilled", 11, 20, M::Seconds, 90.0, 150.0},
  };
  return targets;
}

std::vector<CurveCheck> checkCurve(const std::vector<RaceOutcome>& outcomes) {
  std::vector<CurveCheck> checks;
  for (const CurveTarget& t : curveTargets()) {
    CurveCheck c;
    c.target = t;
    int hits = 0;
    std::map<int, std::pair<double, int>> perLevel;  // level: seconds summed, races
    for (const RaceOutcome& o : outcomes) {
      // Only races that finished without an error count, so a share here is taken of those alone.
      if (o.rider != t.rider || o.level < t.first || o.level > t.last || !o.finished || !o.error.empty()) continue;
      ++c.races;
      if (t.measure == CurveTarget::Measure::Completed && o.completed) ++hits;
      if (t.measure == CurveTarget::Measure::FailedOnPlace && !o.completed && o.failReason == 2) ++hits;
      perLevel[o.level].first += o.seconds;
      ++perLevel[o.level].second;
    }
    if (c.races == 0) continue;
    // Each level's mean must lie in the band, so the lowest and highest are kept: means of 45 and
    // 95 s fail a 40 to 90 s target, though their average would pass. The huge starting values
    // always give way, as at least one level was raced.
    if (t.measure == CurveTarget::Measure::Seconds) {
      c.value = 1e9;
      c.upper = -1e9;
      for (const auto& [level, sum] : perLevel) {
        const double mean = sum.first / sum.second;
        c.value = std::min(c.value, mean);
        c.upper = std::max(c.upper, mean);
      }
    } else {
      // The share pools the races of all the target's levels, so a level raced with more seeds
      // weighs more.
      c.value = c.upper = static_cast<double>(hits) / c.races;
    }
    // The small tolerance keeps a value right on a bound from failing through rounding.
    c.met = c.value >= t.low - 1e-9 && c.upper <= t.high + 1e-9;
    checks.push_back(c);
  }
  return checks;
}

// The field order is a contract with parseOutcome. Numbers keep the stream's default six
// significant digits, so 123.4567 comes back as 123.457; fieldAtLine is not written.
std::string formatOutcome(const RaceOutcome& o) {
  std::ostringstream s;
  s << o.level << '\t' << o.rider << '\t' << o.seed << '\t' << o.finished << '\t' << o.completed << '\t'
    << o.failReason << '\t' << o.place << '\t' << o.hurdles << '\t' << o.seconds << '\t' << o.gapNearest << '\t'
    << o.gapLast << '\t' << o.error;
  return s.str();
}

bool parseOutcome(const std::string& line, RaceOutcome& out) {
  std::istringstream s(line);
  std::string field;
  std::vector<std::string> f;
  while (std::getline(s, field, '\t')) f.push_back(field);
  // Twelve fields are written, but std::getline yields no empty last one: a line without error
  // text splits into 11.
  if (f.size() < 11) return false;
  // Fields are stored as they convert, so after a false return `out` may be partly overwritten.
  try {
    out.level = std::stoi(f[0]);
    out.rider = f[1];
    out.seed = std::stoull(f[2]);
    out.finished = f[3] == "1";
    out.completed = f[4] == "1";
    out.failReason = std::stoi(f[5]);
    out.place = std::stoi(f[6]);
    out.hurdles = std::stoi(f[7]);
    out.seconds = std::stod(f[8]);
    out.gapNearest = std::stod(f[9]);
    out.gapLast = std::stod(f[10]);
    out.error = f.size() > 11 ? f[11] : std::string{};
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace gallop
