/*
 * Turns the present state of the simulated networks and the consent form into a layout of
 * rectangles and controls, and uses that layout for hit tests, key focus and painting alike. The
 * layout is built afresh in each event, action and draw call, so what is drawn and what can be
 * pressed come from the same rules. Between calls the overlay keeps just the presses in progress,
 * the focus, the mouse position and the last cover seen. keepFocus must run on a new layout before
 * the focus is read. The player's choices leave through activateAdControl, apart from dismissing
 * the consent form with the back key.
 */
#include "app/front/ad_overlay.h"

#include <algorithm>
#include <cmath>

#include "app/game_session.h"
#include "app/front/ui_draw.h"
#include "platform/ads/simulated_ads.h"
#include "platform/settings.h"
#include "platform/world.h"

namespace gallop {

namespace {

using Control = AdOverlayLayout::Control;
using Cover = AdOverlayLayout::Cover;

constexpr long long kMouse = -1;

// Sizes on the canvas.
constexpr float kCloseSize = 110.0F;
constexpr float kCornerMargin = 30.0F;
constexpr Vec2 kSkipSize{230.0F, 90.0F};
constexpr Vec2 kDialogSize{1180.0F, 720.0F};
constexpr Vec2 kChoiceSize{470.0F, 112.0F};

// The test creatives' look: light cards with a yellow "Test ad" badge, the way networks mark
// the ads they serve to test ad units.
constexpr Color kInk{0.13F, 0.14F, 0.16F, 1.0F};
constexpr Color kFrame{0.23F, 0.25F, 0.29F, 1.0F};
constexpr Color kPaper{0.97F, 0.97F, 0.96F, 1.0F};
constexpr Color kBadge{1.0F, 0.82F, 0.12F, 1.0F};
constexpr Color kAccent{0.11F, 0.45F, 0.91F, 1.0F};
constexpr Color kMuted{0.38F, 0.40F, 0.45F, 1.0F};
constexpr Color kBackdrop{0.06F, 0.08F, 0.10F, 1.0F};
constexpr Color kDim{0.0F, 0.0F, 0.0F, 0.62F};
constexpr Color kShadow{0.0F, 0.0F, 0.0F, 0.35F};

// A negative `by` grows the rectangle: paintFocus passes -10, which puts the ring 10 canvas pixels
// outside the control on each side.
Rect inset(const Rect& r, float by) { return {r.x + by, r.y + by, r.width - 2.0F * by, r.height - 2.0F * by}; }

// A `size` larger than `within` sticks out equally on both sides, as the offset turns negative.
Rect centred(const Rect& within, Vec2 size) {
  return {within.x + (within.width - size.x) * 0.5F, within.y + (within.height - size.y) * 0.5F, size.x, size.y};
}

// Where the network puts a view of `size` at `position` on the screen.
Rect placeBanner(const Rect& canvas, ads::AdSize size, ads::AdPosition position) {
  const float w = static_cast<float>(ads::adSizeWidth(size)) * kAdCanvasPerDp;
  const float h = static_cast<float>(ads::adSizeHeight(size)) * kAdCanvasPerDp;
  const float left = canvas.x;
  const float centre = canvas.x + (canvas.width - w) * 0.5F;
  const float right = canvas.x + canvas.width - w;
  // Canvas y grows upwards and a rectangle's y is its lower edge, so a view at the top starts its
  // own height below the canvas's upper edge.
  const float top = canvas.y + canvas.height - h;
  const float bottom = canvas.y;
  switch (position) {
    case ads::AdPosition::Top: return {centre, top, w, h};
    case ads::AdPosition::TopLeft: return {left, top, w, h};
    case ads::AdPosition::TopRight: return {right, top, w, h};
    case ads::AdPosition::Bottom: return {centre, bottom, w, h};
    case ads::AdPosition::BottomLeft: return {left, bottom, w, h};
    case ads::AdPosition::BottomRight: return {right, bottom, w, h};
    case ads::AdPosition::Center: return centred(canvas, {w, h});
  }
  // Reached for a value outside the enum; such a banner goes to the top centre.
  return {centre, top, w, h};
}

const char* formatName(ads::SimFullScreenKind kind) {
  switch (kind) {
    case ads::SimFullScreenKind::Interstitial: return "Interstitial";
    case ads::SimFullScreenKind::Rewarded: return "Rewarded video";
    case ads::SimFullScreenKind::AppOpen: return "App open";
  }
  return "Interstitial";
}

// Creatives and banners answer the pointer alone; the keys and the d-pad pass them by.
bool focusable(Control c) { return c != Control::Creative && c != Control::Banner; }

// Banners share one Control value, so the state pointer tells two of them apart. Rectangles are
// left out, so a press still counts when the window is resized before the release.
bool sameTarget(const AdOverlayLayout::Target& a, const AdOverlayLayout::Target& b) {
  return a.control == b.control && a.banner == b.banner;
}

}  // namespace

// The result points into `targets`, so it is good only while this layout lives and its list stays
// unchanged. With several banners the first match is the topmost.
const AdOverlayLayout::Target* AdOverlayLayout::find(Control control) const {
  for (const Target& t : targets) {
    if (t.control == control) return &t;
  }
  return nullptr;
}

// The first hit wins, so the order in which layoutAdOverlay adds the targets decides what lies on
// top.
const AdOverlayLayout::Target* AdOverlayLayout::at(Vec2 canvasPoint) const {
  for (const Target& t : targets) {
    if (t.rect.contains(canvasPoint)) return &t;
  }
  return nullptr;
}

// A full-screen ad comes before the consent form, and either comes before the banners. Each cover
// returns early, so banners under it stay in `banners` to be drawn but get no target to press.
AdOverlayLayout layoutAdOverlay(const SimulatedAds& ads, Vec2 windowSize) {
  AdOverlayLayout l;
  // Window y runs down and canvas y runs up, so the window's bottom left corner gives the canvas's
  // lowest point and its top right corner the highest.
  const Vec2 lo = windowToCanvas({0.0F, windowSize.y}, windowSize);
  const Vec2 hi = windowToCanvas({windowSize.x, 0.0F}, windowSize);
  l.canvas = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
  const Rect& c = l.canvas;

  if (ads.network) {
    for (const ads::SimBannerState* b : ads.network->banners()) {
      if (!b->visible || !b->hasAd) continue;
      // The state pointer is borrowed from the network, not copied; it also serves as the banner's
      // identity in sameTarget and activateAdControl.
      l.banners.push_back({b, placeBanner(c, b->size, b->position), b->size == ads::AdSize::MediumRectangle});
    }
  }

  // If both networks show an ad, the first one's is laid out. activateAdControl must keep the same
  // precedence, or the button would close the ad that is not seen.
  const auto first = ads.network ? ads.network->showing() : std::nullopt;
  const auto second = ads.secondNetwork ? ads.secondNetwork->showing() : std::nullopt;
  const bool consent = ads.consent && ads.consent->formShowing();
  const Rect closeRect{c.x + c.width - kCornerMargin - kCloseSize, c.y + c.height - kCornerMargin - kCloseSize,
                       kCloseSize, kCloseSize};

  if (first || second) {
    l.cover = Cover::FullScreen;
    double played = 0.0;
    double length = 0.0;
    // A running count, so two ads in a row give different numbers although the cover is the same
    // kind; keepFocus relies on this to start afresh.
    l.coverShow = first ? ads.network->stats().shows
                        : static_cast<long long>(ads.secondNetwork->stats().showRequests.size());
    if (first) {
      const ads::SimFullScreenKind kind = first.value_or(ads::SimFullScreenKind::Interstitial);
      l.network = ads::SimulatedAdNetwork::kName;
      l.format = formatName(kind);
      l.rewarded = kind == ads::SimFullScreenKind::Rewarded;
      l.appOpen = kind == ads::SimFullScreenKind::AppOpen;
      played = ads.network->showingSeconds();
      length = ads.network->settings().displaySeconds;
    } else {
      l.network = ads::SimulatedSecondNetwork::kName;
      l.rewarded = second.value_or("") == ads::SimulatedSecondNetwork::kRewardedPlacement;
      l.format = l.rewarded ? "Rewarded video" : "Interstitial";
      played = ads.secondNetwork->showingSeconds();
      length = ads.secondNetwork->settings().displaySeconds;
    }
    // The networks count the reward as earned once the ad's whole length has played.
    const double left = length - played;
    // An ad 5 s long with 2 s played gives 0.4. A length of zero counts as fully played, which
    // also keeps it out of the division.
    l.played = length > 0.0 ? static_cast<float>(std::clamp(played / length, 0.0, 1.0)) : 1.0F;
    // Rounded up, so 3.8 s left reads 4 and the count does not reach 0 before the reward is due.
    // The 1e-9 absorbs rounding errors: a hair over 3 s reads 3, not 4. Ads without a reward get 0
    // at once.
    l.secondsLeft = l.rewarded && left > 1e-9 ? std::max(1, static_cast<int>(std::ceil(left - 1e-9))) : 0;
    // Leaves a strip on both sides as wide as the close button and its margins, 2 × (110 + 60) =
    // 340. On a 1920 × 1080 canvas 1580 would remain, so the cap makes the card 1400 wide; its
    // height is 756.
    const float cardW = std::min(c.width - 2.0F * (kCloseSize + 2.0F * kCornerMargin), 1400.0F);
    l.card = centred(c, {cardW, std::min(c.height * 0.7F, 760.0F)});
    // Exactly one of Skip and Close exists at a time: Skip while a reward is still being earned,
    // Close otherwise.
    if (l.secondsLeft > 0) {
      l.targets.push_back({Control::Skip,
                           {c.x + c.width - kCornerMargin - kSkipSize.x, c.y + c.height - kCornerMargin - kSkipSize.y,
                            kSkipSize.x, kSkipSize.y}});
    } else {
      l.targets.push_back({Control::Close, closeRect});
    }
    // Comes after the button so that the button wins where the two overlap. The second network's
    // ads get no creative target, so a press on their card does nothing.
    if (first) l.targets.push_back({Control::Creative, l.card});
    return l;
  }

  if (consent) {
    l.cover = Cover::Consent;
    l.coverShow = ads.consent->stats().formShows;
    const Rect dialog = centred(c, kDialogSize);
    const float rowY = dialog.y + 150.0F;
    const float gap = 40.0F;
    // Centres the pair of choices: 1180 − 2 × 470 − 40 leaves 200, so 100 on each side of the
    // dialog.
    const float rowX = dialog.x + (dialog.width - 2.0F * kChoiceSize.x - gap) * 0.5F;
    // Focus moves in this order: the two choices side by side, then the link under them.
    l.targets.push_back({Control::DoNotConsent, {rowX, rowY, kChoiceSize.x, kChoiceSize.y}});
    l.targets.push_back({Control::Consent, {rowX + kChoiceSize.x + gap, rowY, kChoiceSize.x, kChoiceSize.y}});
    l.targets.push_back({Control::PrivacyPolicy, {dialog.x + (dialog.width - 360.0F) * 0.5F, dialog.y + 40.0F, 360.0F, 80.0F}});
    l.card = dialog;
    return l;
  }

  // Banners take the pointer where they lie; later views lie over earlier ones.
  for (auto it = l.banners.rbegin(); it != l.banners.rend(); ++it) {
    l.targets.push_back({Control::Banner, it->rect, it->state});
  }
  return l;
}

AdOverlay::AdOverlay(GameSession& session) : session_(session) {}
AdOverlay::~AdOverlay() = default;

// Brings the focus and the presses in line with what is shown now. A new cover, or a new showing
// of the same kind, starts afresh; otherwise the player's focus is kept as long as its control is
// still there.
void AdOverlay::keepFocus(const AdOverlayLayout& layout) {
  if (layout.cover != lastCover_ || layout.coverShow != lastCoverShow_) {
    lastCover_ = layout.cover;
    lastCoverShow_ = layout.coverShow;
    // A press begun before the change must not act on a control of the new cover that happens to
    // lie at the same spot.
    pressed_.clear();
    focus_.reset();
    // Enter answers with the form's main choice; an ad's close is one key away.
    if (layout.cover == Cover::Consent) focus_ = Control::Consent;
  }
  if (layout.cover == Cover::None) {
    focus_.reset();
    return;
  }
  // Happens when a rewarded ad reaches its end: Skip gives way to Close, and the line below then
  // moves the focus there.
  if (focus_ && !layout.find(*focus_)) focus_.reset();
  // Skip never gets the focus by itself, so Enter does not throw away a reward unless the player
  // has moved to Skip first.
  if (!focus_ && layout.cover == Cover::FullScreen && layout.find(Control::Close)) focus_ = Control::Close;
}

void AdOverlay::activate(World& world, const AdOverlayLayout::Target& target) {
  activateAdControl(world, session_.ads(), target.control, target.banner);
}

void activateAdControl(World& world, const SimulatedAds& ads, AdOverlayLayout::Control control,
                       const ads::SimBannerState* banner) {
  // A replay knows a banner by its place among the network's banners.
  int bannerIndex = -1;
  // The index stays -1 for the other controls and for a banner that is no longer in the network's
  // list.
  if (banner && ads.network) {
    const auto all = ads.network->banners();
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i] == banner) bannerIndex = static_cast<int>(i);
    }
  }
  // Built before the switch and alive until the function returns, so whatever the control sets off
  // happens inside this scope. The control travels as its enumerator's number, so reordering
  // Control changes what that number means.
  const Input::Scope input(world.input(), InputKind::Command, kAdControlCommand, {}, static_cast<float>(bannerIndex),
                           static_cast<int>(control));
  switch (control) {
    case Control::Close:
    case Control::Skip:
      // Skip and Close do the same here; the difference in the reward comes from how long the ad
      // has played. With no ad showing, nothing happens.
      if (ads.network && ads.network->showing()) {
        ads.network->closeShowing();
      } else if (ads.secondNetwork && ads.secondNetwork->showing()) {
        ads.secondNetwork->closeShowing();
      }
      break;
    case Control::Creative:
      if (ads.network) ads.network->clickShowing();
      break;
    case Control::Banner:
      if (ads.network) ads.network->clickBanner(banner);
      break;
    case Control::Consent:
      if (ads.consent) ads.consent->answerForm(ads::FormAnswer::Consent);
      break;
    case Control::DoNotConsent:
      if (ads.consent) ads.consent->answerForm(ads::FormAnswer::DoNotConsent);
      break;
    case Control::PrivacyPolicy:
      if (const Settings* settings = world.service<Settings>()) {
        world.pages().open(settings->pages.privacy_page);
      } else {
        world.log().errorOnce("Ad overlay: no settings to take the privacy page from");
      }
      break;
  }
}

bool AdOverlay::handleEvent(World& world, const SDL_Event& event, int windowW, int windowH) {
  // At least 1 each way, so a window without a size does not bring zero into the conversion to the
  // canvas.
  const Vec2 windowSize{static_cast<float>(std::max(windowW, 1)), static_cast<float>(std::max(windowH, 1))};
  long long pointer = kMouse;
  Vec2 at{0.0F, 0.0F};
  enum class Kind { Down, Up, Move, Other } kind = Kind::Other;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Fingers come as finger events; SDL's mouse copies of them would press twice.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) {
        // Goes on as Other instead of returning, so a cover still swallows right clicks and SDL's
        // copies of finger presses.
        kind = Kind::Other;
        break;
      }
      kind = event.type == SDL_MOUSEBUTTONDOWN ? Kind::Down : Kind::Up;
      at = {static_cast<float>(event.button.x), static_cast<float>(event.button.y)};
      break;
    case SDL_MOUSEMOTION:
      kind = event.motion.which == SDL_TOUCH_MOUSEID ? Kind::Other : Kind::Move;
      at = {static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)};
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
      kind = event.type == SDL_FINGERDOWN ? Kind::Down : event.type == SDL_FINGERUP ? Kind::Up : Kind::Move;
      pointer = static_cast<long long>(event.tfinger.fingerId);
      // SDL gives finger positions as shares of the window, 0 to 1, whereas the mouse comes in
      // pixels: 0.5 in a window 1280 wide is 640.
      at = {event.tfinger.x * windowSize.x, event.tfinger.y * windowSize.y};
      break;
    // Carries no position of use here, so the kind stays Other: swallowed under a cover, left to
    // the game otherwise.
    case SDL_MOUSEWHEEL:
    case SDL_MULTIGESTURE:
      break;
    default:
      return false;  // keys, controllers and window events are not the overlay's
  }

  const AdOverlayLayout layout = layoutAdOverlay(session_.ads(), windowSize);
  keepFocus(layout);
  const bool covered = layout.cover != Cover::None;
  const Vec2 canvasPoint = windowToCanvas(at, windowSize);
  // Fingers leave no hover behind, as they are not over anything once lifted.
  if (pointer == kMouse && kind != Kind::Other) hover_ = canvasPoint;
  switch (kind) {
    case Kind::Down:
      if (const AdOverlayLayout::Target* t = layout.at(canvasPoint)) {
        // A copy, since the layout ends with this call while the press lasts until the release.
        pressed_[pointer] = *t;
        return true;
      }
      return covered;
    case Kind::Up: {
      auto it = pressed_.find(pointer);
      if (it == pressed_.end()) {
        // A press the game took before the cover came keeps its release, so nothing stays
        // held under the ad.
        return false;
      }
      // Copied out first, because erasing the entry invalidates the iterator.
      const AdOverlayLayout::Target pressed = it->second;
      pressed_.erase(it);
      const AdOverlayLayout::Target* t = layout.at(canvasPoint);
      // Sliding off before letting go cancels the press, and so does letting go over another
      // banner. The release is used up either way, since the overlay took the press.
      if (t && sameTarget(*t, pressed)) activate(world, *t);
      return true;
    }
    case Kind::Move:
      // A drag that began on a banner stays with the overlay even after it leaves the banner, so
      // the game does not see a move without its press.
      return covered || pressed_.count(pointer) > 0;
    case Kind::Other:
      return covered;
  }
  return covered;
}

bool AdOverlay::action(World& world, UiAction action) {
  // Keys need to know which controls exist, not where they lie, so a fixed canvas size serves. The
  // cover and its show number do not depend on the size, so keepFocus sees the same showing as in
  // the other calls.
  const AdOverlayLayout layout = layoutAdOverlay(session_.ads(), {kCanvasWidth, kCanvasHeight});
  keepFocus(layout);
  if (layout.cover == Cover::None) return false;
  switch (action) {
    case UiAction::Back:
      // The phone's back key: an ad closes (a rewarded one before its end earns nothing), the
      // consent form closes unanswered.
      if (layout.cover == Cover::FullScreen) {
        if (const auto* t = layout.find(Control::Close)) {
          activate(world, *t);
        } else if (const auto* s = layout.find(Control::Skip)) {
          activate(world, *s);
        }
      } else if (const SimulatedAds& ads = session_.ads(); ads.consent) {
        ads.consent->answerForm(ads::FormAnswer::Dismiss);
      }
      return true;
    case UiAction::Confirm:
      if (focus_) {
        if (const auto* t = layout.find(*focus_)) activate(world, *t);
      }
      // Used up even without a focus, for instance during a rewarded ad's countdown, so the key
      // does not reach the game under the cover.
      return true;
    case UiAction::Up:
    case UiAction::Down:
    case UiAction::Left:
    case UiAction::Right:
    case UiAction::Next:
    case UiAction::Previous: {
      std::vector<Control> order;
      for (const auto& t : layout.targets) {
        if (focusable(t.control)) order.push_back(t.control);
      }
      if (order.empty()) return true;
      const bool forward = action == UiAction::Down || action == UiAction::Right || action == UiAction::Next;
      const auto it = focus_ ? std::find(order.begin(), order.end(), *focus_) : order.end();
      const int n = static_cast<int>(order.size());
      // With no focus yet, forward starts at -1 and lands on the first control; backward starts at
      // 0 and wraps to the last.
      int i = it == order.end() ? (forward ? -1 : 0) : static_cast<int>(it - order.begin());
      // The remainder of a negative number is negative in C++, hence the added n. On the consent
      // form with its three controls, one step back from index 0 gives (-1 + 3) % 3 = 2, the
      // privacy link.
      i = ((i + (forward ? 1 : -1)) % n + n) % n;
      focus_ = order[static_cast<std::size_t>(i)];
      return true;
    }
    case UiAction::Pause:
    case UiAction::Settings:
      return true;  // nothing to pause or set behind an ad or the form
  }
  return true;
}

namespace {

void paintBadge(UiDraw& p, const Rect& r, float size) {
  p.paintSprite("panel", r, kBadge);
  p.paintText("Test ad", inset(r, 4.0F), size, TextAlign::Center, kInk);
}

void paintBanner(UiDraw& p, const AdOverlayLayout::BannerAd& b) {
  const Rect& r = b.rect;
  p.paintSprite("panel", r, kFrame);
  const Rect paper = inset(r, 4.0F);
  p.paintSprite("panel", paper, kPaper);
  const std::string size = std::to_string(ads::adSizeWidth(b.state->size)) + " × " +
                           std::to_string(ads::adSizeHeight(b.state->size));
  if (!b.rectangle) {
    // A 320 × 50 banner is 640 × 100 here and its paper 632 × 92, so the badge takes 170 and the
    // text gets 632 − 170 − 40 = 422.
    const Rect badge{paper.x, paper.y, 170.0F, paper.height};
    paintBadge(p, badge, 30.0F);
    const Rect text{badge.x + badge.width + 20.0F, paper.y, paper.width - badge.width - 40.0F, paper.height};
    p.paintText(std::string(ads::SimulatedAdNetwork::kName) + " test banner  " + size, text, 32.0F, TextAlign::Left,
                kInk);
    return;
  }
  // The badge sits in the top left corner of the paper. The lines below are placed from the bottom
  // up, the lower two texts at shares of the paper's height or a fixed 30 above its edge.
  const Rect badge{paper.x, paper.y + paper.height - 64.0F, 190.0F, 64.0F};
  paintBadge(p, badge, 32.0F);
  const Rect title{paper.x + 20.0F, paper.y + paper.height * 0.45F, paper.width - 40.0F, 110.0F};
  p.paintText(ads::SimulatedAdNetwork::kName, title, 96.0F, TextAlign::Center, kAccent, true);
  const Rect line{paper.x + 20.0F, paper.y + paper.height * 0.28F, paper.width - 40.0F, 56.0F};
  p.paintText("Medium rectangle test ad", line, 38.0F, TextAlign::Center, kInk);
  const Rect small{paper.x + 20.0F, paper.y + 30.0F, paper.width - 40.0F, 48.0F};
  p.paintText(size, small, 32.0F, TextAlign::Center, kMuted);
}

// How the controls look this frame: the focused one ringed, the one under the mouse lighter,
// the one held down darker.
struct Looks {
  std::optional<Control> focus;
  std::optional<Control> hover;
  std::optional<Control> pressed;

  // An empty optional compares unequal to any control, so with nothing held or hovered the base
  // colour comes back as it is.
  Color fill(Control c, Color base) const {
    // Held wins over hovered, as the mouse is normally over the control it holds.
    const float k = pressed == c ? 0.8F : hover == c ? 1.12F : 1.0F;
    // Lightening may pass full brightness: the close button's 0.95 × 1.12 is 1.064 and is cut to
    // 1. The alpha is kept, so a see-through button stays so.
    return {std::min(base.r * k, 1.0F), std::min(base.g * k, 1.0F), std::min(base.b * k, 1.0F), base.a};
  }
};

void paintFocus(UiDraw& p, const Rect& r) { p.paintSprite("focus_ring", inset(r, -10.0F), kAccent); }

// Paints from back to front: backdrop, card, progress bar, then the status and the button over
// them. The order of the calls is what stacks them.
void paintFullScreen(UiDraw& p, const AdOverlayLayout& l, const Looks& looks) {
  p.paintSprite("panel", l.canvas, kBackdrop);
  const Rect& card = l.card;
  // Shifted right and down; down is minus because canvas y grows upwards.
  p.paintSprite("panel", Rect{card.x + 10.0F, card.y - 14.0F, card.width, card.height}, kShadow);
  p.paintSprite("panel", card, kPaper);
  const Rect band{card.x, card.y + card.height - 150.0F, card.width, 150.0F};
  p.paintSprite("panel", band, kAccent);
  paintBadge(p, Rect{band.x + 30.0F, band.y + 40.0F, 230.0F, 72.0F}, 40.0F);
  p.paintText(l.network, Rect{band.x + 300.0F, band.y, band.width - 330.0F, band.height}, 64.0F, TextAlign::Left,
              Color::white(), true);
  p.paintSprite("horseshoe", centred(Rect{card.x, card.y + card.height * 0.36F, card.width, card.height * 0.34F},
                                     {170.0F, 170.0F}),
                kAccent);
  p.paintText(l.format + " test ad", Rect{card.x + 40.0F, card.y + card.height * 0.2F, card.width - 80.0F, 80.0F},
              56.0F, TextAlign::Center, kInk, true);
  const char* hint = l.rewarded        ? (l.secondsLeft > 0 ? "Watch to the end to earn the reward."
                                                            : "Reward earned. Close the ad to collect it.")
                     : l.appOpen     ? "Welcome back. Close the ad to go on with the game."
                                     : "This test ad stands for a real one. Close it to go back to the game.";
  p.paintText(hint, Rect{card.x + 40.0F, card.y + 40.0F, card.width - 80.0F, 90.0F}, 36.0F, TextAlign::Center, kMuted);
  // How much of the ad has played, as a video player shows it.
  const Rect track{card.x, card.y, card.width, 12.0F};
  p.paintSprite("panel", track, Color{0.82F, 0.84F, 0.87F, 1.0F});
  // The bar grows from the left edge; at `played` 0.4 on a card 1400 wide it covers 560.
  p.paintSprite("panel", Rect{track.x, track.y, track.width * l.played, track.height}, kAccent);

  const Rect& c = l.canvas;
  if (l.rewarded) {
    const std::string status =
        l.secondsLeft > 0 ? "Reward in " + std::to_string(l.secondsLeft) + " s" : std::string("Reward earned");
    // In the top left corner, level with the button in the top right one.
    p.paintText(status, Rect{c.x + kCornerMargin, c.y + c.height - kCornerMargin - 90.0F, 600.0F, 90.0F}, 48.0F,
                TextAlign::Left, l.secondsLeft > 0 ? Color::white() : kBadge, true);
  }
  if (const auto* t = l.find(Control::Close)) {
    p.paintSprite("panel", t->rect, looks.fill(Control::Close, Color{0.95F, 0.95F, 0.95F, 1.0F}));
    p.paintText("×", t->rect, 96.0F, TextAlign::Center, kInk, true);
    if (looks.focus == Control::Close) paintFocus(p, t->rect);
  }
  if (const auto* t = l.find(Control::Skip)) {
    p.paintSprite("panel", t->rect, looks.fill(Control::Skip, Color{0.6F, 0.6F, 0.6F, 0.45F}));
    p.paintText("Skip", t->rect, 44.0F, TextAlign::Center, Color::white());
  }
}

void paintConsent(UiDraw& p, const AdOverlayLayout& l, const Looks& looks) {
  p.paintSprite("dim", l.canvas, kDim);
  const Rect d = centred(l.canvas, kDialogSize);
  p.paintSprite("panel", Rect{d.x + 12.0F, d.y - 16.0F, d.width, d.height}, kShadow);
  p.paintSprite("panel", d, Color::white());
  // The texts are measured down from this edge, while layoutAdOverlay places the buttons up from
  // the dialog's bottom. A change to the dialog's height moves the two groups apart or together.
  const float top = d.y + d.height;
  p.paintText("Test form", Rect{d.x + 40.0F, top - 80.0F, 300.0F, 50.0F}, 30.0F, TextAlign::Left, kMuted);
  p.paintText("Gallop asks for your consent to use your personal data",
              Rect{d.x + 60.0F, top - 240.0F, d.width - 120.0F, 150.0F}, 52.0F, TextAlign::Center, kInk, true);
  p.paintText("With your consent, we and our ad partners use data from this device to show you ads that suit you "
              "and to measure how they do. Without it you still see ads, chosen without your data.",
              Rect{d.x + 70.0F, top - 430.0F, d.width - 140.0F, 170.0F}, 34.0F, TextAlign::Center, kMuted);
  // Paints the layout's own targets, so each button appears just where it can be pressed.
  for (const auto& t : l.targets) {
    switch (t.control) {
      case Control::Consent:
        p.paintSprite("panel", t.rect, looks.fill(t.control, kAccent));
        p.paintText("Consent", t.rect, 44.0F, TextAlign::Center, Color::white(), true);
        break;
      case Control::DoNotConsent:
        // A full accent panel with a paler one 4 canvas pixels inside it leaves an outline.
        p.paintSprite("panel", t.rect, kAccent);
        p.paintSprite("panel", inset(t.rect, 4.0F), looks.fill(t.control, Color{0.94F, 0.96F, 1.0F, 1.0F}));
        p.paintText("Do not consent", t.rect, 44.0F, TextAlign::Center, kAccent, true);
        break;
      case Control::PrivacyPolicy:
        p.paintText("Privacy policy", t.rect, 36.0F, TextAlign::Center, looks.fill(t.control, kAccent));
        break;
      default: break;
    }
    if (looks.focus == t.control) paintFocus(p, t.rect);
  }
}

}  // namespace

void AdOverlay::draw(World& /*world*/, UiDraw& painter, int width, int height) {
  if (width <= 0 || height <= 0) return;
  const AdOverlayLayout layout =
      layoutAdOverlay(session_.ads(), {static_cast<float>(width), static_cast<float>(height)});
  // Needed here too, so that a cover that has just come up shows its default focus before any
  // input arrives.
  keepFocus(layout);
  if (layout.banners.empty() && layout.cover == Cover::None) return;
  Looks looks;
  looks.focus = focus_;
  if (hover_) {
    // The stored position is matched against this frame's layout, so a control that appears under
    // a resting mouse lights up without a move.
    if (const auto* t = layout.at(*hover_)) looks.hover = t->control;
  }
  // With several presses at once the lowest pointer id is shown, which puts the mouse's -1 ahead
  // of the fingers. The control stays dark until the release, even if the pointer has slid off it.
  if (!pressed_.empty()) looks.pressed = pressed_.begin()->second.control;
  painter.beginPaint(width, height);
  // Banners come first so that the consent form's dimming or the ad's backdrop lies over them.
  for (const auto& b : layout.banners) paintBanner(painter, b);
  if (layout.cover == Cover::Consent) paintConsent(painter, layout, looks);
  if (layout.cover == Cover::FullScreen) paintFullScreen(painter, layout, looks);
  painter.endPaint();
}

}  // namespace gallop
