/*
 * Runs race scenes in a test world with simulated ads and gives tests handles to what was built.
 * The constructor resets the class-level values, makes the world and its ad service, then
 * registers the scenes. loadRace picks level and horse and loads the race, during which buildRace
 * refills race_; endIntro then moves past the intro. setFinishOrder and setClock write results
 * straight into the loaded scene, so they need a loaded race, while the query methods read the
 * log, the analytics and the simulated networks.
 */
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ads/ads_manager.h"
#include "menu/menu_manager.h"
#include "support/ads_fixture.h"

namespace gallop::test {

// These values belong to classes, not to a World, so they would carry over from one test to the
// next. Clearing the instance handles also keeps them from referring to objects of a world that is
// gone.
void resetRaceStatics() {
  MenuManager::currentLevel = 1;
  MenuManager::currentMat = 0;
  MenuManager::barriers = 0;
  MenuManager::rank = 0;
  MenuManager::mManager.reset();
  GController::gc.reset();
  GController::isNext = false;
  GController::changeenvironment = false;
  LapsComp::resetCounters();
  LapsComp::instance.reset();
  trigCube::instance.reset();
  fadeinout::instance.reset();
  testing::resetAdsStatics();
}

RaceFixture::RaceFixture() : settings_(testing::adsTestSettings()) {
  resetRaceStatics();
  // Set before the settings are copied into the world below; a later change to settings_ would not
  // reach that copy.
  settings_.pages.store_page = "https://store.example/gallop";
  WorldServices services;
  services.seed = 7;
  world_ = std::make_unique<World>(std::move(services));
  world_->provide(std::make_unique<Settings>(settings_));
  sim_ = testing::installSimulatedAds(*world_, settings_);
  world_->build([&] { testing::createAdsManagerObject(*world_); });
  // The order gives the scene indices, so it has to match kSplashScene, kMenuScene and kRaceScene.
  // The builders hold this, which is one reason the fixture can't be copied.
  world_->setScenes({
      {"Splash", [this](World& w) { buildSplash(w); }},
      {"Menu", [this](World& w) { buildMenu(w); }},
      {"Race", [this](World& w) { buildRace(w); }},
  });
  // Let the ad service start, settle consent and load its first ads.
  world_->runFor(3.0, kFrame);
}

// The world goes first, while sim_ and race_ still exist; by member order alone they would be
// destroyed before it. The reset comes second so that it also clears whatever the teardown leaves
// in the class-level values.
RaceFixture::~RaceFixture() {
  world_.reset();
  resetRaceStatics();
}

AdsManager* RaceFixture::adService() { return AdsManager::Instance(); }

// Level and horse are set before the load so that they are in place when the scene is built and
// started. The returned reference is to race_ itself: after another load it shows the new scene,
// but pointers copied out of it earlier are stale.
RaceScene& RaceFixture::loadRace(int level, int horse) {
  MenuManager::currentLevel = level;
  MenuManager::currentMat = horse;
  world_->loadSceneNow(kRaceScene);
  frame();
  return race_;
}

void RaceFixture::endIntro() {
  if (fadeinout* fade = fadeinout::instance.get()) fade->Game_start();
  frame();
}

void RaceFixture::runScaled(double seconds) {
  // The small tolerance absorbs rounding: sixty steps of 1/60 may add up to slightly less than 1,
  // which would otherwise cost an extra frame. At half time scale, one second takes about 120
  // frames.
  const double end = world_->time().time() + seconds - 1e-9;
  // A frozen race would take forever; nothing in the tests waits on one.
  for (int i = 0; i < 1'000'000 && world_->time().time() < end; ++i) frame();
}

// Starting at 10 gives two-digit seconds without padding, and they stay below 60 up to index 49.
std::string RaceFixture::recordedTime(std::size_t i) { return "0:" + std::to_string(10 + i) + ".00"; }

// Moves the start back instead of storing a reading, so the clock runs on from there. At time 5, a
// reading of 12 gives a start of -7.
void RaceFixture::setClock(TimerController& clock, double seconds) {
  clock.startTime = static_cast<float>(world().time().time() - seconds);
}

void RaceFixture::setFinishOrder(const std::vector<std::string>& names) {
  std::vector<std::string> times;
  for (std::size_t i = 0; i < names.size(); ++i) times.push_back(recordedTime(i));
  const int level = MenuManager::currentLevel;
  // Levels 1 to 10 record in a trigCube and 11 to 20 in a LapsComp, each list counting from 0:
  // level 14 writes to lapCounters[3]. Other levels write nothing. The level comes from
  // currentLevel, so changing that after the load would pick the recorder of a level that was not
  // loaded.
  if (level >= 1 && level <= 10) {
    trigCube* line = race_.finishLines[static_cast<std::size_t>(level - 1)];
    line->Positions = names;
    line->timeVal = times;
  } else if (level >= 11 && level <= 20) {
    LapsComp* laps = race_.lapCounters[static_cast<std::size_t>(level - 11)];
    laps->Positions = names;
    laps->timeVal = times;
  }
}

std::vector<std::string> RaceFixture::errors() const {
  std::vector<std::string> out;
  for (const auto& l : world_->log().captured()) {
    if (l.level == LogLevel::Error) out.push_back(l.text);
  }
  return out;
}

bool RaceFixture::logged(std::string_view text) const { return loggedCount(text) > 0; }

// Compares whole lines, so text that is only part of a line does not count.
int RaceFixture::loggedCount(std::string_view text) const {
  const auto& lines = world_->log().captured();
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

std::vector<AnalyticsEvent> RaceFixture::events(std::string_view name) const {
  std::vector<AnalyticsEvent> out;
  for (const auto& e : world_->analytics().events()) {
    if (e.name == name) out.push_back(e);
  }
  return out;
}

// One network keeps a count and the other a list of show requests, whose length is added. A
// network that is not there adds nothing.
int RaceFixture::interstitialShows() const {
  int shows = 0;
  if (sim_.network) shows += sim_.network->stats().shows;
  if (sim_.secondNetwork) shows += static_cast<int>(sim_.secondNetwork->stats().showRequests.size());
  return shows;
}

// Looks at the first network only. Size and visibility must hold for the same banner, so a hidden
// one of the right size does not count.
bool RaceFixture::bannerVisible(ads::AdSize size) const {
  if (!sim_.network) return false;
  const auto views = sim_.network->banners();
  return std::any_of(views.begin(), views.end(),
                     [&](const ads::SimBannerState* b) { return b->size == size && b->visible; });
}

// A null label still gives an entry, so positions in the result match the rows of the column.
std::vector<std::string> texts(const std::vector<Text*>& column) {
  std::vector<std::string> out;
  for (const Text* t : column) out.push_back(t ? t->text : "<unset>");
  return out;
}

// ---- scenes -----------------------------------------------------------------------------------

void RaceFixture::buildSplash(World& w) { w.createObject("Splash").add<SplashScreen>(); }

void RaceFixture::buildMenu(World& w) { w.createObject("Menu"); }

namespace {

// Returns the same object so that creating, hiding and assigning fit in one expression.
SceneObject& hidden(SceneObject& o) {
  o.setActive(false);
  return o;
}

Text& label(SceneObject& parent, std::string name, std::string text = {}) {
  Text& t = parent.createChild(std::move(name)).add<Text>();
  t.text = std::move(text);
  return t;
}

// The handler keeps a reference to the controller and the bare command pointer, not copies. The
// controller must outlive the button, and the command must be a string that lasts, such as a
// literal.
Button* commandButton(SceneObject& parent, std::string name, GController& gc, const char* command) {
  Button& b = parent.createChild(std::move(name)).add<Button>();
  b.onClick = [&gc, command] { gc.Button_String(command); };
  return &b;
}

// Six rows, one for the player and one for each of five opponents. Names and times are appended
// together, so the same index in both lists is one row, provided both start out empty.
void resultsTable(SceneObject& panel, std::vector<Text*>& names, std::vector<Text*>& times) {
  for (int i = 0; i < 6; ++i) {
    names.push_back(&label(panel, "Name" + std::to_string(i), std::string(GController::kPlaceholder)));
    times.push_back(&label(panel, "Time" + std::to_string(i), std::string(GController::kPlaceholder)));
  }
}

}  // namespace

// The controller is created first because the buttons and the fade are tied to it. Each part is
// then wired into the controller, into race_ for the tests, or into both.
void RaceFixture::buildRace(World& w) {
  // Drops what the previous load left. Without this the lists would keep growing and their first
  // entries would point into the old scene.
  race_ = RaceScene{};
  RaceScene& r = race_;

  GController& gc = w.createObject("GameController").add<GController>();
  r.gc = &gc;

  // Level set-ups: the first ten finish on a single-lap line, the rest count three laps.
  gc.levels = &w.createObject("Levels");
  r.levels = gc.levels;
  for (int k = 1; k <= 20; ++k) {
    SceneObject& level = hidden(gc.levels->createChild("Level" + std::to_string(k)));
    SceneObject& line = level.createChild("FinishLine");
    if (k <= 10) {
      r.finishLines.push_back(&line.add<trigCube>());
    } else {
      LapsComp& laps = line.add<LapsComp>();
      // All ten entries are equal, so it makes no difference which of them is read.
      laps.lapsValue.assign(10, 3);
      laps.posval.assign(10, 2);
      r.lapCounters.push_back(&laps);
    }
  }

  gc.StartanimSand = &w.createObject("Intro");
  gc.StartanimSand->createChild("IntroCam");
  gc.oppAnimSand = &w.createObject("IntroOpponents");
  gc.playerAnimSand = &w.createObject("IntroPlayer");
  gc.mainCam = &w.createObject("MainCam");

  // Racers.
  gc.horseAndrider = &hidden(w.createObject("Player"));
  gc.horseAndrider->setTag("Player");
  r.horseAndrider = gc.horseAndrider;
  r.playerClock = &gc.horseAndrider->add<TimerController>();
  gc.playerBody = &gc.horseAndrider->createChild("Body");
  r.playerBodyRenderer = &gc.playerBody->add<Renderer>(RendererKind::Skinned);
  for (std::string_view name : kHorseMaterials) gc.selectedMat.push_back(makeMaterial(std::string(name)));

  // The course: straight up +Z, measured by how far up it a racer stands.
  struct Straight final : RaceCourse {
    // The distance is simply z, with anything behind the start counted as 0: z = -3 gives 0 and z
    // = 40 gives 40. There is no upper limit, so a racer past the end reads more than
    // kCourseLength.
    float locate(Vec3 p, float) const override { return std::max(0.0F, p.z); }
    float lapLength() const override { return kCourseLength; }
    bool loops() const override { return false; }
  };
  // One course serves all six racers; it is const and has no state of its own.
  const auto course = std::make_shared<const Straight>();
  // Adds each racer to both lists in the same step, so runs[i] belongs to gc.racers[i]. The player
  // is passed first and takes index 0, which puts opponent k at index k.
  const auto run = [&](SceneObject& racer) {
    RaceProgress& p = racer.add<RaceProgress>();
    p.course = course;
    p.raceLength = kCourseLength;
    r.runs.push_back(&p);
    gc.racers.push_back(&racer);
  };
  run(*gc.horseAndrider);

  gc.oppHorsesSand = &hidden(w.createObject("Opponents"));
  for (int k = 1; k <= 5; ++k) {
    SceneObject& o = gc.oppHorsesSand->createChild("Opponent " + std::to_string(k));
    o.setTag("AIjump");
    r.opponents.push_back(&o);
    r.opponentClocks.push_back(&o.add<TimerController>());
    run(o);
  }

  // Track markers round a 20 × 10 rectangle: the closed path is 60 long.
  const std::array<Vec3, 6> at = {Vec3{0, 0, 0}, Vec3{10, 0, 0}, Vec3{20, 0, 0},
                                  Vec3{20, 0, 10}, Vec3{10, 0, 10}, Vec3{0, 0, 10}};
  SceneObject& markers = w.createObject("Markers");
  // Neighbouring markers are 10 apart, and so are the last and the first, which makes each leg a
  // sixth of the path. The progress bar's component uses these markers; the racers' RaceProgress
  // uses the straight course instead.
  for (std::size_t i = 0; i < at.size(); ++i) {
    r.markers[i] = &markers.createChild("Marker" + std::to_string(i));
    r.markers[i]->transform().setPosition(at[i]);
  }

  gc.racetrack = &w.createObject("RaceTrack").add<Renderer>(RendererKind::Mesh);
  gc.sidetrack = &w.createObject("SideTrack").add<Renderer>(RendererKind::Mesh);
  gc.racetrack1 = makeMaterial("RaceTrack1");
  gc.racetrack2 = makeMaterial("RaceTrack2");
  gc.sidetrack1 = makeMaterial("SideTrack1");
  gc.sidetrack2 = makeMaterial("SideTrack2");
  r.racetrack = gc.racetrack;
  r.sidetrack = gc.sidetrack;

  // Interface.
  SceneObject& canvas = w.createObject("Canvas");
  canvas.add<UiCanvas>();
  gc.hud = &canvas.createChild("HUD");
  gc.hurdlesText = &label(*gc.hud, "Hurdles");
  gc.rank = &label(*gc.hud, "Rank");
  gc.CurentLap = &label(*gc.hud, "CurrentLap");
  gc.totalLaps = &label(*gc.hud, "TotalLaps");
  gc.lapsObject = &hidden(gc.hud->createChild("Laps"));
  gc.Buttons = &gc.hud->createChild("SteerButtons");
  gc.btnhigh = &gc.hud->createChild("ButtonsMarker");
  gc.tilthigh = &gc.hud->createChild("TiltMarker");
  gc.jumpbtn = &gc.hud->createChild("JumpButton");
  r.progressBar = &gc.hud->createChild("ProgressBar").add<Slider>();
  r.pauseButton = commandButton(*gc.hud, "PauseButton", gc, "Pause");

  gc.completePanel = &hidden(canvas.createChild("CompletePanel"));
  resultsTable(*gc.completePanel, gc.compitatorsName, gc.compitatorsTime);
  r.completeRestart = commandButton(*gc.completePanel, "Restart", gc, "Restart");
  r.completeHome = commandButton(*gc.completePanel, "Home", gc, "Home");
  r.completeNext = commandButton(*gc.completePanel, "Next", gc, "Next");

  gc.failPanel = &hidden(canvas.createChild("FailPanel"));
  resultsTable(*gc.failPanel, gc.oppFailName, gc.failTime);
  gc.reason = &label(*gc.failPanel, "Reason");
  gc.hurdlesTextFailpanel = &label(*gc.failPanel, "Hurdles");
  r.failRestart = commandButton(*gc.failPanel, "Restart", gc, "Restart");
  r.failHome = commandButton(*gc.failPanel, "Home", gc, "Home");

  gc.rateusPanel = &hidden(canvas.createChild("RateUsPanel"));
  r.rateUs = commandButton(*gc.rateusPanel, "RateUs", gc, "RateUs");
  r.rateUsClose = commandButton(*gc.rateusPanel, "RateUsClose", gc, "RateUsClose");

  gc.loadingPanel = &canvas.createChild("LoadingPanel");  // start hides it
  gc.pausePanel = &hidden(canvas.createChild("PausePanel"));
  r.pauseRestart = commandButton(*gc.pausePanel, "Restart", gc, "Restart");
  r.pauseHome = commandButton(*gc.pausePanel, "Home", gc, "Home");
  r.pauseResume = commandButton(*gc.pausePanel, "Resume", gc, "Resume");
  gc.SettingPanel = &hidden(canvas.createChild("SettingPanel"));
  gc.tut1 = &hidden(canvas.createChild("Tut1"));
  gc.tut2 = &hidden(canvas.createChild("Tut2"));
  gc.tut3 = &hidden(canvas.createChild("Tut3"));
  gc.TutPlus1 = &hidden(canvas.createChild("TutPlus1"));
  gc.speed_effect = &hidden(canvas.createChild("SpeedEffect"));

  gc.fxcam = &hidden(w.createObject("FxCam"));
  r.stars = &gc.fxcam->add<StarRatingEffect>();
  for (int i = 0; i < 3; ++i) r.starObjects.push_back(&hidden(gc.fxcam->createChild("Star" + std::to_string(i))));
  // The effect gets the same three objects that the tests see in starObjects, so what it does to
  // them can be checked there.
  r.stars->stars = r.starObjects;
  gc.myStarFxController = r.stars;

  // The progress bar follows the player's horse.
  r.progress = &gc.horseAndrider->add<distance>();
  r.progress->progressbarr = r.progressBar;
  for (std::size_t i = 0; i < r.markers.size(); ++i) r.progress->points[i] = r.markers[i];

  // The fade that ends the intro.
  SceneObject& fadeObject = w.createObject("Fade");
  r.fade = &fadeObject.add<fadeinout>();
  // The image has a child object of its own, so it can be hidden without touching the object that
  // carries the fade.
  SceneObject& fadeImage = fadeObject.createChild("FadeImage");
  r.fadeImage = &fadeImage.add<Image>();
  r.fade->ImageFade = r.fadeImage;
  r.fade->Image_object = &fadeImage;
  r.fade->controller = &gc;

  SceneObject& sounds = w.createObject("Sounds");
  gc.gameplaymusic = &sounds.createChild("Music").add<AudioSource>();
  gc.appleBoost = &sounds.createChild("AppleBoost").add<AudioSource>();
  gc.hurdleSound = &sounds.createChild("HurdleSound").add<AudioSource>();
  r.music = gc.gameplaymusic;

  // Comes last so that the hook finds everything wired and can replace any of it. It has to be set
  // before loadRace to affect that load. The check is needed because calling an empty
  // std::function throws.
  if (onBuildRace) onBuildRace(w, r);
}


}  // namespace gallop::test
