/*
 * Carries out parsed commands on the world, the frame driver and the menu and race controllers,
 * and lets time pass only by calling nextFrame_, so the runner keeps control of the frame loop.
 * runScript checks the whole script, then feeds the commands one by one to execute; autoplay sends
 * the same kind of UI commands without a script. Both wait through until, whose false result does
 * not say why it ended, so they ask stopped first and outOfTime second: a quit ends with 0 and the
 * time cap with 1. The text explaining a failure is kept in failure_.
 */
#include "app/script_executor.h"

#include <cmath>
#include <ostream>
#include <sstream>

#include "ads/ads_manager.h"
#include "app/game_session.h"
#include "app/inspector.h"
#include "app/replay.h"
#include "content/ui_commands.h"
#include "horse/horse_controller.h"
#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "race/fades.h"
#include "race/race_controller.h"
#include "race/records.h"

namespace gallop {

namespace {

// The returned entry keeps the function that finds the handle, not the object, so it acts on
// whichever instance is live when the script calls it. With none live it returns false, which
// execute reports as a failed command.
template <class T, class F>
std::function<bool(World&)> op(Handle<T>& (*instance)(), F f) {
  return [instance, f](World&) {
    T* t = instance().get();
    if (!t) return false;
    (t->*f)();
    return true;
  };
}

Handle<GController>& gc() { return GController::gc; }
Handle<MenuManager>& mm() { return MenuManager::mManager; }
Handle<AdsManager>& am() { return AdsManager::_instance; }
Handle<fadeinout>& fade() { return fadeinout::instance; }

}  // namespace

// Built once, on the first call, and only read afterwards. Keys have the form Class.operation,
// such as GController.gamestart; execute cuts the key at the dot to name the missing class, so new
// entries need the dot too.
const std::map<std::string, std::function<bool(World&)>>& ScriptExecutor::operations() {
  static const std::map<std::string, std::function<bool(World&)>> table = [] {
    std::map<std::string, std::function<bool(World&)>> t;
    auto g = [&](const char* name, void (GController::*f)()) { t[std::string("GController.") + name] = op(&gc, f); };
    g("gamestart", &GController::gamestart);
    g("Tutorial", &GController::Tutorial);
    g("settingsOn", &GController::settingsOn);
    g("settingsOff", &GController::settingsOff);
    g("TiltOff", &GController::TiltOff);
    g("TiltON", &GController::TiltON);
    g("tutOneClose", &GController::tutOneClose);
    g("tuttwoClose", &GController::tuttwoClose);
    g("Speed_blur", &GController::Speed_blur);
    g("Speed_Bluroff", &GController::Speed_Bluroff);
    g("setmusicatstart", &GController::setmusicatstart);
    g("showinter", &GController::showinter);
    g("TimeScaleZero", &GController::TimeScaleZero);
    g("CompleteLevel", &GController::CompleteLevel);
    g("show_star", &GController::show_star);
    g("rankingsystem", &GController::rankingsystem);
    g("rankingsystemfail", &GController::rankingsystemfail);
    g("TUToneOPen", &GController::TUToneOPen);
    g("DelayRestart", &GController::DelayRestart);
    g("delay_eff", &GController::delay_eff);
    g("delay_effoff", &GController::delay_effoff);
    auto m = [&](const char* name, void (MenuManager::*f)()) { t[std::string("MenuManager.") + name] = op(&mm, f); };
    m("BackFunc", &MenuManager::BackFunc);
    m("settingOn", &MenuManager::settingOn);
    m("settingOff", &MenuManager::settingOff);
    m("musicONOFF", &MenuManager::musicONOFF);
    m("setmusicatstart", &MenuManager::setmusicatstart);
    m("SoundONOff", &MenuManager::SoundONOff);
    m("Reward", &MenuManager::Reward);
    m("LevelsUnlock", &MenuManager::LevelsUnlock);
    m("slidebar", &MenuManager::slidebar);
    m("levelstart", &MenuManager::levelstart);
    m("LevelDelay", &MenuManager::LevelDelay);
    m("neccoff", &MenuManager::neccoff);
    auto a = [&](const char* name, void (AdsManager::*f)()) { t[std::string("AdsManager.") + name] = op(&am, f); };
    a("showBanner", &AdsManager::showBanner);
    a("hideBanner", &AdsManager::hideBanner);
    a("showsmartBanner", &AdsManager::showsmartBanner);
    a("hidesmartBanner", &AdsManager::hidesmartBanner);
    a("ShowAds", &AdsManager::ShowAds);
    a("hideallads", &AdsManager::hideallads);
    a("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo);
    a("ShowAdIfAvailable", &AdsManager::ShowAdIfAvailable);
    t["fadeinout.Game_start"] = op(&fade, &fadeinout::Game_start);
    t["fadeinout.object_close"] = op(&fade, &fadeinout::object_close);
    t["fadeinout.object_open"] = op(&fade, &fadeinout::object_open);
    t["fadeinout.fade_in"] = op(&fade, &fadeinout::fade_in);
    t["fadeinout.Fade_out"] = op(&fade, &fadeinout::Fade_out);
    // This class is looked up in the world at each call instead of through a static handle. The
    // inner lambda must copy f, because it outlives hc and its parameters.
    auto hc = [&](const char* name, void (HorseController::*f)()) {
      t[std::string("HorseController.") + name] = [f](World& w) {
        auto* h = w.findObjectOfType<HorseController>(false);
        if (!h) return false;
        (h->*f)();
        return true;
      };
    };
    hc("TiltON", &HorseController::TiltON);
    hc("TiltOff", &HorseController::TiltOff);
    return t;
  }();
  return table;
}

ScriptExecutor::ScriptExecutor(FrameDriver& driver, std::ostream& out, std::function<void()> nextFrame)
    : driver_(driver), world_(driver.world()), out_(out), nextFrame_(std::move(nextFrame)) {}

// The cap is compared with the world's clock itself, not with the time since the script began:
// with a cap of 60 and the clock already at 58, a script has 2 seconds left.
bool ScriptExecutor::outOfTime() const {
  return maxSeconds_ > 0.0 && world_.time().unscaledTime() >= maxSeconds_;
}

bool ScriptExecutor::stopped() const {
  return stopRequested_ || (stopFlag_ && *stopFlag_ != 0) || world_.app().quitRequested();
}

// The condition is tested before the clock, so one that already holds returns true without running
// a frame, and one that comes true on the very last frame still counts.
bool ScriptExecutor::until(const std::function<bool()>& done, double seconds) {
  const double end = world_.time().unscaledTime() + seconds;
  while (!done()) {
    // The small slack absorbs rounding: many added steps of 1/60 s can land a hair short of the
    // end, which would otherwise cost one more frame.
    if (world_.time().unscaledTime() >= end - 1e-9 || outOfTime() || stopped()) return false;
    nextFrame_();
  }
  return true;
}

void ScriptExecutor::dump() {
  // Made before the line starts: making it may log, and a console line must not split it.
  const std::string state = inspectorDump(driver_.session(), logMark_);
  out_ << "STATE " << state << "\n" << std::flush;
}

int ScriptExecutor::fail(const ScriptCommand& c, const std::string& why) {
  failure_ = capped("line " + std::to_string(c.line) + ": " + c.verb + ": " + why);
  return 1;
}

// The stream prints a cap of 90 as 90, where std::to_string would give 90.000000.
int ScriptExecutor::capReached(const std::string& where) {
  std::ostringstream s;
  s << where << ": stopped at the time cap (--max-seconds " << maxSeconds_ << ") before it finished";
  failure_ = s.str();
  return 1;
}

// Relies on parseScript having checked the arguments: a missing one becomes an empty string here,
// and several verbs treat an unexpected word as their last case.
int ScriptExecutor::execute(const ScriptCommand& c) {
  const auto& v = c.verb;
  const std::string arg = c.args.empty() ? std::string{} : c.args[0];
  const std::string where = "line " + std::to_string(c.line) + ": " + v;
  // A command that needs frames ends early when the game quits (fine) or at the cap (a
  // failure: the script did not get to do what it says).
  auto cutShort = [&]() { return stopped() ? 0 : capReached(where); };
  if (v == "wait") {
    // Unscaled time keeps the wait the same length whatever the game's time scale is. At 1/60 s a
    // frame, "wait 0.5" runs 30 frames.
    const double end = world_.time().unscaledTime() + c.number - 1e-9;
    while (world_.time().unscaledTime() < end) {
      if (stopped() || outOfTime()) return cutShort();
      nextFrame_();
    }
    return 0;
  }
  if (v == "frames") {
    // The cast drops a fraction, so 2.9 runs two frames; zero or a negative number runs none.
    for (long long i = 0; i < static_cast<long long>(c.number); ++i) {
      if (stopped() || outOfTime()) return cutShort();
      nextFrame_();
    }
    return 0;
  }
  if (v == "until-scene" || v == "until-end") {
    const bool scene = v == "until-scene";
    auto done = [&] { return scene ? driver_.sceneReady(arg) : driver_.raceEnded(); };
    if (until(done, c.number)) return 0;
    // Stop and cap are sorted out first; what remains is a real timeout of this command.
    if (stopped() || outOfTime()) return cutShort();
    return fail(c, scene ? "scene '" + arg + "' not reached in time" : "no result panel in time");
  }
  // The same dispatcher the buttons run, so a script line does what its tap does.
  if (v == "menu" || v == "back" || v == "level" || v == "start-level") {
    // The scene is checked here because runUi hands no result back, so a tap outside the menu
    // would otherwise pass as done.
    if (!MenuManager::mManager.get() || world_.activeSceneName() != "menu") return fail(c, "the menu is not showing");
    const UiVerb verb = v == "menu" ? UiVerb::Menu : v == "back" ? UiVerb::Back : v == "level" ? UiVerb::Level : UiVerb::StartLevel;
    runUi({verb, v == "menu" ? arg : std::string(), static_cast<int>(c.number)});
    return 0;
  }
  if (v == "settings") {
    // The scene test comes first, so the command is not run at all outside the menu.
    if (world_.activeSceneName() != "menu" || !runUiCommand(world_, {UiVerb::Settings, arg, 0})) {
      return fail(c, "the menu is not showing");
    }
    return 0;
  }
  if (v == "race") {
    if (!GController::gc.get() || world_.activeSceneName() != "race") return fail(c, "no race is running");
    runUi({UiVerb::Race, arg, 0});
    return 0;
  }
  if (v == "call") {
    const auto& ops = operations();
    auto it = ops.find(arg);
    if (it == ops.end()) return 2;  // checked before the run
    // The scope object lives until the return expression below has been evaluated, so the
    // operation runs inside it.
    const Input::Scope input(world_.input(), InputKind::Command, "call", arg);
    return it->second(world_) ? 0 : fail(c, "no " + arg.substr(0, arg.find('.')) + " in the loaded scenes");
  }
  if (v == "press") {
    world_.input().tap(arg);
    return 0;
  }
  // Only presses; letting go takes a release line with the same name.
  if (v == "hold") {
    world_.input().press(arg);
    return 0;
  }
  if (v == "release") {
    world_.input().release(arg);
    return 0;
  }
  if (v == "axis") {
    world_.input().setAxis(arg, static_cast<float>(c.number));
    return 0;
  }
  if (v == "autopilot") {
    driver_.setAutopilot(arg == "on"         ? AutopilotMode::On
                         : arg == "nojump"   ? AutopilotMode::NoJump
                         : arg == "nosprint" ? AutopilotMode::NoSprint
                                             : AutopilotMode::Off);
    return 0;
  }
  if (v == "ghost") {
    // From the next race scene on: the running race keeps what it was built with.
    const Input::Scope input(world_.input(), InputKind::Command, "ghost", arg);
    Records::of(world_).setGhostEnabled(arg == "on");
    return 0;
  }
  if (v == "app") {
    world_.setAppPaused(arg == "pause");
    return 0;
  }
  if (v == "dump") {
    dump();
    return 0;
  }
  if (v == "screenshot") {
    std::string error;
    // The callback's own error text wins; the general text covers a callback that gave none.
    if (!screenshot_ || !screenshot_(arg, error)) return fail(c, error.empty() ? "no picture to save" : error);
    return 0;
  }
  return 2;
}

void ScriptExecutor::runUi(const UiCommand& command) { runUiCommand(world_, command); }

// The first loop checks every command before the second runs any, so an unknown operation on the
// last line is refused with 2 before a frame is spent. Reading args[0] relies on the parser giving
// each call an argument.
int ScriptExecutor::runScript(const std::vector<ScriptCommand>& commands) {
  for (const auto& c : commands) {
    if (c.verb == "call" && !operations().count(c.args[0])) {
      failure_ = capped("line " + std::to_string(c.line) + ": call: unknown operation '" + c.args[0] + "'");
      return 2;
    }
    if (c.verb == "screenshot" && !screenshot_) {
      failure_ = "line " + std::to_string(c.line) + ": screenshot: needs a window; this run is headless";
      return 2;
    }
  }
  for (const auto& c : commands) {
    // Once the game has quit, the remaining commands are skipped and the script still counts as
    // done.
    if (stopped()) return 0;
    if (const int rc = execute(c); rc != 0) return rc;
  }
  return 0;
}

// Reaching the cap gives 0 here, unlike in execute, since no command is left unfinished.
int ScriptExecutor::runUntilStopped() {
  while (!stopped() && !outOfTime()) nextFrame_();
  return 0;
}

// Reads the labels of the results panel, so the output carries the texts the game has set. A live
// fail panel selects the other pair of lists; with no race controller nothing is printed.
void ScriptExecutor::printResults() {
  const GController* g = GController::gc.get();
  if (!g) return;
  const bool failed = g->failPanel && g->failPanel->live();
  const auto& names = failed ? g->oppFailName : g->compitatorsName;
  const auto& times = failed ? g->failTime : g->compitatorsTime;
  out_ << "Level " << MenuManager::currentLevel << (failed ? " failed" : " completed");
  if (failed && g->reason) out_ << ": " << g->reason->text;
  out_ << "\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = names[i] ? names[i]->text : "";
    // The time list may be shorter than the name list or hold null entries; such a row gets a
    // blank time.
    const std::string time = i < times.size() && times[i] ? times[i]->text : "";
    out_ << "  " << (i + 1) << ". " << name << "  " << time << "\n";
  }
  out_ << std::flush;
}

// Each round goes from the menu to the race and back. A lost race ends the run with 0, because
// playing it to the end was the task; 1 means that a step did not finish or a controller was gone.
int ScriptExecutor::autoplay(int first, int last, AutopilotMode mode, bool printTables) {
  driver_.setAutopilot(mode);
  // Ends the autoplay where `until` gave up: quitting and a closed window are a clean end,
  // the cap and a timeout are failures.
  auto gaveUp = [&](const std::string& what) {
    if (stopped()) return 0;
    if (outOfTime()) return capReached("autoplay: " + what);
    failure_ = "autoplay: " + what + " did not finish";
    return 1;
  };
  if (!until([&] { return driver_.sceneReady("menu"); }, 60.0)) {
    if (stopped() || outOfTime()) return gaveUp("the menu");
    failure_ = "autoplay: the menu did not appear";
    return 1;
  }
  if (!MenuManager::mManager) {
    failure_ = "autoplay: the menu scene has no menu controller";
    return 1;
  }
  for (int n = first; n <= last; ++n) {
    MenuManager* m = MenuManager::mManager.get();
    if (!m) return 1;
    // Only the first round passes through these two screens; later ones return from a race and
    // begin at the level choice. The frame after each tap lets the game act on it before the next.
    if (n == first) {
      runUi({UiVerb::Menu, "Start", 0});
      nextFrame_();
      runUi({UiVerb::Menu, "SelectHorse", 0});
      nextFrame_();
    }
    runUi({UiVerb::Level, {}, n});
    nextFrame_();
    runUi({UiVerb::StartLevel, {}, 0});
    // The race's end is awaited only once its scene is ready, and each wait has its own limit.
    if (!until([&] { return driver_.sceneReady("race"); }, 30.0) || !until([&] { return driver_.raceEnded(); }, 900.0)) {
      return gaveUp("level " + std::to_string(n));
    }
    GController* g = GController::gc.get();
    if (g && g->rateusPanel && g->rateusPanel->live()) {
      // The rating request: answered the way most players do, by closing it.
      runUi({UiVerb::Race, "RateUsClose", 0});
      nextFrame_();
    }
    // Printed before the check for a lost race, so a failed level shows its table too.
    if (printTables) printResults();
    if (!g || (g->failPanel && g->failPanel->live())) return 0;
    // After the last level Next is not pressed, so the run ends on its results.
    if (n < last) {
      // Let the stars show, as a player would watch them, then go on.
      until([] { return false; }, 3.0);
      // The pause above ends early on a quit or at the cap, and its result is ignored. A quit is
      // caught here; the cap shows up in the next wait, which reports it through gaveUp.
      if (stopped()) return 0;
      // Frames have passed since g was read, so the handle is asked again.
      g = GController::gc.get();
      if (!g) return 1;
      runUi({UiVerb::Race, "Next", 0});
      if (!until([&] { return driver_.sceneReady("menu"); }, 30.0)) return gaveUp("the way back to the menu");
    }
  }
  return 0;
}

}  // namespace gallop
