// The 300×250 rectangle ad shows at the bottom left while the menu's settings and the race's
// pause panel are up (and may still be up over the race's settings): none of their buttons may
// lie under it, on any window shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/front/ad_overlay.h"
#include "menu/menu_manager.h"
#include "platform/ads/ad_network.h"
#include "platform/ui.h"
#include "race/race_controller.h"
#include "support/test_session.h"

namespace gallop::test {
namespace {

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Where the network puts the rectangle: the canvas's bottom-left corner.
Rect rectangleAd() {
  return {0.0F, 0.0F, static_cast<float>(ads::adSizeWidth(ads::AdSize::MediumRectangle)) * kAdCanvasPerDp,
          static_cast<float>(ads::adSizeHeight(ads::AdSize::MediumRectangle)) * kAdCanvasPerDp};
}

void expectClear(SceneObject* panel, const std::string& what) {
  ASSERT_NE(panel, nullptr) << what;
  std::vector<Button*> buttons = panel->getAllInChildren<Button>(true);
  ASSERT_FALSE(buttons.empty()) << what;
  const Rect ad = rectangleAd();
  for (Button* b : buttons) {
    const Rect r = b->object().get<RectLayout>()->screenRect();
    EXPECT_FALSE(overlap(r, ad)) << what << ": " << b->object().name() << " at " << r.x << "," << r.y << " "
                                 << r.width << "×" << r.height << " lies under the rectangle ad";
  }
}

TEST(AdClearance, TheRectangleAdCoversNoButtonOfTheSettingsOrPausePanels) {
  ScriptedSession s;
  ASSERT_TRUE(s.ok());
  const Vec2 windows[] = {{1280, 720}, {1920, 1080}, {1024, 768}, {800, 600}, {2560, 1080}, {720, 1280}};
  ASSERT_EQ(s.script("until-scene menu\n"), 0);
  for (const Vec2 size : windows) {
    setCanvasWindow(s.world(), size);
    const std::string shape = std::to_string(static_cast<int>(size.x)) + "×" + std::to_string(static_cast<int>(size.y));
    expectClear(MenuManager::mManager->settingPanel, "the menu's settings, " + shape);
  }
  ASSERT_EQ(s.script("menu Start\nframes 2\nmenu SelectHorse\nframes 2\nlevel 1\nframes 2\nstart-level\n"
                     "until-scene race\n"),
            0);
  GController* gc = GController::gc.get();
  ASSERT_NE(gc, nullptr);
  for (const Vec2 size : windows) {
    setCanvasWindow(s.world(), size);
    const std::string shape = std::to_string(static_cast<int>(size.x)) + "×" + std::to_string(static_cast<int>(size.y));
    expectClear(gc->pausePanel, "the pause panel, " + shape);
    expectClear(gc->SettingPanel, "the race's settings, " + shape);
  }
}

}  // namespace
}  // namespace gallop::test
