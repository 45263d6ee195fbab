#include "app/front/front_frame.h"

#include "app/frame_driver.h"
#include "app/front/ad_overlay.h"
#include "app/front/device_input.h"
#include "app/front/mixer_audio.h"
#include "app/front/ui_draw.h"
#include "app/game_session.h"
#include "content/player_settings.h"
#include "content/settings_screen.h"

namespace gallop {

namespace {

bool isPointerEvent(Uint32 type) {
  switch (type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      return true;
    default:
      return false;
  }
}

}  // namespace

FrontFrame::FrontFrame(const FrontOptions& options) : options_(options) {}

std::unique_ptr<FrontFrame> FrontFrame::create(const FrontOptions& options, std::string& error) {
  std::unique_ptr<FrontFrame> f(new FrontFrame(options));
  f->renderer_ = std::make_unique<GlRenderer>(options.quality);
  if (!f->renderer_->init(error)) {
    error = "the renderer cannot start: " + error;
    return nullptr;
  }
  f->renderer_->setRenderScale(options.renderScale);
  f->ui_ = std::make_unique<UiDraw>();
  if (!f->ui_->init(error)) {
    error = "the interface drawing cannot start: " + error;
    return nullptr;
  }
  f->devices_ = std::make_unique<DeviceInput>(options.devKeys);
  f->counters_ = std::make_unique<GlCounters>();
  if (options.stats || options.countPipeline) f->counters_->init();
  return f;
}

FrontFrame::~FrontFrame() {
  detach();
  // GL objects go while their context is current: the platform destroys this before it.
  devices_.reset();
  counters_.reset();
  ui_.reset();
  renderer_.reset();
}

void FrontFrame::attach(GameSession& session) {
  detach();
  session_ = &session;
  World& world = session.world();
  world.audio().setBackend(makeMixerAudioBackend(world.log()));
  mixerAway_ = false;
  overlay_ = std::make_unique<AdOverlay>(session);
  driver_ = std::make_unique<FrameDriver>(session);
  // A player who has not picked a quality starts on Low where the picture is drawn on the
  // CPU: there High's shadows and edge smoothing cost about three times the frame.
  Preferences* prefs = world.service<Preferences>();
  if (options_.qualityFromSettings && prefs && renderer_->softwareRasterised()) prefs->suggestQuality(QualityPreset::Low);
  // A quality from the command line is the one in force for the run: the options screen
  // says so, and nothing is stored.
  if (!options_.qualityFromSettings && prefs) {
    prefs->holdQuality(options_.quality == Quality::Low ? QualityPreset::Low : QualityPreset::High);
  }
  applySettings(true);
  // An app that went to the background before the game began pauses it now.
  if (background_) {
    background_ = false;
    setBackground(true);
  }
}

void FrontFrame::detach() {
  if (!session_) return;
  if (pausedByUs_) session_->world().setAppPaused(false);
  pausedByUs_ = false;
  driver_.reset();
  overlay_.reset();
  session_ = nullptr;
}

void FrontFrame::setBackground(bool background) {
  if (background == background_) return;
  background_ = background;
  // A replay brings the app's pauses of its own recording.
  if (!session_ || options_.replay) return;
  World& world = session_->world();
  // The world keeps this cause apart from a full-screen ad's own: the app comes back only
  // when neither holds it away.
  world.setAppPaused(background, AppPauseCause::Left);
  pausedByUs_ = background;
  if (background) devices_->releaseAll(world);
}

void FrontFrame::handleEvent(const SDL_Event& e, int windowW, int windowH) {
  if (!session_ || options_.replay) return;
  World& world = session_->world();
  if (overlay_->handleEvent(world, e, windowW, windowH)) return;
  if (isPointerEvent(e.type)) {
    ui_->handlePointer(world, e, windowW, windowH);
    return;
  }
  devices_->handleEvent(world, e, [&](UiAction a) {
    if (!overlay_->action(world, a)) ui_->action(world, a);
  });
}

void FrontFrame::step(double delta) {
  if (!session_) return;
  applySettings(false);
  World& world = session_->world();
  if (!options_.replay) {
    devices_->beforeFrame(world, delta, [&](UiAction a) {
      if (!overlay_->action(world, a)) ui_->action(world, a);
    });
  }
  driver_->frame(delta);
  // Nothing of the game is heard while the app is away, whatever sent it there: the app
  // left, or a full-screen ad over it.
  if (world.appPaused() != mixerAway_) {
    mixerAway_ = world.appPaused();
    setMixerBackground(world.audio().backend(), mixerAway_);
  }
}

void FrontFrame::draw(int width, int height) {
  if (!session_) return;
  World& world = session_->world();
  counters_->begin(GlCounters::kScene);
  renderer_->render(world, width, height, driver_->interpolation());
  counters_->end(GlCounters::kScene);
  FrameCounts& f = frameCounts_;
  f.sceneDraws = renderer_->stats().drawCalls;
  f.sceneTriangles = renderer_->stats().triangles;
  f.renderScale = renderer_->renderScale();
  f.interfaceDraws = 0;
  f.interfaceQuads = 0;
  if (options_.drawInterface) {
    const long long quads = ui_->quadsDrawn();
    const long long draws = ui_->drawCallsMade();
    counters_->begin(GlCounters::kInterface);
    ui_->draw(world, width, height);
    overlay_->draw(world, *ui_, width, height);
    counters_->end(GlCounters::kInterface);
    f.interfaceQuads = ui_->quadsDrawn() - quads;
    f.interfaceDraws = ui_->drawCallsMade() - draws;
  }
  counters_->frameDone();
  f.counted = counters_->available();
  f.scene = counters_->latest(GlCounters::kScene);
  f.interface = counters_->latest(GlCounters::kInterface);
  f.pixels = static_cast<long long>(width) * height;
  if (options_.stats) statsOverlay_.draw(*ui_, width, height);
}

void FrontFrame::frameTimed(double frameMs, double workMs) {
  if (!options_.stats) return;
  frameCounts_.frameMs = frameMs;
  frameCounts_.workMs = workMs;
  statsOverlay_.add(frameCounts_);
}

void FrontFrame::chooseFullscreen(bool on) {
  Preferences* prefs = session_ ? session_->world().service<Preferences>() : nullptr;
  if (!prefs) return;
  // The options screen's fullscreen follows, and is kept with the settings.
  prefs->change([on](PlayerSettings& p) { p.fullscreen = on; });
  if (SettingsScreen* screen = SettingsScreen::instance.get()) screen->refresh();
}

// The renderer takes its quality when it starts, so a new one starts in its place: the
// meshes and textures upload again once, a single slow frame. If it cannot start the old one
// stays.
void FrontFrame::setQuality(Quality quality) {
  if (renderer_->quality() == quality) return;
  auto next = std::make_unique<GlRenderer>(quality);
  std::string error;
  if (!next->init(error)) {
    if (session_) session_->world().log().error("the picture quality cannot change: " + error);
    return;
  }
  next->setRenderScale(options_.renderScale);
  renderer_ = std::move(next);
}

void FrontFrame::applySettings(bool atAttach) {
  if (!session_) return;
  World& world = session_->world();
  const Preferences* prefs = world.service<Preferences>();
  const int revision = prefs ? prefs->revision() : 0;
  if (!atAttach && revision == settingsRevision_) return;
  settingsRevision_ = revision;
  const PlayerSettings& s = playerSettings(world);
  AudioBackend& audio = world.audio().backend();
  setMixerPlayerVolume(audio, AudioCategory::Music, static_cast<float>(s.musicVolume) / 100.0F);
  setMixerPlayerVolume(audio, AudioCategory::Effects, static_cast<float>(s.effectsVolume) / 100.0F);
  // At attach the stored choices stand unless the command line gave its own; afterwards,
  // what the player changes is carried out.
  const bool high = (prefs ? prefs->quality() : s.quality) == QualityPreset::High;
  if (atAttach ? options_.fullscreenFromSettings : s.fullscreen != appliedFullscreen_) {
    if (onFullscreen_) onFullscreen_(s.fullscreen);
  }
  if (atAttach ? options_.qualityFromSettings : high != appliedHighQuality_) {
    setQuality(high ? Quality::High : Quality::Low);
  }
  appliedFullscreen_ = s.fullscreen;
  appliedHighQuality_ = high;
}

}  // namespace gallop
