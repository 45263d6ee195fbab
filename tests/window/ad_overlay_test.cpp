// The ads and the consent form as the player meets them in a window: drawn over the game,
// closed by a click, a tap or a key, and what that does to the game and the coins.
#include <gtest/gtest.h>

#include <functional>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "ads/ads_manager.h"
#include "app/game_session.h"
#include "app/script.h"
#include "app/front/ad_overlay.h"
#include "app/front/mixer_audio.h"
#include "app/desktop/window_runner.h"
#include "platform/settings.h"
#include "platform/world.h"
#include "support/temp_dir.h"
#include "window/window_support.h"

namespace gallop::test {
namespace {

using Control = AdOverlayLayout::Control;

constexpr int kWindowW = 960;
constexpr int kWindowH = 540;

// A window session nobody automates: full-screen ads and the consent form wait for the
// player, as when someone plays. Every ad fills and shows, so each case meets its ad.
SessionOptions playerSave(const std::filesystem::path& store) {
  SessionOptions s = playerSession(11);
  s.storePath = store;
  return s;
}

// Where a canvas rect lies in the picture, in whole pixels.
struct PixelRect {
  int x0, y0, x1, y1;
};
PixelRect toPixels(const Rect& r) {
  const Vec2 size{static_cast<float>(kWindowW), static_cast<float>(kWindowH)};
  const Vec2 a = canvasToWindow({r.x, r.y + r.height}, size);
  const Vec2 b = canvasToWindow({r.x + r.width, r.y}, size);
  return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(b.x), static_cast<int>(b.y)};
}

// Share of the pixels of `r` (shrunk by `margin` pixels) for which `pred` holds.
double share(const Image& img, PixelRect r, const std::function<bool(Rgb)>& pred, int margin = 2) {
  long long hit = 0, n = 0;
  for (int y = std::max(0, r.y0 + margin); y < std::min(img.height, r.y1 - margin); ++y) {
    for (int x = std::max(0, r.x0 + margin); x < std::min(img.width, r.x1 - margin); ++x) {
      hit += pred(img.at(x, y)) ? 1 : 0;
      ++n;
    }
  }
  return n ? static_cast<double>(hit) / static_cast<double>(n) : 0.0;
}

// The test creatives are light paper with dark lettering and a yellow badge.
bool paper(Rgb c) { return c.r > 225 && c.g > 225 && c.b > 220; }
bool ink(Rgb c) { return c.r < 90 && c.g < 90 && c.b < 100; }
bool badge(Rgb c) { return c.r > 220 && c.g > 170 && c.b < 90; }

// A stand-in for the desktop's xdg-open, first on PATH while it lives: it notes its
// arguments ("count|first").
class FakeBrowser {
 public:
  explicit FakeBrowser(const TempDir& dir) : out_(dir / "opened.txt") {
    const auto bin = dir / "bin";
    std::filesystem::create_directories(bin);
    writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + out_.string() + ".tmp\"\nmv \"" +
                                    out_.string() + ".tmp\" \"" + out_.string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* old = std::getenv("PATH");
    saved_ = old ? old : "";
    setenv("PATH", (bin.string() + ":" + saved_).c_str(), 1);
  }
  FakeBrowser(const FakeBrowser&) = delete;
  FakeBrowser& operator=(const FakeBrowser&) = delete;
  ~FakeBrowser() { setenv("PATH", saved_.c_str(), 1); }

  // What the last start received, once it has run; empty when it never ran.
  std::string received() {
    for (int i = 0; i < 300 && !std::filesystem::exists(out_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::string got = readFile(out_);
    std::filesystem::remove(out_);
    return got;
  }

 private:
  std::filesystem::path out_;
  std::string saved_;
};

class AdOverlayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(game_.open(testWindow(kWindowW, kWindowH), playerSave(dir_ / "save.db"), error, everyAdFills))
        << error;
  }

  World& world() { return game_.world(); }
  const SimulatedAds& ads() { return game_.session().ads(); }
  AdOverlayLayout layout() {
    return layoutAdOverlay(ads(), {static_cast<float>(kWindowW), static_cast<float>(kWindowH)});
  }
  void frames(int n) { game_.frames(n); }
  // Frames until `done` holds; false after `limit` frames.
  bool framesUntil(const std::function<bool()>& done, int limit = 600) { return game_.framesUntil(done, limit); }
  int script(const std::string& text) { return game_.script(text); }
  Image picture(const std::string& artifactName) {
    const Picture p = runner().capture();
    std::string error;
    EXPECT_TRUE(savePng(p, artifact(artifactName).string(), error)) << error;
    return Image{p.width, p.height, p.rgba};
  }
  Vec2 windowPoint(Vec2 canvasPoint) {
    return canvasToWindow(canvasPoint, {static_cast<float>(kWindowW), static_cast<float>(kWindowH)});
  }
  // A left click at a canvas point, as the mouse sends it, then one frame.
  void click(Vec2 canvasPoint) {
    for (const bool down : {true, false}) push(mouseButtonEvent(runner().window(), windowPoint(canvasPoint), down));
    frames(1);
  }
  // A finger's tap at a canvas point, then one frame.
  void tap(Vec2 canvasPoint) {
    const Vec2 size{static_cast<float>(kWindowW), static_cast<float>(kWindowH)};
    for (Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) push(fingerEvent(type, 7, windowPoint(canvasPoint), size));
    frames(1);
  }
  void key(SDL_Keycode sym) {
    for (const bool down : {true, false}) push(keyEvent(runner().window(), sym, down));
    frames(1);
  }
  void windowEvent(Uint8 event) {
    push(test::windowEvent(runner().window(), event));
    frames(1);
  }
  void press(Control control, bool byFinger = false) {
    const AdOverlayLayout l = layout();
    const AdOverlayLayout::Target* t = l.find(control);
    ASSERT_TRUE(t) << "no such control on screen";
    byFinger ? tap(t->rect.center()) : click(t->rect.center());
  }
  // Answers the consent form with a click and waits for the menu.
  void toTheMenu() {
    ASSERT_TRUE(framesUntil([&] { return ads().consent->formShowing(); }));
    press(Control::Consent);
    ASSERT_EQ(script("until-scene menu 30\nframes 30\n"), 0);
  }
  // Every loaded ad has arrived (the loads start about a second into the run).
  void waitForLoads() {
    ASSERT_TRUE(framesUntil([&] {
      AdsManager* m = AdsManager::Instance();
      return m && m->interstitial && m->_rewardedAd && ads().secondNetwork->ready(ads::SimulatedSecondNetwork::kRewardedPlacement);
    }));
  }
  std::vector<std::string> logFrom(std::size_t from) {
    const auto texts = world().log().texts();
    return {texts.begin() + static_cast<std::ptrdiff_t>(std::min(from, texts.size())), texts.end()};
  }
  static bool holds(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  WindowRunner& runner() { return game_.runner(); }

  TempDir dir_;
  WindowSession game_;
};

// The consent form waits for the player; the choice made in the dialog, by mouse or finger,
// is the one the consent service records, and the form does not come back once answered.
TEST_F(AdOverlayWindowTest, ConsentDialogChoiceReachesTheConsentService) {
  ASSERT_TRUE(framesUntil([&] { return ads().consent->formShowing(); }));
  frames(120);  // two seconds: a headless user would have answered by now
  ASSERT_TRUE(ads().consent->formShowing()) << "the form answered itself in a window";
  const Image form = picture("consent-form.png");
  const AdOverlayLayout l = layout();
  ASSERT_EQ(l.cover, AdOverlayLayout::Cover::Consent);
  // The main choice is a blue button with white lettering; the other choice is white with blue.
  const auto blue = [](Rgb c) { return c.b > 180 && c.r < 80; };
  EXPECT_GT(share(form, toPixels(l.find(Control::Consent)->rect), blue, 6), 0.6);
  EXPECT_GT(share(form, toPixels(l.find(Control::Consent)->rect), paper, 6), 0.03) << "no label";
  EXPECT_GT(share(form, toPixels(l.find(Control::DoNotConsent)->rect), paper, 6), 0.6);
  // The dialog is white; the game around it is dimmed.
  EXPECT_GT(share(form, toPixels(l.card), paper, 8), 0.5);
  EXPECT_LT(share(form, PixelRect{0, 0, kWindowW, 40}, paper, 0), 0.05);

  // A click on the dim backdrop is no answer.
  click({l.canvas.x + 20.0F, l.canvas.y + 20.0F});
  EXPECT_TRUE(ads().consent->formShowing());

  // Either choice is an answer: the status is obtained and the form is not shown again.
  press(Control::DoNotConsent, /*byFinger=*/true);
  EXPECT_FALSE(ads().consent->formShowing());
  frames(120);
  EXPECT_EQ(ads().consent->stats().answers, std::vector<ads::FormAnswer>{ads::FormAnswer::DoNotConsent});
  EXPECT_EQ(ads().consent->consentStatus(), ads::ConsentStatus::Obtained);
  EXPECT_EQ(ads().consent->stats().formShows, 1);
  EXPECT_EQ(layout().cover, AdOverlayLayout::Cover::None);
}

// The policy opens in the desktop's browser, through the launcher the menu's pages use.
TEST_F(AdOverlayWindowTest, ConsentDialogLinksToThePrivacyPolicy) {
  FakeBrowser browser(dir_);
  ASSERT_TRUE(framesUntil([&] { return ads().consent->formShowing(); }));
  press(Control::PrivacyPolicy);
  const Settings* settings = world().service<Settings>();
  ASSERT_TRUE(settings);
  EXPECT_EQ(browser.received(), "1|" + settings->pages.privacy_page);
  EXPECT_EQ(world().pages().opened(), std::vector<std::string>{settings->pages.privacy_page});
  EXPECT_TRUE(ads().consent->formShowing()) << "reading the policy answers nothing";
  press(Control::Consent);
  EXPECT_EQ(ads().consent->stats().answers, std::vector<ads::FormAnswer>{ads::FormAnswer::Consent});
}

// In a window the menu's pages open in the desktop's browser (xdg-open, the address its one
// argument); a headless run of the same menu only logs them.
TEST_F(AdOverlayWindowTest, MenuPagesOpenInTheDesktopsBrowser) {
  FakeBrowser browser(dir_);
  toTheMenu();
  const Settings* settings = world().service<Settings>();
  ASSERT_TRUE(settings);
  const std::pair<const char*, std::string> pages[] = {
      {"Rate", settings->pages.store_page},
      {"More", settings->pages.developer_page},
      {"Privacy", settings->pages.privacy_page},
  };
  for (const auto& [button, url] : pages) {
    SCOPED_TRACE(button);
    ASSERT_EQ(script(std::string("menu ") + button + "\nframes 2\n"), 0);
    EXPECT_EQ(browser.received(), "1|" + url);
  }

  std::string error;
  auto other = GameSession::open(testSession(), error);
  ASSERT_TRUE(other) << error;
  EXPECT_TRUE(other->world().pages().open(settings->pages.privacy_page));
  EXPECT_EQ(other->world().pages().opened(), std::vector<std::string>{settings->pages.privacy_page});
  EXPECT_EQ(browser.received(), "") << "a headless run started the browser";
}

// The banner is drawn exactly where the network puts it, only while the service shows it,
// and a click on it is the banner's (the menu under it does not get it).
TEST_F(AdOverlayWindowTest, BannersAreDrawnWhereAndWhileTheServiceShowsThem) {
  toTheMenu();
  AdsManager* service = AdsManager::Instance();
  ASSERT_TRUE(service && service->bannerView && service->rectanglebanner);
  ASSERT_TRUE(framesUntil([&] { return !layout().banners.empty(); })) << "the menu shows no banner";

  // Placements on the canvas: a 320 × 50 banner at the top centre or top left, a 300 × 250
  // rectangle at the bottom left, 2 canvas pixels to the dp.
  const Vec2 canvas = canvasSizeFor({static_cast<float>(kWindowW), static_cast<float>(kWindowH)});
  const PixelRect topCentre = toPixels({(canvas.x - 640.0F) * 0.5F, canvas.y - 100.0F, 640.0F, 100.0F});
  const PixelRect topLeft = toPixels({0.0F, canvas.y - 100.0F, 640.0F, 100.0F});
  const PixelRect bottomLeft = toPixels({0.0F, 0.0F, 600.0F, 500.0F});
  const auto drawn = [&](const Image& img, PixelRect r) {
    return share(img, r, paper) + share(img, r, badge) > 0.6 && share(img, r, ink) > 0.004;
  };

  const Image shown = picture("banner-menu.png");
  EXPECT_TRUE(drawn(shown, topCentre));
  EXPECT_FALSE(drawn(shown, topLeft));
  EXPECT_FALSE(drawn(shown, bottomLeft));
  // The "Test ad" badge sits at the banner's left end.
  EXPECT_GT(share(shown, {topCentre.x0, topCentre.y0, topCentre.x0 + 80, topCentre.y1}, badge), 0.5);

  const std::size_t logAt = world().log().captured().size();
  click({canvas.x * 0.5F, canvas.y - 50.0F});
  frames(1);
  EXPECT_TRUE(holds(logFrom(logAt), "Banner view was clicked."));

  struct Step {
    const char* name;
    std::function<void()> act;
    bool top, left, rect;
  };
  const Step steps[] = {
      {"hidden", [&] { service->hideBanner(); }, false, false, false},
      {"rectangle shown", [&] { service->showsmartBanner(); }, false, false, true},
      {"moved to the top left and shown", [&] { service->ChangeBannerPosition(1); service->showBanner(); }, false, true, true},
      {"rectangle hidden", [&] { service->hidesmartBanner(); }, false, true, false},
      {"back to the top centre", [&] { service->ChangeBannerPosition(0); }, true, false, false},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    frames(2);
    const Image img = picture("banner-step" + std::to_string(++n) + ".png");
    EXPECT_EQ(drawn(img, topCentre), s.top);
    EXPECT_EQ(drawn(img, topLeft), s.left);
    EXPECT_EQ(drawn(img, bottomLeft), s.rect);
  }
}

// An interstitial covers the game until the player closes it: no game time passes behind it,
// and the level's 3 s loading delay starts when it closes.
TEST_F(AdOverlayWindowTest, InterstitialWaitsForItsCloseButtonThenTheGameGoesOn) {
  toTheMenu();
  waitForLoads();
  const Image menu = picture("interstitial-before.png");
  AudioBackend& mixer = world().audio().backend();
  ASSERT_TRUE(mixerState(mixer).device) << "the tests run with a silent audio device";
  EXPECT_GT(mixerState(mixer).playing, 0) << "the menu is silent";
  ASSERT_EQ(script("menu Start\nframes 3\nmenu SelectHorse\nframes 3\nlevel 1\nstart-level\n"), 0);
  frames(2);
  ASSERT_EQ(ads().network->showing(), ads::SimFullScreenKind::Interstitial);
  EXPECT_TRUE(world().appPaused(AppPauseCause::Covered));

  const double gameTime = world().time().time();
  frames(360);  // six seconds: longer than the ad
  EXPECT_EQ(ads().network->showing(), ads::SimFullScreenKind::Interstitial) << "closed by itself in a window";
  EXPECT_EQ(world().time().time(), gameTime) << "game time passed behind the ad";
  EXPECT_EQ(world().activeSceneName(), "menu");
  EXPECT_EQ(mixerState(mixer).playing, 0) << "the game is heard behind the ad";

  const Image ad = picture("interstitial.png");
  const AdOverlayLayout l = layout();
  ASSERT_EQ(l.cover, AdOverlayLayout::Cover::FullScreen);
  EXPECT_EQ(l.network, ads::SimulatedAdNetwork::kName);
  EXPECT_GT(changedShare(menu, ad, 0.0, 1.0), 0.6) << "the game shows through the ad";
  EXPECT_GT(share(ad, toPixels(l.card), paper), 0.4);
  EXPECT_GT(share(ad, toPixels(l.card), ink), 0.005) << "the creative has no lettering";
  const Rect close = l.find(Control::Close)->rect;
  EXPECT_GT(share(ad, toPixels(close), paper), 0.3) << "no close button";
  EXPECT_GT(share(ad, toPixels(close), ink), 0.02) << "the close button has no cross";

  // A click on the creative is the ad's click; the ad stays.
  const std::size_t logAt = world().log().captured().size();
  click(l.card.center());
  frames(1);
  EXPECT_TRUE(holds(logFrom(logAt), "Interstitial ad was clicked."));
  ASSERT_TRUE(ads().network->showing());

  click(close.center());
  EXPECT_FALSE(ads().network->showing());
  ASSERT_TRUE(framesUntil([&] { return !world().appPaused(); }, 3));
  frames(1);
  EXPECT_GT(mixerState(mixer).playing, 0) << "the sound did not come back with the game";
  const auto closed = logFrom(logAt);
  const auto at = [&](const std::string& text) { return std::find(closed.begin(), closed.end(), text) - closed.begin(); };
  EXPECT_LT(at("Interstitial ad full screen content closed."), at("Destroying interstitial ad."));
  EXPECT_LT(at("Destroying interstitial ad."), at("Loading interstitial ad."));
  EXPECT_LT(at("Loading interstitial ad."), static_cast<std::ptrdiff_t>(closed.size()));

  // The game goes on: the race loads 3 s of game time after the close, not before.
  const double closedAt = world().time().time();
  ASSERT_TRUE(framesUntil([&] { return world().activeSceneName() == "race"; }, 400));
  EXPECT_NEAR(world().time().time() - closedAt, 3.0, 0.1);
  frames(120);
  const Image after = picture("interstitial-after.png");
  EXPECT_EQ(layout().cover, AdOverlayLayout::Cover::None);
  EXPECT_LT(share(after, toPixels(l.card), paper), 0.3) << "the ad is still drawn";
}

// The rewarded ad counts down to its reward; closed before the end it pays nothing, watched
// to the end it pays 500 coins.
TEST_F(AdOverlayWindowTest, RewardedAdPaysOnlyWhenWatchedToTheEnd) {
  toTheMenu();
  waitForLoads();
  struct Case {
    const char* name;
    int watchFrames;  // frames watched before the player closes it
    int coinsEarned;
  };
  const Case cases[] = {{"skipped after two seconds", 120, 0}, {"watched to the end", 330, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(framesUntil([&] { return AdsManager::Instance()->_rewardedAd != nullptr; }));
    const int coins = world().store().getInt("gamecoins");
    AdsManager::Instance()->ShowRewardBasedVideo();
    frames(2);
    ASSERT_EQ(ads().network->showing(), ads::SimFullScreenKind::Rewarded);
    AdOverlayLayout l = layout();
    EXPECT_TRUE(l.rewarded);
    EXPECT_EQ(l.secondsLeft, 5);
    EXPECT_TRUE(l.find(Control::Skip));
    EXPECT_FALSE(l.find(Control::Close)) << "the close button comes with the reward";
    frames(c.watchFrames);
    l = layout();
    const bool earned = c.coinsEarned > 0;
    EXPECT_EQ(l.secondsLeft == 0, earned);
    picture(earned ? "rewarded-earned.png" : "rewarded-countdown.png");
    press(earned ? Control::Close : Control::Skip);
    EXPECT_FALSE(ads().network->showing());
    frames(3);
    EXPECT_FALSE(world().appPaused());
    EXPECT_EQ(world().store().getInt("gamecoins"), coins + c.coinsEarned);
  }
}

// Keys and gamepad buttons reach the overlay as interface actions: Back closes what covers
// the game, arrows move between the form's choices, Confirm presses the focused one.
TEST(AdOverlayActions, BackClosesConfirmPressesAndArrowsMove) {
  TempDir dir;
  std::string error;
  auto session = GameSession::open(playerSave(dir / "save.db"), error);
  ASSERT_TRUE(session) << error;
  everyAdFills(*session);
  AdOverlay overlay(*session);
  World& world = session->world();
  session->begin();
  const SimulatedAds& ads = session->ads();
  EXPECT_FALSE(overlay.action(world, UiAction::Confirm)) << "nothing is up: the game takes the key";

  const auto stepUntil = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 600 && !done(); ++i) world.step();
    return done();
  };
  ASSERT_TRUE(stepUntil([&] { return ads.consent->formShowing(); }));
  EXPECT_TRUE(overlay.action(world, UiAction::Pause)) << "the form takes every key";
  EXPECT_EQ(overlay.focused(), Control::Consent);
  EXPECT_TRUE(overlay.action(world, UiAction::Left));
  EXPECT_EQ(overlay.focused(), Control::DoNotConsent);
  EXPECT_TRUE(overlay.action(world, UiAction::Previous));
  EXPECT_EQ(overlay.focused(), Control::PrivacyPolicy) << "focus wraps around";
  EXPECT_TRUE(overlay.action(world, UiAction::Down));
  EXPECT_EQ(overlay.focused(), Control::DoNotConsent);

  // Back closes the form unanswered: consent is still required, so it comes back.
  EXPECT_TRUE(overlay.action(world, UiAction::Back));
  EXPECT_FALSE(ads.consent->formShowing());
  ASSERT_TRUE(stepUntil([&] { return ads.consent->formShowing(); }));
  EXPECT_EQ(ads.consent->consentStatus(), ads::ConsentStatus::Required);
  overlay.action(world, UiAction::Right);  // the form came back: focus starts on Consent again
  EXPECT_EQ(overlay.focused(), Control::PrivacyPolicy);
  overlay.action(world, UiAction::Left);
  overlay.action(world, UiAction::Confirm);
  EXPECT_EQ(ads.consent->stats().answers,
            (std::vector<ads::FormAnswer>{ads::FormAnswer::Dismiss, ads::FormAnswer::Consent}));
  EXPECT_EQ(ads.consent->consentStatus(), ads::ConsentStatus::Obtained);

  // Full-screen ads: Confirm presses the focused close; Back closes a rewarded ad before its
  // end without the reward.
  ASSERT_TRUE(stepUntil([&] {
    AdsManager* m = AdsManager::Instance();
    return m && m->interstitial && m->_rewardedAd;
  }));
  AdsManager::Instance()->ShowAds();
  world.step();
  ASSERT_EQ(ads.network->showing(), ads::SimFullScreenKind::Interstitial);
  EXPECT_TRUE(overlay.action(world, UiAction::Confirm));
  EXPECT_FALSE(ads.network->showing());
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_FALSE(world.appPaused());

  const int coins = world.store().getInt("gamecoins");
  AdsManager::Instance()->ShowRewardBasedVideo();
  world.step();
  ASSERT_EQ(ads.network->showing(), ads::SimFullScreenKind::Rewarded);
  EXPECT_TRUE(overlay.action(world, UiAction::Confirm)) << "covered: the key is the ad's";
  EXPECT_TRUE(ads.network->showing()) << "Confirm skipped the rewarded ad";
  world.runFor(1.0);
  EXPECT_TRUE(overlay.action(world, UiAction::Back));
  EXPECT_FALSE(ads.network->showing());
  for (int i = 0; i < 5; ++i) world.step();
  EXPECT_EQ(world.store().getInt("gamecoins"), coins);
}

// The keyboard reaches the overlay through the window's key bindings: Enter answers the form
// with its focused choice, Esc closes a full-screen ad, and neither reaches the game below.
TEST_F(AdOverlayWindowTest, EnterAndEscWorkOnTheFormAndTheAds) {
  ASSERT_TRUE(framesUntil([&] { return ads().consent->formShowing(); }));
  key(SDLK_RIGHT);  // from Consent on to the policy link, and back
  key(SDLK_LEFT);
  key(SDLK_RETURN);
  EXPECT_EQ(ads().consent->stats().answers, std::vector<ads::FormAnswer>{ads::FormAnswer::Consent});
  ASSERT_EQ(script("until-scene menu 30\nframes 30\n"), 0);
  waitForLoads();

  AdsManager::Instance()->ShowAds();
  frames(2);
  ASSERT_TRUE(ads().network->showing());
  key(SDLK_ESCAPE);
  EXPECT_FALSE(ads().network->showing());
  frames(3);
  EXPECT_FALSE(world().appPaused());
  EXPECT_EQ(world().activeSceneName(), "menu") << "Esc went on to the menu under the ad";
}

// Coming back to the window is the app returning to the foreground: the app-open ad shows
// and waits for the player; the window losing and regaining focus meanwhile shows no second.
TEST_F(AdOverlayWindowTest, AppOpenAdGreetsThePlayerComingBackToTheWindow) {
  toTheMenu();
  ASSERT_TRUE(framesUntil([&] { return AdsManager::Instance()->IsAdAvailable(); }));
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(world().appPaused(AppPauseCause::Left));
  EXPECT_FALSE(ads().network->showing());
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  frames(2);
  ASSERT_EQ(ads().network->showing(), ads::SimFullScreenKind::AppOpen);
  EXPECT_TRUE(world().appPaused(AppPauseCause::Covered));
  windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  frames(60);
  EXPECT_EQ(ads().network->stats().shows, 1);
  const Image ad = picture("app-open.png");
  const AdOverlayLayout l = layout();
  EXPECT_EQ(l.format, "App open");
  EXPECT_GT(share(ad, toPixels(l.card), paper), 0.4);
  press(Control::Close);
  frames(3);
  EXPECT_FALSE(ads().network->showing());
  EXPECT_FALSE(world().appPaused());
  EXPECT_EQ(ads().network->stats().shows, 1) << "closing the app-open ad brought another";
}

// The second network's full-screen placements are drawn and closed the same way; its
// rewarded placement pays on every finished show, as that network does.
TEST_F(AdOverlayWindowTest, SecondNetworkAdsAreClosedByThePlayerToo) {
  toTheMenu();
  waitForLoads();
  const int coins = world().store().getInt("gamecoins");
  AdsManager::Instance()->OnShowOvraRewardedvideo();
  frames(2);
  ASSERT_EQ(ads().secondNetwork->showing(), std::string(ads::SimulatedSecondNetwork::kRewardedPlacement));
  AdOverlayLayout l = layout();
  EXPECT_EQ(l.network, ads::SimulatedSecondNetwork::kName);
  EXPECT_TRUE(l.rewarded);
  frames(360);  // longer than the ad
  EXPECT_TRUE(ads().secondNetwork->showing()) << "closed by itself in a window";
  picture("second-network-rewarded.png");
  press(Control::Close);
  frames(3);
  EXPECT_FALSE(ads().secondNetwork->showing());
  EXPECT_FALSE(world().appPaused());
  EXPECT_EQ(world().store().getInt("gamecoins"), coins + 500);
}

}  // namespace
}  // namespace gallop::test
