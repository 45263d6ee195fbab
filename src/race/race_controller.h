#pragma once
// The race scene's controller: start sequence and intro hand-off, HUD hurdle counter, the
// pause and results commands, tutorial prompts, the settings panel and steering HUD, the
// sprint blur, race music, analytics, and the completion and failure sequences.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"
#include "race/results.h"

namespace gallop {

class AdsManager;
class AudioSource;
class Material;
class Renderer;
class StarRatingEffect;
class Text;

// The finish order the results tables are filled from: racers and their race-clock texts in
// crossing order. Both lists are empty when no recorder is running.
struct FinishOrder {
  const std::vector<std::string>& Positions;
  const std::vector<std::string>& timeVal;
};

class GController : public Component {
 public:
  // ---- fields, in the order the scene knows them ----
  SceneObject* speed_effect = nullptr;
  SceneObject* levels = nullptr;  // child k holds level k + 1
  SceneObject* completePanel = nullptr;
  SceneObject* rateusPanel = nullptr;
  SceneObject* loadingPanel = nullptr;
  SceneObject* failPanel = nullptr;
  SceneObject* pausePanel = nullptr;
  SceneObject* mainCam = nullptr;
  SceneObject* StartanimSand = nullptr;
  SceneObject* oppAnimSand = nullptr;
  SceneObject* playerAnimSand = nullptr;
  SceneObject* oppHorsesSand = nullptr;
  SceneObject* horseAndrider = nullptr;
  SceneObject* hud = nullptr;
  std::vector<Text*> compitatorsName;
  std::vector<Text*> compitatorsTime;
  Text* totalLaps = nullptr;
  Text* CurentLap = nullptr;
  Text* rank = nullptr;
  SceneObject* lapsObject = nullptr;
  std::vector<std::shared_ptr<const Material>> selectedMat;  // by horse index
  SceneObject* playerBody = nullptr;  // carries the horse body's renderer
  std::int32_t game_coins = 0;
  SceneObject* tut1 = nullptr;
  SceneObject* tut2 = nullptr;
  SceneObject* tut3 = nullptr;
  SceneObject* TutPlus1 = nullptr;
  std::vector<Text*> oppFailName;
  std::vector<Text*> failTime;
  AudioSource* appleBoost = nullptr;
  AudioSource* hurdleSound = nullptr;
  std::int32_t hurdlesTouched = 0;
  Text* hurdlesText = nullptr;
  Text* hurdlesTextFailpanel = nullptr;
  SceneObject* SettingPanel = nullptr;
  SceneObject* Buttons = nullptr;
  SceneObject* btnhigh = nullptr;
  SceneObject* tilthigh = nullptr;
  SceneObject* jumpbtn = nullptr;
  Renderer* racetrack = nullptr;
  Renderer* sidetrack = nullptr;
  std::shared_ptr<const Material> racetrack1;
  std::shared_ptr<const Material> racetrack2;
  std::shared_ptr<const Material> sidetrack1;
  std::shared_ptr<const Material> sidetrack2;
  Text* reason = nullptr;
  StarRatingEffect* myStarFxController = nullptr;
  SceneObject* fxcam = nullptr;
  AudioSource* gameplaymusic = nullptr;
  // The field of this race: the player's horse, then every opponent that races the level.
  // Each carries its race clock and its progress along the course.
  std::vector<SceneObject*> racers;
  // Hurdles standing on the course. A lap level asks for none: its HUD counts the course's
  // hurdles, each once, as the clear volumes count them.
  std::int32_t hurdlesOnCourse = 0;

  // ---- class-level values ----
  // The controller of the running race; reads as none once that scene is gone.
  inline static Handle<GController> gc;
  // The menu is to open on its level list (set by "Next", cleared by the menu).
  inline static bool isNext = false;
  // Which track look the next race uses; flipped by every race start.
  inline static bool changeenvironment = false;

  // Time scales of the race scene. Paused states are tiny but never 0.
  static constexpr double kIntroScale = 1.2;
  static constexpr double kRaceScale = 1.0;
  static constexpr double kPromptScale = 0.00001;
  static constexpr double kFrozenScale = 0.000001;

  // ---- operations ----
  void start() override;   // start sequence
  void update() override;  // HUD hurdle counter

  void gamestart();
  void Tutorial();

  // Command table of the pause menu and the results panels. Names match exactly; any other
  // name, and a null one, does nothing.
  void Button_String(const char* name);
  void Button_String(std::string_view name);

  void settingsOn();
  void settingsOff();
  void TiltOff();
  void TiltON();
  void tutOneClose();
  void tuttwoClose();
  void Speed_blur();
  void Speed_Bluroff();
  void setmusicatstart();
  void showinter();
  void TimeScaleZero();

  // Completion (results table, coins, unlock, stars).
  void CompleteLevel();
  void show_star();
  void rankingsystem();

  // Failure (reason, failure table, frozen race).
  void LevelFail(int value);
  void rankingsystemfail();

  void levelStartAnalytics(int value);
  void levelcompleteAnalytics(int value);
  void levelFailedAnalytics(int value);

  // Delayed calls of this class.
  void TUToneOPen();
  void DelayRestart();
  void delay_eff();
  void delay_effoff();

  // The finish order both results tables read: the lap counter's lists on lap levels, the
  // single-lap recorder's otherwise.
  FinishOrder finishOrder() const;

  // The results as they stand now: racers at the line in crossing order, then the ones still
  // on the course by their expected time. Only racers who race are in it.
  std::vector<Standing> standings();
  // The rows the results tables were last filled with.
  const std::vector<Standing>& results() const { return results_; }

  // The HUD's hurdle count and what it counts towards: the level's target on single-lap
  // levels, the course's hurdles on lap levels; the count never passes its total.
  std::int32_t hurdleTotal() const;
  std::int32_t hurdleCount() const;

  // What a results row reads before the table is filled.
  static constexpr std::string_view kPlaceholder = "--:--.-";

 private:
  void Stars(int i);
  void sendLevelEvent(std::string_view event, int value);
  // Writes `results_` into a results table; rows past the field are left blank.
  void fillTable(std::vector<Text*>& names, std::vector<Text*>& times, const char* namesField,
                 const char* timesField);
  std::vector<Standing> results_;

  // Show/hide a wired object; a missing one is reported once and the step skipped.
  void show(SceneObject* object, const char* field);
  void hide(SceneObject* object, const char* field);
  bool shown(const SceneObject* object) const;
  void setText(Text* label, std::string text, const char* field);
  void missing(const char* field);
  // Row `row` of a results column, or nullptr (reported once) when the table has no such row.
  Text* row(const std::vector<Text*>& column, std::size_t index, const char* field);
  // The running ad service, or nullptr (reported once).
  AdsManager* adService();
};

}  // namespace gallop
