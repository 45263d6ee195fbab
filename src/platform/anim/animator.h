#pragma once
// The animator component: plays an AnimatorGraph on its scene object. Game code writes
// parameters (by name or by animHash id), asks which state each layer is in, and lets the
// clips' root motion carry the object. It advances once a frame in EnginePhase::Animate,
// after the frame steps, delayed calls and routines (see World::step).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/anim_graph.h"
#include "platform/math.h"
#include "platform/object.h"

namespace gallop {

class Animator;

// What a layer is playing. Default-constructed (no state) when a layer is not in a
// transition and its next state is asked for, or the layer does not exist.
struct AnimStateInfo {
  std::string name;
  std::string tag;
  int nameHash = 0;
  int tagHash = 0;
  int fullPathHash = 0;
  // Play-throughs so far: 0…1 in the first, beyond 1 after (also for clips that do not
  // loop, which hold their last pose).
  float normalizedTime = 0.0F;
  float length = 0.0F;  // seconds of one play-through at the state's speed
  float speed = 0.0F;
  bool loop = false;

  bool valid() const { return nameHash != 0; }
  bool isName(std::string_view n) const { return valid() && name == n; }
  bool isTag(std::string_view t) const { return valid() && tag == t; }
};

// Attached to a state (or a group of states) of a graph; each animator gets its own
// instances. Callbacks run inside the animator's step; they may write parameters, switch root
// motion and use the animator's object freely.
//
// Order: a transition enters its destination when it starts and exits its source when the
// cross-fade ends; update runs every later frame the state plays, the fading one included.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void onStateEnter(Animator& /*animator*/, const AnimStateInfo& /*state*/, int /*layer*/) {}
  virtual void onStateUpdate(Animator& /*animator*/, const AnimStateInfo& /*state*/, int /*layer*/) {}
  virtual void onStateExit(Animator& /*animator*/, const AnimStateInfo& /*state*/, int /*layer*/) {}
  // Group behaviours only: the layer moved into, or out of, the group.
  virtual void onStateMachineEnter(Animator& /*animator*/, int /*layer*/) {}
  virtual void onStateMachineExit(Animator& /*animator*/, int /*layer*/) {}
};

class Animator : public Component {
 public:
  Animator();
  explicit Animator(std::shared_ptr<const AnimatorGraph> graph);
  ~Animator() override;

  // Starts the graph afresh: parameters at their defaults, layers in their default states,
  // new behaviour instances. Ignored (and logged) from inside the animator's own step.
  void setGraph(std::shared_ptr<const AnimatorGraph> graph);
  const AnimatorGraph* graph() const { return graph_.get(); }

  // ---- parameters: writes to a missing parameter, or one of another kind, do nothing;
  // reads of one give false / 0 ----
  void setBool(int id, bool value);
  void setFloat(int id, float value);
  void setInteger(int id, int value);
  void setTrigger(int id);
  void resetTrigger(int id);
  bool getBool(int id) const { return params_.getBool(id); }
  float getFloat(int id) const { return params_.getFloat(id); }
  int getInteger(int id) const { return params_.getInteger(id); }
  bool hasParameter(int id) const { return params_.indexOf(id) >= 0; }

  void setBool(std::string_view name, bool value) { setBool(animHash(name), value); }
  void setFloat(std::string_view name, float value) { setFloat(animHash(name), value); }
  void setInteger(std::string_view name, int value) { setInteger(animHash(name), value); }
  void setTrigger(std::string_view name) { setTrigger(animHash(name)); }
  void resetTrigger(std::string_view name) { resetTrigger(animHash(name)); }
  bool getBool(std::string_view name) const { return getBool(animHash(name)); }
  float getFloat(std::string_view name) const { return getFloat(animHash(name)); }
  int getInteger(std::string_view name) const { return getInteger(animHash(name)); }
  bool hasParameter(std::string_view name) const { return hasParameter(animHash(name)); }
  const AnimParams& parameters() const { return params_; }

  // ---- layers and states ----
  int layerCount() const { return static_cast<int>(layers_.size()); }
  // -1 when there is no layer of that name.
  int layerIndex(std::string_view name) const;
  std::string layerName(int layer) const;
  float layerWeight(int layer) const;
  void setLayerWeight(int layer, float weight);

  AnimStateInfo currentState(int layer) const;
  // The state being faded in; no state outside a transition.
  AnimStateInfo nextState(int layer) const;
  bool isInTransition(int layer) const;
  // 0…1 through the running cross-fade; 0 outside one.
  float transitionProgress(int layer) const;

  // Jumps straight to a state (no cross-fade), as if the layer had just entered it.
  // From inside a behaviour callback the jump happens at the end of the step.
  void play(std::string_view state, int layer = 0, float normalizedTime = 0.0F);

  // ---- playback and root motion ----
  float speed() const { return speed_; }
  void setSpeed(float speed) { speed_ = speed < 0.0F ? 0.0F : speed; }
  // Off by default. When on, layer 0's clips drive the object every frame: the rigid body on
  // it (or a parent) gets the root velocity along the object's flat facing, keeping its own
  // vertical velocity unless the clip sets one; without a body (or with a kinematic or
  // disabled one) the transform is moved. Clips without root motion then hold it still.
  bool applyRootMotion() const { return applyRootMotion_; }
  void setApplyRootMotion(bool on) { applyRootMotion_ = on; }
  // Root motion of layer 0 in the last step, blended across a cross-fade and scaled by the
  // playback speeds; sampled whether or not it is applied.
  RootMotion lastRootMotion() const { return lastRootMotion_; }
  // World velocity root motion gave the body (or the transform) in the last step; zero when
  // root motion is off.
  Vec3 rootVelocity() const { return rootVelocity_; }

  // Advances every layer by `delta` scaled seconds; the world calls it once a frame.
  void advance(double delta);

  // Behaviour instances of this animator, e.g. for tests and the inspector.
  template <class T>
  T* behaviour() const {
    for (const auto& b : behaviours_) {
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> behaviours() const {
    std::vector<T*> out;
    for (const auto& b : behaviours_) {
      if (auto* t = dynamic_cast<T*>(b.get())) out.push_back(t);
    }
    return out;
  }

  void enginePhase(EnginePhase phase, double delta) override;

 private:
  struct Playing {
    int state = -1;
    double time = 0.0;      // normalized
    double prevTime = 0.0;  // normalized, before this step's advance
    bool enteredThisStep = false;
  };
  struct LayerRun {
    Playing current;
    Playing next;
    bool inTransition = false;
    int transition = -1;
    double elapsed = 0.0;
    double duration = 0.0;
    float weight = 1.0F;
    bool pendingPlay = false;
    int playState = -1;
    float playTime = 0.0F;
    // Behaviour instances per state and per group, as indices into behaviours_.
    std::vector<std::vector<int>> stateBehaviours;
    std::vector<std::vector<int>> groupBehaviours;
  };

  const AnimLayer* layerDef(int layer) const;
  bool checkLayer(int layer) const;
  AnimStateInfo info(int layer, const Playing& p) const;
  double stateSpeed(const AnimState& s) const;
  void enterDefaults();
  void stepLayer(int layer, double delta);
  int findTransition(int layer) const;
  bool conditionsMet(const AnimTransition& t) const;
  bool exitTimeMet(const AnimTransition& t, const Playing& p, const AnimState& s) const;
  void startTransition(int layer, int transition);
  void finishTransition(int layer);
  void jumpTo(int layer, int state, float normalizedTime);
  void callEnter(int layer, const Playing& p, int fromState);
  void callExit(int layer, const Playing& p, int toState);
  void callUpdate(int layer, const Playing& p);
  RootMotion sample(const AnimLayer& layer, const Playing& p) const;
  void applyRoot(double delta);
  void reportProblems();

  std::shared_ptr<const AnimatorGraph> graph_;
  AnimParams params_;
  std::vector<LayerRun> layers_;
  std::vector<std::unique_ptr<StateMachineBehaviour>> behaviours_;
  float speed_ = 1.0F;
  bool applyRootMotion_ = false;
  bool entered_ = false;  // default states have had their enter calls
  bool inStep_ = false;
  bool problemsReported_ = false;
  RootMotion lastRootMotion_;
  Vec3 rootVelocity_{0.0F};
};

}  // namespace gallop
