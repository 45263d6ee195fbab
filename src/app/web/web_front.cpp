#include "app/web/web_front.h"

#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>

#include "app/front/device_input.h"
#include "app/front/front_frame.h"
#include "app/front/ui_draw.h"
#include "app/game_session.h"
#include "app/web/web_tilt.h"
#include "content/ui_style.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/progress.h"

namespace gallop {

namespace {

// The page's side: Module.gallopPage (web/loader.js) and Module.gallopSave (web_page.js).
// Each reads as "nothing" when the page does not offer it (a plainer shell).
EM_JS_DEPS(gallop_web_front, "$stringToUTF8,$lengthBytesUTF8");

EM_JS(int, gallop_page_upright, (), {
  const p = Module['gallopPage'];
  return p && p.portrait && p.portrait() ? 1 : 0;
});

// The screen's turn from the device's natural way up, in degrees.
EM_JS(double, gallop_page_screen_angle, (), {
  if (typeof screen !== 'undefined' && screen.orientation && typeof screen.orientation.angle === 'number') {
    return screen.orientation.angle;
  }
  if (typeof window.orientation === 'number') return window.orientation;
  return 0;
});

EM_JS(void, gallop_page_want_tilt, (int on), {
  const p = Module['gallopPage'];
  if (p) p.tiltWanted = !!on;
});

EM_JS(int, gallop_page_notice_revision, (), {
  const s = Module['gallopSave'];
  return s ? s.revision : 0;
});

// Copies the save's problem into `buffer`; returns the bytes it needs (without the end mark).
EM_JS(int, gallop_page_notice, (char* buffer, int size), {
  const s = Module['gallopSave'];
  const text = s && s.problem ? String(s.problem) : "";
  if (size > 0) stringToUTF8(text, buffer, size);
  return lengthBytesUTF8(text);
});

// Tells the page what the player is shown, so a test can see it without reading pixels.
EM_JS(void, gallop_page_notice_shown, (const char* text), {
  const p = Module['gallopPage'];
  if (p) p.noticeShown = UTF8ToString(text);
});

EM_JS(void, gallop_page_background, (int away), {
  const p = Module['gallopPage'];
  if (p) p.away = !!away;
});

// The listeners cannot be taken off one by one (no callback takes off SDL's too), so they
// stay and reach the live WebFront, if any, through this.
WebFront* live = nullptr;

EM_BOOL orientationEvent(int, const EmscriptenDeviceOrientationEvent* e, void*) {
  if (live) live->onOrientation(e->beta, e->gamma);
  return EM_FALSE;
}

EM_BOOL visibilityEvent(int, const EmscriptenVisibilityChangeEvent* e, void*) {
  if (live) live->onVisibility(e->hidden != 0);
  return EM_FALSE;
}

EM_BOOL focusEvent(int type, const EmscriptenFocusEvent*, void*) {
  if (live) live->onFocus(type == EMSCRIPTEN_EVENT_FOCUS);
  return EM_FALSE;
}

bool listening = false;

}  // namespace

WebFront::WebFront(FrontFrame& front) : front_(front) {
  live = this;
  if (!listening) {
    listening = true;
    emscripten_set_deviceorientation_callback(nullptr, EM_TRUE, orientationEvent);
    emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, visibilityEvent);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, focusEvent);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, focusEvent);
  }
  EmscriptenVisibilityChangeEvent v{};
  if (emscripten_get_visibility_status(&v) == EMSCRIPTEN_RESULT_SUCCESS) hidden_ = v.hidden != 0;
}

WebFront::~WebFront() {
  if (live == this) live = nullptr;
}

void WebFront::onOrientation(double beta, double gamma) {
  tilt_ = tiltShare(beta, gamma, gallop_page_screen_angle());
}

void WebFront::onVisibility(bool hidden) {
  hidden_ = hidden;
  updateBackground();
}

void WebFront::onFocus(bool focused) {
  focused_ = focused;
  updateBackground();
}

void WebFront::updateBackground() {
  const bool away = hidden_ || !focused_ || upright_;
  if (away == front_.background()) return;
  front_.setBackground(away);
  gallop_page_background(away ? 1 : 0);
}

void WebFront::beforeFrame() {
  const bool upright = gallop_page_upright() != 0;
  if (upright != upright_) {
    upright_ = upright;
    updateBackground();
  }
  GameSession* session = front_.session();
  if (!session) return;
  World& world = session->world();
  const int wanted = world.store().getInt(progress::kIsTilt) == 1 ? 1 : 0;
  if (wanted != tiltWanted_) {
    tiltWanted_ = wanted;
    gallop_page_want_tilt(wanted);
  }
  if (tilt_ && !front_.background()) {
    front_.devices().feedTilt(world, *tilt_);
  }
}

void WebFront::drawOverlay(UiDraw& ui, int width, int height) {
  if (const int revision = gallop_page_notice_revision(); revision != noticeRevision_) {
    noticeRevision_ = revision;
    std::array<char, 512> buffer{};
    gallop_page_notice(buffer.data(), static_cast<int>(buffer.size()));
    const std::string problem = buffer.data();
    notice_ = problem.empty() ? std::string() : "Progress not saved: " + problem + "; the game keeps trying";
    gallop_page_notice_shown(notice_.c_str());
  }
  if (notice_.empty() || width <= 0 || height <= 0) return;
  GameSession* session = front_.session();
  if (!session) return;
  World& world = session->world();
  // Under the game's own notice of a refused save when that shows too.
  const bool below = !world.store().unsavedSummary().empty();
  const Vec2 canvas = canvasSize(world);
  const float boxWidth = std::min(1500.0F, canvas.x - 40.0F);
  const Rect box{(canvas.x - boxWidth) * 0.5F, below ? 66.0F : 4.0F, boxWidth, 58.0F};
  ui.beginPaint(width, height);
  ui.paintSprite("notice", box, Color::white());
  ui.paintText(notice_, {box.x + 28.0F, box.y + 6.0F, box.width - 56.0F, 46.0F}, 30.0F, TextAlign::Center,
               ui_style::kInk);
  ui.endPaint();
}

}  // namespace gallop
