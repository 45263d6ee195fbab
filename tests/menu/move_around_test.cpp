// The three-item carousel and its arrows.
#include <gtest/gtest.h>

#include "support/menu_fixture.h"

namespace gallop {
namespace {

// A world holding just the carousel, without the menu fixture. By the end of the constructor the
// component has woken and set the counter to 1, so a test that needs another value has to write it
// after creating this object.
struct Carousel {
  World world;
  MoveAround* move = nullptr;

  Carousel() {
    world.build([&] {
      SceneObject& o = world.createObject("Carousel");
      move = &o.add<MoveAround>();
      // Goes over the addresses of the five pointer fields, so the assignment in the loop wires
      // the component itself and not a copy.
      for (SceneObject** item :
           {&move->Car1, &move->Car2, &move->Car3, &move->LeftArrow, &move->RightArrow}) {
        *item = &world.createObject("Item", &o);
      }
    });
  }
  // The counter is static and outlives the world. Putting it back to 1 keeps one test's value out
  // of the next.
  ~Carousel() { MoveAround::counter = 1; }

  // Car1, Car2, Car3, LeftArrow, RightArrow.
  std::vector<bool> shown() const {
    return {move->Car1->activeSelf(), move->Car2->activeSelf(), move->Car3->activeSelf(),
            move->LeftArrow->activeSelf(), move->RightArrow->activeSelf()};
  }
};

TEST(MoveAroundCarousel, WakeStartsOnTheFirstItem) {
  // Set before construction, so the 1 found afterwards must come from the wake.
  MoveAround::counter = 3;
  Carousel c;
  EXPECT_EQ(MoveAround::counter, 1);
}

TEST(MoveAroundCarousel, TableByCounter) {
  // An arrow is hidden at the end where it has nowhere to go: item 1 lacks the right arrow, item 3
  // the left one, and item 2 has both.
  const std::vector<std::pair<int, std::vector<bool>>> cases = {
      {1, {true, false, false, true, false}},
      {2, {false, true, false, true, true}},
      {3, {false, false, true, false, true}},
  };
  for (const auto& [counter, shown] : cases) {
    Carousel c;
    MoveAround::counter = counter;
    // Setting the counter changes nothing on screen by itself. The objects are switched in the
    // next frame.
    c.world.step();
    EXPECT_EQ(c.shown(), shown) << counter;
  }
  // Any other value leaves everything as the last frame left it.
  for (int other : {0, 4, -7}) {
    Carousel c;
    // A frame at 2 first gives a known picture, different from the one for item 1. If an unknown
    // value fell back to the first item, the comparison would fail.
    MoveAround::counter = 2;
    c.world.step();
    MoveAround::counter = other;
    c.world.step();
    EXPECT_EQ(c.shown(), (std::vector<bool>{false, true, false, true, true})) << other;
  }
}

TEST(MoveAroundCarousel, ArrowsStepTheCounter) {
  Carousel c;
  c.world.step();
  // The left arrow raises the counter and the right one lowers it, so this goes from 1 to 2.
  c.move->arrowleft();
  EXPECT_EQ(MoveAround::counter, 2);
  c.world.step();
  EXPECT_TRUE(c.move->LeftArrow->activeSelf());
  EXPECT_TRUE(c.move->RightArrow->activeSelf());
  c.move->arrowleft();
  c.world.step();
  EXPECT_EQ(MoveAround::counter, 3);
  EXPECT_TRUE(c.move->Car3->activeSelf());
  EXPECT_FALSE(c.move->LeftArrow->activeSelf());
  c.move->arrowright();
  // Two presses without a frame between them take the counter from 3 through 2 to 1. The step that
  // follows shows just the final value.
  c.move->arrowright();
  c.world.step();
  EXPECT_EQ(MoveAround::counter, 1);
  EXPECT_EQ(c.shown(), (std::vector<bool>{true, false, false, true, false}));
}

// Presses arrive between frames: two of one arrow before the carousel's next frame must
// leave the counter on an item, and both arrows must work afterwards.
TEST(MoveAroundCarousel, PressesBetweenFramesKeepTheCounterOnAnItem) {
  struct Case {
    int start;
    const char* presses;  // L = arrowleft, R = arrowright, . = a frame
    int end;
  };
  // Presses past an end are dropped, not saved up: in "LL.R" from 2 the counter goes 3, 3 and then
  // 2. From outside, the step is taken and then limited: -7 + 1 = -6 becomes 1, and 9 - 1 = 8
  // becomes 3.
  const Case cases[] = {
      {2, "LL", 3}, {3, "LL", 3}, {2, "RR", 1}, {1, "RR", 1},
      {2, "LL.R", 2}, {2, "RR.L", 2}, {1, "LLLL.RRRR.L", 2},
      {0, "L", 1}, {4, "R", 3}, {-7, "L", 1}, {9, "R", 3},  // set from outside: back in range
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.start) + " " + k.presses);
    Carousel c;
    // Must follow the construction of the carousel, whose wake would overwrite the start value
    // with 1.
    MoveAround::counter = k.start;
    for (const char* p = k.presses; *p; ++p) {
      if (*p == 'L') c.move->arrowleft();
      if (*p == 'R') c.move->arrowright();
      if (*p == '.') c.world.step();
      // Checked after every press, so a counter that leaves the range and is pulled back in the
      // next frame would still fail.
      EXPECT_GE(MoveAround::counter, 1);
      EXPECT_LE(MoveAround::counter, 3);
    }
    EXPECT_EQ(MoveAround::counter, k.end);
    c.world.step();
    // With both arrows hidden the user could not leave the item.
    EXPECT_TRUE(c.move->LeftArrow->activeSelf() || c.move->RightArrow->activeSelf());
  }
}

TEST(MoveAroundCarousel, MissingItemIsLoggedOnce) {
  Carousel c;
  c.move->Car2 = nullptr;
  c.world.stepFrames(3);
  // The missing second item must not stop the others from being updated.
  EXPECT_TRUE(c.move->Car1->activeSelf());
  const auto texts = c.world.log().texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "MoveAround: an item or arrow is not wired"), 1);
}

}  // namespace
}  // namespace gallop
