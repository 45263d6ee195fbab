/*
 * Builds a JSON text snapshot of the running game. Small overloaded converters turn one wired
 * member into a JSON value, and a macro applies them member by member for the race controller, the
 * menu manager and the level details. The dump function at the end gathers the scene, save,
 * controller, player, ghost, records, ads, analytics and log into one object and serialises it.
 * The caller owns the log position and passes the same variable each time, so a dump carries only
 * the log lines captured since the previous one.
 */
#include "app/inspector.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "ads/ads_manager.h"
#include "app/game_session.h"
#include "content/player_settings.h"
#include "horse/horse_controller.h"
#include "menu/level_select.h"
#include "menu/menu_manager.h"
#include "platform/ads/simulated_ads.h"
#include "platform/audio.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "race/ghost.h"
#include "race/race_controller.h"
#include "race/records.h"
#include "track/finish_line.h"

namespace gallop {

namespace {

using nlohmann::json;

// Limit handed to capped() for store keys only; the values are written whole.
constexpr std::size_t kMaxShownKey = 256;

// Channels are clamped to 0..1 before scaling, so each fits two hex digits: 0.5 gives 127.5,
// rounds to 128 and prints as 80. Alpha is left out.
std::string hexColor(const Color& c) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); };
  // Exactly '#', six digits and the terminating zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", ch(c.r), ch(c.g), ch(c.b));
  return buf;
}

// One wired field as the inspector shows it.
// The object's own active flag, as showing and hiding set it.
json field(const SceneObject* o) { return o ? json{{"active", o->activeSelf()}} : json(nullptr); }
// As with the other pointer overloads, null becomes JSON null, so an unwired member still has its
// key in the dump.
json field(const Text* t) { return t ? json{{"text", t->text}, {"color", hexColor(t->color)}} : json(nullptr); }
json field(const Image* i) { return i ? json{{"fill", i->fillAmount()}} : json(nullptr); }
json field(const Scrollbar* s) { return s ? json{{"value", s->value()}} : json(nullptr); }
json field(const AudioSource* a) { return a ? json{{"volume", a->volume()}} : json(nullptr); }
// A material is shown as its bare name, not as an object.
json field(const Material* m) { return m ? json(m->name) : json(nullptr); }
// Forwards to the raw pointer overload, so an empty shared pointer is null here too.
json field(const std::shared_ptr<const Material>& m) { return field(m.get()); }
template <class T>
json field(const std::vector<T>& v) {
  // Starting from an array makes an empty vector show as [] instead of null. Null elements keep
  // their slot, so positions match the vector's indices.
  json a = json::array();
  for (const auto& e : v) a.push_back(field(e));
  return a;
}
json field(int v) { return v; }
// Raw pointers convert to bool, so a member whose pointer type fits no overload above would land
// here and show only whether it is set. Give such a type its own overload.
json field(bool v) { return v; }

// Field name and member stay one token, so the dump can never drift from the class.
#define GALLOP_FIELD(obj, name) j[#name] = field((obj).name)

// The macro writes into a local named j, which each function using it must declare. Keys are the
// members' spelling, so renaming a member renames its key for whoever reads the dump. The JSON
// object sorts its keys, so the order of these lines does not affect the output.
json raceController(const GController& g) {
  json j;

  GALLOP_FIELD(g, speed_effect);
  GALLOP_FIELD(g, levels);
  GALLOP_FIELD(g, completePanel);
  GALLOP_FIELD(g, rateusPanel);
  GALLOP_FIELD(g, loadingPanel);
  GALLOP_FIELD(g, failPanel);
  GALLOP_FIELD(g, pausePanel);
  GALLOP_FIELD(g, mainCam);
  GALLOP_FIELD(g, StartanimSand);
  GALLOP_FIELD(g, oppAnimSand);
  GALLOP_FIELD(g, playerAnimSand);
  GALLOP_FIELD(g, oppHorsesSand);
  GALLOP_FIELD(g, horseAndrider);
  GALLOP_FIELD(g, hud);
  GALLOP_FIELD(g, compitatorsName);
  GALLOP_FIELD(g, compitatorsTime);
  GALLOP_FIELD(g, totalLaps);
  GALLOP_FIELD(g, CurentLap);
  GALLOP_FIELD(g, rank);
  GALLOP_FIELD(g, lapsObject);
  GALLOP_FIELD(g, selectedMat);
  GALLOP_FIELD(g, playerBody);
  GALLOP_FIELD(g, game_coins);
  GALLOP_FIELD(g, tut1);
  GALLOP_FIELD(g, tut2);
  GALLOP_FIELD(g, tut3);
  GALLOP_FIELD(g, TutPlus1);
  GALLOP_FIELD(g, oppFailName);
  GALLOP_FIELD(g, failTime);
  GALLOP_FIELD(g, appleBoost);
  GALLOP_FIELD(g, hurdleSound);
  GALLOP_FIELD(g, hurdlesTouched);
  GALLOP_FIELD(g, hurdlesText);
  GALLOP_FIELD(g, hurdlesTextFailpanel);
  GALLOP_FIELD(g, SettingPanel);
  GALLOP_FIELD(g, Buttons);
  GALLOP_FIELD(g, btnhigh);
  GALLOP_FIELD(g, tilthigh);
  GALLOP_FIELD(g, jumpbtn);
  GALLOP_FIELD(g, racetrack1);
  GALLOP_FIELD(g, racetrack2);
  GALLOP_FIELD(g, sidetrack1);
  GALLOP_FIELD(g, sidetrack2);
  GALLOP_FIELD(g, reason);
  GALLOP_FIELD(g, fxcam);
  GALLOP_FIELD(g, gameplaymusic);
  return j;
}

json describeMenuFields(const MenuManager& m) {
  json j;
  GALLOP_FIELD(m, MainmenuPanel);
  GALLOP_FIELD(m, levels);
  GALLOP_FIELD(m, settingPanel);
  GALLOP_FIELD(m, loadingPanel);
  GALLOP_FIELD(m, levelPanel);
  GALLOP_FIELD(m, leveldetails);
  GALLOP_FIELD(m, quitPanel);
  GALLOP_FIELD(m, geragePanel);
  GALLOP_FIELD(m, playerHorse);
  GALLOP_FIELD(m, buyBtn);
  GALLOP_FIELD(m, selectBtn);
  GALLOP_FIELD(m, menucam);
  GALLOP_FIELD(m, geragecam);
  GALLOP_FIELD(m, necc);
  GALLOP_FIELD(m, horsePrices);
  GALLOP_FIELD(m, horseDetails);
  GALLOP_FIELD(m, index);
  GALLOP_FIELD(m, horseMat);
  GALLOP_FIELD(m, cointext);
  GALLOP_FIELD(m, MainMenusound);
  GALLOP_FIELD(m, MainMenusound2);
  GALLOP_FIELD(m, soundBtn);
  GALLOP_FIELD(m, soundBtn2);
  GALLOP_FIELD(m, spritee);
  GALLOP_FIELD(m, spritee2);
  GALLOP_FIELD(m, isPressedbtn);
  GALLOP_FIELD(m, LevelSlider);
  return j;
}

json describeDetails(const LevelDetails& d) {
  json j;
  GALLOP_FIELD(d, rank);
  GALLOP_FIELD(d, barriers);
  GALLOP_FIELD(d, level);
  GALLOP_FIELD(d, opponent);
  GALLOP_FIELD(d, laps);
  return j;
}

// Merged by the caller into the "ads" object. Either simulated network may be absent: its parts
// are then skipped, while "banners" and "loaded" are still written, possibly empty.
json describeAdState(const AdsManager& a, const SimulatedAds& sim) {
  json j;
  // Generic so that one test serves each ad format; the null check must come before canShowAd().
  auto loaded = [](const auto& ad) { return ad && ad->canShowAd(); };
  j["bannerView"] = a.bannerView != nullptr;
  j["rectanglebanner"] = a.rectanglebanner != nullptr;
  json banners = json::array();
  if (sim.network) {
    for (const auto* b : sim.network->banners()) {
      banners.push_back({{"adUnitId", b->adUnitId},
                         {"position", static_cast<int>(b->position)},
                         {"visible", b->visible},
                         {"hasAd", b->hasAd}});
    }
  }
  j["banners"] = banners;
  json formats = json::array();
  if (loaded(a.interstitial)) formats.push_back("interstitial");
  if (loaded(a._rewardedAd)) formats.push_back("rewarded");
  if (loaded(a.appOpenAd)) formats.push_back("appOpen");
  if (sim.secondNetwork) {
    // The prefix keeps unit ids of the second network apart from the format names above.
    if (sim.secondNetwork->ready(a._androidAdUnitIdInt)) formats.push_back("second:" + a._androidAdUnitIdInt);
    if (sim.secondNetwork->ready(a._androidAdUnitIdRewarded)) formats.push_back("second:" + a._androidAdUnitIdRewarded);
  }
  j["loaded"] = formats;
  // "showing" exists only while a full-screen ad is up.
  if (sim.network) {
    if (auto s = sim.network->showing()) j["showing"] = ads::simFullScreenName(*s);
  }
  // Runs last, so if both networks report an ad, the second one's replaces the first's.
  if (sim.secondNetwork) {
    if (auto s = sim.secondNetwork->showing()) j["showing"] = "second:" + *s;
  }
  return j;
}

#undef GALLOP_FIELD

}  // namespace

// Reads the world and returns the dump as compact text. `logMark` is both input and output: the
// index of the first captured log line not yet reported.
std::string inspectorDump(GameSession& session, std::size_t& logMark) {
  World& w = session.world();
  json j;
  j["scene"] = sceneName(w.activeSceneIndex());
  j["frame"] = w.frame();
  j["timeScale"] = w.time().timeScale();
  j["audioPaused"] = w.audio().paused();
  j["appPaused"] = w.appPaused();
  json store = json::object();
  // A key of megabytes (a damaged or foreign save) is shown cut; the game's keys are short.
  for (const auto& [k, v] : w.store().all()) store[capped(k, kMaxShownKey)] = v;
  j["store"] = store;
  j["settings"] = playerSettings(w).rows();
  // These are static members, readable in any scene, even with no menu or race controller alive.
  j["selection"] = {{"currentLevel", MenuManager::currentLevel},
                    {"currentMat", MenuManager::currentMat},
                    {"barriers", MenuManager::barriers},
                    {"rank", MenuManager::rank},
                    {"isNext", GController::isNext},
                    {"changeenvironment", GController::changeenvironment},
                    {"laps",
                     {LapsComp::counterLaps, LapsComp::counterLaps1, LapsComp::counterLaps2, LapsComp::counterLaps3,
                      LapsComp::counterLaps4, LapsComp::counterLaps5}}};
  // Stays {} unless a controller exists and its own scene is the active one; the scene index can
  // match only one of the two blocks below.
  j["controller"] = json::object();
  if (const GController* g = GController::gc.get(); g && w.activeSceneIndex() == kRaceScene) {
    j["controller"] = raceController(*g);
    const FinishOrder order = g->finishOrder();
    j["finish"] = {{"Positions", order.Positions}, {"timeVal", order.timeVal}};
  } else {
    // Same shape as in a race, so a reader finds both lists in every scene.
    j["finish"] = {{"Positions", json::array()}, {"timeVal", json::array()}};
  }
  if (const MenuManager* m = MenuManager::mManager.get(); m && w.activeSceneIndex() == kMenuScene) {
    j["controller"] = describeMenuFields(*m);
    if (const LevelDetails* d = w.findObjectOfType<LevelDetails>()) j["details"] = describeDetails(*d);
  }
  if (const HorseController* h = w.findObjectOfType<HorseController>(false)) {
    const Vec3 p = h->transform().position();
    j["player"] = {{"speed", h->speed},
                   {"Shift", h->Shift},
                   {"stamina", h->Stamina ? json(h->Stamina->fillAmount()) : json(nullptr)},
                   {"istilt", h->istilt},
                   {"position", {p.x, p.y, p.z}}};
  }
  // The ghost of the level's best run, where it is shown.
  if (const GhostRunner* g = w.findObjectOfType<GhostRunner>(); g && w.activeSceneIndex() == kRaceScene) {
    const GhostPose& pose = g->shown();
    j["ghost"] = {{"shown", g->figure && g->figure->live()},
                  {"position", {pose.position.x, pose.position.y, pose.position.z}},
                  {"yaw", pose.yaw}};
  }
  // Beside the store: the records table, level by level.
  json records = json::object();
  for (const LevelRecord& r : Records::of(w).all()) {
    // Stays 0 when the ghost text does not decode.
    std::size_t ghostSamples = 0;
    if (auto track = GhostTrack::decode(r.ghost)) ghostSamples = track->samples().size();
    // Object keys must be strings, so levels sort as text: "10" comes before "2". A bestPlace of 0
    // is shown as null.
    records[std::to_string(r.level)] = {{"bestTime", r.bestTime ? json(*r.bestTime) : json(nullptr)},
                                        {"bestPlace", r.bestPlace ? json(r.bestPlace) : json(nullptr)},
                                        {"stars", r.stars},
                                        {"ghostSamples", ghostSamples}};
  }
  j["records"] = records;
  json ads = {{"OpenAppPause", AdsManager::OpenAppPause}};
  // Without an ads manager only OpenAppPause is reported.
  if (const AdsManager* a = AdsManager::_instance.get()) ads.update(describeAdState(*a, session.ads()));
  j["ads"] = ads;
  json events = json::array();
  for (const auto& e : w.analytics().events()) {
    json params = json::object();
    // Visiting the variant stores each parameter with its own type, so numbers stay numbers in the
    // JSON.
    for (const auto& [k, v] : e.params) std::visit([&](const auto& x) { params[k] = x; }, v);
    events.push_back({{"name", e.name}, {"params", params}});
  }
  j["analytics"] = events;
  json log = json::array();
  const auto& lines = w.log().captured();
  for (std::size_t i = logMark; i < lines.size(); ++i) {
    log.push_back((lines[i].level == LogLevel::Error ? "[error] " : "[info] ") + lines[i].text);
  }
  // Moved before serialising, so anything logged from here on is left for the next dump.
  logMark = lines.size();
  j["log"] = log;
  try {
    // The default dump is strict and throws on invalid UTF-8.
    return j.dump();
  } catch (const json::exception&) {
    // A string that is not UTF-8 (a row another program wrote, a damaged save): the dump
    // shows its bad bytes as U+FFFD rather than stopping the game.
    w.log().errorOnce("inspector: the save holds text that is not UTF-8; shown with replacement characters");
    // The first three arguments are the defaults, so the layout matches the normal path and only
    // the error handling differs.
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
  }
}

}  // namespace gallop
