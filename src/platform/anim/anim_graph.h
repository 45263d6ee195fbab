#pragma once
// Animation graphs: the shared asset an Animator plays. A graph holds typed parameters with
// defaults, named layers, and per layer a flat list of states (name, tag, clip, behaviours)
// with transitions between them or from any state. Graphs are built once by content code with
// AnimGraphBuilder and shared, read-only, by every animator that plays them.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gallop {

class StateMachineBehaviour;

// Parameter, state, tag and layer ids: 32-bit FNV-1a over the name's bytes, read as a signed
// int. Stable across runs, builds and platforms, so ids may be computed once and kept.
constexpr int animHash(std::string_view name) {
  std::uint32_t h = 2166136261U;
  for (const char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619U;
  }
  return static_cast<int>(h);
}

enum class AnimParamKind : std::uint8_t { Bool, Float, Int, Trigger };
// "bool", "float", "int" or "trigger", for messages.
const char* animParamKindName(AnimParamKind kind);

struct AnimParam {
  std::string name;
  int id = 0;
  AnimParamKind kind = AnimParamKind::Bool;
  bool boolValue = false;  // bools and triggers (set = true)
  float floatValue = 0.0F;
  int intValue = 0;
};

// A set of parameter values. Reads of a missing parameter, or of one of another kind, give
// false / 0; clips read their inputs through this.
class AnimParams {
 public:
  AnimParams() = default;
  explicit AnimParams(std::vector<AnimParam> params) : params_(std::move(params)) {}

  // Index of the parameter, or -1.
  int indexOf(int id) const;
  int indexOf(std::string_view name) const { return indexOf(animHash(name)); }
  const AnimParam* find(int id) const;
  AnimParam* find(int id);

  bool getBool(int id) const;  // bools, and whether a trigger is set
  float getFloat(int id) const;
  int getInteger(int id) const;
  bool getBool(std::string_view name) const { return getBool(animHash(name)); }
  float getFloat(std::string_view name) const { return getFloat(animHash(name)); }
  int getInteger(std::string_view name) const { return getInteger(animHash(name)); }

  std::span<const AnimParam> all() const { return params_; }
  std::size_t size() const { return params_.size(); }

 private:
  std::vector<AnimParam> params_;
};

// Root velocity a clip gives at one moment, in the object's own frame: forward along its flat
// facing, vertical along world up. Without `hasVertical` the vertical part is left to physics.
struct RootMotion {
  float forward = 0.0F;
  float vertical = 0.0F;
  bool hasVertical = false;
};

// Root velocity from the clip's normalized time within one play-through (0…1) and the
// animator's parameters.
using RootMotionFn = std::function<RootMotion(float normalizedTime, const AnimParams& params)>;

// Common root motions.
RootMotionFn rootForward(float speed);
// Forward speed = the float parameter × scale (a run clip whose pace follows "Speed").
RootMotionFn rootForwardFromParam(std::string_view param, float scale = 1.0F);

struct AnimClip {
  std::string name;
  float length = 1.0F;  // seconds at speed 1; kept above zero
  bool loop = true;
  RootMotionFn rootMotion;  // empty: the clip does not move its object
};

struct AnimCondition {
  enum class Op : std::uint8_t { True, False, Trigger, Greater, Less, Equals, NotEqual };
  std::string param;
  int paramId = 0;
  Op op = Op::True;
  float threshold = 0.0F;  // Greater/Less on floats and ints; Equals/NotEqual on ints
};

// Resolved transition (state indices within its layer).
struct AnimTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;
  int to = 0;
  std::vector<AnimCondition> conditions;
  // With an exit time the transition waits until the source has played that far: once, for
  // 1 or more or a clip that does not loop; below 1 on a looping clip, from that point to the
  // end of every play-through.
  bool hasExitTime = false;
  float exitTime = 1.0F;  // normalized time of the source state
  float duration = 0.0F;  // seconds of cross-fade
  float offset = 0.0F;    // normalized time the destination starts at
  bool canTransitionToSelf = false;  // any-state transitions only
};

using BehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;

struct AnimState {
  std::string name;
  std::string tag;
  int nameHash = 0;
  int tagHash = 0;
  int fullPathHash = 0;  // hash of "Layer.State"
  std::shared_ptr<const AnimClip> clip;  // none: an empty state of length 1 s
  float speed = 1.0F;
  int speedParamId = 0;   // float parameter multiplying the speed, when set
  bool hasSpeedParam = false;
  int group = -1;  // sub-state machine within the layer, or -1
  std::vector<BehaviourFactory> behaviours;
  std::vector<int> transitions;  // indices into the layer's transitions, in order

  float length() const { return clip ? clip->length : 1.0F; }
  bool loop() const { return clip ? clip->loop : false; }
};

// A named group of states (a sub-state machine) whose behaviours see every member state and
// are told when the layer enters and leaves the group as a whole.
struct AnimStateGroup {
  std::string name;
  std::vector<BehaviourFactory> behaviours;
};

struct AnimLayer {
  std::string name;
  float weight = 1.0F;  // for the pose blend; root motion comes from layer 0 alone
  int defaultState = 0;
  std::vector<AnimState> states;
  std::vector<AnimStateGroup> groups;
  std::vector<AnimTransition> transitions;
  std::vector<int> anyState;  // transitions from any state, in order

  int stateIndex(std::string_view name) const;
};

class AnimatorGraph {
 public:
  const std::string& name() const { return name_; }
  const std::vector<AnimParam>& parameters() const { return parameters_; }
  const std::vector<AnimLayer>& layers() const { return layers_; }
  // Mistakes found while building (unknown names, wrong kinds, duplicates); the parts they
  // concern were left out. An animator logs them once.
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  friend class AnimGraphBuilder;
  std::string name_;
  std::vector<AnimParam> parameters_;
  std::vector<AnimLayer> layers_;
  std::vector<std::string> problems_;
};

// Builds a graph in readable steps:
//
//   AnimGraphBuilder b("Horse");
//   b.boolean("Jumping").floating("Speed").trigger("Death");
//   auto base = b.layer("Base Layer");
//   base.state("Run").tag("Run").clip(run);
//   base.state("Jump").tag("Jump").clip(jump).behaviour<JumpSound>();
//   base.transition("Run", "Jump").when("Jumping").duration(0.1F);
//   base.transition("Jump", "Run").exitTime(0.9F).duration(0.2F);
//   base.fromAnyState("Die").when("Death");
//   std::shared_ptr<const AnimatorGraph> graph = b.build();
//
// Names are resolved by build(); the first state of a layer is its default unless another
// is named. The refs returned are small handles and stay valid while the builder lives.
class AnimGraphBuilder {
 public:
  class StateRef;
  class TransitionRef;
  class LayerRef;

  explicit AnimGraphBuilder(std::string name);

  AnimGraphBuilder& boolean(std::string_view name, bool value = false);
  AnimGraphBuilder& floating(std::string_view name, float value = 0.0F);
  AnimGraphBuilder& integer(std::string_view name, int value = 0);
  AnimGraphBuilder& trigger(std::string_view name);

  // Adds a layer, or returns the one of that name.
  LayerRef layer(std::string_view name, float weight = 1.0F);

  std::shared_ptr<const AnimatorGraph> build();

  class StateRef {
   public:
    StateRef& tag(std::string_view tag);
    StateRef& clip(AnimClip clip);
    StateRef& clip(std::shared_ptr<const AnimClip> clip);
    StateRef& speed(float speed);
    StateRef& speedParameter(std::string_view floatParam);
    // Member of the named group (created on first use).
    StateRef& group(std::string_view name);
    StateRef& behaviour(BehaviourFactory factory);
    template <class T, class... Args>
    StateRef& behaviour(Args... args) {
      return behaviour([=] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<T>(args...)); });
    }

   private:
    friend class LayerRef;
    StateRef(AnimGraphBuilder* b, std::size_t layer, std::size_t state) : b_(b), layer_(layer), state_(state) {}
    AnimState& s() const;
    AnimGraphBuilder* b_;
    std::size_t layer_, state_;
  };

  class TransitionRef {
   public:
    // A bool that must be true, or a trigger that must be set (and is then consumed).
    TransitionRef& when(std::string_view param);
    TransitionRef& whenNot(std::string_view boolParam);
    TransitionRef& greater(std::string_view param, float threshold);
    TransitionRef& less(std::string_view param, float threshold);
    TransitionRef& equals(std::string_view intParam, int value);
    TransitionRef& notEquals(std::string_view intParam, int value);
    TransitionRef& exitTime(float normalizedTime);
    TransitionRef& duration(float seconds);
    TransitionRef& offset(float normalizedTime);
    TransitionRef& canTransitionToSelf(bool can);

   private:
    friend class LayerRef;
    TransitionRef(AnimGraphBuilder* b, std::size_t layer, std::size_t index) : b_(b), layer_(layer), index_(index) {}
    TransitionRef& add(std::string_view param, AnimCondition::Op op, float threshold);
    AnimGraphBuilder* b_;
    std::size_t layer_, index_;
  };

  class LayerRef {
   public:
    // Adds a state, or returns the one of that name.
    StateRef state(std::string_view name);
    LayerRef& defaultState(std::string_view name);
    LayerRef& weight(float weight);
    // Behaviours of a group of states (see AnimStateGroup).
    LayerRef& groupBehaviour(std::string_view group, BehaviourFactory factory);
    template <class T, class... Args>
    LayerRef& groupBehaviour(std::string_view group, Args... args) {
      return groupBehaviour(group,
                            [=] { return std::unique_ptr<StateMachineBehaviour>(std::make_unique<T>(args...)); });
    }
    TransitionRef transition(std::string_view from, std::string_view to);
    // Evaluated before the current state's own transitions, every frame, also during a
    // cross-fade. It does not restart a state that is already playing (or fading in) unless
    // canTransitionToSelf is set.
    TransitionRef fromAnyState(std::string_view to);

   private:
    friend class AnimGraphBuilder;
    LayerRef(AnimGraphBuilder* b, std::size_t layer) : b_(b), layer_(layer) {}
    AnimGraphBuilder* b_;
    std::size_t layer_;
  };

 private:
  struct PendingTransition {
    std::string from;  // empty: any state
    std::string to;
    AnimTransition t;
  };
  struct PendingLayer {
    AnimLayer layer;
    std::string defaultState;
    std::vector<PendingTransition> transitions;
  };

  AnimGraphBuilder& addParam(std::string_view name, AnimParamKind kind, bool b, float f, int i);
  void problem(std::string text);
  int groupIndex(AnimLayer& layer, std::string_view name);

  std::string name_;
  std::vector<AnimParam> params_;
  std::vector<PendingLayer> layers_;
  std::vector<std::string> problems_;
};

}  // namespace gallop
