// The race scene as the game builds it, in a real game session: wiring, the start sequence
// and intro, the HUD controls, the panels and their placeholders.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/game_session.h"
#include "content/race_intro.h"
#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/physics/physics.h"
#include "platform/render.h"
#include "platform/star_rating.h"
#include "platform/ui.h"
#include "race/fades.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "support/race_fixture.h"
#include "support/temp_dir.h"
#include "track/camera_follow.h"
#include "track/track_triggers.h"

namespace gallop {
namespace {

constexpr double kFrame = 1.0 / 60.0;

struct RaceCase {
  int level;
  int rank;
  int barriers;
};

std::string caseName(const testing::TestParamInfo<RaceCase>& info) { return "Level" + std::to_string(info.param.level); }

class RaceSceneTest : public testing::TestWithParam<RaceCase> {
 protected:
  void SetUp() override {
    test::resetRaceStatics();
    SessionOptions options;
    options.dataDir = GALLOP_DATA_DIR;
    options.storePath = dir_ / "save.db";
    // Ad networks that always fill, so the log holds nothing but what the race writes.
    std::string settings = test::readFile(std::filesystem::path(GALLOP_DATA_DIR) / "settings.toml");
    settings = std::regex_replace(settings, std::regex(R"(\nfill = [0-9.]+)"), "\nfill = 1.0");
    settings = std::regex_replace(settings, std::regex(R"(\nshow_failure = [0-9.]+)"), "\nshow_failure = 0.0");
    test::writeFile(dir_ / "settings.toml", settings);
    options.settingsPath = dir_ / "settings.toml";
    options.console = false;
    options.seed = 7;
    std::string error;
    session_ = GameSession::open(options, error);
    ASSERT_TRUE(session_) << error;
    // The splash starts the ad service and moves on to the menu.
    session_->begin();
    for (int i = 0; i < 600 && world().activeSceneIndex() != kMenuScene; ++i) frame();
    ASSERT_EQ(world().activeSceneIndex(), kMenuScene);
    frame();
  }

  void TearDown() override {
    session_.reset();
    test::resetRaceStatics();
  }

  World& world() { return session_->world(); }
  void frame(int n = 1) { world().stepFrames(n, kFrame); }
  void runFor(double seconds) { world().runFor(seconds, kFrame); }

  // Chooses the level and its goals as the menu would, loads the race and runs its first frame.
  GController& loadRace(const RaceCase& c, int horse = 0) {
    MenuManager::currentLevel = c.level;
    MenuManager::rank = c.rank;
    MenuManager::barriers = c.barriers;
    MenuManager::currentMat = horse;
    world().loadSceneNow(kRaceScene);
    frame();
    GController* gc = GController::gc.get();
    EXPECT_NE(gc, nullptr);
    return *gc;
  }

  // Runs frames until the HUD shows (the intro has handed over), at most `seconds` of real time.
  double runIntro(GController& gc, double seconds = 6.0) {
    const double from = world().time().unscaledTime();
    while (!gc.hud->live() && world().time().unscaledTime() - from < seconds) frame();
    return world().time().unscaledTime() - from;
  }

  SceneObject* hudPart(std::string_view path) {
    SceneObject* canvas = world().find("Canvas");
    return canvas ? canvas->findPath(path) : nullptr;
  }

  // Presses the on-screen control at the centre of its rect, as a finger would.
  HoldControl* holdAt(SceneObject* control) {
    if (!control) return nullptr;
    const auto* layout = control->get<RectLayout>();
    return layout ? holdControlAt(world(), layout->screenRect().center()) : nullptr;
  }
  Button* buttonAt(SceneObject* control) {
    if (!control) return nullptr;
    const auto* layout = control->get<RectLayout>();
    return layout ? hitTest(world(), layout->screenRect().center()) : nullptr;
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : session_->world().log().captured()) {
      if (l.level == LogLevel::Error) out.push_back(l.text);
    }
    return out;
  }

  test::TempDir dir_;
  std::unique_ptr<GameSession> session_;
};

TEST_P(RaceSceneTest, EveryControllerFieldIsWired) {
  GController& gc = loadRace(GetParam());
  const std::vector<std::pair<const char*, const void*>> fields = {
      {"speed_effect", gc.speed_effect},
      {"levels", gc.levels},
      {"completePanel", gc.completePanel},
      {"rateusPanel", gc.rateusPanel},
      {"loadingPanel", gc.loadingPanel},
      {"failPanel", gc.failPanel},
      {"pausePanel", gc.pausePanel},
      {"mainCam", gc.mainCam},
      {"StartanimSand", gc.StartanimSand},
      {"oppAnimSand", gc.oppAnimSand},
      {"playerAnimSand", gc.playerAnimSand},
      {"oppHorsesSand", gc.oppHorsesSand},
      {"horseAndrider", gc.horseAndrider},
      {"hud", gc.hud},
      {"totalLaps", gc.totalLaps},
      {"CurentLap", gc.CurentLap},
      {"rank", gc.rank},
      {"lapsObject", gc.lapsObject},
      {"playerBody", gc.playerBody},
      {"tut1", gc.tut1},
      {"tut2", gc.tut2},
      {"tut3", gc.tut3},
      {"TutPlus1", gc.TutPlus1},
      {"appleBoost", gc.appleBoost},
      {"hurdleSound", gc.hurdleSound},
      {"hurdlesText", gc.hurdlesText},
      {"hurdlesTextFailpanel", gc.hurdlesTextFailpanel},
      {"SettingPanel", gc.SettingPanel},
      {"Buttons", gc.Buttons},
      {"btnhigh", gc.btnhigh},
      {"tilthigh", gc.tilthigh},
      {"jumpbtn", gc.jumpbtn},
      {"racetrack", gc.racetrack},
      {"sidetrack", gc.sidetrack},
      {"racetrack1", gc.racetrack1.get()},
      {"racetrack2", gc.racetrack2.get()},
      {"sidetrack1", gc.sidetrack1.get()},
      {"sidetrack2", gc.sidetrack2.get()},
      {"reason", gc.reason},
      {"myStarFxController", gc.myStarFxController},
      {"fxcam", gc.fxcam},
      {"gameplaymusic", gc.gameplaymusic},
  };
  for (const auto& [name, value] : fields) EXPECT_NE(value, nullptr) << name;
  // A row for each racer: the tutorial is raced alone.
  const std::size_t field = GetParam().level == 1 ? 1U : 6U;
  EXPECT_EQ(gc.racers.size(), field);
  for (const auto* column : {&gc.compitatorsName, &gc.compitatorsTime, &gc.oppFailName, &gc.failTime}) {
    ASSERT_EQ(column->size(), field);
    for (const Text* t : *column) EXPECT_NE(t, nullptr);
  }
  ASSERT_EQ(gc.selectedMat.size(), 4U);
  for (const auto& m : gc.selectedMat) EXPECT_NE(m, nullptr);

  // Twenty set-ups, only the chosen one shown; the body wears the chosen skin.
  ASSERT_EQ(gc.levels->childCount(), 20U);
  for (std::size_t k = 0; k < 20; ++k) {
    EXPECT_EQ(gc.levels->child(k)->activeSelf(), static_cast<int>(k) == GetParam().level - 1) << k;
  }
  const Renderer* body = gc.playerBody->get<Renderer>();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->material(), gc.selectedMat[0]);
  // The track looks alternate on the chosen level's own road: the first race has the second look.
  EXPECT_TRUE(gc.racetrack->object().isDescendantOf(*gc.levels->child(static_cast<std::size_t>(GetParam().level - 1))));
  EXPECT_EQ(gc.racetrack->material(), gc.racetrack2);
  EXPECT_EQ(gc.sidetrack->material(), gc.sidetrack2);

  // The star effect reveals three stars on its view; the health bar counts the player's hits.
  EXPECT_EQ(gc.myStarFxController->stars.size(), 3U);
  EXPECT_EQ(&gc.myStarFxController->object(), gc.fxcam);
  const Failed* hits = gc.horseAndrider->getInChildren<Failed>(true);
  ASSERT_NE(hits, nullptr);
  EXPECT_NE(hits->healthimage, nullptr);
  EXPECT_NE(hits->object().get<Collider>(), nullptr) << "the counter hears its own collider's contacts";
  const auto* follow = gc.mainCam->get<CameraSmoothFollow>();
  ASSERT_NE(follow, nullptr);
  ASSERT_NE(follow->target, nullptr);
  EXPECT_TRUE(follow->target->object().isDescendantOf(*gc.horseAndrider) || &follow->target->object() == gc.horseAndrider);
  EXPECT_TRUE(gc.gameplaymusic->loop);
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_P(RaceSceneTest, TheIntroPlaysAndHandsOverToTheRace) {
  const RaceCase c = GetParam();
  GController& gc = loadRace(c);
  // The start sequence: the intro at 1.2, the race camera and HUD away, the opponents of the
  // intro shown except on the tutorial level.
  EXPECT_DOUBLE_EQ(world().time().timeScale(), GController::kIntroScale);
  EXPECT_TRUE(gc.StartanimSand->live());
  EXPECT_TRUE(gc.playerAnimSand->live());
  EXPECT_EQ(gc.oppAnimSand->live(), c.level != 1);
  EXPECT_FALSE(gc.mainCam->live());
  EXPECT_FALSE(gc.hud->live());
  EXPECT_FALSE(gc.horseAndrider->live());
  EXPECT_EQ(gc.rank->text, std::to_string(c.rank));
  // The display horses canter off the line while the intro plays.
  const Vec3 before = gc.playerAnimSand->transform().position();
  runFor(1.0);
  EXPECT_GT(glm::distance(gc.playerAnimSand->transform().position(), before), 5.0F);
  EXPECT_FALSE(gc.hud->live()) << "the intro is still playing";

  // Four scaled seconds at 1.2: a little over three seconds of real time in all.
  const double played = 1.0 + runIntro(gc);
  EXPECT_GT(played, 3.0);
  EXPECT_LT(played, 3.7);
  EXPECT_TRUE(gc.hud->live());
  EXPECT_TRUE(gc.mainCam->live());
  EXPECT_TRUE(gc.horseAndrider->live());
  EXPECT_FALSE(gc.StartanimSand->live());
  EXPECT_FALSE(gc.oppAnimSand->live());
  EXPECT_FALSE(gc.playerAnimSand->live());
  fadeinout* fade = fadeinout::instance.get();
  ASSERT_NE(fade, nullptr);
  EXPECT_FALSE(fade->ImageFade->object().live());
  EXPECT_FALSE(fade->object().live());
  EXPECT_DOUBLE_EQ(world().time().timeScale(), GController::kRaceScale);
  EXPECT_EQ(gc.oppHorsesSand->live(), c.level != 1);
  // The hurdle counter runs against the level's target; a lap level sets none, and counts
  // the hurdles of its course.
  frame();
  const int total = c.level >= 11 ? gc.hurdlesOnCourse : c.barriers;
  if (c.level >= 11) {
    EXPECT_EQ(gc.hurdlesOnCourse, 13);
  }
  EXPECT_EQ(gc.hurdlesText->text, "00/" + std::string(total < 10 ? "0" : "") + std::to_string(total));

  if (c.level == 1) {
    // The tutorial's first prompt a second later, closed by its own button.
    runFor(1.05);
    ASSERT_TRUE(gc.tut1->live());
    EXPECT_DOUBLE_EQ(world().time().timeScale(), GController::kFrozenScale);
    Button* close = buttonAt(gc.tut1->findChild("Close"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_FALSE(gc.tut1->live());
    EXPECT_DOUBLE_EQ(world().time().timeScale(), GController::kRaceScale);
  }
  // The camera trails the horse from behind.
  runFor(1.0);
  const auto* follow = gc.mainCam->get<CameraSmoothFollow>();
  ASSERT_TRUE(follow && follow->target);
  const Vec3 offset = follow->target->inverseTransformPoint(gc.mainCam->transform().position());
  EXPECT_LT(offset.z, -3.0F);
  EXPECT_GT(offset.y, 1.0F);
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_P(RaceSceneTest, EndingTheIntroEarlyDropsItsHandOver) {
  GController& gc = loadRace(GetParam());
  auto* intro = gc.StartanimSand->get<RaceIntro>();
  ASSERT_NE(intro, nullptr);
  EXPECT_TRUE(intro->isInvoking("IntroEnd"));
  runFor(1.0);
  // A script or a skip control may start the race before the intro has played.
  ASSERT_NE(fadeinout::instance.get(), nullptr);
  fadeinout::instance->Game_start();
  EXPECT_TRUE(gc.hud->live());
  EXPECT_FALSE(gc.StartanimSand->live());
  EXPECT_FALSE(intro->isInvoking("IntroEnd"));
  runFor(4.0);
  EXPECT_FALSE(gc.StartanimSand->live());
  EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_P(RaceSceneTest, ARockTakesAThirdOfTheHealthBar) {
  GController& gc = loadRace(GetParam());
  runIntro(gc);
  SceneObject* level = gc.levels->child(static_cast<std::size_t>(GetParam().level - 1));
  ASSERT_NE(level, nullptr);
  const SceneObject* rock = nullptr;
  for (const auto* c : level->getAllInChildren<Collider>(true)) {
    if (c->object().compareTag("Obstacle") && !c->isTrigger()) {
      rock = &c->object();
      break;
    }
  }
  ASSERT_NE(rock, nullptr) << "every level has a rock";
  Failed* hits = gc.horseAndrider->getInChildren<Failed>(true);
  ASSERT_TRUE(hits && hits->healthimage);
  // The horse set down a few metres before the rock, running at it.
  Transform& horse = hits->object().getInParent<RigidBody>()->transform();
  const Vec3 at = rock->transform().position();
  const Vec3 ahead = rock->transform().forward();
  horse.setPosition(at - ahead * 5.0F + Vec3{0.0F, 0.1F, 0.0F});
  horse.setRotation(lookRotation(ahead, kUp));
  for (int i = 0; i < 120 && hits->Counter == 0; ++i) frame();
  frame(10);  // the rest of the same bump
  EXPECT_EQ(hits->Counter, 1);
  EXPECT_NEAR(hits->healthimage->fillAmount(), 1.0F - Failed::kHitCost, 1e-4F);
}

TEST_P(RaceSceneTest, TheHudControlsFeedTheInput) {
  const RaceCase c = GetParam();
  GController& gc = loadRace(c);
  runIntro(gc);
  ASSERT_TRUE(gc.hud->live());
  Input& in = world().input();

  struct Hold {
    const char* path;
    const char* input;
    float axis;  // 0: a button or key
  };
  const std::vector<Hold> holds = {{"HUD/SteeringButtons/Left", "Horizontal1", -1.0F},
                                   {"HUD/SteeringButtons/Right", "Horizontal1", 1.0F},
                                   {"HUD/SprintButton", "LeftShift", 0.0F}};
  for (const Hold& h : holds) {
    HoldControl* control = holdAt(hudPart(h.path));
    ASSERT_NE(control, nullptr) << h.path;
    control->press();
    frame();
    if (h.axis != 0.0F) {
      EXPECT_FLOAT_EQ(in.axis(h.input), h.axis) << h.path;
    } else {
      EXPECT_TRUE(in.held(h.input)) << h.path;
    }
    control->release();
    frame();
    EXPECT_FLOAT_EQ(in.axis(h.input), 0.0F) << h.path;
    EXPECT_FALSE(in.held(h.input)) << h.path;
  }

  // The jump button waits for the tutorial's jump prompt on level 1.
  SceneObject* jump = hudPart("HUD/JumpButton");
  ASSERT_EQ(jump, gc.jumpbtn);
  if (c.level == 1) {
    EXPECT_FALSE(jump->live());
    EXPECT_EQ(holdAt(jump), nullptr);
  } else {
    HoldControl* control = holdAt(jump);
    ASSERT_NE(control, nullptr);
    control->press();
    frame();
    EXPECT_TRUE(in.down("Jump"));
    control->release();
  }

  // Pause and resume through the buttons a player taps.
  Button* pause = buttonAt(hudPart("HUD/PauseButton"));
  ASSERT_NE(pause, nullptr);
  pause->click();
  EXPECT_TRUE(gc.pausePanel->live());
  EXPECT_FALSE(gc.hud->live());
  EXPECT_EQ(buttonAt(hudPart("HUD/PauseButton")), nullptr) << "the HUD is away";
  Button* resume = buttonAt(gc.pausePanel->findPath("Window/Resume"));
  ASSERT_NE(resume, nullptr);
  resume->click();
  EXPECT_FALSE(gc.pausePanel->live());
  EXPECT_TRUE(gc.hud->live());

  // Settings: tilt steering hides the steering buttons and is kept in the store.
  Button* settings = buttonAt(hudPart("HUD/SettingsButton"));
  ASSERT_NE(settings, nullptr);
  settings->click();
  ASSERT_TRUE(gc.SettingPanel->live());
  EXPECT_TRUE(gc.btnhigh->live());
  EXPECT_FALSE(gc.tilthigh->live());
  Button* tilt = buttonAt(gc.SettingPanel->findPath("Window/SteerTilt"));
  ASSERT_NE(tilt, nullptr);
  tilt->click();
  EXPECT_TRUE(gc.tilthigh->live());
  EXPECT_FALSE(gc.btnhigh->live());
  EXPECT_FALSE(gc.Buttons->activeSelf());
  EXPECT_EQ(world().store().getInt("IsTilt"), 1);
  Button* buttons = buttonAt(gc.SettingPanel->findPath("Window/SteerButtons"));
  ASSERT_NE(buttons, nullptr);
  buttons->click();
  EXPECT_TRUE(gc.Buttons->activeSelf());
  EXPECT_EQ(world().store().getInt("IsTilt"), 0);
  Button* close = buttonAt(gc.SettingPanel->findPath("Window/Close"));
  ASSERT_NE(close, nullptr);
  close->click();
  EXPECT_FALSE(gc.SettingPanel->live());
  EXPECT_DOUBLE_EQ(world().time().timeScale(), GController::kRaceScale);
}

TEST_P(RaceSceneTest, PanelsWaitWithPlaceholdersAndEveryLabelReads) {
  GController& gc = loadRace(GetParam());
  for (const auto* column : {&gc.compitatorsName, &gc.compitatorsTime, &gc.oppFailName, &gc.failTime}) {
    EXPECT_EQ(test::texts(*column), std::vector<std::string>(GetParam().level == 1 ? 1 : 6, "--:--.-"));
  }
  for (SceneObject* p : {gc.completePanel, gc.failPanel, gc.rateusPanel, gc.pausePanel, gc.SettingPanel, gc.loadingPanel,
                         gc.tut1, gc.tut2, gc.tut3, gc.TutPlus1, gc.speed_effect, gc.fxcam}) {
    EXPECT_FALSE(p->live()) << p->name();
  }
  for (const Text* t : world().findObjectsOfType<Text>(true)) {
    EXPECT_FALSE(t->text.empty()) << t->object().name() << " under "
                                  << (t->object().parent() ? t->object().parent()->name() : "");
  }
  // Each panel's buttons carry the commands the results and pause menus answer.
  for (const char* path : {"Window/Next", "Window/Restart", "Window/Home"}) {
    EXPECT_NE(gc.completePanel->findPath(path), nullptr) << path;
  }
  for (const char* path : {"Window/Restart", "Window/Home"}) EXPECT_NE(gc.failPanel->findPath(path), nullptr) << path;
  for (const char* path : {"Window/Resume", "Window/Restart", "Window/Home"}) {
    EXPECT_NE(gc.pausePanel->findPath(path), nullptr) << path;
  }
  for (const char* path : {"Window/RateUs", "Window/RateUsClose"}) {
    EXPECT_NE(gc.rateusPanel->findPath(path), nullptr) << path;
  }
}

TEST_P(RaceSceneTest, TheChosenLevelsOpponentsRaceAndShowInTheIntro) {
  const RaceCase c = GetParam();
  GController& gc = loadRace(c);
  const LevelData* level = session_->content().levels.level(c.level);
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(gc.oppAnimSand->childCount(), level->opponents.size());
  for (std::size_t i = 0; i < level->opponents.size(); ++i) {
    const std::string& name = level->opponents[i].name;
    const SceneObject* racer = gc.oppHorsesSand->findChild(name);
    ASSERT_NE(racer, nullptr) << name;
    EXPECT_EQ(racer->tag(), level->singleLap() ? "AIjump" : "Opponent" + std::to_string(i + 1));
    EXPECT_NE(racer->get<TimerController>(), nullptr) << name;
    EXPECT_EQ(gc.oppAnimSand->child(i)->name(), name);
  }
  // Lap levels show the lap display once the race begins.
  runIntro(gc);
  EXPECT_EQ(gc.lapsObject->live(), !level->singleLap());
  if (!level->singleLap()) {
    EXPECT_EQ(gc.CurentLap->text, "1");
    EXPECT_EQ(gc.totalLaps->text, std::to_string(level->laps));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, RaceSceneTest,
                         testing::Values(RaceCase{1, 1, 3}, RaceCase{5, 3, 8}, RaceCase{11, 3, 0}), caseName);

}  // namespace
}  // namespace gallop
