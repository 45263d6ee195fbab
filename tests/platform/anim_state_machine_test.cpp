// Animator state machines: transitions, exit times, cross-fades, any-state, triggers, layers and
// the calls state behaviours receive.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/world.h"

namespace gallop {
namespace {

// Builds small graphs with AnimGraphBuilder, puts them on an animator through Rig and steps the
// world to watch states change. Parameters are written between steps and transitions read them in
// the next step, so the tests write, step and then check. A transition without a duration has
// switched by the end of that step, while one with a duration shows a current and a next state
// until its fade ends. A newly entered state stays at its start time in the entering step and
// advances from the next one. Recorder logs the behaviour calls so that their order can be
// compared.
constexpr double kFrame = 1.0 / 60.0;

using CallLog = std::shared_ptr<std::vector<std::string>>;

// Writes "enter Jump", "update Jump 0.13", "exit Jump", "machine-enter", ... into a shared log.
class Recorder : public StateMachineBehaviour {
 public:
  // The log is shared so that recorders on several states write into one sequence, and so that the
  // test can read it without reaching into the animator.
  explicit Recorder(CallLog log) : log_(std::move(log)) {}
  void onStateEnter(Animator&, const AnimStateInfo& s, int) override { log_->push_back("enter " + s.name); }
  void onStateUpdate(Animator&, const AnimStateInfo& s, int) override {
    log_->push_back("update " + s.name);
    // The log line carries only the name; the time goes into this list, which belongs to the one
    // recorder instance.
    times.push_back(s.normalizedTime);
  }
  void onStateExit(Animator&, const AnimStateInfo& s, int) override { log_->push_back("exit " + s.name); }
  void onStateMachineEnter(Animator&, int) override { log_->push_back("machine-enter"); }
  void onStateMachineExit(Animator&, int) override { log_->push_back("machine-exit"); }
  std::vector<float> times;

 private:
  CallLog log_;
};

// The empty last field leaves the clip without root motion, so these tests are about timing alone.
AnimClip clip(std::string name, float length, bool loop) { return AnimClip{std::move(name), length, loop, {}}; }

// The world owns the object and its animator, so anim is a plain pointer that is good for as long
// as the Rig lives.
struct Rig {
  World world;
  Animator* anim = nullptr;
  explicit Rig(std::shared_ptr<const AnimatorGraph> graph) {
    anim = &world.createObject("Horse").add<Animator>(std::move(graph));
  }
  std::string current(int layer = 0) const { return anim->currentState(layer).name; }
  std::string next(int layer = 0) const { return anim->nextState(layer).name; }
};

TEST(AnimStateMachine, JumpTriggerPlaysTheJumpStateOnceWithBehaviourCallsInOrder) {
  auto calls = std::make_shared<std::vector<std::string>>();
  AnimGraphBuilder b("Horse");
  b.trigger("Jump").boolean("Run", true);
  auto base = b.layer("Base Layer");
  base.state("Run").tag("Locomotion").clip(clip("run", 0.8F, true));
  base.state("Jump").tag("Jump").clip(clip("jump", 0.5F, false)).behaviour<Recorder>(calls);
  base.transition("Run", "Jump").when("Jump");
  // With an exit time and no condition, this opens by itself once the clip has played through.
  base.transition("Jump", "Run").exitTime(1.0F).duration(0.1F);
  Rig rig(b.build());

  rig.world.stepFrames(5);
  EXPECT_TRUE(rig.anim->currentState(0).isTag("Locomotion"));
  // Run has no recorder, so an empty log means that Jump has not been entered yet.
  EXPECT_TRUE(calls->empty());

  rig.anim->setTrigger("Jump");
  rig.world.step();
  AnimStateInfo jump = rig.anim->currentState(0);
  EXPECT_TRUE(jump.isTag("Jump"));
  EXPECT_TRUE(jump.isName("Jump"));
  EXPECT_EQ(jump.tagHash, animHash("Jump"));
  EXPECT_FLOAT_EQ(jump.normalizedTime, 0.0F);
  EXPECT_FLOAT_EQ(jump.length, 0.5F);
  EXPECT_FALSE(rig.anim->getBool("Jump")) << "the transition consumes its trigger";

  // 0.5 s clip at 60 Hz: 1/30 of a play-through per frame.
  for (int f = 1; f <= 29; ++f) {
    rig.world.step();
    ASSERT_TRUE(rig.anim->currentState(0).isTag("Jump"));
    EXPECT_NEAR(rig.anim->currentState(0).normalizedTime, f / 30.0, 1e-4);
    // The loop stops at f = 29, a time of 29/30, the last frame before the exit time of 1 is
    // reached.
    EXPECT_FALSE(rig.anim->isInTransition(0));
  }
  rig.world.step();  // normalized time reaches 1: the way back to Run opens
  EXPECT_TRUE(rig.anim->isInTransition(0));
  EXPECT_EQ(rig.current(), "Jump");
  EXPECT_EQ(rig.next(), "Run");
  // 0.1 s is 6 frames at 60 Hz. Jump stays the current state until the last of them.
  rig.world.stepFrames(6);  // 0.1 s cross-fade
  EXPECT_FALSE(rig.anim->isInTransition(0));
  EXPECT_EQ(rig.current(), "Run");

  // The log should hold 37 entries: one enter, 29 updates from the loop, one from the frame that
  // opens the fade, 5 from the fade and one exit. The sixth fade frame hands over to Run and
  // brings the exit in place of an update. The size check comes first because front() and back()
  // need a log that is not empty.
  ASSERT_GE(calls->size(), 3U);
  EXPECT_EQ(calls->front(), "enter Jump");
  EXPECT_EQ(calls->back(), "exit Jump");
  // Written as i + 1 < size so that the unsigned size is never reduced below zero. The first and
  // last entries were checked above.
  for (std::size_t i = 1; i + 1 < calls->size(); ++i) EXPECT_EQ((*calls)[i], "update Jump");
  // Updated every frame after the entering one, through the cross-fade out.
  EXPECT_EQ(calls->size(), 2U + 30U + 5U);
  const auto& times = rig.anim->behaviour<Recorder>()->times;
  EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
  // Index 0 holds the first update, at 1/30, so index 28 holds 29/30.
  EXPECT_NEAR(times[28], 29.0 / 30.0, 1e-4);
}

TEST(AnimStateMachine, TriggerWaitsUntilATransitionUsesIt) {
  AnimGraphBuilder b("Gate");
  b.trigger("Go").boolean("Open");
  auto base = b.layer("Base Layer");
  base.state("A");
  base.state("B");
  // Two when() calls on one transition are joined by "and": both have to hold in the same step.
  base.transition("A", "B").when("Go").when("Open");
  Rig rig(b.build());

  rig.anim->setTrigger("Go");
  rig.world.stepFrames(10);
  EXPECT_EQ(rig.current(), "A");
  // getBool on a trigger tells whether it is still pending.
  EXPECT_TRUE(rig.anim->getBool("Go")) << "not consumed while its transition cannot fire";

  rig.anim->setBool("Open", true);
  rig.world.step();
  EXPECT_EQ(rig.current(), "B");
  EXPECT_FALSE(rig.anim->getBool("Go"));
  EXPECT_TRUE(rig.anim->getBool("Open")) << "bools are never consumed";
}

// One row of the table: condition sets up the transition while the graph is being built, write
// changes the parameters before the single step, and fires tells whether that step must leave
// state A.
struct ConditionCase {
  const char* what;
  std::function<void(AnimGraphBuilder::TransitionRef&)> condition;
  std::function<void(Animator&)> write;
  bool fires;
};

TEST(AnimStateMachine, ConditionTable) {
  using T = AnimGraphBuilder::TransitionRef;
  // The comparisons are strict, so a value exactly at the threshold does not fire: greater than 2
  // fails for 2 and holds for 3. Parameters that a row does not write keep their defaults of false
  // or zero.
  const std::vector<ConditionCase> cases = {
      {"bool true", [](T& t) { t.when("B"); }, [](Animator& a) { a.setBool("B", true); }, true},
      {"bool still false", [](T& t) { t.when("B"); }, [](Animator&) {}, false},
      {"bool false wanted", [](T& t) { t.whenNot("B"); }, [](Animator&) {}, true},
      {"bool false but true", [](T& t) { t.whenNot("B"); }, [](Animator& a) { a.setBool("B", true); }, false},
      {"float above", [](T& t) { t.greater("F", 0.5F); }, [](Animator& a) { a.setFloat("F", 0.6F); }, true},
      {"float at threshold", [](T& t) { t.greater("F", 0.5F); }, [](Animator& a) { a.setFloat("F", 0.5F); }, false},
      {"float below", [](T& t) { t.less("F", 0.5F); }, [](Animator& a) { a.setFloat("F", 0.4F); }, true},
      {"int above", [](T& t) { t.greater("I", 2); }, [](Animator& a) { a.setInteger("I", 3); }, true},
      {"int at threshold", [](T& t) { t.greater("I", 2); }, [](Animator& a) { a.setInteger("I", 2); }, false},
      {"int below", [](T& t) { t.less("I", 2); }, [](Animator& a) { a.setInteger("I", 1); }, true},
      {"int equal", [](T& t) { t.equals("I", 4); }, [](Animator& a) { a.setInteger("I", 4); }, true},
      {"int not equal", [](T& t) { t.equals("I", 4); }, [](Animator& a) { a.setInteger("I", 3); }, false},
      {"int differs", [](T& t) { t.notEquals("I", 4); }, [](Animator& a) { a.setInteger("I", 3); }, true},
      {"int same", [](T& t) { t.notEquals("I", 4); }, [](Animator& a) { a.setInteger("I", 4); }, false},
      {"trigger", [](T& t) { t.when("T"); }, [](Animator& a) { a.setTrigger("T"); }, true},
      {"trigger reset", [](T& t) { t.when("T"); },
       [](Animator& a) {
         // Set and taken back before any step, so the transition never sees it.
         a.setTrigger("T");
         a.resetTrigger("T");
       },
       false},
      {"all must hold", [](T& t) { t.when("B").greater("F", 1.0F); }, [](Animator& a) { a.setBool("B", true); },
       false},
      {"all hold", [](T& t) { t.when("B").greater("F", 1.0F); },
       [](Animator& a) {
         a.setBool("B", true);
         a.setFloat("F", 2.0F);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AnimGraphBuilder b("Conditions");
    b.boolean("B").floating("F").integer("I").trigger("T");
    // "B" is used both for a bool parameter and for a state. The two kinds of name do not clash.
    auto base = b.layer("Base Layer");
    base.state("A");
    base.state("B");
    auto t = base.transition("A", "B");
    // The condition has to be added before build(), as the animator runs on the built graph.
    c.condition(t);
    auto graph = b.build();
    // Makes sure that a row with no transition fails on its values and not on a graph that was
    // declared wrongly.
    EXPECT_TRUE(graph->problems().empty());
    Rig rig(graph);
    c.write(*rig.anim);
    // One step is enough, because the transition has no duration and switches at once.
    rig.world.step();
    EXPECT_EQ(rig.current(), c.fires ? "B" : "A");
  }
}

TEST(AnimStateMachine, ExitTimeWaitsForTheSourceToPlayThatFar) {
  AnimGraphBuilder b("Exit");
  b.boolean("Go");
  auto base = b.layer("Base Layer");
  base.state("Loop").clip(clip("loop", 1.0F, true));
  base.state("Once").clip(clip("once", 1.0F, false));
  base.state("End");
  base.transition("Loop", "Once").when("Go").exitTime(0.5F);
  base.transition("Once", "End").exitTime(1.0F);
  Rig rig(b.build());

  rig.anim->setBool("Go", true);
  rig.world.stepFrames(25);  // 0.42 of the loop: too early although the condition holds
  EXPECT_EQ(rig.current(), "Loop");
  // 31 frames in all, or 0.517. The exit time falls on frame 30, and the spare frame allows for
  // rounding in the summed time.
  rig.world.stepFrames(6);  // past 0.5
  EXPECT_EQ(rig.current(), "Once");

  // Once was entered on frame 30 or 31, so it has now played 58 or 59 of its 60 frames.
  rig.world.stepFrames(58);
  EXPECT_EQ(rig.current(), "Once");
  // Now 61 or 62 frames, past the end whichever frame it began on.
  rig.world.stepFrames(3);
  EXPECT_EQ(rig.current(), "End");
}

TEST(AnimStateMachine, ExitTimeBelowOneOnALoopOpensInEveryPlayThrough) {
  AnimGraphBuilder b("Loops");
  b.boolean("Go");
  auto base = b.layer("Base Layer");
  base.state("Loop").clip(clip("loop", 1.0F, true));
  base.state("Out");
  // On a looping clip the window comes round again in each play-through: at 0.75, 1.75 and so on.
  base.transition("Loop", "Out").when("Go").exitTime(0.75F);
  Rig rig(b.build());

  rig.world.stepFrames(90);  // 1.5 play-throughs without the condition
  // The window at 0.75 went by while Go was false. Passing it does not leave the transition
  // waiting to fire.
  EXPECT_EQ(rig.current(), "Loop");
  rig.anim->setBool("Go", true);
  // If 0.75 were a one-time threshold, the loop would leave at once here, since 1.5 is already
  // beyond it.
  rig.world.stepFrames(10);  // 1.67: before this play-through's 0.75
  EXPECT_EQ(rig.current(), "Loop");
  // 106 frames in all, and 1.75 is reached at frame 105.
  rig.world.stepFrames(6);  // 1.77
  EXPECT_EQ(rig.current(), "Out");
}

TEST(AnimStateMachine, CrossFadeAdvancesBothStatesAndThenHandsOver) {
  AnimGraphBuilder b("Fade");
  b.boolean("Go");
  auto base = b.layer("Base Layer");
  base.state("A").clip(clip("a", 1.0F, true));
  base.state("B").clip(clip("b", 2.0F, true));
  // The duration is in seconds, 30 frames here. The offset is a fraction of the target's clip: B
  // starts a quarter of the way in.
  base.transition("A", "B").when("Go").duration(0.5F).offset(0.25F);
  Rig rig(b.build());

  rig.anim->setBool("Go", true);
  // A advances by one frame and the fade opens; B stands at its offset until the next step.
  rig.world.step();
  ASSERT_TRUE(rig.anim->isInTransition(0));
  EXPECT_FLOAT_EQ(rig.anim->nextState(0).normalizedTime, 0.25F);
  rig.world.stepFrames(15);  // half way
  EXPECT_TRUE(rig.anim->isInTransition(0));
  EXPECT_NEAR(rig.anim->transitionProgress(0), 0.5F, 1e-4);
  EXPECT_EQ(rig.current(), "A");
  // A has played 16 frames, one before the fade opened and 15 during it.
  EXPECT_NEAR(rig.anim->currentState(0).normalizedTime, 16.0 / 60.0, 1e-4);
  // B has played 15 frames of a 2 s clip, 15/120 or 0.125, on top of its offset: 0.375 in all.
  EXPECT_NEAR(rig.anim->nextState(0).normalizedTime, 0.25 + 15.0 / 120.0, 1e-4);
  rig.world.stepFrames(15);
  EXPECT_FALSE(rig.anim->isInTransition(0));
  EXPECT_EQ(rig.current(), "B");
  // After the handover there is no next state, and the progress reads 0 and not 1.
  EXPECT_FALSE(rig.anim->nextState(0).valid());
  EXPECT_FLOAT_EQ(rig.anim->transitionProgress(0), 0.0F);
}

TEST(AnimStateMachine, AnyStateFiresFromEveryStateWithoutRestartingItself) {
  auto calls = std::make_shared<std::vector<std::string>>();
  AnimGraphBuilder b("Any");
  b.boolean("Falling").boolean("Go");
  auto base = b.layer("Base Layer");
  base.state("A");
  base.state("B");
  base.state("Fall").tag("Fall").behaviour<Recorder>(calls);
  base.transition("A", "B").when("Go");
  base.fromAnyState("Fall").when("Falling");
  Rig rig(b.build());

  rig.anim->setBool("Go", true);
  rig.world.step();
  EXPECT_EQ(rig.current(), "B");
  rig.anim->setBool("Falling", true);
  // Falling holds for all 20 frames, but by default an any-state transition does not lead back
  // into the state that is already current.
  rig.world.stepFrames(20);
  EXPECT_TRUE(rig.anim->currentState(0).isTag("Fall"));
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "enter Fall"), 1);

  // Allowed to restart: re-entered every frame the condition holds.
  AnimGraphBuilder b2("AnySelf");
  b2.boolean("Falling");
  auto base2 = b2.layer("Base Layer");
  base2.state("A");
  base2.state("Fall").behaviour<Recorder>(calls);
  base2.fromAnyState("Fall").when("Falling").canTransitionToSelf(true);
  // The second graph's recorder writes into the same log, so the first graph's calls have to go
  // before counting.
  calls->clear();
  Rig again(b2.build());
  again.anim->setBool("Falling", true);
  again.world.stepFrames(4);
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "enter Fall"), 4);
  // One exit fewer than entries: the first entry came from A, which has no recorder, and the
  // fourth is still running.
  EXPECT_EQ(std::count(calls->begin(), calls->end(), "exit Fall"), 3);
}

TEST(AnimStateMachine, AnyStateComesFirstAndCutsIntoACrossFade) {
  auto calls = std::make_shared<std::vector<std::string>>();
  AnimGraphBuilder b("Cut");
  b.boolean("Go").boolean("Die");
  auto base = b.layer("Base Layer");
  base.state("A").behaviour<Recorder>(calls);
  base.state("B").behaviour<Recorder>(calls);
  base.state("Dead").behaviour<Recorder>(calls);
  base.transition("A", "B").when("Go").duration(1.0F);
  base.fromAnyState("Dead").when("Die").duration(0.5F);
  Rig rig(b.build());

  rig.anim->setBool("Go", true);
  // Go opens the fade in the first frame, so about 9 of its 60 frames have passed when Die is set.
  rig.world.stepFrames(10);
  ASSERT_TRUE(rig.anim->isInTransition(0));
  rig.anim->setBool("Die", true);
  rig.world.step();
  // The state fading in took over; the new cross-fade runs from it.
  EXPECT_EQ(rig.current(), "B");
  EXPECT_EQ(rig.next(), "Dead");
  // The new fade takes 0.5 s, which is 30 frames.
  rig.world.stepFrames(30);
  EXPECT_EQ(rig.current(), "Dead");

  std::vector<std::string> life;
  for (const auto& c : *calls) {
    // rfind with position 0 matches only at the start, so this drops the update lines and keeps
    // enters and exits.
    if (c.rfind("update", 0) != 0) life.push_back(c);
  }
  // The incoming state is entered before the outgoing one is left. When the fade is cut, A gets
  // its exit early, before Dead is entered, and B leaves only when the second fade ends.
  EXPECT_EQ(life, (std::vector<std::string>{"enter A", "enter B", "exit A", "enter Dead", "exit B"}));

  // Both true in the same frame: the any-state transition wins.
  AnimGraphBuilder b2("Order");
  b2.boolean("Go").boolean("Die");
  auto l2 = b2.layer("Base Layer");
  l2.state("A");
  l2.state("B");
  l2.state("Dead");
  l2.transition("A", "B").when("Go");
  l2.fromAnyState("Dead").when("Die");
  Rig both(b2.build());
  both.anim->setBool("Go", true);
  both.anim->setBool("Die", true);
  both.world.step();
  EXPECT_EQ(both.current(), "Dead");
}

TEST(AnimStateMachine, LayersRunIndependentlyAndAreFoundByName) {
  AnimGraphBuilder b("Rider");
  b.boolean("Mount");
  b.layer("Base Layer").state("Sit");
  // The weight of 0.5 does not slow or block the layer's transitions; Mounting is still reached in
  // one step.
  auto mounted = b.layer("Mounted", 0.5F);
  mounted.state("Idle");
  mounted.state("Mounting").tag("Mounting");
  mounted.transition("Idle", "Mounting").when("Mount");
  Rig rig(b.build());

  EXPECT_EQ(rig.anim->layerCount(), 2);
  EXPECT_EQ(rig.anim->layerIndex("Mounted"), 1);
  EXPECT_EQ(rig.anim->layerIndex("Base Layer"), 0);
  // An unknown name gives -1, which currentState and its like answer as no state.
  EXPECT_EQ(rig.anim->layerIndex("Missing"), -1);
  EXPECT_EQ(rig.anim->layerName(1), "Mounted");
  EXPECT_FLOAT_EQ(rig.anim->layerWeight(1), 0.5F);

  rig.anim->setBool("Mount", true);
  rig.world.step();
  EXPECT_TRUE(rig.anim->currentState(rig.anim->layerIndex("Mounted")).isTag("Mounting"));
  EXPECT_EQ(rig.current(0), "Sit");

  // A layer that does not exist reads as no state, reported once.
  EXPECT_FALSE(rig.anim->currentState(7).valid());
  // A state that is not valid matches no tag, not even the empty one.
  EXPECT_FALSE(rig.anim->currentState(-1).isTag(""));
  EXPECT_FALSE(rig.anim->isInTransition(7));
  // The third question about layer 7, so the single log line below shows that repeats are not
  // reported again.
  rig.anim->currentState(7);
  const auto lines = rig.world.log().texts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Animator on \"Horse\": no layer 7"), 1);
}

TEST(AnimStateMachine, StateInfoIsReadableBeforeTheFirstStep) {
  AnimGraphBuilder b("Start");
  auto base = b.layer("Base Layer");
  base.state("Idle");
  base.state("Run").tag("Run");
  // Without this the layer would start in the first state declared, Idle.
  base.defaultState("Run");
  Rig rig(b.build());
  EXPECT_TRUE(rig.anim->currentState(0).isTag("Run"));
  EXPECT_FLOAT_EQ(rig.anim->currentState(0).normalizedTime, 0.0F);
  EXPECT_FALSE(rig.anim->isInTransition(0));
}

TEST(AnimStateMachine, GroupBehavioursSeeTheGroupEnteredAndLeftOnce) {
  auto calls = std::make_shared<std::vector<std::string>>();
  AnimGraphBuilder b("Idles");
  b.integer("Step");
  auto base = b.layer("Base Layer");
  base.state("Run");
  base.state("Idle1").group("Idles");
  base.state("Idle2").group("Idles");
  // A group behaviour gets the enter, update and exit calls of the group's member states as well
  // as the two calls for the group itself.
  base.groupBehaviour<Recorder>("Idles", calls);
  base.transition("Run", "Idle1").equals("Step", 1);
  base.transition("Idle1", "Idle2").equals("Step", 2);
  base.transition("Idle2", "Run").equals("Step", 3);
  Rig rig(b.build());

  for (int s = 1; s <= 3; ++s) {
    rig.anim->setInteger("Step", s);
    // The first frame makes the move. The second shows that it goes no further, as the next
    // transition waits for another value of Step.
    rig.world.stepFrames(2);
  }
  EXPECT_EQ(rig.current(), "Run");
  std::vector<std::string> life;
  for (const auto& c : *calls) {
    if (c.rfind("update", 0) != 0) life.push_back(c);
  }
  // Moving between members is not leaving the group.
  EXPECT_EQ(life, (std::vector<std::string>{"machine-enter", "enter Idle1", "enter Idle2", "exit Idle1", "exit Idle2",
                                            "machine-exit"}));
}

// Behaviours write parameters and jump states from inside the step; the animator object is
// theirs to use.
class Steering : public StateMachineBehaviour {
 public:
  void onStateEnter(Animator& a, const AnimStateInfo&, int) override {
    a.setFloat("Speed", 1.0F);
    a.object().setTag("Entered");
  }
  void onStateUpdate(Animator& a, const AnimStateInfo& s, int layer) override {
    // play() is called from the update of the very state it leaves. Passing on the layer keeps the
    // jump on the layer that made the call.
    if (s.normalizedTime > 0.5F) a.play("Rest", layer);
  }
};

TEST(AnimStateMachine, BehavioursMayDriveTheirAnimator) {
  AnimGraphBuilder b("Drive");
  b.floating("Speed");
  auto base = b.layer("Base Layer");
  base.state("Work").clip(clip("work", 0.5F, true)).behaviour<Steering>();
  base.state("Rest");
  Rig rig(b.build());
  // The default state gets its enter call in the first step, so the writes made there show up
  // right after it.
  rig.world.step();
  EXPECT_FLOAT_EQ(rig.anim->getFloat("Speed"), 1.0F);
  EXPECT_EQ(rig.anim->object().tag(), "Entered");
  // Half of the 0.5 s clip is 15 frames, so 20 are enough to pass it and jump.
  rig.world.stepFrames(20);
  EXPECT_EQ(rig.current(), "Rest");
  // The behaviour can still be found after its state has been left.
  ASSERT_NE(rig.anim->behaviour<Steering>(), nullptr);
}

TEST(AnimStateMachine, SpeedsScaleTheClock) {
  AnimGraphBuilder b("Speeds");
  b.floating("Pace", 2.0F);
  auto base = b.layer("Base Layer");
  base.state("Run").clip(clip("run", 1.0F, true)).speed(0.5F).speedParameter("Pace");
  Rig rig(b.build());
  rig.anim->setSpeed(3.0F);
  rig.world.stepFrames(6);  // 0.1 s × 3 × 0.5 × 2
  EXPECT_NEAR(rig.anim->currentState(0).normalizedTime, 0.3F, 1e-4);
  // The reported length is the real playing time: 1 s divided by the combined speed of 3.
  EXPECT_NEAR(rig.anim->currentState(0).length, 1.0F / 3.0F, 1e-4);

  rig.world.time().setTimeScale(0.00001);  // a frozen game barely moves the clip
  // One second at this scale and a speed of 3 adds 0.00003, well inside the tolerance.
  rig.world.stepFrames(60);
  EXPECT_NEAR(rig.anim->currentState(0).normalizedTime, 0.3F, 1e-4);
}

TEST(AnimStateMachine, DisabledAnimatorHoldsItsStateAndResumes) {
  AnimGraphBuilder b("Hold");
  b.layer("Base Layer").state("Fall").clip(clip("fall", 1.0F, false));
  Rig rig(b.build());
  rig.anim->setEnabled(false);
  rig.world.stepFrames(30);
  EXPECT_FLOAT_EQ(rig.anim->currentState(0).normalizedTime, 0.0F);
  rig.anim->setEnabled(true);
  rig.world.stepFrames(30);
  // Only the 30 enabled frames count. Catching up on the disabled ones would have given 1.
  EXPECT_NEAR(rig.anim->currentState(0).normalizedTime, 0.5F, 1e-4);
}

TEST(AnimGraph, MistakesAreListedAndTheRestStillWorks) {
  AnimGraphBuilder b("Broken");
  b.boolean("Go").floating("Speed").boolean("Go");
  auto base = b.layer("Base Layer");
  base.state("A");
  base.state("B");
  base.transition("A", "Nowhere").when("Go");
  base.transition("A", "B").when("Missing");
  // equals() is a test for integers, and Speed is a float.
  base.transition("A", "B").equals("Speed", 1);
  base.transition("A", "B");
  base.defaultState("Ghost");
  // The one sound transition, declared last so that it has to work in spite of the mistakes before
  // it.
  base.transition("A", "B").when("Go");
  auto graph = b.build();
  const auto& p = graph->problems();
  // Problems come in a fixed order: parameters, then the layer's default state, then its
  // transitions as declared. That is why "Ghost" stands second although it is named after four of
  // the transitions.
  ASSERT_EQ(p.size(), 6U);
  EXPECT_EQ(p[0], "Broken: parameter \"Go\" declared twice");
  EXPECT_EQ(p[1], "Broken: layer \"Base Layer\": default state \"Ghost\" does not exist");
  EXPECT_EQ(p[2], "Broken: layer \"Base Layer\": transition \"A\" -> \"Nowhere\" names a state that does not exist");
  EXPECT_EQ(p[3], "Broken: layer \"Base Layer\": transition \"A\" -> \"B\" uses the missing parameter \"Missing\"");
  EXPECT_EQ(p[4], "Broken: layer \"Base Layer\": transition \"A\" -> \"B\" tests the float parameter \"Speed\" the "
                  "wrong way");
  EXPECT_EQ(p[5], "Broken: layer \"Base Layer\": transition \"A\" -> \"B\" has neither conditions nor an exit time");

  Rig rig(graph);
  rig.anim->setBool("Go", true);
  rig.world.stepFrames(2);
  EXPECT_EQ(rig.current(), "B");
  const auto lines = rig.world.log().texts();
  // Each problem is also written once to the world's log, behind a prefix, and running the graph
  // adds nothing more.
  EXPECT_EQ(lines.size(), 6U);
  EXPECT_EQ(lines[0], "Animator graph Broken: parameter \"Go\" declared twice");
}

TEST(AnimGraph, EmptyGraphIsHarmless) {
  AnimGraphBuilder b("Empty");
  b.layer("Base Layer");
  auto graph = b.build();
  // The single problem comes from a layer that has no states.
  EXPECT_EQ(graph->problems().size(), 1U);
  Rig rig(graph);
  rig.world.stepFrames(3);
  EXPECT_FALSE(rig.anim->currentState(0).valid());
  // The name matches no state, and the call has to return without harm.
  rig.anim->play("Anything");
  EXPECT_EQ(rig.anim->lastRootMotion().forward, 0.0F);
}

}  // namespace
}  // namespace gallop
