#pragma once
// What the browser adds around the shared front-end frame, with the page (web/loader.js):
// - tilt steering from the page's device orientation (SDL has no sensor there), with the
//   player's tilt sensitivity;
// - the game goes to the background while the tab is hidden, the page has lost the focus or
//   a phone is held upright behind the "turn your phone" cover, and comes back after; this
//   happens in the page's own event, as the browser stops animation frames in a hidden tab;
// - the page's word that the browser refused to store the save, shown as a notice in the
//   game's own style while play goes on;
// - the page is told when tilt steering is chosen, so it can ask for the motion permission
//   at the next tap where the browser wants one.
#include <optional>
#include <string>

namespace gallop {

class FrontFrame;
class UiDraw;

class WebFront {
 public:
  // Listens to the page's events from now on; `front` must outlive this.
  explicit WebFront(FrontFrame& front);
  ~WebFront();
  WebFront(const WebFront&) = delete;
  WebFront& operator=(const WebFront&) = delete;

  // Once a frame before the front frame steps: tilt, the upright-phone cover, the page told
  // of the tilt setting.
  void beforeFrame();
  // After the front frame drew into the `width` × `height` framebuffer: the storage notice.
  void drawOverlay(UiDraw& ui, int width, int height);

  // The page's events (called from the browser's event handlers).
  void onOrientation(double beta, double gamma);
  void onVisibility(bool hidden);
  void onFocus(bool focused);

  // The notice shown now, empty for none (for tests through the page).
  const std::string& notice() const { return notice_; }

 private:
  void updateBackground();

  FrontFrame& front_;
  bool hidden_ = false;
  bool focused_ = true;
  bool upright_ = false;  // a phone held upright: the page covers the game
  std::optional<float> tilt_;  // the last reading's share, none before one arrives
  int tiltWanted_ = -1;   // what the page was last told
  int noticeRevision_ = -1;
  std::string notice_;
};

}  // namespace gallop
