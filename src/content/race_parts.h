#pragma once
// The pieces the race scene is assembled from, each built by its own file:
//   content/race_scene.cpp   — the controller, HUD, panels, prompts, intro, cameras, music;
//                               calls the three builders below
//   content/level_setup.cpp  — one level's track and props, and the chosen level's opponents
//   content/player_horse.cpp — the player's horse and rider
// Materials and meshes come from race_assets so that every builder shares them.
#include <memory>
#include <vector>

#include "content/game_scenes.h"
#include "content/horse_rig.h"
#include "content/levels.h"
#include "content/track_path.h"
#include "platform/object.h"
#include "platform/render.h"

namespace gallop {

class GController;
class RaceCourse;
class HorseController;
class Camera;
class Image;
class Text;

// Shared, read-only materials and meshes of the race scene (made once per process).
struct RaceAssets {
  MaterialRef racetrack1, racetrack2;  // the two looks of the road
  MaterialRef sidetrack1, sidetrack2;  // the two looks of the ground beside it
  std::vector<MaterialRef> horseSkins; // by horse index, the garage's four horses
  std::vector<MaterialRef> horsePoints; // mane, tail and hooves that go with each skin
  MaterialRef opponentSkin, rider, fence, hurdle, pickup, obstacle, finish, marker, sky;
  MeshRef horse, hurdleMesh, pickupMesh, obstacleMesh, finishMesh;
  // The player's saddle cloth and silks (the coat is the chosen skin), and each opponent's
  // whole look by its place in the field.
  HorseLook playerLook;
  std::vector<HorseLook> opponentLooks;
};
const RaceAssets& raceAssets();
// The look of the field's `index`th opponent (any index: the looks repeat).
const HorseLook& opponentLook(std::size_t index);

// Geometry of a level, measured once per process and cached.
struct LevelGeometry {
  TrackPath path;
  MeshRef road, verge, fences;
  float lapLength = 0.0F;
};
const LevelGeometry& levelGeometry(const LevelData& level);

// Where racers start: just past the line, `lane` metres to the side, facing along the track.
struct StartPose {
  Vec3 position;
  Quat rotation;
};
StartPose startPose(const LevelData& level, float lane);

// ---- level set-up ----------------------------------------------------------------------
// Hurdles stand kHurdleHeight tall across the whole road. A horse whose "IsHorse" collider
// passes over the bar lower than that knocks the hurdle down; the clear volume above the bar
// starts kHurdleClearFrom above the road, so that collider must stay below it at a gallop
// and rise into it in a jump.
inline constexpr float kHurdleHeight = 1.0F;
inline constexpr float kHurdleClearFrom = 1.9F;

struct LevelWiring {
  GController* controller = nullptr;  // the scene's race controller (hud labels, tutorials)
};
// Builds level `level.number` as a child of `levelsParent` (child k is level k + 1), hidden:
// road with a mesh collider, verges, fences, hurdles (a "JumpingHence" body trigger and a
// "JumpingHence1" clear trigger each, plus an opponents' jump marker tagged "cube"), stamina
// pickups, obstacles tagged "Obstacle", six progress markers, the finish volume (trigCube on
// single-lap levels, LapsComp on lap levels) and, on level 1, the tutorial triggers.
// Returns the level's object ("Level<N>"); `markers` receives the six progress markers.
// The road's renderer is on "Track/Road" (GController.racetrack), the ground beside it on
// "Track/Verge" (GController.sidetrack).
SceneObject& buildLevelSetup(World& world, SceneObject& levelsParent, const LevelData& level,
                             const LevelWiring& wiring, std::vector<SceneObject*>* markers = nullptr);

// Builds the chosen level's five opponents under `parent` (GController.oppHorsesSand), each
// named after its horse, tagged as the finish lines expect, with a body, an animator, a
// waypoint mover along its lane, its driver and its race clock. `player` is the player's
// horse (Horse3.PlayerHorse).
void buildOpponents(World& world, SceneObject& parent, const LevelData& level, Transform* player);

// Metres a racer runs from the start to the finish line of `level`: to the finish on a
// single-lap course, every lap round to the line on a lap level.
float raceLength(const LevelData& level);
// The level's centre line, as racers' progress is measured along it.
std::shared_ptr<const RaceCourse> centreLine(const LevelData& level);
// Gives `racer` its progress along the level's centre line (RaceProgress), for the HUD's
// progress bar and the results' expected times.
void addRaceProgress(SceneObject& racer, const LevelData& level);

// ---- player horse ----------------------------------------------------------------------
struct PlayerHorseParts {
  SceneObject* root = nullptr;        // GController.horseAndrider
  SceneObject* body = nullptr;        // GController.playerBody (carries the skinned renderer)
  HorseController* controller = nullptr;
  Transform* cameraTarget = nullptr;  // what the follow camera trails
  // The rider's own view, hidden until chosen, and the rider's parts it must not see.
  Camera* riderCamera = nullptr;
  std::vector<Renderer*> riderBody;
};
struct PlayerHorseWiring {
  GController* controller = nullptr;
  Image* staminaBar = nullptr;                   // HUD stamina bar (fill is the stamina)
  class Slider* progressBar = nullptr;           // HUD progress bar, driven by `distance`
  std::vector<SceneObject*> progressMarkers;     // the level's six markers
  // What the horse's progress is measured along, and how far its race runs.
  std::shared_ptr<const RaceCourse> course;
  float raceLength = 0.0F;
  StartPose start;
};
// Builds the player's horse and rider under `parent`, hidden until the race begins.
PlayerHorseParts buildPlayerHorse(World& world, SceneObject& parent, const PlayerHorseWiring& wiring);

}  // namespace gallop
