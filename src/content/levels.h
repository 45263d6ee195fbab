#pragma once
// The twenty levels as data, read from data/levels.toml by a validating loader.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/math.h"

namespace gallop {

inline constexpr int kLevelsInGame = 20;

enum class OpponentDriver { HorseAi, Horse3 };

struct OpponentData {
  std::string name;  // a horse's name, shown in the results
  float speed = 0.0F;  // waypoint mover speed, m/s
  OpponentDriver driver = OpponentDriver::HorseAi;
  bool r = false;      // Horse3's long sprint cycle
  float lane = 0.0F;   // sideways offset from the centre line, m
};

struct ObstacleData {
  float at = 0.0F;      // fraction of one lap
  float offset = 0.0F;  // sideways offset, m
};

struct LevelData {
  int number = 0;
  int laps = 1;             // 1: single-lap finish; 2 or 3: lap level on a closed track
  bool closed = false;      // the centre line loops back to its start
  float width = 14.0F;      // track width, m
  bool fences = true;
  std::vector<Vec3> track;  // spline control points; y is the elevation
  std::vector<float> hurdles;   // fractions of one lap, in order
  std::vector<float> pickups;   // stamina pickups, fractions of one lap
  std::vector<ObstacleData> obstacles;
  std::vector<OpponentData> opponents;
  std::vector<float> markers;   // six progress markers, fractions of one lap
  float finish = 1.0F;      // single-lap levels: where the finish volume stands (fraction)
  int posval = 0;           // lap levels: place target as a 0-based index
  bool singleLap() const { return laps == 1; }
};

struct LevelSet {
  std::vector<LevelData> levels;  // index k is level k + 1
  const LevelData* level(int number) const;
};

struct LevelLoadResult {
  std::optional<LevelSet> set;
  std::string error;  // "FILE: level N: FIELD: problem" when set is empty
};

LevelLoadResult loadLevels(const std::filesystem::path& file);
LevelLoadResult parseLevels(const std::string& text, const std::string& sourceName);

// Goal table of the level list: the worst finishing position that still completes a level.
int levelRankTarget(int level);

}  // namespace gallop
