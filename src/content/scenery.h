#pragma once
// What surrounds a track: the rolling ground and hills beyond the verges, trees and bushes,
// distant mountains, the grandstand with its crowd and the arch over the line, and the sky and
// light of the level's time of day. Laid out from a seed of the level's own, so a level looks
// the same on every visit, and made once per level per process.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/levels.h"
#include "platform/color.h"
#include "platform/mesh.h"
#include "platform/object.h"
#include "platform/render.h"

namespace gallop {

class World;

// The time of day a level is raced at.
struct LevelLook {
  std::string name;  // "morning", "noon", "evening", "overcast"
  Color skyTop, skyHorizon, ground;
  Color ambientSky, ambientGround;
  float ambientIntensity = 0.55F;
  Color sun;
  float sunIntensity = 1.0F;
  Vec3 sunAngles{50.0F, -30.0F, 0.0F};  // the light's euler angles: height and bearing
  float fogStart = 120.0F, fogEnd = 650.0F;
  Color clouds;
};
// The look of a level: the four times of day take turns through the levels.
const LevelLook& levelLook(int levelNumber);
const std::vector<LevelLook>& levelLooks();

// Sets the scene's sky, ambient and fog and its sun to the look.
void applyLevelLook(const LevelLook& look, Environment& environment, Light& sun);

// Builds the scenery of `level` under `parent`. `verge` is the renderer of the ground beside
// the road, whose look the far ground and the road's edges follow when the race alternates it.
void buildLevelScenery(World& world, SceneObject& parent, const LevelData& level, Renderer* verge);

// Widens the race camera's view a little while the sprint's speed lines show, and eases it
// back after.
class SprintView : public Component {
 public:
  SceneObject* speedEffect = nullptr;  // the sprint blur in front of the camera
  float wider = 7.0F;                  // degrees added at full sprint
  float rate = 3.0F;                   // share of the way a second
  // The cameras widened: the one on this object, and any others the race draws through.
  std::vector<Camera*> cameras;

  void start() override;
  void update() override;
  float widening() const { return widening_; }

 private:
  std::vector<float> base_;
  float widening_ = 0.0F;
};

// Streaks of speed at the edges of the view while sprinting: thin soft lines that appear
// near the edges, run outwards and fade, drawn as one small mesh in the plane of the object
// (its +Z facing away from the camera it sits in front of). With `shownWith` set they run
// only while that object shows (the sprint blur of another camera).
class SpeedStreaks : public Component {
 public:
  static constexpr int kStreaks = 26;
  SceneObject* shownWith = nullptr;
  float inner = 0.95F;   // where streaks start, from the middle of the view (metres in the plane)
  float outer = 2.1F;    // where they end: past the corners of the view
  float life = 0.42F;    // seconds a streak lives
  float width = 0.012F;  // metres across a streak

  SpeedStreaks();
  void start() override;
  void onEnable() override { clear(); }
  void update() override;
  const Mesh& mesh() const { return *mesh_; }
  int live() const;

 private:
  struct Streak {
    float angle = 0.0F;
    float length = 0.3F;
    float age = 0.0F;
    bool live = false;
  };
  void clear();
  void rebuild();
  std::shared_ptr<Mesh> mesh_;
  std::array<Streak, kStreaks> streaks_{};
  float toNext_ = 0.0F;
  std::size_t next_ = 0;
  std::uint32_t random_ = 0x9E3779B9U;
};

// The streaks' material (texture "speedlines").
MaterialRef speedStreakMaterial();

// Dresses the target renderers in the material paired with the source's current one, when
// that changes: the road's edges and the far ground follow the verge's look.
class MaterialFollower : public Component {
 public:
  Renderer* source = nullptr;
  std::vector<Renderer*> targets;
  // Source material → the targets' material; a source material not listed is copied as is.
  std::vector<std::pair<MaterialRef, MaterialRef>> pairs;

  void start() override { follow(); }
  void update() override { follow(); }
  void follow();

 private:
  const Material* followed_ = nullptr;
};

}  // namespace gallop
