#pragma once
// Draws the simulated networks' banners and full-screen ads, and the consent form, over the
// game, and lets the player close them: mouse, fingers, and the interface keys and buttons
// (Esc or B closes an ad or the form, Enter or A presses the focused choice, arrows or the
// d-pad move between choices).
#include <SDL.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/front/ui_action.h"
#include "platform/ui.h"

namespace gallop {

class World;
class UiDraw;
class GameSession;
struct SimulatedAds;

namespace ads {
struct SimBannerState;
}

// Canvas pixels one density-independent pixel of an ad size covers: the 1080-pixel canvas
// stands for a screen 540 dp high (a small tablet held sideways), so a 320 × 50 banner is
// 640 × 100 canvas pixels.
inline constexpr float kAdCanvasPerDp = 2.0F;

// What the overlay shows now, laid out on the canvas of one window.
struct AdOverlayLayout {
  enum class Control { Close, Skip, Creative, Consent, DoNotConsent, PrivacyPolicy, Banner };
  struct Target {
    Control control = Control::Close;
    Rect rect;
    const ads::SimBannerState* banner = nullptr;  // Banner targets
  };
  struct BannerAd {
    const ads::SimBannerState* state = nullptr;
    Rect rect;
    bool rectangle = false;
  };
  enum class Cover { None, FullScreen, Consent };

  Rect canvas;                   // the whole window, in canvas pixels
  std::vector<BannerAd> banners;  // banners the network shows now
  Cover cover = Cover::None;     // what takes every pointer and key
  long long coverShow = 0;       // tells one showing of a cover from the next
  // The full-screen ad.
  std::string network;
  std::string format;
  bool rewarded = false;
  bool appOpen = false;
  int secondsLeft = 0;    // rewarded: whole seconds until the reward is earned
  float played = 0.0F;    // share of the ad's length played, 0…1
  Rect card;              // the creative
  // Controls, topmost first: the cover's, or else the banners.
  std::vector<Target> targets;

  const Target* find(Control control) const;
  // The topmost control under a canvas point, or nullptr.
  const Target* at(Vec2 canvasPoint) const;
};

// Lays out what `ads` show now for a window of `windowSize` (any unit, as windowToCanvas).
AdOverlayLayout layoutAdOverlay(const SimulatedAds& ads, Vec2 windowSize);

// What a control of the overlay does when the player uses it (`banner` for Banner): the one
// way the player's answers reach the simulated networks and the consent form, so a replay
// gives them back the same way. Seen by the input tap as the command kAdControlCommand.
inline constexpr const char* kAdControlCommand = "ad";
void activateAdControl(World& world, const SimulatedAds& ads, AdOverlayLayout::Control control,
                       const ads::SimBannerState* banner);

class AdOverlay {
 public:
  explicit AdOverlay(GameSession& session);
  ~AdOverlay();
  // Pointer events while something of the overlay is under the pointer or a full-screen ad
  // covers the app; true when used (the game below does not see it).
  bool handleEvent(World& world, const SDL_Event& event, int windowW, int windowH);
  // True when the overlay took the action (a full-screen ad or the consent form is up).
  bool action(World& world, UiAction action);
  void draw(World& world, UiDraw& painter, int width, int height);

  // The control keys and the d-pad are on, if any.
  std::optional<AdOverlayLayout::Control> focused() const { return focus_; }

 private:
  void activate(World& world, const AdOverlayLayout::Target& target);
  void keepFocus(const AdOverlayLayout& layout);

  GameSession& session_;
  // Presses in progress, by pointer (the mouse is -1, fingers their id): a control acts
  // when the pointer that pressed it is let go over it.
  std::map<long long, AdOverlayLayout::Target> pressed_;
  std::optional<AdOverlayLayout::Control> focus_;
  std::optional<Vec2> hover_;  // the mouse, on the canvas
  AdOverlayLayout::Cover lastCover_ = AdOverlayLayout::Cover::None;
  long long lastCoverShow_ = 0;
};

}  // namespace gallop
