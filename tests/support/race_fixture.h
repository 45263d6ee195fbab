#pragma once
// A small game world for the race components: the scene list (splash, a bare menu, a race
// scene), the simulated ad service, and a race scene whose controller is wired with simple
// objects the way the scene editor would wire it. Usable by the track and horse tests too.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/simulated_ads.h"
#include "platform/audio.h"
#include "platform/render.h"
#include "platform/settings.h"
#include "platform/star_rating.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/fades.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "track/finish_line.h"

namespace gallop::test {

// Indices of the fixture's scene list, as in the game.
inline constexpr int kSplashScene = 0;
inline constexpr int kMenuScene = 1;
inline constexpr int kRaceScene = 2;

// What the race builder wired, refreshed at every load of the race scene.
struct RaceScene {
  GController* gc = nullptr;
  fadeinout* fade = nullptr;
  Image* fadeImage = nullptr;

  SceneObject* levels = nullptr;          // 20 children, "Level1" … "Level20"
  std::vector<trigCube*> finishLines;     // levels 1 … 10, single-lap
  std::vector<LapsComp*> lapCounters;     // levels 11 … 20 (3 laps, place target index 2)

  SceneObject* horseAndrider = nullptr;   // "Player", tag "Player", with a race clock
  TimerController* playerClock = nullptr;
  distance* progress = nullptr;           // on the player, markers round a square
  Slider* progressBar = nullptr;
  std::array<SceneObject*, 6> markers{};
  Renderer* playerBodyRenderer = nullptr;
  std::vector<SceneObject*> opponents;    // "Opponent 1" … "Opponent 5", tag "AIjump"
  std::vector<TimerController*> opponentClocks;
  // Every racer's progress along a straight course up +Z from z = 0, kCourseLength long: the
  // player's, then the opponents'.
  std::vector<RaceProgress*> runs;

  Renderer* racetrack = nullptr;
  Renderer* sidetrack = nullptr;
  AudioSource* music = nullptr;
  StarRatingEffect* stars = nullptr;      // on fxcam; three star objects, scene count 1
  std::vector<SceneObject*> starObjects;

  // Buttons of the panels, each calling Button_String with its command.
  Button* pauseButton = nullptr;          // on the HUD
  Button* pauseRestart = nullptr;
  Button* pauseHome = nullptr;
  Button* pauseResume = nullptr;
  Button* completeRestart = nullptr;
  Button* completeHome = nullptr;
  Button* completeNext = nullptr;
  Button* failRestart = nullptr;
  Button* failHome = nullptr;
  Button* rateUs = nullptr;
  Button* rateUsClose = nullptr;
};

// Launch values of every class-level value the race, track and menu components share.
void resetRaceStatics();

class RaceFixture {
 public:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr float kCourseLength = 100.0F;
  // The fixture's materials, by the names the race scene gives them.
  static constexpr std::array<std::string_view, 3> kHorseMaterials = {"Horse0", "Horse1", "Horse2"};

  // Resets the class-level values, installs the simulated ads with the ad service, and
  // registers the scene list. No scene is loaded yet.
  RaceFixture();
  ~RaceFixture();
  RaceFixture(const RaceFixture&) = delete;
  RaceFixture& operator=(const RaceFixture&) = delete;

  // Runs at the end of every race-scene build, inside the build: add objects or rewire.
  std::function<void(World&, RaceScene&)> onBuildRace;

  World& world() { return *world_; }
  Log& log() { return world_->log(); }
  Store& store() { return world_->store(); }
  SimulatedAds& ads() { return sim_; }
  AdsManager* adService();
  const Settings& settings() const { return settings_; }

  // Sets the chosen level and horse, loads the race scene and runs one frame so every
  // start step has run. The intro is playing afterwards.
  RaceScene& loadRace(int level = 1, int horse = 0);
  // Ends the intro as the scene does: the fade's Game_start, then one frame.
  void endIntro();
  RaceScene& race() { return race_; }
  GController& gc() { return *race_.gc; }

  void frame(int frames = 1) { world_->stepFrames(frames, kFrame); }
  // Frames until `seconds` of scaled time have passed, whatever the time scale.
  void runScaled(double seconds);

  // Writes the finish order into the loaded level's recorder as the finish line would:
  // `names` in arrival order, entry i timed "0:<10 + i>.00".
  void setFinishOrder(const std::vector<std::string>& names);
  // The recorded times setFinishOrder gives entry i ("0:10.00", "0:11.00", …).
  static std::string recordedTime(std::size_t i);
  // Sets `clock` to read `seconds` at this moment.
  void setClock(TimerController& clock, double seconds);

  // Log lines at error level.
  std::vector<std::string> errors() const;
  bool logged(std::string_view text) const;
  int loggedCount(std::string_view text) const;

  // Analytics events named `name`, in order.
  std::vector<AnalyticsEvent> events(std::string_view name) const;
  // Interstitials the ad service got on screen so far, on either network.
  int interstitialShows() const;
  // The ad service's banner (standard or rectangle) exists and is visible.
  bool bannerVisible(ads::AdSize size) const;

 private:
  void buildSplash(World& w);
  void buildMenu(World& w);
  void buildRace(World& w);

  Settings settings_;
  std::unique_ptr<World> world_;
  SimulatedAds sim_;
  RaceScene race_;
};

// The texts of a column of text labels, top to bottom.
std::vector<std::string> texts(const std::vector<Text*>& column);

}  // namespace gallop::test
