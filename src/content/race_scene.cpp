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
#include "content/race_parts.h"
#include "content/sounds.h"
#include "horse/horse_controller.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/star_rating.h"
#include "platform/ui.h"
#include "content/ui_style.h"
#include "platform/world.h"
#include "race/fades.h"
#include "race/race_controller.h"
#include "race/progress.h"
#include "race/race_format.h"
#include "track/camera_follow.h"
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

// The follow camera's place behind the horse, metres.
constexpr float kCameraDistance = 7.0F;
constexpr float kCameraHeight = 3.5F;

// Materials and meshes of the scene's own scenery, made once per process like the race assets.
struct SceneryAssets {
  MaterialRef clouds, speedLines;
  MeshRef cloudLayer, quad;
};

MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

const SceneryAssets& sceneryAssets() {
  static const SceneryAssets assets = [] {
    SceneryAssets a;
    a.clouds = makeMaterial("clouds", Color::fromHex("#ffffffcc"), "clouds");
    a.speedLines = makeMaterial("speedlines", Color::fromHex("#ffffff88"), "speedlines");
    a.cloudLayer = share(planeMesh(1200.0F, 150.0F));
    a.quad = share(planeMesh(2.0F, 2.0F));
    return a;
  }();
  return assets;
}

// ---- interface building -------------------------------------------------------------------

SceneObject& hidden(SceneObject& o) {
  o.setActive(false);
  return o;
}

SceneObject& widget(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
  SceneObject& o = parent.createChild(std::move(name));
  o.add<RectLayout>().place(anchor, position, size);
  return o;
}

// A group that spans its parent, so its children are laid out as if on the parent.
SceneObject& group(SceneObject& parent, std::string name) {
  SceneObject& o = parent.createChild(std::move(name));
  o.add<RectLayout>().stretch();
  return o;
}

Text& label(SceneObject& parent, std::string name, std::string text, Vec2 anchor, Vec2 position, Vec2 size,
            Color color = kInk) {
  Text& t = widget(parent, std::move(name), anchor, position, size).add<Text>();
  t.text = std::move(text);
  t.color = color;
  return t;
}

Image& image(SceneObject& parent, std::string name, std::string sprite, Vec2 anchor, Vec2 position, Vec2 size,
             Color color = Color::white()) {
  Image& img = widget(parent, std::move(name), anchor, position, size).add<Image>();
  img.sprite = std::move(sprite);
  img.color = color;
  return img;
}

// A full-screen panel, hidden; its background takes the taps that miss its widgets, so
// nothing under it can be pressed.
SceneObject& panel(SceneObject& parent, std::string name) {
  SceneObject& o = group(parent, std::move(name));
  Image& back = o.add<Image>();
  back.sprite = "panel";
  back.color = kDim;
  back.blocksPointer = true;
  return hidden(o);
}

// A framed box; it does not take taps itself.
SceneObject& window(SceneObject& parent, std::string name, Vec2 position, Vec2 size) {
  SceneObject& o = widget(parent, std::move(name), kCenter, position, size);
  Image& img = o.add<Image>();
  img.sprite = "window";
  img.color = kWindow;
  return o;
}

void caption(SceneObject& o, const std::string& text) {
  SceneObject& c = o.createChild("Label");
  c.add<RectLayout>().stretch();
  Text& t = c.add<Text>();
  t.text = text;
  t.color = kInk;
}

class Controls {
 public:
  explicit Controls(AudioSource* click) : click_(click) {}

  // A button with its caption as child 0; every press also plays the click.
  Button& button(SceneObject& parent, std::string name, const std::string& text, Vec2 anchor, Vec2 position,
                 Vec2 size, std::function<void()> action) const {
    SceneObject& o = widget(parent, std::move(name), anchor, position, size);
    o.add<Image>().sprite = "button";
    Button& b = o.add<Button>();
    b.onClick = [click = click_, action = std::move(action)] {
      if (click) click->play();
      action();
    };
    caption(o, text);
    return b;
  }

  // An on-screen control that holds an input while a finger is on it.
  static HoldControl& hold(SceneObject& parent, std::string name, const std::string& text, Vec2 anchor,
                           Vec2 position, Vec2 size, std::string input, float axisValue = 0.0F) {
    SceneObject& o = widget(parent, std::move(name), anchor, position, size);
    o.add<Image>().sprite = "roundbutton";
    HoldControl& h = o.add<HoldControl>();
    h.inputName = std::move(input);
    h.axisValue = axisValue;
    caption(o, text);
    return h;
  }

 private:
  AudioSource* click_;
};

// Six rows of place, name and time, names and times reading "--:--.-" until the race fills them.
void resultsTable(SceneObject& box, std::vector<Text*>& names, std::vector<Text*>& times) {
  label(box, "PlaceHeader", "Place", kTop, {-360, -190}, {140, 44}, kGold);
  label(box, "NameHeader", "Rider", kTop, {-60, -190}, {360, 44}, kGold);
  label(box, "TimeHeader", "Time", kTop, {300, -190}, {220, 44}, kGold);
  static constexpr std::array<const char*, kResultRows> kPlaces = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
  const std::string placeholder(GController::kPlaceholder);
  for (int i = 0; i < kResultRows; ++i) {
    const float y = -250.0F - 58.0F * static_cast<float>(i);
    const std::string row = std::to_string(i + 1);
    label(box, "Place" + row, kPlaces[static_cast<std::size_t>(i)], kTop, {-360, y}, {140, 50});
    names.push_back(&label(box, "Name" + row, placeholder, kTop, {-60, y}, {360, 50}));
    times.push_back(&label(box, "Time" + row, placeholder, kTop, {300, y}, {220, 50}));
  }
}

// A tutorial prompt: a box above the track that leaves the HUD's controls free to press.
SceneObject& prompt(SceneObject& parent, const Controls& ui, std::string name, const std::string& title,
                    const std::string& body, const std::string& close, std::function<void()> onClose) {
  SceneObject& box = hidden(window(parent, std::move(name), {0, 170}, {980, 380}));
  label(box, "Title", title, kTop, {0, -30}, {900, 70}, kGold);
  label(box, "Text", body, kTop, {0, -110}, {900, 150});
  ui.button(box, "Close", close, kBottom, {0, 30}, {300, 90}, std::move(onClose));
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
  const Controls ui(&source("Click", clickClip()));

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

  SceneObject& hud = group(canvas, "HUD");
  gc.hud = &hud;

  // Top left: hurdles against the target, the target rank, stamina and health.
  image(hud, "HurdleIcon", "hurdle", kTopLeft, {40, -40}, {64, 64});
  label(hud, "HurdlesCaption", "Hurdles", kTopLeft, {116, -40}, {170, 64});
  gc.hurdlesText = &label(hud, "HurdlesCount", "00/" + twoDigits(MenuManager::barriers), kTopLeft, {290, -40},
                          {170, 64}, kGold);
  label(hud, "RankCaption", "Target rank", kTopLeft, {40, -116}, {250, 56});
  gc.rank = &label(hud, "RankValue", std::to_string(MenuManager::rank), kTopLeft, {290, -116}, {90, 56}, kGold);
  label(hud, "StaminaCaption", "Stamina", kTopLeft, {40, -186}, {170, 40});
  image(hud, "StaminaBack", "bar", kTopLeft, {216, -186}, {320, 40}, kDim);
  Image& stamina = image(hud, "StaminaBar", "barfill", kTopLeft, {216, -186}, {320, 40}, kStaminaColor);
  label(hud, "HealthCaption", "Health", kTopLeft, {40, -240}, {170, 40});
  image(hud, "HealthBack", "bar", kTopLeft, {216, -240}, {320, 40}, kDim);
  Image& health = image(hud, "HealthBar", "barfill", kTopLeft, {216, -240}, {320, 40}, kHealthColor);

  // Top centre: the progress bar and, on lap levels, the lap display.
  label(hud, "ProgressStart", "Start", kTop, {-500, -40}, {150, 40});
  SceneObject& progressObject = widget(hud, "ProgressBar", kTop, {0, -44}, {800, 32});
  progressObject.add<Image>().sprite = "progress";
  Slider& progressBar = progressObject.add<Slider>();
  label(hud, "ProgressFinish", "Finish", kTop, {500, -40}, {150, 40});
  SceneObject& laps = hidden(widget(hud, "Laps", kTop, {0, -96}, {320, 60}));
  gc.lapsObject = &laps;
  label(laps, "LapCaption", "Lap", {0.0F, 0.5F}, {0, 0}, {110, 60});
  gc.CurentLap = &label(laps, "CurrentLap", "1", {0.0F, 0.5F}, {120, 0}, {70, 60}, kGold);
  label(laps, "LapOf", "/", {0.0F, 0.5F}, {190, 0}, {40, 60});
  gc.totalLaps = &label(laps, "TotalLaps", std::to_string(chosen ? chosen->laps : 1), {0.0F, 0.5F}, {230, 0},
                        {70, 60}, kGold);

  // Top right: settings and pause.
  ui.button(hud, "SettingsButton", "Settings", kTopRight, {-190, -40}, {150, 110}, [&gc] { gc.settingsOn(); });
  ui.button(hud, "PauseButton", "Pause", kTopRight, {-30, -40}, {150, 110}, [&gc] { gc.Button_String("Pause"); });

  // Bottom: steering on the left, sprint and jump on the right.
  SceneObject& steering = group(hud, "SteeringButtons");
  gc.Buttons = &steering;
  Controls::hold(steering, "Left", "Left", kBottomLeft, {50, 50}, {220, 220}, "Horizontal1", -1.0F);
  Controls::hold(steering, "Right", "Right", kBottomLeft, {300, 50}, {220, 220}, "Horizontal1", 1.0F);
  Controls::hold(hud, "SprintButton", "Sprint", kBottomRight, {-310, 50}, {220, 220}, "LeftShift");
  gc.jumpbtn = &Controls::hold(hud, "JumpButton", "Jump", kBottomRight, {-50, 50}, {240, 240}, "Jump").object();

  // A cleared tutorial hurdle pops up a point.
  gc.TutPlus1 = &hidden(label(canvas, "TutPlus1", "+1", kCenter, {0, 220}, {200, 120}, kGold).object());

  // ---- tutorial prompts ----
  gc.tut1 = &prompt(canvas, ui, "Tutorial1", "Sprint",
                    "Your horse gallops by itself. Hold Sprint to go faster while your stamina lasts; "
                    "apples on the track fill it up again.",
                    "Got it", [&gc] { gc.tutOneClose(); });
  gc.tut2 = &prompt(canvas, ui, "Tutorial2", "Jump",
                    "A hurdle is coming up. Tap Jump just before it to clear it: every hurdle you clear "
                    "counts towards the level's target.",
                    "Got it", [&gc] { gc.tuttwoClose(); });
  gc.tut3 = &prompt(canvas, ui, "Tutorial3", "Steering",
                    "Steer with the Left and Right buttons, or tilt your phone. Open Settings to choose "
                    "how you steer.",
                    "Settings", [&gc] { gc.settingsOn(); });

  // ---- pause ----
  SceneObject& pause = panel(canvas, "PausePanel");
  gc.pausePanel = &pause;
  {
    SceneObject& box = window(pause, "Window", {0, 0}, {760, 620});
    label(box, "Title", "Paused", kTop, {0, -40}, {700, 90}, kGold);
    ui.button(box, "Resume", "Resume", kTop, {0, -170}, {420, 110}, [&gc] { gc.Button_String("Resume"); });
    ui.button(box, "Restart", "Restart", kTop, {0, -300}, {420, 110}, [&gc] { gc.Button_String("Restart"); });
    ui.button(box, "Home", "Home", kTop, {0, -430}, {420, 110}, [&gc] { gc.Button_String("Home"); });
  }

  // ---- settings: how to steer ----
  SceneObject& settings = panel(canvas, "SettingPanel");
  gc.SettingPanel = &settings;
  {
    SceneObject& box = window(settings, "Window", {0, 0}, {900, 620});
    label(box, "Title", "Settings", kTop, {0, -40}, {800, 90}, kGold);
    label(box, "SteeringCaption", "Steering", kTop, {0, -150}, {800, 60});
    // The marker sits behind the choice it marks.
    gc.btnhigh = &image(box, "ButtonsChosen", "highlight", kTop, {-190, -240}, {340, 130}, kGold).object();
    gc.tilthigh = &hidden(image(box, "TiltChosen", "highlight", kTop, {190, -240}, {340, 130}, kGold).object());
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
    ui.button(box, "Close", "Close", kBottom, {0, 40}, {300, 100}, [&gc] { gc.settingsOff(); });
  }

  // ---- results of a completed race ----
  const std::string levelTitle = "Level " + std::to_string(MenuManager::currentLevel);
  SceneObject& complete = panel(canvas, "CompletePanel");
  gc.completePanel = &complete;
  {
    SceneObject& box = window(complete, "Window", {0, 0}, {1100, 960});
    label(box, "Title", "Level Complete!", kTop, {0, -20}, {1000, 90}, kGold);
    label(box, "Level", levelTitle, kTop, {0, -100}, {600, 50});
    resultsTable(box, gc.compitatorsName, gc.compitatorsTime);
    label(box, "Reward", "+" + std::to_string(progress::kRaceReward) + " coins", kBottom, {0, 150}, {500, 60}, kGold);
    ui.button(box, "Home", "Home", kBottom, {-340, 30}, {280, 100}, [&gc] { gc.Button_String("Home"); });
    ui.button(box, "Restart", "Restart", kBottom, {0, 30}, {280, 100}, [&gc] { gc.Button_String("Restart"); });
    ui.button(box, "Next", "Next", kBottom, {340, 30}, {280, 100}, [&gc] { gc.Button_String("Next"); });
  }

  // ---- the rating request ----
  SceneObject& rateUs = panel(canvas, "RateUsPanel");
  gc.rateusPanel = &rateUs;
  {
    SceneObject& box = window(rateUs, "Window", {0, 0}, {900, 560});
    label(box, "Title", "Enjoying Gallop?", kTop, {0, -40}, {800, 90}, kGold);
    label(box, "Text", "A rating on the store helps other riders find the game.", kTop, {0, -160}, {800, 120});
    ui.button(box, "RateUs", "Rate Us", kBottom, {-200, 50}, {320, 110}, [&gc] { gc.Button_String("RateUs"); });
    ui.button(box, "RateUsClose", "Not Now", kBottom, {200, 50}, {320, 110},
              [&gc] { gc.Button_String("RateUsClose"); });
  }

  // ---- results of a failed race ----
  SceneObject& fail = panel(canvas, "FailPanel");
  gc.failPanel = &fail;
  {
    SceneObject& box = window(fail, "Window", {0, 0}, {1100, 960});
    label(box, "Title", "Level Failed", kTop, {0, -20}, {1000, 90}, kHealthColor);
    gc.reason = &label(box, "Reason", "Target not achieved", kTop, {0, -100}, {1000, 60});
    resultsTable(box, gc.oppFailName, gc.failTime);
    label(box, "HurdlesCaption", "Hurdles cleared", kBottom, {-120, 150}, {400, 60});
    gc.hurdlesTextFailpanel = &label(box, "HurdlesCount", "00/" + std::to_string(MenuManager::barriers), kBottom,
                                     {180, 150}, {200, 60}, kGold);
    ui.button(box, "Home", "Home", kBottom, {-180, 30}, {300, 100}, [&gc] { gc.Button_String("Home"); });
    ui.button(box, "Restart", "Restart", kBottom, {180, 30}, {300, 100}, [&gc] { gc.Button_String("Restart"); });
  }

  // ---- loading, while a restart is pending ----
  SceneObject& loading = panel(canvas, "LoadingPanel");
  gc.loadingPanel = &loading;
  loading.get<Image>()->color = Color::fromHex("#1d140e");
  label(loading, "Text", "Loading...", kCenter, {0, -40}, {600, 80});
  image(loading, "Spinner", "horseshoe", kCenter, {0, 100}, {120, 120}, kGold).object().add<rotationIcon>().speed = -180;

  // ---- the star effect over the results ----
  SceneObject& fxcam = hidden(w.createObject("FxCam"));
  fxcam.add<UiCanvas>().sortingOrder = kStarsOrder;
  fxcam.add<RectLayout>().stretch();
  gc.fxcam = &fxcam;
  StarRatingEffect& stars = fxcam.add<StarRatingEffect>();
  stars.ea = 1;  // a one-star result reveals one
  stars.interval = 0.4;
  for (int i = 0; i < 3; ++i) {
    const float x = 150.0F * static_cast<float>(i - 1);
    const float y = i == 1 ? 360.0F : 330.0F;
    stars.stars.push_back(&hidden(image(fxcam, "Star" + std::to_string(i + 1), "star", kCenter, {x, y}, {130, 130},
                                        kGold)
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
  horseWiring.start = start;
  const PlayerHorseParts player = buildPlayerHorse(w, racers, horseWiring);
  gc.horseAndrider = player.root;
  gc.playerBody = player.body;
  Transform* playerTransform = player.controller ? &player.controller->transform()
                               : player.root     ? &player.root->transform()
                                                 : nullptr;
  if (chosen) buildOpponents(w, opponents, *chosen, playerTransform);

  if (player.root) addObstacleSensor(*player.root, health);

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
  blur.transform().setLocalPosition({0.0F, 0.0F, 1.2F});
  blur.transform().setLocalEulerAngles({-90.0F, 0.0F, 0.0F});
  blur.add<Renderer>(RendererKind::Mesh, scenery.quad, scenery.speedLines);
  blur.add<OffsetMat>().scrollSpeed = 2.5F;

  // ---- the fade that opens the intro and hands over to the race ----
  SceneObject& fadeRoot = w.createObject("Fade");
  fadeRoot.add<UiCanvas>().sortingOrder = kFadeOrder;
  fadeRoot.add<RectLayout>().stretch();
  fadeinout& fade = fadeRoot.add<fadeinout>();
  SceneObject& fadeImageObject = group(fadeRoot, "FadeImage");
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
  if (chosen) {
    const TrackPath& course = levelGeometry(*chosen).path;
    introPlay.path = &course;
    introPlay.startDistance = course.locate(start.position).distance;
  }

  // ---- scenery ----
  SceneObject& environment = w.createObject("Environment");
  environment.add<vvv>();
  environment.add<Environment>();
  SceneObject& sun = environment.createChild("DirectionalLight");
  sun.transform().setEulerAngles({50.0F, -30.0F, 0.0F});
  sun.add<Light>();
  // Low-memory phones lose the light.
  environment.add<lightOffScript>().Light = &sun;
  SceneObject& clouds = environment.createChild("Clouds");
  clouds.transform().setPosition(start.position + Vec3{0.0F, 90.0F, 0.0F});
  clouds.add<Renderer>(RendererKind::Mesh, scenery.cloudLayer, scenery.clouds);
  clouds.add<MoveOffset>().scrollSpeed = 0.01F;
}

}  // namespace gallop
