#include "content/levels.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <toml++/toml.h>

namespace gallop {

namespace {

// Collects the first problem found, with where it was found.
struct Checker {
  std::string source;
  std::string error;
  bool failed() const { return !error.empty(); }
  void fail(int level, const std::string& field, const std::string& what) {
    if (failed()) return;
    std::ostringstream o;
    o << source << ": ";
    if (level > 0) o << "level " << level << ": ";
    o << field << ": " << what;
    error = o.str();
  }
};

std::optional<float> asFloat(const toml::node* n) {
  if (!n) return std::nullopt;
  if (auto v = n->value<double>()) return static_cast<float>(*v);
  return std::nullopt;
}

bool readFractions(const toml::table& t, const char* field, int level, bool required, Checker& c,
                   std::vector<float>& out) {
  const toml::node* n = t.get(field);
  if (!n) {
    if (required) c.fail(level, field, "missing");
    return !required;
  }
  const toml::array* arr = n->as_array();
  if (!arr) {
    c.fail(level, field, "must be a list of numbers");
    return false;
  }
  for (std::size_t i = 0; i < arr->size(); ++i) {
    auto v = asFloat(arr->get(i));
    if (!v) {
      c.fail(level, field, "entry " + std::to_string(i + 1) + " is not a number");
      return false;
    }
    if (*v < 0.0F || *v > 1.0F) {
      c.fail(level, field, "entry " + std::to_string(i + 1) + " must lie within 0…1 of a lap");
      return false;
    }
    out.push_back(*v);
  }
  return true;
}

template <class T>
std::optional<T> required(const toml::table& t, const char* field, int level, Checker& c) {
  const toml::node* n = t.get(field);
  if (!n) {
    c.fail(level, field, "missing");
    return std::nullopt;
  }
  if constexpr (std::is_same_v<T, float>) {
    auto v = asFloat(n);
    if (!v) c.fail(level, field, "must be a number");
    return v;
  } else {
    auto v = n->value<T>();
    if (!v) c.fail(level, field, "has the wrong type");
    return v;
  }
}

void readLevel(const toml::table& t, int index, Checker& c, LevelData& L) {
  auto number = required<int64_t>(t, "number", 0, c);
  if (!number) return;
  L.number = static_cast<int>(*number);
  const int n = L.number;
  if (n < 1 || n > kLevelsInGame) return c.fail(0, "level entry " + std::to_string(index + 1) + ": number",
                                              "must be 1…20");
  if (auto laps = required<int64_t>(t, "laps", n, c)) L.laps = static_cast<int>(*laps);
  if (c.failed()) return;
  if (L.laps < 1 || L.laps > 9) return c.fail(n, "laps", "must be 1…9");
  L.closed = t["closed"].value_or(false);
  if (L.laps > 1 && !L.closed) return c.fail(n, "closed", "a lap level needs a closed track");
  if (auto w = required<float>(t, "width", n, c)) L.width = *w;
  if (c.failed()) return;
  if (L.width < 4.0F || L.width > 60.0F) return c.fail(n, "width", "must be 4…60 m");
  L.fences = t["fences"].value_or(true);

  const toml::array* track = t["track"].as_array();
  if (!track) return c.fail(n, "track", "missing list of [x, y, z] control points");
  for (std::size_t i = 0; i < track->size(); ++i) {
    const toml::array* p = track->get(i) ? track->get(i)->as_array() : nullptr;
    std::optional<float> x, y, z;
    if (p && p->size() == 3) {
      x = asFloat(p->get(0));
      y = asFloat(p->get(1));
      z = asFloat(p->get(2));
    }
    if (!x || !y || !z) return c.fail(n, "track", "point " + std::to_string(i + 1) + " must be [x, y, z]");
    L.track.emplace_back(*x, *y, *z);
  }
  if (L.track.size() < 4) return c.fail(n, "track", "needs at least 4 control points");

  if (!readFractions(t, "hurdles", n, true, c, L.hurdles)) return;
  if (static_cast<int>(L.hurdles.size()) < n + 2)
    return c.fail(n, "hurdles", "needs at least " + std::to_string(n + 2) + " hurdles (the target plus two), found " +
                                    std::to_string(L.hurdles.size()));
  if (!std::is_sorted(L.hurdles.begin(), L.hurdles.end())) return c.fail(n, "hurdles", "must be in track order");
  if (!readFractions(t, "pickups", n, false, c, L.pickups)) return;
  if (!readFractions(t, "markers", n, true, c, L.markers)) return;
  if (L.markers.size() != 6) return c.fail(n, "markers", "needs exactly 6 progress markers");

  if (const toml::array* obs = t["obstacles"].as_array()) {
    for (std::size_t i = 0; i < obs->size(); ++i) {
      const toml::table* o = obs->get(i) ? obs->get(i)->as_table() : nullptr;
      auto at = o ? asFloat(o->get("at")) : std::nullopt;
      auto off = o ? asFloat(o->get("offset")) : std::nullopt;
      if (!at || !off || *at < 0.0F || *at > 1.0F)
        return c.fail(n, "obstacles", "entry " + std::to_string(i + 1) + " needs at (0…1) and offset");
      L.obstacles.push_back({*at, *off});
    }
  } else if (t.contains("obstacles")) {
    return c.fail(n, "obstacles", "must be a list of tables");
  }

  if (L.singleLap()) {
    if (auto f = required<float>(t, "finish", n, c)) L.finish = *f;
    if (c.failed()) return;
    if (L.finish <= 0.0F || L.finish > 1.0F) return c.fail(n, "finish", "must lie within 0…1");
  } else {
    if (auto p = required<int64_t>(t, "posval", n, c)) L.posval = static_cast<int>(*p);
    if (c.failed()) return;
    if (L.posval < 0 || L.posval > 5) return c.fail(n, "posval", "must be 0…5");
  }

  const toml::array* opp = t["opponent"].as_array();
  const std::size_t want = n == 1 ? 0 : 5;
  const std::size_t have = opp ? opp->size() : 0;
  if (have != want)
    return c.fail(n, "opponent", "needs " + std::to_string(want) + " opponents, found " + std::to_string(have));
  std::set<std::string> names;
  for (std::size_t i = 0; i < have; ++i) {
    const toml::table* o = opp->get(i) ? opp->get(i)->as_table() : nullptr;
    const std::string field = "opponent " + std::to_string(i + 1);
    if (!o) return c.fail(n, field, "must be a table");
    OpponentData d;
    auto name = o->get("name") ? o->get("name")->value<std::string>() : std::nullopt;
    if (!name || name->empty()) return c.fail(n, field + ": name", "missing");
    if (name->rfind("Player", 0) == 0 || name->rfind("Opponent", 0) == 0)
      return c.fail(n, field + ": name", "must be a horse's name");
    if (!names.insert(*name).second) return c.fail(n, field + ": name", "repeats \"" + *name + "\"");
    d.name = *name;
    auto speed = asFloat(o->get("speed"));
    if (!speed || *speed <= 0.0F || *speed > 40.0F) return c.fail(n, field + ": speed", "must be a number 0…40");
    d.speed = *speed;
    const std::string driver = (*o)["driver"].value_or(std::string{});
    if (driver == "HorseAi") {
      d.driver = OpponentDriver::HorseAi;
    } else if (driver == "Horse3") {
      d.driver = OpponentDriver::Horse3;
    } else {
      return c.fail(n, field + ": driver", "must be \"HorseAi\" or \"Horse3\"");
    }
    d.r = (*o)["r"].value_or(false);
    d.lane = (*o)["lane"].value_or(0.0);
    if (std::abs(d.lane) > L.width / 2.0F) return c.fail(n, field + ": lane", "lies off the track");
    L.opponents.push_back(d);
  }
}

}  // namespace

const LevelData* LevelSet::level(int number) const {
  if (number < 1 || number > static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<std::size_t>(number - 1)];
}

int levelRankTarget(int level) {
  if (level == 1 || level == 20) return 1;
  if (level >= 2 && level <= 4) return 3;
  if (level >= 5 && level <= 10) return 2;
  if (level >= 11 && level <= 17) return 3;
  if (level == 18 || level == 19) return 2;
  return 0;
}

LevelLoadResult parseLevels(const std::string& text, const std::string& sourceName) {
  Checker c{sourceName, {}};
  toml::table root;
  try {
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    std::ostringstream o;
    o << sourceName << ": line " << e.source().begin.line << ": " << e.description();
    return {std::nullopt, o.str()};
  }
  const toml::array* list = root["level"].as_array();
  if (!list) return {std::nullopt, sourceName + ": level: missing [[level]] tables"};
  std::vector<LevelData> parsed;
  for (std::size_t i = 0; i < list->size() && !c.failed(); ++i) {
    const toml::table* t = list->get(i) ? list->get(i)->as_table() : nullptr;
    if (!t) {
      c.fail(0, "level entry " + std::to_string(i + 1), "must be a table");
      break;
    }
    LevelData L;
    readLevel(*t, static_cast<int>(i), c, L);
    if (!c.failed()) parsed.push_back(std::move(L));
  }
  if (c.failed()) return {std::nullopt, c.error};
  LevelSet set;
  set.levels.resize(kLevelsInGame);
  std::vector<bool> seen(kLevelsInGame, false);
  for (auto& L : parsed) {
    const auto k = static_cast<std::size_t>(L.number - 1);
    if (seen[k]) return {std::nullopt, sourceName + ": level " + std::to_string(L.number) + ": number: repeated"};
    seen[k] = true;
    set.levels[k] = std::move(L);
  }
  for (int k = 0; k < kLevelsInGame; ++k) {
    if (!seen[static_cast<std::size_t>(k)])
      return {std::nullopt, sourceName + ": level " + std::to_string(k + 1) + ": missing"};
  }
  return {std::move(set), {}};
}

LevelLoadResult loadLevels(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {std::nullopt, file.string() + ": cannot be read"};
  std::ostringstream ss;
  ss << in.rdbuf();
  return parseLevels(ss.str(), file.string());
}

}  // namespace gallop
