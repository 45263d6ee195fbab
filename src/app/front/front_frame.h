#pragma once
// What one frame of the game in front of a player does, on the desktop and in the browser
// alike: input events routed (ad overlay → UI pointer → devices), the options screen's
// settings carried out, the frame driver's step, the world, the UI and the ad overlay drawn,
// the app paused while it is in the background. The platform around it owns the window and
// its GL context, the event source, the frame's timing and presenting.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "app/front/stats_overlay.h"
#include "app/gl/gl_counters.h"
#include "app/gl/gl_renderer.h"

namespace gallop {

class GameSession;
class UiDraw;
class DeviceInput;
class AdOverlay;
class FrameDriver;
class World;

struct FrontOptions {
  Quality quality = Quality::High;
  bool devKeys = false;  // bind the developer keys (K)
  // The player's stored choices of quality and fullscreen take the place of the platform's
  // at attach (the command line did not give them). Later changes on the options screen
  // apply whatever these say.
  bool qualityFromSettings = false;
  bool fullscreenFromSettings = false;
  bool drawInterface = true;  // benchmarks: false draws the 3D world alone
  bool replay = false;        // plays a replay: the player's input and focus leave the game alone
  bool stats = false;         // the frame figures drawn over the picture (--stats)
  bool countPipeline = false; // benchmarks: the GL's own counts of each frame, without the overlay
  // The 3D scene's share of the window a side (0.5 … 1); 0 lets the renderer pick for the
  // context (GlRenderer::setRenderScale).
  float renderScale = 0.0F;
};

class FrontFrame {
 public:
  // The drawing parts, in the GL context current now. Returns nullptr with `error` when the
  // renderer or the interface drawing cannot start.
  static std::unique_ptr<FrontFrame> create(const FrontOptions& options, std::string& error);
  ~FrontFrame();
  FrontFrame(const FrontFrame&) = delete;
  FrontFrame& operator=(const FrontFrame&) = delete;

  // Runs `session` from now on: its audio goes to the mixer, its stored settings are carried out.
  void attach(GameSession& session);
  // Lets go of the session before it closes.
  void detach();
  GameSession* session() const { return session_; }

  // One input event of the platform (not its window or quit events).
  void handleEvent(const SDL_Event& event, int windowW, int windowH);
  // The app left the player's sight (focus lost, window minimised, tab hidden) or came back:
  // the game pauses as it does for a full-screen ad, and held controls are let go.
  void setBackground(bool background);
  bool background() const { return background_; }

  // One frame of `delta` seconds: settings, devices, the driver's step, the mixer's pause.
  void step(double delta);
  // Draws the world as it is now, the interface and the ads over it, into the bound
  // framebuffer of width × height pixels.
  void draw(int width, int height);

  // The player chose full screen (a key, a button of the page): kept with the settings.
  void chooseFullscreen(bool on);
  // The platform's full screen, asked for by the settings.
  void setFullscreenHandler(std::function<void(bool)> handler) { onFullscreen_ = std::move(handler); }

  // The platform's timing of the frame just presented, for the figures overlay: from this
  // frame's start to the next one's, and the frame's own work.
  void frameTimed(double frameMs, double workMs);
  // The GL's own counts of the 3D scene and the interface (with `stats` or `countPipeline`,
  // where the context has them), a few frames late.
  GlCounters& counters() { return *counters_; }
  // The figures of the last frame drawn (the pipeline's as counters() has them).
  const FrameCounts& frameCounts() const { return frameCounts_; }
  const StatsOverlay& statsOverlay() const { return statsOverlay_; }

  GlRenderer& renderer() { return *renderer_; }
  const GlRenderer& renderer() const { return *renderer_; }
  UiDraw& ui() { return *ui_; }
  DeviceInput& devices() { return *devices_; }
  FrameDriver& driver() { return *driver_; }

 private:
  explicit FrontFrame(const FrontOptions& options);
  void applySettings(bool atAttach);
  void setQuality(Quality quality);

  FrontOptions options_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<UiDraw> ui_;
  std::unique_ptr<DeviceInput> devices_;
  std::unique_ptr<GlCounters> counters_;
  FrameCounts frameCounts_;
  StatsOverlay statsOverlay_;
  std::unique_ptr<AdOverlay> overlay_;
  std::unique_ptr<FrameDriver> driver_;
  GameSession* session_ = nullptr;
  std::function<void(bool)> onFullscreen_;

  bool background_ = false;
  bool pausedByUs_ = false;
  bool mixerAway_ = false;  // the mixer was told the app is away
  int settingsRevision_ = -1;       // the settings' revision last carried out
  bool appliedFullscreen_ = false;  // the stored choices last carried out
  bool appliedHighQuality_ = true;
};

}  // namespace gallop
