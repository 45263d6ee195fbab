/*
 * Turns level TOML text into a LevelSet holding each number from 1 to kLevelsInGame exactly once,
 * or into an error string with no set. loadLevels reads the bytes, parseLevels walks the level
 * tables, and readLevel fills one LevelData per table with help from the smaller readers. They
 * share one TomlChecker, which carries the failure: loops and callers test failed() and stop, so a
 * partly read level is not kept. Order matters within a level, since number, closed and width must
 * be set before the readers that use them.
 */
#include "content/levels.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>

#include "platform/toml/toml_check.h"

namespace gallop {

namespace {

// Track points and offsets are metres from the start; no course of the game comes near this.
constexpr double kMaxCoordinate = 100000.0;
// A lap's line, through its control points: the game's own run 0.6 to 1.2 km. The race's
// meshes grow with it (the road, its verges, rails and grass, the ground's search for the
// track), and one far past any course took the physics world's track mesh past what its
// search tree can number, and the game down with it.
constexpr double kMaxTrackLength = 10000.0;
constexpr std::size_t kMaxTrackPoints = 1000;

// A list of fractions of one lap.
void readFractions(TomlChecker& c, const toml::table& t, const char* field, bool required, std::vector<float>& out) {
  // A null array covers both an absent optional list and a failure, so callers test failed()
  // afterwards to tell them apart.
  const toml::array* arr = c.array(&t, "", field, required);
  if (!arr) return;
  for (std::size_t i = 0; i < arr->size() && !c.failed(); ++i) {
    const auto v = c.numberOf(arr->get(i), std::string(field) + ": entry " + std::to_string(i + 1), 0.0, 1.0);
    if (v) out.push_back(static_cast<float>(*v));
  }
}

// Fills L.track and checks its size and length. L.closed must already be read, because it decides
// whether the closing segment counts.
void readTrack(TomlChecker& c, const toml::table& t, LevelData& L) {
  const toml::array* track = c.array(&t, "", "track", true);
  if (!track) return;
  // Checked before the loop, so an oversized list is refused without storing a single point.
  if (track->size() > kMaxTrackPoints) {
    return c.fail("track", "has " + std::to_string(track->size()) + " control points, at most " +
                               std::to_string(kMaxTrackPoints) + " are read");
  }
  for (std::size_t i = 0; i < track->size() && !c.failed(); ++i) {
    const std::string field = "track: point " + std::to_string(i + 1);
    const toml::array* p = track->get(i) ? track->get(i)->as_array() : nullptr;
    if (!p || p->size() != 3) return c.fail(field, "must be [x, y, z]");
    float xyz[3] = {};
    for (std::size_t k = 0; k < 3; ++k) {
      const auto v = c.numberOf(p->get(k), field, -kMaxCoordinate, kMaxCoordinate);
      if (!v) return;
      xyz[k] = static_cast<float>(*v);
    }
    L.track.emplace_back(xyz[0], xyz[1], xyz[2]);
  }
  if (c.failed()) return;
  if (L.track.size() < 4) return c.fail("track", "needs at least 4 control points");
  // Adds the straight segments between neighbouring points, not the curve drawn through them. Four
  // corners of a 1000 m square give 3000 m when open and 4000 m when closed; exactly
  // kMaxTrackLength still passes.
  double length = 0.0;
  for (std::size_t i = 1; i < L.track.size(); ++i) length += glm::length(L.track[i] - L.track[i - 1]);
  if (L.closed) length += glm::length(L.track.front() - L.track.back());
  if (length > kMaxTrackLength) {
    char km[32];
    std::snprintf(km, sizeof km, "%.1f", length / 1000.0);
    c.fail("track", std::string("runs ") + km + " km through its points, at most " +
                        std::to_string(static_cast<int>(kMaxTrackLength / 1000.0)) + " km");
  }
}

void readObstacles(TomlChecker& c, const toml::table& t, LevelData& L) {
  const toml::array* obs = c.array(&t, "", "obstacles", false);
  if (!obs) return;
  // Offsets are measured from the centre line, so a 14 m wide track accepts -7 to 7. L.width must
  // have been read before this.
  const double half = L.width / 2.0;
  for (std::size_t i = 0; i < obs->size() && !c.failed(); ++i) {
    const std::string field = "obstacles: entry " + std::to_string(i + 1);
    const toml::table* o = obs->get(i) ? obs->get(i)->as_table() : nullptr;
    if (!o) return c.fail(field, "must be a table with at and offset");
    ObstacleData d;
    c.number(o, field, "at", d.at, 0.0, 1.0, true);
    c.number(o, field, "offset", d.offset, -half, half, true);
    L.obstacles.push_back(d);
  }
}

void readOpponents(TomlChecker& c, const toml::table& t, LevelData& L) {
  const int n = L.number;
  const toml::array* opp = c.array(&t, "", "opponent", false);
  // Tested before the count, so that a failure already recorded is not followed by a complaint
  // about the number of opponents.
  if (c.failed()) return;
  // Level 1 is ridden alone; the other levels need exactly five. A missing list counts as zero,
  // which passes for level 1 and fails for level 2 with "needs 5 opponents, found 0".
  const std::size_t want = n == 1 ? 0 : 5;
  const std::size_t have = opp ? opp->size() : 0;
  if (have != want) {
    return c.fail("opponent", "needs " + std::to_string(want) + " opponents, found " + std::to_string(have));
  }
  std::set<std::string> names;
  const double half = L.width / 2.0;
  for (std::size_t i = 0; i < have && !c.failed(); ++i) {
    const toml::table* o = opp->get(i) ? opp->get(i)->as_table() : nullptr;
    const std::string field = "opponent " + std::to_string(i + 1);
    if (!o) return c.fail(field, "must be a table");
    OpponentData d;
    c.text(o, field, "name", d.name);
    if (c.failed()) return;
    if (d.name.empty()) return c.fail(field + ": name", "missing");
    // rfind with position 0 can match only at the start, so this is a prefix test: "Player 2" and
    // "Playerish" are refused, "Top Player" is not.
    if (d.name.rfind("Player", 0) == 0 || d.name.rfind("Opponent", 0) == 0) {
      return c.fail(field + ": name", "must be a horse's name");
    }
    // insert reports false in second when the name is already in the set, so names are unique
    // within a level; other levels may use them again.
    if (!names.insert(d.name).second) return c.fail(field + ": name", "repeats \"" + d.name + "\"");
    c.number(o, field, "speed", d.speed, 0.0, 40.0, true);
    // The range check above includes 0, so zero needs its own refusal: a mover must have a
    // positive speed.
    if (!c.failed() && d.speed <= 0.0F) return c.fail(field + ": speed", "must be more than 0 (got 0)");
    c.choice(o, field, "driver", d.driver,
             {{"HorseAi", OpponentDriver::HorseAi}, {"Horse3", OpponentDriver::Horse3}}, true);
    c.flag(o, field, "r", d.r, false);
    c.number(o, field, "lane", d.lane, -half, half);
    L.opponents.push_back(d);
  }
}

void readLevel(TomlChecker& c, const toml::table& t, int index, LevelData& L) {
  // The number says which level the other fields belong to; until it is known, the entry.
  c.setPlace("level entry " + std::to_string(index + 1));
  // Read as 64 bits over the full range, so the check below words the range error and the
  // narrowing to int happens only after the value is known to be small.
  std::int64_t number = 0;
  c.integer(&t, "", "number", number, INT64_MIN, INT64_MAX, true);
  if (c.failed()) return;
  if (number < 1 || number > kLevelsInGame) {
    return c.fail("number", "must be 1…" + std::to_string(kLevelsInGame) + " (got " + std::to_string(number) + ")");
  }
  L.number = static_cast<int>(number);
  const int n = L.number;
  c.setPlace("level " + std::to_string(n));
  c.integer(&t, "", "laps", L.laps, 1, 9, true);
  c.flag(&t, "", "closed", L.closed, false);
  if (c.failed()) return;
  // Checked once both fields are known. The reverse is allowed: a closed track may have a single
  // lap.
  if (L.laps > 1 && !L.closed) return c.fail("closed", "a lap level needs a closed track");
  c.number(&t, "", "width", L.width, 4.0, 60.0, true);
  c.flag(&t, "", "fences", L.fences, false);
  if (c.failed()) return;
  readTrack(c, t, L);
  if (c.failed()) return;

  readFractions(c, t, "hurdles", true, L.hurdles);
  if (c.failed()) return;
  // The minimum grows with the level number: level 1 needs 3 hurdles and level 20 needs 22.
  if (static_cast<int>(L.hurdles.size()) < n + 2) {
    return c.fail("hurdles", "needs at least " + std::to_string(n + 2) + " hurdles (the target plus two), found " +
                                 std::to_string(L.hurdles.size()));
  }
  // is_sorted accepts equal neighbours, so two hurdles at the same fraction pass.
  if (!std::is_sorted(L.hurdles.begin(), L.hurdles.end())) return c.fail("hurdles", "must be in track order");
  readFractions(c, t, "pickups", false, L.pickups);
  readFractions(c, t, "markers", true, L.markers);
  if (c.failed()) return;
  if (L.markers.size() != 6) return c.fail("markers", "needs exactly 6 progress markers");
  readObstacles(c, t, L);
  if (c.failed()) return;

  // Only the field that fits the kind of race is read; the other keeps its default from LevelData.
  if (L.singleLap()) {
    c.number(&t, "", "finish", L.finish, 0.0, 1.0, true);
    if (!c.failed() && L.finish <= 0.0F) c.fail("finish", "must lie after the start (got 0)");
  } else {
    c.integer(&t, "", "posval", L.posval, 0, 5, true);
  }
  if (c.failed()) return;
  readOpponents(c, t, L);
}

}  // namespace

// Takes the 1-based level number and returns null outside the set. The pointer refers into the
// levels vector, so it lasts only while that vector lives and is not resized.
const LevelData* LevelSet::level(int number) const {
  if (number < 1 || number > static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<std::size_t>(number - 1)];
}

// Places count from 1, so level 3 is completed by finishing third or better. Numbers outside 1 to
// 20 give 0, a place nobody can finish in.
int levelRankTarget(int level) {
  if (level == 1 || level == 20) return 1;
  if (level >= 2 && level <= 4) return 3;
  if (level >= 5 && level <= 10) return 2;
  if (level >= 11 && level <= 17) return 3;
  if (level == 18 || level == 19) return 2;
  return 0;
}

LevelLoadResult parseLevels(const std::string& text, const std::string& sourceName) {
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    std::ostringstream o;
    o << sourceName << ": line " << e.source().begin.line << ": " << e.description();
    return {std::nullopt, o.str()};
  }
  TomlChecker c(sourceName, ": ");
  const toml::array* list = root["level"].as_array();
  if (!list) return {std::nullopt, sourceName + ": level: missing [[level]] tables"};
  std::vector<LevelData> parsed;
  for (std::size_t i = 0; i < list->size() && !c.failed(); ++i) {
    const toml::table* t = list->get(i) ? list->get(i)->as_table() : nullptr;
    if (!t) {
      c.fail("level entry " + std::to_string(i + 1), "must be a table");
      break;
    }
    LevelData L;
    readLevel(c, *t, static_cast<int>(i), L);
    // A level that failed is dropped here, and the failure then ends the loop and the whole load.
    if (!c.failed()) parsed.push_back(std::move(L));
  }
  if (c.failed()) return {std::nullopt, c.error()};
  LevelSet set;
  // Sized up front so each level lands in the slot of its number, whatever order the tables have
  // in the file.
  set.levels.resize(kLevelsInGame);
  std::vector<bool> seen(kLevelsInGame, false);
  for (auto& L : parsed) {
    // readLevel has already refused numbers outside 1 to kLevelsInGame, so the index stays within
    // both vectors.
    const auto k = static_cast<std::size_t>(L.number - 1);
    if (seen[k]) return {std::nullopt, sourceName + ": level " + std::to_string(L.number) + ": number: repeated"};
    seen[k] = true;
    set.levels[k] = std::move(L);
  }
  // With repeats already refused, an unseen slot means a missing level; the lowest one is named.
  for (int k = 0; k < kLevelsInGame; ++k) {
    if (!seen[static_cast<std::size_t>(k)])
      return {std::nullopt, sourceName + ": level " + std::to_string(k + 1) + ": missing"};
  }
  return {std::move(set), {}};
}

LevelLoadResult loadLevels(const std::filesystem::path& file) {
  // Binary mode keeps the bytes as stored, with no line-ending translation before parsing.
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, file.string() + ": cannot be read"};
  std::ostringstream ss;
  ss << in.rdbuf();
  return parseLevels(ss.str(), file.string());
}

}  // namespace gallop
