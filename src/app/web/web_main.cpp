// The game in a browser page: the canvas's WebGL 2 context through SDL, the save on the
// browser's storage, one frame a display refresh from the browser's animation frame. Every
// frame is the shared front-end frame (app/front/front_frame.h), as in the window.
//
// The page (web/index.html) provides the canvas (#canvas) and may define, on Module:
//   gallopStatus(text)  what the game is doing while it starts
//   gallopError(text)   the game cannot start (no WebGL 2, the save cannot open)
//   gallopStarted()     the first frame was drawn
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "app/front/front_frame.h"
#include "app/game_session.h"
#include "app/gl/gl_api.h"
#include "app/web/web_front.h"
#include "app/web/web_probe.h"
#include "app/web/web_save.h"

namespace gallop {
namespace {

constexpr const char* kSaveDir = "/save";
constexpr double kMaxDelta = 0.1;

EM_JS(void, web_status, (const char* text), {
  const t = UTF8ToString(text);
  if (Module.gallopStatus) Module.gallopStatus(t);
});

EM_JS(void, web_error, (const char* text), {
  const t = UTF8ToString(text);
  console.error('gallop: ' + t);
  if (Module.gallopError) Module.gallopError(t);
});

// Full screen as the options screen asks: the browser grants it only within a moment of a
// tap, which the screen's own tap is (a refusal changes nothing). Whatever changes the page's
// state (the loader's first tap on a phone, Esc, the browser's own controls), the settings
// follow, so the screen says what is true.
EM_JS(void, web_set_fullscreen, (int on), {
  if (typeof document === 'undefined') return;
  const el = document.documentElement;
  if (on && !document.fullscreenElement && el.requestFullscreen) {
    el.requestFullscreen({ navigationUI: 'hide' }).catch(() => {
      Module.ccall('gallop_web_fullscreen_changed', null, ['number'], [document.fullscreenElement ? 1 : 0]);
    });
  } else if (!on && document.fullscreenElement && document.exitFullscreen) {
    document.exitFullscreen().catch(() => {});
  }
});
EM_JS(void, web_watch_fullscreen, (), {
  if (typeof document === 'undefined') return;
  document.addEventListener('fullscreenchange', () => {
    Module.ccall('gallop_web_fullscreen_changed', null, ['number'], [document.fullscreenElement ? 1 : 0]);
  });
});

EM_JS(void, web_started, (), {
  if (Module.gallopStarted) Module.gallopStarted();
});

// Everything of the running game; on the heap for the life of the page, since main returns
// while the page goes on.
struct WebApp {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::unique_ptr<GameSession> session;
  std::unique_ptr<FrontFrame> front;
  std::unique_ptr<WebFront> web;  // goes before the front it works with
  double lastFrameMs = 0.0;
  bool firstFrame = true;

  WebApp() = default;
  WebApp(const WebApp&) = delete;
  WebApp& operator=(const WebApp&) = delete;
  ~WebApp() {
    webProbeAttach(nullptr, nullptr);
    web.reset();
    if (front) front->detach();
    session.reset();
    front.reset();
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
};

std::unique_ptr<WebApp> app;

void frame() {
  WebApp& a = *app;
  int winW = 0;
  int winH = 0;
  SDL_GetWindowSize(a.window, &winW, &winH);
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT) continue;  // a page is closed by its tab
    if (e.type == SDL_WINDOWEVENT) {
      // The page's focus and visibility reach WebFront in the browser's own events.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SDL_GetWindowSize(a.window, &winW, &winH);
      continue;
    }
    a.front->handleEvent(e, winW, winH);
  }
  const double now = emscripten_get_now();
  const double delta = a.firstFrame ? 1.0 / 60.0 : std::clamp((now - a.lastFrameMs) / 1000.0, 0.0, kMaxDelta);
  a.lastFrameMs = now;
  a.web->beforeFrame();
  a.front->step(delta);
  int w = 0;
  int h = 0;
  SDL_GL_GetDrawableSize(a.window, &w, &h);
  if (w > 0 && h > 0) {
    a.front->draw(w, h);
    a.web->drawOverlay(a.front->ui(), w, h);
  }
  // The browser shows the canvas when this returns.
  if (a.firstFrame) {
    a.firstFrame = false;
    web_started();
  }
  gallop_save_after_frame();
}

std::uint64_t freshSeed() {
  std::random_device rd;
  return (static_cast<std::uint64_t>(rd()) << 32U) ^ rd();
}

void start() {
  app = std::make_unique<WebApp>();
  WebApp& a = *app;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    web_error((std::string("the page cannot start SDL: ") + SDL_GetError()).c_str());
    return;
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  requestGlContext();
  double cssW = 0.0;
  double cssH = 0.0;
  emscripten_get_element_css_size("#canvas", &cssW, &cssH);
  a.window = SDL_CreateWindow("Gallop", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              std::max(1, static_cast<int>(cssW)), std::max(1, static_cast<int>(cssH)),
                              SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (a.window) a.context = SDL_GL_CreateContext(a.window);
  if (!a.context) {
    web_error((std::string("this browser offers no WebGL 2 (") + SDL_GetError() + ")").c_str());
    return;
  }
  FrontOptions options;
  options.quality = Quality::High;
  options.qualityFromSettings = true;
  options.fullscreenFromSettings = true;
  std::string error;
  a.front = FrontFrame::create(options, error);
  if (!a.front) {
    web_error(error.c_str());
    return;
  }
  a.front->setFullscreenHandler([](bool on) { web_set_fullscreen(on ? 1 : 0); });
  web_watch_fullscreen();
  a.web = std::make_unique<WebFront>(*a.front);

  SessionOptions session;
  session.dataDir = GALLOP_DATA_DIR;
  session.storePath = std::string(kSaveDir) + "/save.db";
  session.seed = freshSeed();
  // A player's session, as the window's: hoof effects, the ghost, ads and the consent form
  // that wait for the player, pages opened in a new tab. Its log goes to the browser's
  // console rather than into the saved folder.
  session.headless = false;
  session.automated = false;
  session.logFile = false;
  std::cout << "Seed " << session.seed << "\n" << std::flush;
  a.session = GameSession::open(session, error);
  if (!a.session) {
    web_error(("the save cannot be opened: " + error).c_str());
    return;
  }
  // A page is closed with its tab: the menus offer no Quit.
  a.session->world().app().setQuittable(false);
  a.front->attach(*a.session);
  webProbeAttach(a.session.get(), a.front.get());
  webStartRecording(*a.session, a.front->driver(), session.seed, GALLOP_DATA_DIR);
  a.session->begin();
  web_status("");
  emscripten_set_main_loop(frame, 0, false);
}

}  // namespace
}  // namespace gallop

// The page entered or left full screen.
extern "C" EMSCRIPTEN_KEEPALIVE void gallop_web_fullscreen_changed(int on) {
  if (gallop::app && gallop::app->front && gallop::app->front->session()) gallop::app->front->chooseFullscreen(on != 0);
}

extern "C" EMSCRIPTEN_KEEPALIVE void gallop_web_storage_ready(int failed) {
  (void)failed;  // a save that cannot be read starts afresh in memory; the sync reports it
  gallop::start();
}

int main() {
  gallop::web_status("Opening the save");
  gallop_save_mount(gallop::kSaveDir);
  // The page goes on after main returns: the save's callback starts the game.
  return 0;
}
