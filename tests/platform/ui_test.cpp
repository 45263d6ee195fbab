// UI model: value ranges, timed fades in scaled time, buttons, hold controls feeding the
// input facility, rect layout and pointer hit-testing.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui.h"
#include "platform/world.h"

namespace gallop {
namespace {

TEST(ImageTest, FillStaysWithinZeroAndOne) {
  World world;
  auto& img = world.createObject("bar").add<Image>();
  const struct {
    float written, read;
  } cases[] = {{0.3F, 0.3F}, {-0.5F, 0.0F}, {1.7F, 1.0F}, {0.0F, 0.0F}, {1.0F, 1.0F}, {NAN, 0.0F}};
  for (const auto& c : cases) {
    img.setFillAmount(c.written);
    EXPECT_FLOAT_EQ(img.fillAmount(), c.read) << c.written;
  }
  // Three obstacle hits empty a full health bar and a fourth leaves it at zero.
  img.setFillAmount(1.0F);
  for (int i = 0; i < 4; ++i) img.setFillAmount(img.fillAmount() - 0.3335F);
  EXPECT_FLOAT_EQ(img.fillAmount(), 0.0F);
}

TEST(ImageTest, ATwoSecondFadeAtTimeScaleOnePointTwoEndsAfterAboutOnePointSixSevenSeconds) {
  World world;
  auto& img = world.createObject("fade").add<Image>();
  world.step();
  world.time().setTimeScale(1.2);
  img.setOpacity(0.0F);
  img.fade(1.0F, 2.0);
  const double start = world.time().unscaledTime();
  float atHalf = -1.0F;
  while (img.fading() && world.time().unscaledTime() - start < 5.0) {
    world.step();
    if (atHalf < 0.0F && world.time().unscaledTime() - start >= 0.8333) atHalf = img.opacity();
  }
  EXPECT_NEAR(world.time().unscaledTime() - start, 2.0 / 1.2, 1.0 / 60.0 + 1e-6);
  EXPECT_FLOAT_EQ(img.opacity(), 1.0F);
  EXPECT_NEAR(atHalf, 0.5F, 0.02F);

  // Fading out, then set directly mid-way: the direct value wins and the fade stops.
  img.fade(0.0F, 1.0);
  world.runFor(0.25);
  EXPECT_LT(img.opacity(), 1.0F);
  EXPECT_GT(img.opacity(), 0.0F);
  img.setOpacity(1.0F);
  world.runFor(1.0);
  EXPECT_FALSE(img.fading());
  EXPECT_FLOAT_EQ(img.opacity(), 1.0F);
}

TEST(ImageTest, AFadeIsDroppedWhenTheImageIsHidden) {
  World world;
  auto& obj = world.createObject("fade");
  auto& img = obj.add<Image>();
  world.step();
  img.fade(0.0F, 1.0);
  world.runFor(0.5);
  obj.setActive(false);
  const float left = img.opacity();
  world.runFor(1.0);
  obj.setActive(true);
  world.runFor(1.0);
  EXPECT_FALSE(img.fading());
  EXPECT_FLOAT_EQ(img.opacity(), left);
}

TEST(ButtonTest, ClicksOnlyWhenInteractableEnabledAndLive) {
  World world;
  auto& parent = world.createObject("panel");
  auto& b = parent.createChild("button").add<Button>();
  int clicks = 0;
  b.onClick = [&] { ++clicks; };
  world.step();

  const struct {
    const char* what;
    bool interactable, enabled, parentActive;
    int clicks;
  } cases[] = {
      {"ready", true, true, true, 1},
      {"not interactable", false, true, true, 0},
      {"component disabled", true, false, true, 0},
      {"parent hidden", true, true, false, 0},
  };
  for (const auto& c : cases) {
    clicks = 0;
    b.interactable = c.interactable;
    b.setEnabled(c.enabled);
    parent.setActive(c.parentActive);
    b.click();
    EXPECT_EQ(clicks, c.clicks) << c.what;
    parent.setActive(true);
    b.setEnabled(true);
  }
  b.onClick = nullptr;
  b.click();  // no action wired: nothing happens
}

TEST(HoldControlTest, FeedsTheInputWhilePressedAndLetsGoWhenHiddenOrDestroyed) {
  World world;
  auto& sprintObj = world.createObject("sprint");
  auto& sprint = sprintObj.add<HoldControl>();
  sprint.inputName = "LeftShift";
  auto& keyboardLike = world.createObject("other").add<HoldControl>();
  keyboardLike.inputName = "LeftShift";
  world.step();

  sprint.press();
  world.step();
  EXPECT_TRUE(world.input().down("LeftShift"));
  keyboardLike.press();
  sprint.release();
  world.step();
  EXPECT_TRUE(world.input().held("LeftShift"));  // the other control still holds it
  keyboardLike.release();
  world.step();
  EXPECT_FALSE(world.input().held("LeftShift"));

  sprint.press();
  world.step();
  sprintObj.setActive(false);
  world.step();
  EXPECT_FALSE(sprint.pressed());
  EXPECT_FALSE(world.input().held("LeftShift"));
  sprint.press();  // hidden controls cannot be pressed
  world.step();
  EXPECT_FALSE(world.input().held("LeftShift"));

  sprintObj.setActive(true);
  sprint.press();
  world.step();
  sprintObj.destroy();
  world.step();
  world.step();
  EXPECT_FALSE(world.input().held("LeftShift"));
}

TEST(HoldControlTest, AxisControlsHoldTheirValueAndDoNotCancelTheOppositeOne) {
  World world;
  auto& left = world.createObject("left").add<HoldControl>();
  left.inputName = "Horizontal1";
  left.axisValue = -1.0F;
  auto& right = world.createObject("right").add<HoldControl>();
  right.inputName = "Horizontal1";
  right.axisValue = 1.0F;
  world.step();

  left.press();
  EXPECT_FLOAT_EQ(world.input().axis("Horizontal1"), -1.0F);
  right.press();  // the latest press wins
  EXPECT_FLOAT_EQ(world.input().axis("Horizontal1"), 1.0F);
  left.release();
  EXPECT_FLOAT_EQ(world.input().axis("Horizontal1"), 1.0F);
  right.setEnabled(false);
  EXPECT_FLOAT_EQ(world.input().axis("Horizontal1"), 0.0F);

  // Letting go of the later one hands the axis back to the one still held.
  right.setEnabled(true);
  left.press();
  right.press();
  right.release();
  EXPECT_FLOAT_EQ(world.input().axis("Horizontal1"), -1.0F);
  left.release();
  EXPECT_FLOAT_EQ(world.input().axis("Horizontal1"), 0.0F);
}

TEST(SliderTest, ValuesStayWithinTheirRange) {
  World world;
  auto& obj = world.createObject("ui");
  auto& slider = obj.add<Slider>();
  slider.setMaxValue(250.0F);
  slider.setValue(300.0F);
  EXPECT_FLOAT_EQ(slider.value(), 250.0F);
  slider.setValue(-4.0F);
  EXPECT_FLOAT_EQ(slider.value(), 0.0F);
  slider.setValue(125.0F);
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.5F);
  slider.setMaxValue(100.0F);  // a lower maximum pulls the value in
  EXPECT_FLOAT_EQ(slider.value(), 100.0F);
  slider.setMaxValue(-5.0F);
  EXPECT_FLOAT_EQ(slider.maxValue(), 0.0F);
  EXPECT_FLOAT_EQ(slider.normalizedValue(), 0.0F);

  auto& bar = obj.add<Scrollbar>();
  for (const float v : {0.33F, 0.99F}) {
    bar.setValue(v);
    EXPECT_FLOAT_EQ(bar.value(), v);
  }
  bar.setValue(1.5F);
  EXPECT_FLOAT_EQ(bar.value(), 1.0F);
  bar.setValue(-1.0F);
  EXPECT_FLOAT_EQ(bar.value(), 0.0F);
}

TEST(RectLayoutTest, ChildRectsFollowTheirParentsAnchorsPivotAndScale) {
  World world;
  auto& panelObj = world.createObject("panel");
  auto& panel = panelObj.add<RectLayout>();
  panel.stretch(40.0F);  // 1840 × 1000 at (40, 40)
  EXPECT_EQ(panel.screenRect(), (Rect{40.0F, 40.0F, 1840.0F, 1000.0F}));

  auto& buttonObj = panelObj.createChild("button");
  auto& button = buttonObj.add<RectLayout>();
  button.place({1.0F, 0.0F}, {-20.0F, 30.0F}, {200.0F, 100.0F});  // bottom-right corner
  EXPECT_EQ(button.screenRect(), (Rect{1660.0F, 70.0F, 200.0F, 100.0F}));

  // A layout object in between without a rect does not count as a parent rect.
  auto& group = buttonObj.createChild("group");
  auto& icon = group.createChild("icon").add<RectLayout>();
  icon.anchorMin = {0.0F, 0.0F};
  icon.anchorMax = {0.5F, 1.0F};
  icon.pivot = {0.0F, 0.0F};
  icon.sizeDelta = {0.0F, -20.0F};
  icon.anchoredPosition = {0.0F, 10.0F};
  EXPECT_EQ(icon.screenRect(), (Rect{1660.0F, 80.0F, 100.0F, 80.0F}));

  // Scaling the button scales it and its children about its pivot.
  buttonObj.transform().setLocalScale({0.5F, 0.5F, 1.0F});
  EXPECT_EQ(button.screenRect(), (Rect{1760.0F, 70.0F, 100.0F, 50.0F}));
  EXPECT_EQ(icon.screenRect(), (Rect{1760.0F, 75.0F, 50.0F, 40.0F}));
}

class HitTestTest : public ::testing::Test {
 protected:
  Button& button(const char* name, Rect r, SceneObject* parent = nullptr) {
    auto& obj = world.createObject(name, parent);
    auto& layout = obj.add<RectLayout>();
    layout.anchorMin = layout.anchorMax = layout.pivot = Vec2{0.0F};
    if (parent && parent->get<RectLayout>()) {
      const Rect p = parent->get<RectLayout>()->screenRect();
      layout.anchoredPosition = {r.x - p.x, r.y - p.y};
    } else {
      layout.anchoredPosition = {r.x, r.y};
    }
    layout.sizeDelta = {r.width, r.height};
    return obj.add<Button>();
  }
  World world;
};

TEST_F(HitTestTest, PicksTheTopmostLiveInteractableButton) {
  Button& back = button("back", {100, 100, 400, 400});
  Button& front = button("front", {300, 300, 400, 400});
  Button& child = button("child", {150, 150, 100, 100}, &back.object());
  world.step();

  EXPECT_EQ(hitTest(world, {350, 350}), &front);  // later sibling on top
  EXPECT_EQ(hitTest(world, {200, 200}), &child);  // child over its parent
  EXPECT_EQ(hitTest(world, {120, 120}), &back);
  EXPECT_EQ(hitTest(world, {50, 50}), nullptr);
  EXPECT_EQ(hitTest(world, {650, 650}), &front);
  EXPECT_EQ(hitTest(world, {700, 700}), nullptr);  // the far edge is outside

  front.object().setActive(false);
  EXPECT_EQ(hitTest(world, {350, 350}), &back);  // hidden buttons take no hits
  front.object().setActive(true);

  front.interactable = false;  // a locked button on top swallows the tap
  EXPECT_EQ(hitTest(world, {350, 350}), nullptr);
  front.interactable = true;

  // A panel that blocks the pointer covers what is under it; a plain image does not.
  auto& panel = world.createObject("panel");
  panel.add<RectLayout>().stretch();
  auto& img = panel.add<Image>();
  EXPECT_EQ(hitTest(world, {350, 350}), &front);
  img.blocksPointer = true;
  EXPECT_EQ(hitTest(world, {350, 350}), nullptr);
  Button& onPanel = button("onPanel", {320, 320, 50, 50}, &panel);
  world.step();
  EXPECT_EQ(hitTest(world, {330, 330}), &onPanel);
}

TEST_F(HitTestTest, ACanvasWithAHigherSortingOrderIsOnTop) {
  auto& overlay = world.createObject("overlay");
  overlay.add<UiCanvas>().sortingOrder = 10;
  Button& top = button("top", {0, 0, 200, 200}, &overlay);
  Button& later = button("later", {0, 0, 200, 200});
  world.step();
  EXPECT_EQ(hitTest(world, {100, 100}), &top);
  overlay.get<UiCanvas>()->sortingOrder = -1;
  EXPECT_EQ(hitTest(world, {100, 100}), &later);
}

TEST_F(HitTestTest, HoldControlsAreFoundUnderThePointerToo) {
  auto& obj = world.createObject("jump");
  obj.add<RectLayout>().place({1.0F, 0.0F}, {-100.0F, 100.0F}, {160.0F, 160.0F});
  auto& hold = obj.add<HoldControl>();
  hold.inputName = "Jump";
  world.step();
  EXPECT_EQ(holdControlAt(world, {1700, 150}), &hold);
  EXPECT_EQ(hitTest(world, {1700, 150}), nullptr);
  EXPECT_EQ(holdControlAt(world, {100, 100}), nullptr);
}

// The canvas takes the window's shape: wider windows widen it, narrower ones heighten it, so
// the whole reference layout shows and corner widgets sit in the window's corners.
TEST(CanvasMappingTest, TheCanvasFollowsTheWindowsShape) {
  const struct {
    const char* name;
    Vec2 window;
    Vec2 canvas;
  } cases[] = {
      {"16:9", {1280.0F, 720.0F}, {1920.0F, 1080.0F}},
      {"19.5:9", {2340.0F, 1080.0F}, {2340.0F, 1080.0F}},
      {"19.5:9 small", {1170.0F, 540.0F}, {2340.0F, 1080.0F}},
      {"4:3", {1024.0F, 768.0F}, {1920.0F, 1440.0F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 canvas = canvasSizeFor(c.window);
    EXPECT_NEAR(canvas.x, c.canvas.x, 0.01F);
    EXPECT_NEAR(canvas.y, c.canvas.y, 0.01F);
    // The window's corners are the canvas's corners (y flips: window y runs down).
    const Vec2 topLeft = windowToCanvas({0.0F, 0.0F}, c.window);
    EXPECT_NEAR(topLeft.x, 0.0F, 0.01F);
    EXPECT_NEAR(topLeft.y, c.canvas.y, 0.01F);
    const Vec2 bottomRight = windowToCanvas(c.window, c.window);
    EXPECT_NEAR(bottomRight.x, c.canvas.x, 0.05F);
    EXPECT_NEAR(bottomRight.y, 0.0F, 0.05F);
    const Vec2 back = canvasToWindow(windowToCanvas({300.0F, 500.0F}, c.window), c.window);
    EXPECT_NEAR(back.x, 300.0F, 1e-3F);
    EXPECT_NEAR(back.y, 500.0F, 1e-3F);

    // A pause button pinned to the top-right corner is under a tap near the window's corner,
    // and its rect, hit-testing and the mapping agree.
    World world;
    setCanvasWindow(world, c.window);
    auto& pause = world.createObject("pause");
    pause.add<RectLayout>().place({1.0F, 1.0F}, {-20.0F, -20.0F}, {100.0F, 100.0F});
    auto& button = pause.add<Button>();
    world.step();
    const Rect r = pause.get<RectLayout>()->screenRect();
    EXPECT_NEAR(r.x + r.width, c.canvas.x - 20.0F, 0.05F);
    EXPECT_NEAR(r.y + r.height, c.canvas.y - 20.0F, 0.05F);
    const float s = c.window.y / c.canvas.y;
    const Vec2 nearCorner{c.window.x - 30.0F * s, 30.0F * s};
    EXPECT_EQ(hitTest(world, windowToCanvas(nearCorner, c.window)), &button);
    EXPECT_EQ(hitTest(world, windowToCanvas({c.window.x * 0.5F, c.window.y * 0.5F}, c.window)), nullptr);
  }
}

TEST(CanvasMappingTest, WithoutAWindowTheCanvasIsTheReference) {
  World world;
  EXPECT_EQ(canvasSize(world), (Vec2{kCanvasWidth, kCanvasHeight}));
  // A window of no size (minimised) keeps the reference instead of dividing by zero.
  EXPECT_EQ(canvasSizeFor({0.0F, 0.0F}), (Vec2{kCanvasWidth, kCanvasHeight}));
  const Vec2 p = windowToCanvas({10.0F, 10.0F}, {0.0F, 0.0F});
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Widgets under a mask are clipped for hits as they are for drawing: a button scrolled out
// of its viewport cannot be pressed through the panel beside it.
TEST(CanvasMappingTest, AMaskClipsHitsToItsRect) {
  World world;
  auto& view = world.createObject("view");
  view.add<RectLayout>().place({0.0F, 0.0F}, {100.0F, 100.0F}, {200.0F, 200.0F});
  view.add<RectMask>();
  auto& inside = view.createChild("inside");
  inside.add<RectLayout>().place({0.0F, 0.0F}, {150.0F, 0.0F}, {100.0F, 100.0F});
  auto& b = inside.add<Button>();
  world.step();
  EXPECT_EQ(hitTest(world, {120, 150}), nullptr);      // inside the view, left of the button
  EXPECT_EQ(hitTest(world, {260, 150}), &b);           // the part of the button in the view
  EXPECT_EQ(hitTest(world, {320, 150}), nullptr);      // the part outside the view
}

TEST(ColorTest, HexFormatting) {
  EXPECT_EQ(Color::red().hex(), "#ff0000");
  EXPECT_EQ(Color::green().hex(), "#00ff00");
  EXPECT_EQ((Color{0.5F, 2.0F, -1.0F, 1.0F}).hex(), "#80ff00");
  EXPECT_EQ(Color::fromHex("#336699").hex(), "#336699");
  EXPECT_FLOAT_EQ(Color::fromHex("#00000080").a, 128.0F / 255.0F);
  EXPECT_EQ(Color::fromHex("red", Color::black()), Color::black());
  EXPECT_EQ(Color::fromHex("#12345g", Color::black()), Color::black());
}

}  // namespace
}  // namespace gallop
