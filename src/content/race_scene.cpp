#include "content/race_scene.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/game_scenes.h"
#include "content/horse_rig.h"
#include "content/meshes.h"
#include "content/race_intro.h"
#include "content/player_settings.h"
#include "content/race_parts.h"
#include "content/scenery.h"
#include "content/hoof_effects.h"
#include "content/race_sounds.h"
#include "content/sounds.h"
#include "horse/horse_controller.h"
#include "horse/rider.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/star_rating.h"
#include "platform/ui.h"
#include "content/ui_builder.h"
#include "content/ui_style.h"
#include "platform/world.h"
#include "race/fades.h"
#include "race/race_controller.h"
#include "race/progress.h"
#include "race/race_clock.h"
#include "race/race_format.h"
#include "race/records.h"
#include "content/ghost_horse.h"
#include "content/control_help.h"
#include "track/camera_follow.h"
#include "track/camera_view.h"
#include "track/scenery.h"
#include "track/track_triggers.h"

namespace gallop {

namespace {

using namespace ui_style;

// ---- look ---------------------------------------------------------------------------------


const Color kDim = Color::fromHex("#000000aa");
const Color kStaminaColor = Color::fromHex("#f4a259");
const Color kHealthColor = Color::fromHex("#e63946");

// Draw order of the race scene's interface trees: the HUD and panels, the stars over the
// results, the fade over everything.
constexpr int kHudOrder = 0;
constexpr int kStarsOrder = 50;
constexpr int kFadeOrder = 100;

// Rows of a results table: the player and five opponents.
constexpr int kResultRows = 6;

// The results panels come up with the banner at the top of the screen; it takes the top 100
// canvas pixels (320 × 50 dp), whatever the window's shape, since the canvas keeps its height.
// The panels sit centred in the room under it, so it never covers their titles or buttons.
constexpr float kBannerBand = 100.0F;
constexpr float kResultsDrop = kBannerBand * 0.5F;
constexpr Vec2 kCompleteSize{1100.0F, 940.0F};
constexpr Vec2 kFailSize{1100.0F, 820.0F};
// The three star places of the completed race, from the panel's top edge: the middle one
// larger and a little higher.
constexpr float kStarSpacing = 160.0F;
constexpr float kStarRowFromTop = 222.0F;
constexpr float kSideStarDrop = 14.0F;
constexpr float kMiddleStarSize = 132.0F;
constexpr float kSideStarSize = 112.0F;
// An empty star place: a dark star pressed into the panel.
const Color kStarSlot = Color::fromHex("#1e120ab0");

// Star place `i` (0…2): its centre from the top middle of the completion panel, and its size.
Vec2 starOffset(int i) {
  return {kStarSpacing * static_cast<float>(i - 1), -(kStarRowFromTop + (i == 1 ? 0.0F : kSideStarDrop))};
}
float starSize(int i) { return i == 1 ? kMiddleStarSize : kSideStarSize; }

// The follow camera's place behind the horse, metres.
constexpr float kCameraDistance = 7.0F;
constexpr float kCameraHeight = 3.5F;
// The sprint's streaks hang this far in front of the camera that shows them, metres.
constexpr float kStreaksAhead = 1.2F;

// Materials and meshes of the scene's own scenery, made once per process like the race assets.
struct SceneryAssets {
  MaterialRef clouds;
  MeshRef cloudLayer;
};

MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

const SceneryAssets& sceneryAssets() {
  static const SceneryAssets assets = [] {
    SceneryAssets a;
    a.clouds = makeMaterial("clouds", Color::fromHex("#ffffffcc"), "clouds");
    a.cloudLayer = share(planeMesh(1200.0F, 150.0F));
    return a;
  }();
  return assets;
}

// ---- interface building ----------------------------------------------------------------

using namespace text_style;

SceneObject& hidden(SceneObject& o) { return UiBuilder::hidden(o); }

// A full-screen dimmed panel, hidden; its background takes the taps that miss its widgets.
SceneObject& panel(SceneObject& parent, std::string name) {
  return UiBuilder::panel(parent, std::move(name), "panel", kDim, false);
}

// Six rows of place, name and time, names and times reading "--:--.-" until the race fills them.
void resultsTable(SceneObject& box, float tableTop, std::vector<Text*>& names, std::vector<Text*>& times,
                  int rows) {
  SceneObject& table = UiBuilder::widget(box, "Table", kTop, {0, -tableTop}, {900, 390});
  table.add<Image>().sprite = "scroll_view";
  const TextStyle header = kSmall.with(kGold);
  UiBuilder::label(table, "PlaceHeader", "Place", kTop, {-330, -16}, {160, 44}, header);
  UiBuilder::label(table, "NameHeader", "Rider", kTop, {-40, -16}, {380, 44}, header.aligned(TextAlign::Left));
  UiBuilder::label(table, "TimeHeader", "Time", kTop, {300, -16}, {220, 44}, header.aligned(TextAlign::Right));
  static constexpr std::array<const char*, kResultRows> kPlaces = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
  const std::string placeholder(GController::kPlaceholder);
  const TextStyle row = kBody.sized(40);
  // One row for each racer of the field: a race run alone has the player's row only.
  for (int i = 0; i < std::clamp(rows, 1, kResultRows); ++i) {
    const float y = -64.0F - 53.0F * static_cast<float>(i);
    const std::string n = std::to_string(i + 1);
    UiBuilder::label(table, "Place" + n, kPlaces[static_cast<std::size_t>(i)], kTop, {-330, y}, {160, 50},
                     row.with(i == 0 ? kGold : kInk).sized(42));
    names.push_back(&UiBuilder::label(table, "Name" + n, placeholder, kTop, {-40, y}, {380, 50},
                                      row.aligned(TextAlign::Left)));
    times.push_back(&UiBuilder::label(table, "Time" + n, placeholder, kTop, {300, y}, {220, 50},
                                      row.aligned(TextAlign::Right)));
  }
}

// A tutorial prompt: a box low between the steering and the sprint buttons, so the horse and
// the track ahead of it (the hurdle the jump prompt is about) stay in sight, and the HUD's
// controls stay free to press.
SceneObject& prompt(SceneObject& parent, const UiBuilder& ui, std::string name, const std::string& icon,
                    const std::string& title, const std::string& body, const std::string& close,
                    std::function<void()> onClose) {
  SceneObject& box = hidden(UiBuilder::window(parent, std::move(name), {0, 0}, {800, 350}));
  box.get<RectLayout>()->place(kBottom, {0, 16}, {800, 350});
  UiBuilder::image(box, "Icon", icon, kTopLeft, {30, -22}, {80, 80}, kGold);
  UiBuilder::label(box, "Title", title, kTop, {0, -24}, {560, 70}, kHeading.sized(54));
  UiBuilder::label(box, "Text", body, kTop, {0, -96}, {740, 140}, kBody.sized(36));
  ui.button(box, "Close", close, kBottom, {0, 22}, {300, 90}, std::move(onClose), "video_button");
  return box;
}

// The chosen level's road or verge: at its place in the set-up, or else known by the shared
// mesh it draws.
Renderer* surfaceOf(SceneObject* setup, std::string_view path, const MeshRef& mesh) {
  if (!setup) return nullptr;
  if (SceneObject* o = setup->findPath(path)) {
    if (Renderer* r = o->get<Renderer>()) return r;
  }
  if (!mesh) return nullptr;
  for (Renderer* r : setup->getAllInChildren<Renderer>(true)) {
    if (r->mesh == mesh) return r;
  }
  return nullptr;
}

Quat levelFacing(Quat rotation) {
  Vec3 f = rotation * kForward;
  f.y = 0.0F;
  return glm::length(f) > 1e-4F ? lookRotation(glm::normalize(f), kUp) : identityRotation();
}

// A horse as the intro shows it: horse and jockey, nothing that races.
SceneObject& displayHorse(SceneObject& parent, std::string name, const HorseLook& look) {
  SceneObject& horse = parent.createChild(std::move(name));
  buildShowHorse(horse, look, true);
  return horse;
}

// The steering choice is the player horse's to store; the settings buttons find it when pressed.
HorseController* playerHorseOf(const GController& gc) {
  return gc.horseAndrider ? gc.horseAndrider->getInChildren<HorseController>(true) : nullptr;
}

// The health bar counts the horse's collisions with rocks. A body's object hears the
// collisions of every collider it carries, so a rock touching both the horse's solid box and
// its hull would count twice. The counter sits instead on a solid skin of its own just
// outside the horse's box: the one collider of the horse that meets a rock first, and the
// only one whose contacts reach the counter.
void addObstacleSensor(SceneObject& horseRoot, Image& healthBar) {
  RigidBody* body = horseRoot.getInChildren<RigidBody>(true);
  SceneObject& horse = body ? body->object() : horseRoot;
  const BoxCollider* box = nullptr;
  for (const BoxCollider* c : horse.getAll<BoxCollider>()) {
    if (!c->isTrigger()) box = c;
  }
  if (!box) {
    horse.add<Failed>().healthimage = &healthBar;
    return;
  }
  // Clear of the ground, so the road and the horse's feet never meet it.
  constexpr float kSkin = 0.04F;
  constexpr float kAboveFeet = 0.3F;
  const Vec3 size = box->size();
  const float bottom = box->center().y - size.y * 0.5F + kAboveFeet;
  const float top = box->center().y + size.y * 0.5F;
  SceneObject& sensor = horse.createChild("ObstacleSensor");
  sensor.add<BoxCollider>(Vec3{size.x + 2 * kSkin, top - bottom, size.z + 2 * kSkin},
                          Vec3{box->center().x, (top + bottom) * 0.5F, box->center().z});
  sensor.add<Failed>().healthimage = &healthBar;
}

}  // namespace

void buildRaceScene(World& w, const GameContent& content) {
  const RaceAssets& assets = raceAssets();
  const SceneryAssets& scenery = sceneryAssets();

  const LevelData* chosen = content.levels.level(MenuManager::currentLevel);
  if (!chosen) {
    w.log().errorOnce("race scene: there is no level " + std::to_string(MenuManager::currentLevel) +
                      "; the racers stand on the first level's start");
    chosen = content.levels.levels.empty() ? nullptr : &content.levels.levels.front();
  }
  const int horseIndex = MenuManager::currentMat;
  const MaterialRef skin = horseIndex >= 0 && static_cast<std::size_t>(horseIndex) < assets.horseSkins.size()
                               ? assets.horseSkins[static_cast<std::size_t>(horseIndex)]
                               : assets.horseSkins.front();
  const StartPose start = chosen ? startPose(*chosen, 0.0F) : StartPose{Vec3{0.0F}, identityRotation()};
  // The player and the level's opponents.
  const int fieldSize = 1 + (chosen ? static_cast<int>(chosen->opponents.size()) : 0);
  const Quat facing = levelFacing(start.rotation);

  // ---- controller ----
  GController& gc = w.createObject("GameController").add<GController>();
  gc.racetrack1 = assets.racetrack1;
  gc.racetrack2 = assets.racetrack2;
  gc.sidetrack1 = assets.sidetrack1;
  gc.sidetrack2 = assets.sidetrack2;
  gc.selectedMat = assets.horseSkins;

  // ---- sounds (the buttons play the click) ----
  SceneObject& sounds = w.createObject("Sounds");
  auto source = [&sounds](std::string name, std::shared_ptr<const AudioClip> clip) -> AudioSource& {
    AudioSource& s = sounds.createChild(std::move(name)).add<AudioSource>();
    s.clip = std::move(clip);
    return s;
  };
  AudioSource& music = source("GameplayMusic", raceMusicClip());
  music.category = AudioCategory::Music;
  music.loop = true;
  music.playOnAwake = true;  // the start sequence sets its volume from the music setting
  gc.gameplaymusic = &music;
  gc.appleBoost = &source("AppleBoost", pickupChimeClip());
  gc.hurdleSound = &source("HurdleSound", hurdleKnockClip());
  addRaceSounds(sounds);  // the jump, the result stings and a win's coins
  const UiBuilder ui(&source("Click", clickClip()));

  // ---- levels: child k is level k + 1; only the chosen one is shown at the start ----
  SceneObject& levels = w.createObject("Levels");
  gc.levels = &levels;
  const LevelWiring levelWiring{&gc};
  std::vector<SceneObject*> markers;
  SceneObject* chosenSetup = nullptr;
  for (const LevelData& level : content.levels.levels) {
    const bool isChosen = &level == chosen;
    SceneObject& setup = buildLevelSetup(w, levels, level, levelWiring, isChosen ? &markers : nullptr);
    if (isChosen) chosenSetup = &setup;
  }

  // The two track looks alternate on the chosen level's own road and verge.
  if (chosen) {
    const LevelGeometry& geometry = levelGeometry(*chosen);
    gc.racetrack = surfaceOf(chosenSetup, "Track/Road", geometry.road);
    gc.sidetrack = surfaceOf(chosenSetup, "Track/Verge", geometry.verge);
    if (!gc.racetrack || !gc.sidetrack) {
      // A set-up without its own surfaces gets them here, so the looks still have a place.
      SceneObject& surfaces = w.createObject("TrackSurface");
      if (!gc.racetrack) {
        gc.racetrack = &surfaces.createChild("RaceTrack").add<Renderer>(RendererKind::Mesh, geometry.road, assets.racetrack1);
      }
      if (!gc.sidetrack) {
        gc.sidetrack = &surfaces.createChild("SideTrack").add<Renderer>(RendererKind::Mesh, geometry.verge, assets.sidetrack1);
      }
    }
  } else {
    SceneObject& surfaces = w.createObject("TrackSurface");
    gc.racetrack = &surfaces.createChild("RaceTrack").add<Renderer>(RendererKind::Mesh);
    gc.sidetrack = &surfaces.createChild("SideTrack").add<Renderer>(RendererKind::Mesh);
  }

  // ---- interface ----
  SceneObject& canvas = w.createObject("Canvas");
  canvas.add<UiCanvas>().sortingOrder = kHudOrder;
  canvas.add<RectLayout>().stretch();

  SceneObject& hud = UiBuilder::group(canvas, "HUD");
  gc.hud = &hud;

  // Top left, on one card: hurdles against the target, the target rank, stamina and health.
  SceneObject& card = UiBuilder::widget(hud, "StatusCard", kTopLeft, {24, -24}, {570, 300});
  card.add<Image>().sprite = "card_frame";
  const TextStyle caption = kSmall.sized(38).aligned(TextAlign::Left);
  const TextStyle value = kValue.sized(54).aligned(TextAlign::Left);
  UiBuilder::image(card, "HurdleIcon", "hurdle", kTopLeft, {22, -22}, {76, 76});
  UiBuilder::label(card, "HurdlesCaption", "Hurdles", kTopLeft, {112, -28}, {200, 64}, caption);
  gc.hurdlesOnCourse = chosen ? static_cast<std::int32_t>(chosen->hurdles.size()) : 0;
  const bool lapLevel = chosen && !chosen->singleLap();
  gc.hurdlesText = &UiBuilder::label(card, "HurdlesCount",
                                     "00/" + twoDigits(lapLevel ? gc.hurdlesOnCourse : MenuManager::barriers), kTopLeft,
                                     {330, -28}, {210, 64}, value);
  UiBuilder::label(card, "RankCaption", "Target rank", kTopLeft, {30, -106}, {290, 56}, caption);
  gc.rank = &UiBuilder::label(card, "RankValue", std::to_string(MenuManager::rank), kTopLeft, {330, -106},
                              {120, 56}, value);
  UiBuilder::image(card, "StaminaIcon", "icon_stamina", kTopLeft, {26, -176}, {52, 52}, kStaminaColor);
  UiBuilder::label(card, "StaminaCaption", "Stamina", kTopLeft, {88, -178}, {170, 48}, caption.sized(32));
  UiBuilder::image(card, "StaminaBack", "bar", kTopLeft, {260, -182}, {280, 40}, kDim);
  Image& stamina = UiBuilder::image(card, "StaminaBar", "barfill", kTopLeft, {260, -182}, {280, 40}, kStaminaColor);
  stamina.fillMethod = FillMethod::Horizontal;
  UiBuilder::image(card, "HealthIcon", "icon_health", kTopLeft, {26, -236}, {52, 52}, kHealthColor);
  UiBuilder::label(card, "HealthCaption", "Health", kTopLeft, {88, -238}, {170, 48}, caption.sized(32));
  UiBuilder::image(card, "HealthBack", "bar", kTopLeft, {260, -242}, {280, 40}, kDim);
  Image& health = UiBuilder::image(card, "HealthBar", "barfill", kTopLeft, {260, -242}, {280, 40}, kHealthColor);
  health.fillMethod = FillMethod::Horizontal;

  // Top centre: the progress bar, its ends named under it, and on lap levels the lap display.
  SceneObject& progressObject = UiBuilder::widget(hud, "ProgressBar", kTop, {0, -40}, {680, 36});
  progressObject.add<Image>().sprite = "progress";
  Slider& progressBar = progressObject.add<Slider>();
  // Bold: the ends' names stand over a bright sky.
  const TextStyle ends{34.0F, ui_style::kInk, TextAlign::Center, true};
  UiBuilder::label(hud, "ProgressStart", "Start", kTop, {-290, -86}, {150, 44}, ends);
  UiBuilder::label(hud, "ProgressFinish", "Finish", kTop, {290, -86}, {150, 44}, ends);
  SceneObject& laps = hidden(UiBuilder::widget(hud, "Laps", kTop, {0, -130}, {320, 64}));
  laps.add<Image>().sprite = "card_frame";
  gc.lapsObject = &laps;
  const Vec2 left{0.0F, 0.5F};
  UiBuilder::label(laps, "LapCaption", "Lap", left, {20, 0}, {110, 56}, caption);
  gc.CurentLap = &UiBuilder::label(laps, "CurrentLap", "1", left, {140, 0}, {60, 56}, value.aligned(TextAlign::Center));
  UiBuilder::label(laps, "LapOf", "/", left, {200, 0}, {30, 56}, caption.aligned(TextAlign::Center));
  gc.totalLaps = &UiBuilder::label(laps, "TotalLaps", std::to_string(chosen ? chosen->laps : 1), left, {230, 0},
                                   {60, 56}, value.aligned(TextAlign::Center));

  // Top right: the camera view, settings and pause. The camera button presses the input the
  // view switch reads, as its key and gamepad button do.
  ControlHelp& help = canvas.add<ControlHelp>();
  // Where there is a keyboard each on-screen control names its key in a small caption.
  const auto keyCaption = [&help](SceneObject& control, std::string controlName, Vec2 at) {
    Text& t = UiBuilder::label(control, "KeyCaption", "Key", at.y > 0.0F ? kTop : kBottom, at, {260, 40},
                               TextStyle{32.0F, ui_style::kInk, TextAlign::Center, true});
    t.object().setActive(false);
    help.captions.push_back({&t, std::move(controlName)});
  };
  // While the steering prompt asks for the settings, their button is marked.
  help.settingsMarker =
      &hidden(UiBuilder::image(hud, "SettingsMarker", "highlight", kTopRight, {-160, -10}, {170, 170}, kGold).object());
  keyCaption(ui.iconButton(hud, "CameraButton", "icon_camera", kTopRight, {-330, -30}, {130, 130},
                           [&w] { w.input().tap(kCameraInput); })
                 .object(),
             "Camera", {0, -40});
  keyCaption(
      ui.iconButton(hud, "SettingsButton", "icon_settings", kTopRight, {-180, -30}, {130, 130}, [&gc] { gc.settingsOn(); })
          .object(),
      "Settings", {0, -40});
  keyCaption(
      ui.iconButton(hud, "PauseButton", "icon_pause", kTopRight, {-30, -30}, {130, 130}, runs(w, {UiVerb::Race, "Pause"}))
          .object(),
      "Pause", {0, -40});

  // Bottom: steering on the left, sprint and jump on the right.
  SceneObject& steering = UiBuilder::group(hud, "SteeringButtons");
  gc.Buttons = &steering;
  keyCaption(
      UiBuilder::hold(steering, "Left", "Left", "icon_left", kBottomLeft, {40, 40}, {230, 230}, "Horizontal1", -1.0F)
          .object(),
      "SteerLeft", {0, 44});
  keyCaption(
      UiBuilder::hold(steering, "Right", "Right", "icon_right", kBottomLeft, {300, 40}, {230, 230}, "Horizontal1", 1.0F)
          .object(),
      "SteerRight", {0, 44});
  keyCaption(
      UiBuilder::hold(hud, "SprintButton", "Sprint", "icon_sprint", kBottomRight, {-330, 40}, {230, 230}, "LeftShift")
          .object(),
      "Sprint", {0, 44});
  gc.jumpbtn =
      &UiBuilder::hold(hud, "JumpButton", "Jump", "icon_jump", kBottomRight, {-40, 40}, {260, 260}, "Jump").object();
  keyCaption(*gc.jumpbtn, "Jump", {0, 44});

  // The first race of a session names the controls in one line until the player's first input.
  help.hint = &UiBuilder::widget(hud, "ControlsHint", kTop, {0, -140}, {760, 60});
  help.hint->add<Image>().sprite = "card_frame";
  help.hintText = &UiBuilder::label(*help.hint, "Text", "", kCenter, {0, 0}, {740, 52}, kSmall.sized(30));

  // A cleared tutorial hurdle pops up a point.
  gc.TutPlus1 = &hidden(UiBuilder::label(canvas, "TutPlus1", "+1", kCenter, {0, 220}, {240, 150}, kTitle).object());

  // ---- tutorial prompts ----
  // The texts name the player's own controls; ControlHelp fills them in.
  const Input& input = w.input();
  gc.tut1 = &prompt(canvas, ui, "Tutorial1", "icon_stamina", "Sprint", sprintPromptText(input, input.lastDevice()),
                    "Got it", [&gc] { gc.tutOneClose(); });
  // Its button is a jump, as the Jump control is: the prompt stops the race where a jump
  // clears the hurdle, so closing it any other way would leave no time to jump.
  gc.tut2 = &prompt(canvas, ui, "Tutorial2", "hurdle", "Jump", jumpPromptText(input, input.lastDevice()), "Jump",
                    [&w] { w.input().tap("Jump"); });
  gc.tut3 = &prompt(canvas, ui, "Tutorial3", "icon_tilt", "Steering", steerPromptText(input, input.lastDevice()),
                    "Settings", [&gc] { gc.settingsOn(); });
  const auto promptText = [](SceneObject* box) {
    SceneObject* t = box ? box->findPath("Text") : nullptr;
    return t ? t->get<Text>() : nullptr;
  };
  help.sprintText = promptText(gc.tut1);
  help.jumpText = promptText(gc.tut2);
  help.steerText = promptText(gc.tut3);
  help.steerPrompt = gc.tut3;

  // ---- pause ----
  SceneObject& pause = panel(canvas, "PausePanel");
  gc.pausePanel = &pause;
  {
    SceneObject& box = UiBuilder::window(pause, "Window", {0, 0}, {760, 640});
    UiBuilder::label(box, "Title", "Paused", kTop, {0, -40}, {700, 100}, kHeading);
    ui.button(box, "Resume", "Resume", kTop, {0, -180}, {440, 120}, runs(w, {UiVerb::Race, "Resume"}),
              "video_button");
    ui.button(box, "Restart", "Restart", kTop, {0, -320}, {440, 120}, runs(w, {UiVerb::Race, "Restart"}));
    ui.button(box, "Home", "Home", kTop, {0, -460}, {440, 120}, runs(w, {UiVerb::Race, "Home"}));
  }

  // ---- settings: how to steer ----
  SceneObject& settings = panel(canvas, "SettingPanel");
  gc.SettingPanel = &settings;
  {
    SceneObject& box = UiBuilder::window(settings, "Window", {0, 0}, {900, 620});
    UiBuilder::label(box, "Title", "Settings", kTop, {0, -40}, {800, 100}, kHeading);
    UiBuilder::label(box, "SteeringCaption", "Steering", kTop, {0, -150}, {800, 60}, kBody);
    // The marker sits behind the choice it marks.
    gc.btnhigh = &UiBuilder::image(box, "ButtonsChosen", "highlight", kTop, {-190, -236}, {344, 138}, kGold).object();
    gc.tilthigh =
        &hidden(UiBuilder::image(box, "TiltChosen", "highlight", kTop, {190, -236}, {344, 138}, kGold).object());
    ui.button(box, "SteerButtons", "Buttons", kTop, {-190, -250}, {300, 110}, [&gc] {
      if (HorseController* horse = playerHorseOf(gc)) {
        horse->TiltOff();
      } else {
        gc.TiltOff();
      }
    });
    ui.button(box, "SteerTilt", "Tilt", kTop, {190, -250}, {300, 110}, [&gc] {
      if (HorseController* horse = playerHorseOf(gc)) {
        horse->TiltON();
      } else {
        gc.TiltON();
      }
    });
    ui.button(box, "Close", "Close", kBottom, {0, 40}, {300, 100}, [&gc] { gc.settingsOff(); }, "video_button");
  }

  // ---- results of a completed race ----
  const std::string levelTitle = "Level " + std::to_string(MenuManager::currentLevel);
  Text* recordLine = nullptr;
  SceneObject& complete = panel(canvas, "CompletePanel");
  gc.completePanel = &complete;
  {
    // Taller than the failure panel: the stars and the record line take their own rows.
    SceneObject& box = UiBuilder::window(complete, "Window", {0, -kResultsDrop}, kCompleteSize);
    UiBuilder::label(box, "Title", "Level Complete!", kTop, {0, -14}, {1000, 88}, kHeading.sized(76));
    UiBuilder::label(box, "Level", levelTitle, kTop, {0, -98}, {600, 44}, kBody.sized(38));
    // Every star place shows, empty until the effect over the panel fills it.
    for (int i = 0; i < 3; ++i) {
      const Vec2 at = starOffset(i);
      const float size = starSize(i);
      UiBuilder::image(box, "StarSlot" + std::to_string(i + 1), "star", kTop, {at.x, at.y + size * 0.5F}, {size, size},
                       kStarSlot);
    }
    resultsTable(box, 296.0F, gc.compitatorsName, gc.compitatorsTime, fieldSize);
    // The player's record on this level: filled when the results show.
    recordLine = &UiBuilder::label(box, "Record", "No record yet", kBottom, {0, 188}, {1000, 44}, kBody.sized(36).with(kGold));
    SceneObject& reward = UiBuilder::widget(box, "RewardRow", kBottom, {0, 124}, {420, 60});
    UiBuilder::image(reward, "Coin", "coin", kMiddleLeft, {0, 0}, {56, 56});
    UiBuilder::label(reward, "Reward", "+" + std::to_string(progress::kRaceReward) + " coins", kMiddleLeft, {72, 0},
                     {340, 60}, kValue.sized(48).aligned(TextAlign::Left));
    ui.button(box, "Home", "Home", kBottom, {-340, 22}, {280, 96}, runs(w, {UiVerb::Race, "Home"}));
    ui.button(box, "Restart", "Restart", kBottom, {0, 22}, {280, 96}, runs(w, {UiVerb::Race, "Restart"}));
    ui.button(box, "Next", "Next", kBottom, {340, 22}, {280, 96}, runs(w, {UiVerb::Race, "Next"}),
              "video_button");
  }

  // ---- the rating request ----
  SceneObject& rateUs = panel(canvas, "RateUsPanel");
  gc.rateusPanel = &rateUs;
  {
    SceneObject& box = UiBuilder::window(rateUs, "Window", {0, 0}, {900, 600});
    UiBuilder::label(box, "Title", "Enjoying Gallop?", kTop, {0, -40}, {800, 100}, kHeading);
    for (int i = 0; i < 5; ++i) {
      UiBuilder::image(box, "Star" + std::to_string(i + 1), "star", kTop, {-200.0F + 100.0F * static_cast<float>(i), -150},
                       {90, 90}, kGold);
    }
    UiBuilder::label(box, "Text", "A rating on the store helps other riders find the game.", kTop, {0, -260},
                     {800, 120}, kBody);
    ui.button(box, "RateUs", "Rate Us", kBottom, {-200, 50}, {320, 110}, runs(w, {UiVerb::Race, "RateUs"}),
              "video_button");
    ui.button(box, "RateUsClose", "Not Now", kBottom, {200, 50}, {320, 110},
              runs(w, {UiVerb::Race, "RateUsClose"}));
  }

  // ---- results of a failed race ----
  SceneObject& fail = panel(canvas, "FailPanel");
  gc.failPanel = &fail;
  {
    SceneObject& box = UiBuilder::window(fail, "Window", {0, -kResultsDrop}, kFailSize);
    UiBuilder::label(box, "Title", "Level Failed", kTop, {0, -14}, {1000, 88}, kHeading.sized(76).with(kHealthColor));
    gc.reason = &UiBuilder::label(box, "Reason", "Target not achieved", kTop, {0, -104}, {1000, 56}, kBody.sized(40));
    resultsTable(box, 176.0F, gc.oppFailName, gc.failTime, fieldSize);
    UiBuilder::image(box, "HurdleIcon", "hurdle", kBottom, {-300, 132}, {60, 60});
    UiBuilder::label(box, "HurdlesCaption", "Hurdles cleared", kBottom, {-60, 132}, {400, 60},
                     kBody.aligned(TextAlign::Left));
    gc.hurdlesTextFailpanel = &UiBuilder::label(box, "HurdlesCount", "00/" + std::to_string(MenuManager::barriers),
                                                kBottom, {250, 132}, {200, 60}, value);
    ui.button(box, "Home", "Home", kBottom, {-180, 22}, {300, 96}, runs(w, {UiVerb::Race, "Home"}));
    ui.button(box, "Restart", "Restart", kBottom, {180, 22}, {300, 96}, runs(w, {UiVerb::Race, "Restart"}),
              "video_button");
  }

  // ---- loading, while a restart is pending ----
  SceneObject& loading = UiBuilder::panel(canvas, "LoadingPanel", "loading_background", Color::fromHex("#3a2718"), false);
  gc.loadingPanel = &loading;
  UiBuilder::label(loading, "Text", "Loading...", kCenter, {0, -40}, {900, 140}, kTitle.sized(110));
  UiBuilder::image(loading, "Spinner", "horseshoe", kCenter, {0, 140}, {150, 150}, kGold)
      .object()
      .add<rotationIcon>()
      .speed = -180;

  // ---- the star effect over the results ----
  SceneObject& fxcam = hidden(w.createObject("FxCam"));
  fxcam.add<UiCanvas>().sortingOrder = kStarsOrder;
  fxcam.add<RectLayout>().stretch();
  gc.fxcam = &fxcam;
  StarRatingEffect& stars = fxcam.add<StarRatingEffect>();
  stars.ea = 1;  // a one-star result reveals one
  stars.interval = 0.4;
  // Each star pops in over its place on the completion panel, wherever the panel sits.
  const float panelTop = -kResultsDrop + kCompleteSize.y * 0.5F;
  for (int i = 0; i < 3; ++i) {
    const Vec2 at = starOffset(i);
    const float size = starSize(i);
    stars.stars.push_back(&hidden(UiBuilder::image(fxcam, "Star" + std::to_string(i + 1), "star", kCenter,
                                                   {at.x, panelTop + at.y}, {size, size}, kGold)
                                      .object()));
  }
  gc.myStarFxController = &stars;

  // ---- racers ----
  SceneObject& racers = w.createObject("Racers");
  SceneObject& opponents = hidden(racers.createChild("OpponentHorses"));
  gc.oppHorsesSand = &opponents;
  PlayerHorseWiring horseWiring;
  horseWiring.controller = &gc;
  horseWiring.staminaBar = &stamina;
  horseWiring.progressBar = &progressBar;
  horseWiring.progressMarkers = markers;
  if (chosen) {
    horseWiring.course = centreLine(*chosen);
    horseWiring.raceLength = raceLength(*chosen);
  }
  horseWiring.start = start;
  const PlayerHorseParts player = buildPlayerHorse(w, racers, horseWiring);
  gc.horseAndrider = player.root;
  gc.playerBody = player.body;
  Transform* playerTransform = player.controller ? &player.controller->transform()
                               : player.root     ? &player.root->transform()
                                                 : nullptr;
  if (chosen) buildOpponents(w, opponents, *chosen, playerTransform);
  if (player.root) gc.racers.push_back(player.root);
  if (chosen) {
    for (const OpponentData& o : chosen->opponents) {
      if (SceneObject* horse = opponents.findChild(o.name)) gc.racers.push_back(horse);
    }
  }

  if (player.root) addObstacleSensor(*player.root, health);

  // ---- records: the run is filed when the level is completed; the best run races as a ghost ----
  GhostRecorder* run = player.root ? &addGhostRecorder(*player.root) : nullptr;
  RecordKeeper& keeper = gc.object().add<RecordKeeper>();
  keeper.controller = &gc;
  keeper.clock = player.root ? player.root->get<TimerController>() : nullptr;
  keeper.run = run;
  keeper.line = recordLine;
  if (run && chosen) addGhost(w, racers, *run, chosen->number);

  // ---- race camera, trailing the horse; the sprint blur sits in front of it ----
  SceneObject& mainCam = hidden(w.createObject("MainCamera"));
  gc.mainCam = &mainCam;
  mainCam.add<Camera>().fieldOfView = 60.0F;
  {
    CameraSmoothFollow& follow = mainCam.add<CameraSmoothFollow>();
    follow.target = player.cameraTarget ? player.cameraTarget : playerTransform;
    follow.distance = kCameraDistance;
    follow.height = kCameraHeight;
    // Start where the camera wants to be, so the race does not open with a swoop.
    mainCam.transform().setPosition(start.position + facing * Vec3{0.0F, kCameraHeight, -kCameraDistance});
    mainCam.transform().lookAt(start.position + kUp * 1.2F);
  }
  SceneObject& blur = hidden(mainCam.createChild("SpeedEffect"));
  gc.speed_effect = &blur;
  blur.transform().setLocalPosition({0.0F, 0.0F, kStreaksAhead});
  blur.add<SpeedStreaks>();
  if (player.riderCamera) {
    // The rider's view has streaks of its own, running while the race's blur shows.
    SceneObject& riderBlur = player.riderCamera->object().createChild("SpeedEffect");
    riderBlur.transform().setLocalPosition({0.0F, 0.0F, kStreaksAhead});
    riderBlur.add<SpeedStreaks>().shownWith = &blur;
  }
  SprintView& sprintView = mainCam.add<SprintView>();
  sprintView.speedEffect = &blur;
  // The player switches between this camera and the rider's own eyes.
  RaceCameraView& views = mainCam.add<RaceCameraView>();
  views.followCamera = mainCam.get<Camera>();
  views.riderCamera = player.riderCamera;
  views.hiddenFromRider = player.riderBody;
  if (player.riderCamera) sprintView.cameras.push_back(player.riderCamera);

  // ---- the fade that opens the intro and hands over to the race ----
  SceneObject& fadeRoot = w.createObject("Fade");
  fadeRoot.add<UiCanvas>().sortingOrder = kFadeOrder;
  fadeRoot.add<RectLayout>().stretch();
  fadeinout& fade = fadeRoot.add<fadeinout>();
  SceneObject& fadeImageObject = UiBuilder::group(fadeRoot, "FadeImage");
  Image& fadeImage = fadeImageObject.add<Image>();
  fadeImage.sprite = "fade";
  fadeImage.color = Color::fromHex("#000000");
  fade.ImageFade = &fadeImage;
  fade.Image_object = &fadeImageObject;
  fade.controller = &gc;

  // ---- intro: the field on the line, seen by the intro's own camera ----
  SceneObject& intro = w.createObject("Intro");
  gc.StartanimSand = &intro;
  SceneObject& introCamera = intro.createChild("IntroCamera");
  Camera& introView = introCamera.add<Camera>();
  introView.fieldOfView = 50.0F;
  introView.depth = 1.0F;
  HorseLook introLook = assets.playerLook;
  introLook.coat = skin;
  SceneObject& introPlayer = displayHorse(intro, "IntroPlayerHorse", introLook);
  gc.playerAnimSand = &introPlayer;
  SceneObject& introField = intro.createChild("IntroOpponents");
  gc.oppAnimSand = &introField;
  introPlayer.transform().setPosition(start.position);
  introPlayer.transform().setRotation(facing);
  introField.transform().setPosition(start.position);
  introField.transform().setRotation(facing);
  if (chosen) {
    for (std::size_t i = 0; i < chosen->opponents.size(); ++i) {
      const OpponentData& o = chosen->opponents[i];
      SceneObject& h = displayHorse(introField, o.name, opponentLook(i));
      h.transform().setLocalPosition({o.lane, 0.0F, -3.0F});  // the player leads the field
    }
  }
  RaceIntro& introPlay = intro.add<RaceIntro>();
  introPlay.fade = &fade;
  introPlay.introCamera = &introCamera.transform();
  introPlay.playerHorse = &introPlayer.transform();
  introPlay.opponentHorses = &introField.transform();
  introPlay.origin = start.position;
  introPlay.heading = facing * kForward;
  if (content.effects) {
    // Seen by someone: the player's jockey walks up on the camera's side and gets on, and the
    // field sets off once it is in the saddle.
    introPlay.setOff = walkUpAndMount(introPlayer, true);
  }
  if (chosen) {
    const TrackPath& course = levelGeometry(*chosen).path;
    introPlay.path = &course;
    introPlay.startDistance = course.locate(start.position).distance;
  }

  // ---- scenery ----
  SceneObject& environment = w.createObject("Environment");
  environment.add<vvv>();
  Environment& sky = environment.add<Environment>();
  SceneObject& sun = environment.createChild("DirectionalLight");
  Light& sunLight = sun.add<Light>();
  // The sky and the sun of the level's time of day.
  const LevelLook& look = levelLook(chosen ? chosen->number : 1);
  applyLevelLook(look, sky, sunLight);
  // Low-memory phones lose the light.
  environment.add<lightOffScript>().Light = &sun;
  SceneObject& clouds = environment.createChild("Clouds");
  clouds.transform().setPosition(start.position + Vec3{0.0F, 90.0F, 0.0F});
  auto cloudLook = makeMaterial("clouds", look.clouds, "clouds");
  clouds.add<Renderer>(RendererKind::Mesh, scenery.cloudLayer, cloudLook);
  clouds.add<MoveOffset>().scrollSpeed = 0.01F;
  // Hills, trees, mountains, the stand and the arch of the chosen level.
  if (chosen) buildLevelScenery(w, environment, *chosen, gc.sidetrack);

  // ---- what the hooves leave: footsteps of the player's horse, dust and prints ----
  if (content.effects) {
    SceneObject& hooves = w.createObject("HoofEffects");
    HoofEffects& effects = hooves.add<HoofEffects>();
    effects.heard = player.root ? player.root->getInChildren<HorseGait>(true) : nullptr;
    for (int i = 0; i < 3; ++i) {
      effects.footstepSources.push_back(&hooves.createChild("Footstep" + std::to_string(i + 1)).add<AudioSource>());
    }
    for (int v = 0; v < kHoofstepVariants; ++v) effects.footstepClips.push_back(hoofstepClip(v));
    if (chosen) {
      effects.path = &levelGeometry(*chosen).path;
      effects.halfWidth = chosen->width / 2.0F;
    }
  }

  // Unwatched, the figures keep the pose they were built in and no streaks are drawn.
  if (!content.watched) {
    for (HorseGait* gait : w.findObjectsOfType<HorseGait>(true)) gait->setEnabled(false);
    for (RiderPose* pose : w.findObjectsOfType<RiderPose>(true)) pose->setEnabled(false);
    for (SpeedStreaks* streaks : w.findObjectsOfType<SpeedStreaks>(true)) streaks->setEnabled(false);
  }
}

}  // namespace gallop
