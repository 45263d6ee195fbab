// Component lifecycle across activation, deactivation and scene loads.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/world.h"

namespace gallop {
namespace {

// Runs small components through a World and checks which hooks they get and in what order. A
// Recorder writes each hook through this pointer into the fixture's trace, which a test clears
// once its setup is done and then compares whole. Scenes are builder functions in a list:
// loadSceneNow runs one at once, while loadScene waits for the end of the frame, as destruction
// does. The other tests cover what depends on those lifetimes: searches, the hierarchy revision,
// handles, objects kept across loads and the app pause.
std::vector<std::string>* gTrace = nullptr;

// Records every hook it receives as "name:hook" (the first update only).
class Recorder : public Component {
 public:
  explicit Recorder(std::string n) : name(std::move(n)) {}
  std::string name;
  int updates = 0;
  void note(const char* hook) {
    // TearDown clears the pointer before the fixture's members are destroyed, so a hook that
    // arrives while the world is taken down is dropped here.
    if (gTrace) gTrace->push_back(name + ":" + hook);
  }
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void start() override { note("start"); }
  void update() override {
    if (updates++ == 0) note("update");
  }
  void onDestroy() override { note("destroy"); }
};

using Trace = std::vector<std::string>;

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { gTrace = &trace; }
  void TearDown() override { gTrace = nullptr; }
  Trace trace;
  World world;
};

TEST_F(LifecycleTest, WakeBeforeAnyStartAndStartBeforeFirstUpdate) {
  world.setScenes({{"one", [](World& w) {
                      w.createObject("a").add<Recorder>("a");
                      auto& b = w.createObject("b");
                      b.add<Recorder>("b");
                      auto& hidden = b.createChild("hidden");
                      hidden.add<Recorder>("hidden");
                      // Hidden before the builder returns, and the trace has no "hidden:awake":
                      // waking waits until the whole scene is built, so what counts is the state
                      // an object is left in.
                      hidden.setActive(false);
                    }}});
  world.loadSceneNow(0);
  EXPECT_EQ(trace, (Trace{"a:awake", "a:enable", "b:awake", "b:enable"}));
  trace.clear();
  world.step();
  // Starts and updates are two separate passes: b has started before a gets its first update.
  EXPECT_EQ(trace, (Trace{"a:start", "b:start", "a:update", "b:update"}));

  // Shown later: wakes at once, starts before its first update in the next frame.
  trace.clear();
  world.find("hidden")->setActive(true);
  EXPECT_EQ(trace, (Trace{"hidden:awake", "hidden:enable"}));
  world.step();
  EXPECT_EQ(trace, (Trace{"hidden:awake", "hidden:enable", "hidden:start", "hidden:update"}));
}

TEST_F(LifecycleTest, ActivationFollowsTheHierarchy) {
  auto& parent = world.createObject("parent");
  auto& child = parent.createChild("child");
  auto& rec = child.add<Recorder>("child");
  world.step();
  trace.clear();

  parent.setActive(false);
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.live());
  EXPECT_FALSE(rec.isActiveAndEnabled());
  const int before = rec.updates;
  world.step();
  EXPECT_EQ(rec.updates, before);

  // With the parent hidden, the child's own flag changes nothing it can notice. Showing the parent
  // then leaves the child off, and only its own setActive(true) brings the enable, so four calls
  // give one disable and one enable.
  child.setActive(false);
  parent.setActive(true);
  EXPECT_FALSE(child.live());
  child.setActive(true);
  EXPECT_TRUE(child.live());
  // Awake and start happen once only.
  EXPECT_EQ(trace, (Trace{"child:disable", "child:enable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdatesAndStartsWhenEnabled) {
  auto& o = world.createObject("o");
  auto& rec = o.add<Recorder>("r");
  // Disabled before the first step, the component still gets its awake in that step, but neither
  // enable nor start until it is switched on.
  rec.setEnabled(false);
  world.stepFrames(3);
  EXPECT_EQ(trace, (Trace{"r:awake"}));
  rec.setEnabled(true);
  world.step();
  EXPECT_EQ(trace, (Trace{"r:awake", "r:enable", "r:start", "r:update"}));
}

TEST_F(LifecycleTest, DestructionIsDeferredToTheEndOfTheFrame) {
  struct Killer : Component {
    SceneObject* victim = nullptr;
    void update() override {
      if (victim) {
        victim->destroy();
        EXPECT_FALSE(victim->components().empty());  // still there during the frame
        victim = nullptr;
      }
    }
  };
  auto& victim = world.createObject("victim");
  auto& rec = victim.add<Recorder>("v");
  victim.createChild("child").add<Recorder>("vc");
  Handle<Recorder> h(&rec);
  auto& killer = world.createObject("killer").add<Killer>();
  world.step();
  // Named only after a first frame, so that the victim has been woken and enabled and has a
  // disable to receive.
  killer.victim = &victim;
  trace.clear();
  world.step();
  // The disables all come before the first destroy, and in both passes the child goes ahead of its
  // parent.
  EXPECT_EQ(trace, (Trace{"vc:disable", "v:disable", "vc:destroy", "v:destroy"}));
  EXPECT_FALSE(h);
  EXPECT_EQ(world.find("victim"), nullptr);
  EXPECT_EQ(world.find("child"), nullptr);
}

TEST_F(LifecycleTest, LookupOnObjectParentsAndChildren) {
  struct A : Component {};
  struct B : Component {};
  auto& root = world.createObject("root");
  root.add<A>();
  auto& mid = root.createChild("mid");
  auto& leaf = mid.createChild("leaf");
  auto& b = leaf.add<B>();
  EXPECT_EQ(leaf.getInParent<A>(), root.get<A>());
  EXPECT_EQ(root.getInChildren<B>(), &b);
  EXPECT_EQ(mid.get<B>(), nullptr);
  EXPECT_EQ(root.child(0), &mid);
  EXPECT_EQ(root.child(1), nullptr);
  EXPECT_EQ(root.findPath("mid/leaf"), &leaf);
  EXPECT_EQ(&leaf.parent()->transform(), &mid.transform());
  leaf.setActive(false);
  EXPECT_EQ(root.getInChildren<B>(), nullptr);
  EXPECT_EQ(root.getInChildren<B>(true), &b);
  // The leaf is still hidden here: the search over the world finds it without the flag that
  // getInChildren needs.
  EXPECT_EQ(world.findObjectOfType<B>(), &b);
}

// What a search of the hierarchy finds can change only when the hierarchy's revision moves:
// the searches kept between frames rely on it moving for every change a search sees, and on
// it standing still for the writes a frame makes without one (a pose, a field, a step).
TEST_F(LifecycleTest, TheHierarchyRevisionMovesWithEveryChangeASearchCouldSee) {
  struct A : Component {
    int value = 0;
  };
  world.setScenes({{"scene", [](World& w) { w.createObject("from the scene"); }}});
  auto& root = world.createObject("root");
  auto& child = root.createChild("child");
  auto& other = world.createObject("other");
  A& a = child.add<A>();
  world.step();
  // The cases run in order on one world and lean on each other: the object "new" from the first
  // row is the one destroyed later, and the child is hidden before it is shown. The scene load
  // must stay last, because it destroys the objects that the other rows hold by reference.
  const struct {
    const char* what;
    std::function<void()> change;
    bool moves;
  } cases[] = {
      {"an object made", [&] { world.createObject("new"); }, true},
      {"a child made", [&] { other.createChild("new child"); }, true},
      {"a component added", [&] { other.add<A>(); }, true},
      {"an object hidden", [&] { child.setActive(false); }, true},
      {"an object shown", [&] { child.setActive(true); }, true},
      {"an object moved under another parent", [&] { child.setParent(&other); }, true},
      {"an object taken away at the end of its frame", [&] { world.find("new")->destroy(); world.step(); }, true},
      {"shown again while shown", [&] { other.setActive(true); }, false},
      {"a pose written", [&] { other.transform().setPosition({1.0F, 2.0F, 3.0F}); }, false},
      {"a field written", [&] { a.value = 7; }, false},
      {"a frame with nothing made or taken away", [&] { world.step(); }, false},
      {"a scene loaded (the objects above go with the old one)", [&] { world.loadSceneNow(0); }, true},
  };
  for (const auto& c : cases) {
    const std::uint64_t before = world.hierarchyRevision();
    c.change();
    EXPECT_EQ(world.hierarchyRevision() != before, c.moves) << c.what;
  }
}

// ---- scenes ----

struct Counter : Component {
  int value = 0;
};

TEST_F(LifecycleTest, SurvivingObjectKeepsItsStateAcrossTwoLoads) {
  world.setScenes({{"first",
                    [](World& w) {
                      // This builder runs again when scene 0 is loaded a second time. Without the
                      // check it would make a second keeper beside the one that survived, and the
                      // count of one below would fail.
                      if (!w.findObjectOfType<Counter>()) {
                        auto& keep = w.createObject("keeper");
                        keep.add<Counter>();
                        keep.dontDestroyOnLoad();
                      }
                      w.createObject("scenery").add<Recorder>("s1");
                    }},
                   {"second", [](World& w) { w.createObject("scenery2").add<Recorder>("s2"); }}});
  world.loadSceneNow(0);
  world.step();
  world.findObjectOfType<Counter>()->value = 7;
  world.loadScene(1);
  EXPECT_EQ(world.activeSceneIndex(), 0);  // not before the end of the frame
  world.step();
  EXPECT_EQ(world.activeSceneIndex(), 1);
  EXPECT_EQ(world.find("scenery"), nullptr);
  world.loadScene(0);
  world.step();
  ASSERT_EQ(world.findObjectsOfType<Counter>().size(), 1U);
  EXPECT_EQ(world.findObjectOfType<Counter>()->value, 7);
  EXPECT_NE(world.find("scenery"), nullptr);
  // One loadSceneNow and two loadScene calls: both kinds are counted.
  EXPECT_EQ(world.loadCount(), 3);
}

TEST_F(LifecycleTest, SceneLoadDestroysTheOldSceneBeforeBuildingTheNew) {
  world.setScenes({{"a", [](World& w) { w.createObject("old").add<Recorder>("old"); }},
                   {"b", [](World& w) { w.createObject("new").add<Recorder>("new"); }}});
  world.loadSceneNow(0);
  world.step();
  trace.clear();
  world.loadScene(1);
  world.step();
  // No "new:start" yet: the load comes at the end of the frame, so the new scene wakes in this
  // step and would start in the next.
  EXPECT_EQ(trace, (Trace{"old:disable", "old:destroy", "new:awake", "new:enable"}));
}

TEST_F(LifecycleTest, HandleReadsNoneAfterItsSceneUnloads) {
  world.setScenes({{"a", [](World& w) { w.createObject("c").add<Counter>(); }}, {"b", [](World&) {}}});
  world.loadSceneNow(0);
  Handle<Counter> h(world.findObjectOfType<Counter>());
  // Shows that the handle was filled, so that reading none later can only come from the unload.
  ASSERT_TRUE(h);
  world.loadScene(1);
  world.step();
  EXPECT_FALSE(h);
  EXPECT_EQ(h.get(), nullptr);
}

TEST_F(LifecycleTest, LoadingAnIndexOutsideTheListIsLoggedAndIgnored) {
  world.setScenes({{"a", [](World&) {}}});
  world.loadSceneNow(0);
  world.loadScene(3);
  world.loadScene(-1);
  world.step();
  EXPECT_EQ(world.activeSceneIndex(), 0);
  ASSERT_EQ(world.log().captured().size(), 2U);
  EXPECT_EQ(world.log().captured().back().level, LogLevel::Error);
}

TEST_F(LifecycleTest, AppPauseReachesLiveComponentsOnly) {
  struct Pausable : Component {
    std::vector<bool> seen;
    void onApplicationPause(bool p) override { seen.push_back(p); }
  };
  auto& a = world.createObject("a").add<Pausable>();
  auto& hidden = world.createObject("b");
  auto& b = hidden.add<Pausable>();
  world.step();
  // Hidden only after a frame in which it was live, so its silence comes from being hidden and not
  // from never having been woken.
  hidden.setActive(false);
  world.setAppPaused(true);
  world.setAppPaused(false);
  EXPECT_EQ(a.seen, (std::vector<bool>{true, false}));
  EXPECT_TRUE(b.seen.empty());
}

}  // namespace
}  // namespace gallop
