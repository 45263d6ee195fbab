#include "app/web/web_probe.h"

#include <SDL.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/front/ad_overlay.h"
#include "app/front/front_frame.h"
#include "app/frame_driver.h"
#include "app/game_session.h"
#include "app/inspector.h"
#include "app/replay.h"
#include "content/game_scenes.h"
#include "content/race_parts.h"
#include "horse/horse_controller.h"
#include "menu/menu_manager.h"
#include "platform/object.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/race_controller.h"

namespace gallop {

namespace {

constexpr const char* kRecording = "/tmp/gallop.replay";

GameSession* probedSession = nullptr;
FrontFrame* probedFront = nullptr;
std::size_t probeLogMark = 0;
std::string answer;
std::unique_ptr<ReplayRecorder> recorder;

EM_JS(int, gallop_page_wants_recording, (), {
  const p = Module['gallopPage'];
  return p && p.record ? 1 : 0;
});

Vec2 windowSize() {
  int w = 0;
  int h = 0;
  if (SDL_Window* window = SDL_GL_GetCurrentWindow()) SDL_GetWindowSize(window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

nlohmann::json cssRect(const Rect& canvasRect) {
  const Vec2 size = windowSize();
  const Vec2 a = canvasToWindow({canvasRect.x, canvasRect.y}, size);
  const Vec2 b = canvasToWindow({canvasRect.x + canvasRect.width, canvasRect.y + canvasRect.height}, size);
  // The canvas counts up from the bottom, the page down from the top.
  return {{"x", std::min(a.x, b.x)}, {"y", std::min(a.y, b.y)}, {"w", std::fabs(b.x - a.x)}, {"h", std::fabs(b.y - a.y)}};
}

const char* controlName(AdOverlayLayout::Control c) {
  using C = AdOverlayLayout::Control;
  switch (c) {
    case C::Close: return "Close";
    case C::Skip: return "Skip";
    case C::Creative: return "Creative";
    case C::Consent: return "Consent";
    case C::DoNotConsent: return "DoNotConsent";
    case C::PrivacyPolicy: return "PrivacyPolicy";
    case C::Banner: return "Banner";
  }
  return "?";
}

// A button a player would tap to close `panel` (the first live, interactable one, or the one
// named `name`), or null.
nlohmann::json closer(SceneObject* panel, std::string_view name = {}) {
  if (!panel || !panel->live()) return nullptr;
  for (Button* b : panel->getAllInChildren<Button>(false)) {
    if (!name.empty() && b->object().name() != name) continue;
    if (!b->interactable || !b->object().live()) continue;
    if (const auto* layout = b->object().get<RectLayout>()) return cssRect(layout->screenRect());
  }
  return nullptr;
}

// Where the player's horse is on the track, for a test that rides it by touch alone: how
// far along, how far off the centre line, the angle to a point a little ahead on it (+ to the
// right), the hurdles still ahead, and the prompts or panels that wait for a tap.
nlohmann::json ride(GameSession& session) {
  World& world = session.world();
  GController* g = world.activeSceneName() == "race" ? GController::gc.get() : nullptr;
  if (!g) return {{"race", false}};
  nlohmann::json out{{"race", true}};
  nlohmann::json prompts = nlohmann::json::array();
  for (SceneObject* p : {g->tut1, g->tut2, g->tut3}) {
    if (nlohmann::json c = closer(p); !c.is_null()) prompts.push_back(c);
  }
  if (nlohmann::json c = closer(g->SettingPanel, "Close"); !c.is_null()) prompts.push_back(c);
  out["prompts"] = prompts;
  out["ended"] = (g->completePanel && g->completePanel->live()) || (g->failPanel && g->failPanel->live());
  const LevelData* level = session.content().levels.level(MenuManager::currentLevel);
  HorseController* horse = world.findObjectOfType<HorseController>(false);
  if (!level || !horse || !horse->object().live()) return out;
  const TrackPath& path = levelGeometry(*level).path;
  const Vec3 pos = horse->transform().position();
  const TrackLocation here = path.locate(pos, -1.0F);
  const TrackPoint aim = path.at(here.distance + 12.0F);
  Vec3 want = aim.position - pos;
  Vec3 fwd = horse->transform().forward();
  want.y = 0.0F;
  fwd.y = 0.0F;
  out["forward"] = {fwd.x, fwd.z};
  float angle = 0.0F;
  if (glm::length(want) > 1e-3F && glm::length(fwd) > 1e-3F) {
    want = glm::normalize(want);
    fwd = glm::normalize(fwd);
    angle = std::atan2(fwd.z * want.x - fwd.x * want.z, glm::dot(fwd, want));
  }
  nlohmann::json hurdles = nlohmann::json::array();
  for (const float h : level->hurdles) {
    if (const float d = h * path.length() - here.distance; d > -2.0F) hurdles.push_back(d);
  }
  out["distance"] = here.distance;
  out["lateral"] = here.lateral;
  out["angle"] = angle;
  out["hurdles"] = hurdles;
  out["jumping"] = horse->isJumping(1.0F, false);
  return out;
}

nlohmann::json probe(std::string_view what) {
  if (!probedSession) return {{"error", "no game"}};
  World& world = probedSession->world();
  if (what == "state") return nlohmann::json::parse(inspectorDump(*probedSession, probeLogMark), nullptr, false);
  if (what.starts_with("rect ")) {
    SceneObject* canvas = world.find("Canvas");
    SceneObject* o = canvas ? canvas->findPath(what.substr(5)) : nullptr;
    if (!o) return {{"found", false}};
    nlohmann::json out{{"found", true}, {"live", o->live()}};
    if (const auto* layout = o->get<RectLayout>()) out["rect"] = cssRect(layout->screenRect());
    if (const auto* button = o->get<Button>()) out["interactable"] = button->interactable;
    return out;
  }
  if (what == "overlay") {
    const AdOverlayLayout l = layoutAdOverlay(probedSession->ads(), windowSize());
    using Cover = AdOverlayLayout::Cover;
    nlohmann::json targets = nlohmann::json::array();
    for (const AdOverlayLayout::Target& t : l.targets) {
      targets.push_back({{"control", controlName(t.control)}, {"rect", cssRect(t.rect)}});
    }
    return {{"cover", l.cover == Cover::None ? "None" : l.cover == Cover::FullScreen ? "FullScreen" : "Consent"},
            {"rewarded", l.rewarded},
            {"secondsLeft", l.secondsLeft},
            {"targets", targets}};
  }
  if (what == "ride") return ride(*probedSession);
  if (what == "tree") {
    nlohmann::json nodes = nlohmann::json::array();
    for (const UiNode& n : uiTraversal(world)) {
      std::string path;
      for (const SceneObject* o = n.object; o && o->name() != "Canvas"; o = o->parent()) {
        path = path.empty() ? o->name() : o->name() + "/" + path;
      }
      nodes.push_back({{"path", path}, {"rect", cssRect(n.rect)}});
    }
    return nodes;
  }
  return {{"error", "unknown probe"}};
}

}  // namespace

void webProbeAttach(GameSession* session, FrontFrame* front) {
  probedSession = session;
  probedFront = front;
}

void webStartRecording(GameSession& session, FrameDriver& driver, std::uint64_t seed, const std::string& dataDir) {
  if (gallop_page_wants_recording() == 0) return;
  std::string error;
  ReplayHeader header;
  if (!dataChecksum({dataDir + "/levels.toml", dataDir + "/settings.toml"}, header.dataChecksum, error)) {
    std::cerr << "gallop: no recording: " << error << "\n";
    return;
  }
  recorder = ReplayRecorder::create(kRecording, error, kMaxRecordingBytes);
  if (!recorder) {
    std::cerr << "gallop: no recording: " << error << "\n";
    return;
  }
  World& world = session.world();
  header.seed = seed;
  header.headless = false;
  header.fixedStep = false;
  header.effects = session.content().effects;
  header.adsAutoClose = false;  // a player in front of the page answers them
  for (const AppPauseCause cause : {AppPauseCause::Left, AppPauseCause::Covered}) {
    if (world.appPaused(cause)) header.pauseCauses |= static_cast<std::uint8_t>(1U << static_cast<unsigned>(cause));
  }
  header.ghost = session.ghostEnabled();
  captureSave(world.store(), header);
  if (!recorder->start(world, header)) {
    std::cerr << "gallop: no recording: " << recorder->error() << "\n";
    recorder.reset();
    return;
  }
  driver.setRecorder(recorder.get());
  std::cout << "Recording the run to " << kRecording << "\n" << std::flush;
}

}  // namespace gallop

extern "C" EMSCRIPTEN_KEEPALIVE const char* gallop_web_probe(const char* what) {
  gallop::answer = gallop::probe(what ? what : "").dump();
  return gallop::answer.c_str();
}

extern "C" EMSCRIPTEN_KEEPALIVE int gallop_web_bench_race(int level, int scalePercent) {
  using namespace gallop;
  if (!probedSession || !probedFront || level < 1 || level > 20) return 0;
  probedFront->renderer().setRenderScale(static_cast<float>(scalePercent) / 100.0F);
  // As bench_window_frame does: straight into the race, ridden by the autopilot.
  MenuManager::currentLevel = level;
  MenuManager::rank = 1;
  MenuManager::barriers = 20;
  probedSession->world().loadSceneNow(kRaceScene);
  probedFront->driver().setAutopilot(AutopilotMode::On);
  return 1;
}

extern "C" EMSCRIPTEN_KEEPALIVE int gallop_web_record_finish() {
  if (!gallop::recorder) return 0;
  const bool whole = gallop::recorder->finish();
  if (gallop::probedFront) gallop::probedFront->driver().setRecorder(nullptr);
  return whole ? 1 : 0;
}

// The benchmark's way to see what a part of the scene costs the page: the renderers of every
// object of that name hidden (`shown` 0) or shown again. Returns how many it changed. The
// name "time" stops game time (0) or lets it run again, so the same picture is drawn over and
// over while parts come and go; "*" is every renderer, "ui" every canvas of the interface,
// "sky" the sky (a plain clear instead).
extern "C" EMSCRIPTEN_KEEPALIVE int gallop_web_bench_show(const char* name, int shown) {
  using namespace gallop;
  if (!probedSession || !name) return 0;
  if (std::string_view(name) == "time") {
    probedSession->world().time().setTimeScale(shown != 0 ? 1.0 : 0.0);
    return 1;
  }
  if (std::string_view(name) == "sky") {
    // The cameras that draw the sky clear to a plain colour instead.
    static std::vector<Handle<Camera>> skies;
    if (shown == 0) {
      for (Camera* c : probedSession->world().findObjectsOfType<Camera>(true)) {
        if (c->clearFlags != CameraClearFlags::Skybox) continue;
        c->clearFlags = CameraClearFlags::SolidColor;
        skies.emplace_back(c);
      }
    } else {
      for (const Handle<Camera>& c : skies) {
        if (c) c->clearFlags = CameraClearFlags::Skybox;
      }
      skies.clear();
    }
    return 1;
  }
  if (std::string_view(name) == "ui") {
    // Every canvas of the interface, the HUD's among them.
    int canvases = 0;
    for (UiCanvas* c : probedSession->world().findObjectsOfType<UiCanvas>(true)) {
      c->object().setActive(shown != 0);
      ++canvases;
    }
    return canvases;
  }
  int changed = 0;
  for (Renderer* r : probedSession->world().findObjectsOfType<Renderer>(true)) {
    if (r->object().name() != name && std::string_view(name) != "*") continue;
    r->visible = shown != 0;
    ++changed;
  }
  return changed;
}
