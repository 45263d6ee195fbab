// The input facility's latch: edges last one frame, quick taps are not lost, and separate
// sources hold a button together or feed an axis side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/input.h"

namespace gallop {
namespace {

// Feeds presses, releases and axis values into a fresh Input and reads back what a game frame
// would see. Button changes are gathered until latch(), which turns them into the held, down and
// up states of one frame, so the button tests latch before they read. Axis values need no latch
// and can be read right after they are set. Buttons and axes both keep what each named source last
// gave, and the merged result is worked out over those sources.
struct Reading {
  bool held, down, up;
  bool operator==(const Reading&) const = default;
};

// Follows the field order of Reading, so one comparison covers the whole state of a button in a
// frame.
Reading read(const Input& in, const char* name) { return {in.held(name), in.down(name), in.up(name)}; }

TEST(InputTest, EdgesLastExactlyOneFrame) {
  Input in;
  in.press("Jump");
  in.latch();
  EXPECT_EQ(read(in, "Jump"), (Reading{true, true, false}));
  in.latch();
  EXPECT_EQ(read(in, "Jump"), (Reading{true, false, false}));
  in.release("Jump");
  in.latch();
  EXPECT_EQ(read(in, "Jump"), (Reading{false, false, true}));
  in.latch();
  EXPECT_EQ(read(in, "Jump"), (Reading{false, false, false}));
}

TEST(InputTest, PressAndReleaseBetweenFramesReadsDownAndHeldForOneFrame) {
  Input in;
  in.press("Fire1");
  // The button is already up when the frame latches, yet the press must still be seen. The first
  // latch reports down and held, and the up edge moves to the second latch.
  in.release("Fire1");
  in.latch();
  EXPECT_EQ(read(in, "Fire1"), (Reading{true, true, false}));
  in.latch();
  EXPECT_EQ(read(in, "Fire1"), (Reading{false, false, true}));
  in.latch();
  EXPECT_EQ(read(in, "Fire1"), (Reading{false, false, false}));

  // A tap behaves like the press and release above, with no release call needed.
  in.tap("K");
  in.latch();
  EXPECT_EQ(read(in, "K"), (Reading{true, true, false}));
  in.latch();
  EXPECT_FALSE(in.held("K"));
}

// Holds are kept by source and not as a plain count. With a count, the keyboard's second release
// would take away the screen's hold as well.
TEST(InputTest, TwoSourcesHoldingTheSameButtonReleaseItOnlyWhenBothLetGo) {
  Input in;
  in.setHeld("LeftShift", "keyboard", true);
  in.latch();
  in.setHeld("LeftShift", "screen", true);
  in.latch();
  EXPECT_EQ(read(in, "LeftShift"), (Reading{true, false, false}));  // no second down edge
  in.setHeld("LeftShift", "keyboard", false);
  in.latch();
  EXPECT_EQ(read(in, "LeftShift"), (Reading{true, false, false}));
  in.setHeld("LeftShift", "keyboard", false);  // a repeated release changes nothing
  in.latch();
  EXPECT_TRUE(in.held("LeftShift"));
  in.setHeld("LeftShift", "screen", false);
  in.latch();
  EXPECT_EQ(read(in, "LeftShift"), (Reading{false, false, true}));
}

TEST(InputTest, AxesAreClampedAndUnknownNamesReadNeutral) {
  Input in;
  in.setAxis("Horizontal", 3.0F);
  in.setAxis("Horizontal1", -0.25F);
  // The stored value is limited to -1 to 1 when read back, and a name that was never set reads 0.
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.0F);
  EXPECT_FLOAT_EQ(in.axis("Horizontal1"), -0.25F);
  in.setAxis("Horizontal", -9.0F);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1.0F);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.0F);
  EXPECT_EQ(read(in, "Nothing"), (Reading{false, false, false}));
}


// Every device feeds its own source; the axis reads the strongest one, the latest on a tie.
TEST(InputTest, AnAxisReadsTheLargestMagnitudeOverItsSources) {
  struct Feed {
    const char* source;
    float value;
  };
  struct Case {
    const char* what;
    std::vector<Feed> feeds;  // applied in order
    float expected;
  };
  // The largest magnitude wins and keeps its sign, so -0.6 beats 0.3. Order matters only between
  // equal magnitudes: after -1 then 1 the axis reads 1, and setting the second source to 0 brings
  // back -1. A late 0 therefore cannot cancel an older, stronger value.
  const std::vector<Case> cases = {
      {"one source", {{"keyboard", -1.0F}}, -1.0F},
      {"a stick at rest does not cancel a held key", {{"keyboard", 1.0F}, {"pad", 0.0F}}, 1.0F},
      {"a stick pushed further wins over a gentle tilt", {{"tilt", 0.3F}, {"pad", -0.6F}}, -0.6F},
      {"a key let go leaves the stick", {{"keyboard", 1.0F}, {"pad", -0.4F}, {"keyboard", 0.0F}}, -0.4F},
      {"opposite full values: the latest wins", {{"left", -1.0F}, {"right", 1.0F}}, 1.0F},
      {"the latest let go: the earlier one is back", {{"left", -1.0F}, {"right", 1.0F}, {"right", 0.0F}}, -1.0F},
      {"the default source merges like the others", {{"", 0.5F}, {"autopilot", -0.25F}}, 0.5F},
      {"out of range is clamped before merging", {{"a", -4.0F}, {"b", 0.9F}}, -1.0F},
      {"NaN reads as at rest", {{"script", std::nanf("")}, {"pad", 0.2F}}, 0.2F},
  };
  for (const Case& c : cases) {
    Input in;
    for (const Feed& f : c.feeds) in.setAxis("Horizontal1", f.source, f.value);
    EXPECT_FLOAT_EQ(in.axis("Horizontal1"), c.expected) << c.what;
    // The map of all axes must hold the same merged value as the single lookup.
    EXPECT_FLOAT_EQ(in.axes().at("Horizontal1"), c.expected) << c.what;
  }
}

TEST(InputTest, ReleasingASourceLetsGoOfItsAxesAndButtonsOnly) {
  Input in;
  in.setAxis("Horizontal1", "pad", -0.8F);
  in.setAxis("Horizontal1", "screen", 0.5F);
  in.setAxis("Horizontal", "pad", 1.0F);
  in.setHeld("LeftShift", "pad", true);
  in.setHeld("Jump", "pad", true);
  in.setHeld("Jump", "screen", true);
  in.latch();

  // The axes change at once: 0.5 from the screen is left on one, nothing on the other. The buttons
  // change only at the next latch, where LeftShift gets a normal up edge because the pad was its
  // only holder.
  in.releaseSource("pad");
  EXPECT_FLOAT_EQ(in.axis("Horizontal1"), 0.5F);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0F);
  in.latch();
  EXPECT_EQ(read(in, "LeftShift"), (Reading{false, false, true}));
  EXPECT_EQ(read(in, "Jump"), (Reading{true, false, false}));  // the screen still holds it
  in.releaseSource("nobody");  // an unknown source changes nothing
  in.latch();
  EXPECT_TRUE(in.held("Jump"));
}

}  // namespace
}  // namespace gallop
