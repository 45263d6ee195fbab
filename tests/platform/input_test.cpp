// The input facility's latch: edges last one frame, quick taps are not lost, and separate
// sources hold a button together.
#include <gtest/gtest.h>

#include "platform/input.h"

namespace gallop {
namespace {

struct Reading {
  bool held, down, up;
  bool operator==(const Reading&) const = default;
};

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
  in.release("Fire1");
  in.latch();
  EXPECT_EQ(read(in, "Fire1"), (Reading{true, true, false}));
  in.latch();
  EXPECT_EQ(read(in, "Fire1"), (Reading{false, false, true}));
  in.latch();
  EXPECT_EQ(read(in, "Fire1"), (Reading{false, false, false}));

  in.tap("K");
  in.latch();
  EXPECT_EQ(read(in, "K"), (Reading{true, true, false}));
  in.latch();
  EXPECT_FALSE(in.held("K"));
}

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
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1.0F);
  EXPECT_FLOAT_EQ(in.axis("Horizontal1"), -0.25F);
  in.setAxis("Horizontal", -9.0F);
  EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1.0F);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.0F);
  EXPECT_EQ(read(in, "Nothing"), (Reading{false, false, false}));
}

}  // namespace
}  // namespace gallop
