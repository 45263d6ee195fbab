#include "content/opponent_graph.h"

#include "platform/anim/anim_graph.h"

namespace gallop {
namespace {

AnimClip clip(const char* name, float length, bool loop) {
  AnimClip c;
  c.name = name;
  c.length = length;
  c.loop = loop;
  return c;  // no root motion
}

}  // namespace

// The drivers write their bools every frame, so every state is left as soon as they stop
// asking for it:
//  - HorseAi keeps "Idle" up the whole race and jumps with "Jump";
//  - Horse3 never writes "Jump" and jumps with "Idle" up and "Run" down;
//  - "Sprint" swaps the run for the sprint while the horse runs.
// A horse with none of them set (not yet driven) stands.
std::shared_ptr<const AnimatorGraph> makeOpponentGraph() {
  AnimGraphBuilder b("Opponent");
  b.boolean("Run").boolean("Idle").boolean("Jump").boolean("Sprint");

  auto base = b.layer("Base Layer");
  base.state("Stand").tag("Idle").clip(clip("Stand", 2.0F, true));
  base.state("Run").tag("Run").clip(clip("Gallop", 0.6F, true));
  base.state("Sprint").tag("Run").clip(clip("Sprint", 0.45F, true));
  base.state("Jump").tag("Jump").clip(clip("Jump", 0.8F, false));
  base.defaultState("Stand");

  // Into the jump: HorseAi's "Jump", or Horse3's "Idle" without "Run".
  for (const char* from : {"Stand", "Run", "Sprint"}) {
    base.transition(from, "Jump").when("Jump").duration(0.1F);
    base.transition(from, "Jump").when("Idle").whenNot("Run").duration(0.1F);
  }
  // Out of the jump once the driver runs again.
  base.transition("Jump", "Sprint").when("Run").whenNot("Jump").when("Sprint").duration(0.15F);
  base.transition("Jump", "Run").when("Run").whenNot("Jump").duration(0.15F);

  base.transition("Stand", "Sprint").when("Run").when("Sprint").duration(0.2F);
  base.transition("Stand", "Run").when("Run").duration(0.2F);
  base.transition("Run", "Sprint").when("Sprint").duration(0.25F);
  base.transition("Sprint", "Run").whenNot("Sprint").duration(0.25F);
  // Neither running nor jumping: stand.
  for (const char* from : {"Run", "Sprint"}) {
    base.transition(from, "Stand").whenNot("Run").whenNot("Jump").whenNot("Idle").duration(0.3F);
  }
  return b.build();
}

}  // namespace gallop
