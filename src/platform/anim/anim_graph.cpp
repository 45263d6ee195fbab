/*
 * Collects an animation graph through chained builder calls and turns it into a read-only graph.
 * Transition ends and default states are kept as plain names, while the small ref objects hold
 * indexes, so they survive vector growth but need the builder to stay alive. build() resolves the
 * names, checks conditions against parameter kinds and drops transitions that do not fit. Errors
 * do not throw: they gather as text and travel with the graph, which is returned even when it has
 * some. Parameters are looked up by hashed id, both in build() and by the root motions.
 */
#include "platform/anim/anim_graph.h"

#include <algorithm>
#include <utility>

namespace gallop {

// ---- AnimParams --------------------------------------------------------------------------------

int AnimParams::indexOf(int id) const {
  // A graph has a few dozen parameters at most: a scan over ids beats hashing.
  for (std::size_t i = 0; i < params_.size(); ++i) {
    if (params_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Returns null for an unknown id. The pointer leads into params_, so it holds only while that
// vector is not resized.
const AnimParam* AnimParams::find(int id) const {
  const int i = indexOf(id);
  return i < 0 ? nullptr : &params_[static_cast<std::size_t>(i)];
}

AnimParam* AnimParams::find(int id) {
  const int i = indexOf(id);
  return i < 0 ? nullptr : &params_[static_cast<std::size_t>(i)];
}

bool AnimParams::getBool(int id) const {
  const AnimParam* p = find(id);
  // Triggers share the boolean storage, so they can be read here too. A missing parameter or one
  // of another kind reads as false.
  return p && (p->kind == AnimParamKind::Bool || p->kind == AnimParamKind::Trigger) && p->boolValue;
}

float AnimParams::getFloat(int id) const {
  const AnimParam* p = find(id);
  // No conversion between kinds: an Int parameter read as a float gives 0, just like a missing
  // one.
  return p && p->kind == AnimParamKind::Float ? p->floatValue : 0.0F;
}

int AnimParams::getInteger(int id) const {
  const AnimParam* p = find(id);
  return p && p->kind == AnimParamKind::Int ? p->intValue : 0;
}

// ---- root motions ------------------------------------------------------------------------------

RootMotionFn rootForward(float speed) {
  return [speed](float, const AnimParams&) { return RootMotion{speed, 0.0F, false}; };
}

RootMotionFn rootForwardFromParam(std::string_view param, float scale) {
  // The name is hashed once, when the motion is created, so each evaluation only needs the id
  // lookup. A parameter value of 2 with scale 1.5 gives a speed of 3; a missing or non-float
  // parameter gives 0.
  const int id = animHash(param);
  return [id, scale](float, const AnimParams& p) { return RootMotion{p.getFloat(id) * scale, 0.0F, false}; };
}

// ---- layers ------------------------------------------------------------------------------------

int AnimLayer::stateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// ---- builder -----------------------------------------------------------------------------------

AnimGraphBuilder::AnimGraphBuilder(std::string name) : name_(std::move(name)) {}

void AnimGraphBuilder::problem(std::string text) { problems_.push_back(name_ + ": " + std::move(text)); }

// Uniqueness is judged by id, not by name, since lookups see only the id and could not tell two
// names with one hash apart. The first declaration stays and the later one is reported and
// ignored, including its default value.
AnimGraphBuilder& AnimGraphBuilder::addParam(std::string_view name, AnimParamKind kind, bool b, float f, int i) {
  const int id = animHash(name);
  const auto same = std::find_if(params_.begin(), params_.end(), [&](const AnimParam& p) { return p.id == id; });
  if (same != params_.end()) {
    problem(same->name == name ? "parameter \"" + std::string(name) + "\" declared twice"
                               : "parameters \"" + same->name + "\" and \"" + std::string(name) +
                                     "\" have the same id");
    return *this;
  }
  params_.push_back(AnimParam{std::string(name), id, kind, b, f, i});
  return *this;
}

AnimGraphBuilder& AnimGraphBuilder::boolean(std::string_view name, bool value) {
  return addParam(name, AnimParamKind::Bool, value, 0.0F, 0);
}
AnimGraphBuilder& AnimGraphBuilder::floating(std::string_view name, float value) {
  return addParam(name, AnimParamKind::Float, false, value, 0);
}
AnimGraphBuilder& AnimGraphBuilder::integer(std::string_view name, int value) {
  return addParam(name, AnimParamKind::Int, false, 0.0F, value);
}
AnimGraphBuilder& AnimGraphBuilder::trigger(std::string_view name) {
  return addParam(name, AnimParamKind::Trigger, false, 0.0F, 0);
}

// Finds or creates a layer by name. For an existing layer the weight argument is ignored;
// LayerRef::weight() is the way to change it.
AnimGraphBuilder::LayerRef AnimGraphBuilder::layer(std::string_view name, float weight) {
  for (std::size_t i = 0; i < layers_.size(); ++i) {
    if (layers_[i].layer.name == name) return LayerRef(this, i);
  }
  PendingLayer l;
  l.layer.name = std::string(name);
  l.layer.weight = weight;
  layers_.push_back(std::move(l));
  return LayerRef(this, layers_.size() - 1);
}

// Finds or creates a group. States store the returned index, and groups are only appended, so
// earlier indexes stay correct.
int AnimGraphBuilder::groupIndex(AnimLayer& layer, std::string_view name) {
  for (std::size_t i = 0; i < layer.groups.size(); ++i) {
    if (layer.groups[i].name == name) return static_cast<int>(i);
  }
  layer.groups.push_back(AnimStateGroup{std::string(name), {}});
  return static_cast<int>(layer.groups.size()) - 1;
}

// -- layer refs --

AnimGraphBuilder::StateRef AnimGraphBuilder::LayerRef::state(std::string_view name) {
  // Asking for an existing name returns that same state, so a state can be set up in several steps
  // without a duplicate.
  AnimLayer& l = b_->layers_[layer_].layer;
  const int existing = l.stateIndex(name);
  if (existing >= 0) return StateRef(b_, layer_, static_cast<std::size_t>(existing));
  AnimState s;
  s.name = std::string(name);
  s.nameHash = animHash(name);
  s.tagHash = animHash("");
  // The path joins layer and state with a dot: state "Run" in layer "Base" hashes "Base.Run".
  // States of the same name in different layers thus get different path strings.
  s.fullPathHash = animHash(l.name + "." + s.name);
  l.states.push_back(std::move(s));
  return StateRef(b_, layer_, l.states.size() - 1);
}

AnimGraphBuilder::LayerRef& AnimGraphBuilder::LayerRef::defaultState(std::string_view name) {
  // Only the name is stored, so the default can be chosen before that state is declared; build()
  // looks it up.
  b_->layers_[layer_].defaultState = std::string(name);
  return *this;
}

AnimGraphBuilder::LayerRef& AnimGraphBuilder::LayerRef::weight(float weight) {
  b_->layers_[layer_].layer.weight = weight;
  return *this;
}

AnimGraphBuilder::LayerRef& AnimGraphBuilder::LayerRef::groupBehaviour(std::string_view group,
                                                                       BehaviourFactory factory) {
  AnimLayer& l = b_->layers_[layer_].layer;
  // The group is created even when the factory is empty; only the behaviour itself is then left
  // out.
  const int g = b_->groupIndex(l, group);
  if (factory) l.groups[static_cast<std::size_t>(g)].behaviours.push_back(std::move(factory));
  return *this;
}

AnimGraphBuilder::TransitionRef AnimGraphBuilder::LayerRef::transition(std::string_view from, std::string_view to) {
  auto& pending = b_->layers_[layer_].transitions;
  pending.push_back(PendingTransition{std::string(from), std::string(to), {}});
  // build() reads an empty source as "any state", so an empty name passed here is reported.
  // fromAnyState() is the way to ask for that on purpose.
  if (from.empty()) b_->problem("transition to \"" + std::string(to) + "\" has an empty source state");
  return TransitionRef(b_, layer_, pending.size() - 1);
}

AnimGraphBuilder::TransitionRef AnimGraphBuilder::LayerRef::fromAnyState(std::string_view to) {
  auto& pending = b_->layers_[layer_].transitions;
  // The empty source name is the marker that build() turns into kAnyState.
  pending.push_back(PendingTransition{"", std::string(to), {}});
  return TransitionRef(b_, layer_, pending.size() - 1);
}

// -- state refs --

AnimState& AnimGraphBuilder::StateRef::s() const { return b_->layers_[layer_].layer.states[state_]; }

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::tag(std::string_view tag) {
  s().tag = std::string(tag);
  s().tagHash = animHash(tag);
  return *this;
}

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::clip(AnimClip clip) {
  return this->clip(std::make_shared<const AnimClip>(std::move(clip)));
}

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::clip(std::shared_ptr<const AnimClip> clip) {
  // Written as a negated comparison so that a NaN length is caught along with zero and negative
  // ones. A null clip passes through and leaves the state without a clip.
  if (clip && !(clip->length > 0.0F)) {
    b_->problem("clip \"" + clip->name + "\" of state \"" + s().name + "\" has no length; 1 s used");
    // The clip is shared and const, so the corrected length goes into a copy and other holders
    // keep theirs unchanged.
    AnimClip fixed = *clip;
    fixed.length = 1.0F;
    clip = std::make_shared<const AnimClip>(std::move(fixed));
  }
  s().clip = std::move(clip);
  return *this;
}

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::speed(float speed) {
  s().speed = speed;
  return *this;
}

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::speedParameter(std::string_view floatParam) {
  // Only the id is kept here; whether it names a float parameter is checked in build(), so the
  // parameter may be declared later.
  s().speedParamId = animHash(floatParam);
  s().hasSpeedParam = true;
  return *this;
}

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::group(std::string_view name) {
  s().group = b_->groupIndex(b_->layers_[layer_].layer, name);
  return *this;
}

AnimGraphBuilder::StateRef& AnimGraphBuilder::StateRef::behaviour(BehaviourFactory factory) {
  if (factory) s().behaviours.push_back(std::move(factory));
  return *this;
}

// -- transition refs --

AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::add(std::string_view param, AnimCondition::Op op,
                                                                      float threshold) {
  // The hash serves the lookup, and the name is kept for the messages of build().
  b_->layers_[layer_].transitions[index_].t.conditions.push_back(
      AnimCondition{std::string(param), animHash(param), op, threshold});
  return *this;
}

// The kind of a `when` is settled at build time, once every parameter is known.
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::when(std::string_view param) {
  return add(param, AnimCondition::Op::True, 0.0F);
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::whenNot(std::string_view boolParam) {
  return add(boolParam, AnimCondition::Op::False, 0.0F);
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::greater(std::string_view param, float threshold) {
  return add(param, AnimCondition::Op::Greater, threshold);
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::less(std::string_view param, float threshold) {
  return add(param, AnimCondition::Op::Less, threshold);
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::equals(std::string_view intParam, int value) {
  // The value is stored in the shared float threshold, which holds whole numbers exactly up to
  // 16777216 in magnitude.
  return add(intParam, AnimCondition::Op::Equals, static_cast<float>(value));
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::notEquals(std::string_view intParam, int value) {
  return add(intParam, AnimCondition::Op::NotEqual, static_cast<float>(value));
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::exitTime(float normalizedTime) {
  auto& t = b_->layers_[layer_].transitions[index_].t;
  t.hasExitTime = true;
  // Negative values become 0, and so does NaN, because max returns its first argument when the
  // comparison is false. There is no upper limit: 2.5 stays 2.5.
  t.exitTime = std::max(0.0F, normalizedTime);
  return *this;
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::duration(float seconds) {
  b_->layers_[layer_].transitions[index_].t.duration = std::max(0.0F, seconds);
  return *this;
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::offset(float normalizedTime) {
  b_->layers_[layer_].transitions[index_].t.offset = std::max(0.0F, normalizedTime);
  return *this;
}
AnimGraphBuilder::TransitionRef& AnimGraphBuilder::TransitionRef::canTransitionToSelf(bool can) {
  b_->layers_[layer_].transitions[index_].t.canTransitionToSelf = can;
  return *this;
}

// ---- build -------------------------------------------------------------------------------------

const char* animParamKindName(AnimParamKind k) {
  switch (k) {
    case AnimParamKind::Bool: return "bool";
    case AnimParamKind::Float: return "float";
    case AnimParamKind::Int: return "int";
    case AnimParamKind::Trigger: return "trigger";
  }
  // Reached only when the value is none of the listed enumerators.
  return "?";
}

// Works on copies of the pending layers, so the builder keeps its unresolved names and can be
// extended and built again. The result is not null even when problems were found; callers read
// them from the graph.
std::shared_ptr<const AnimatorGraph> AnimGraphBuilder::build() {
  const std::size_t earlier = problems_.size();  // build() may run again after more edits
  auto graph = std::make_shared<AnimatorGraph>();
  graph->name_ = name_;
  graph->parameters_ = params_;
  const AnimParams params(params_);

  for (PendingLayer& pl : layers_) {
    AnimLayer layer = pl.layer;
    const std::string where = "layer \"" + layer.name + "\"";
    if (!pl.defaultState.empty()) {
      const int d = layer.stateIndex(pl.defaultState);
      if (d < 0) {
        // The layer then keeps the default index it already had.
        problem(where + ": default state \"" + pl.defaultState + "\" does not exist");
      } else {
        layer.defaultState = d;
      }
    }
    for (AnimState& s : layer.states) {
      if (s.hasSpeedParam) {
        const AnimParam* p = params.find(s.speedParamId);
        if (!p || p->kind != AnimParamKind::Float) {
          problem(where + ": speed parameter of state \"" + s.name + "\" is not a float parameter");
          // Switched off in the copy only, so this graph does not use the bad parameter while the
          // builder keeps the request for a later build.
          s.hasSpeedParam = false;
        }
      }
    }

    for (PendingTransition& pt : pl.transitions) {
      AnimTransition t = pt.t;
      const std::string what = "transition " + (pt.from.empty() ? std::string("any state") : "\"" + pt.from + "\"") +
                               " -> \"" + pt.to + "\"";
      t.to = layer.stateIndex(pt.to);
      t.from = pt.from.empty() ? AnimTransition::kAnyState : layer.stateIndex(pt.from);
      // The source name is tested again because a negative index alone need not mean an error: an
      // any-state transition has no source state to find.
      if (t.to < 0 || (!pt.from.empty() && t.from < 0)) {
        problem(where + ": " + what + " names a state that does not exist");
        // Skips the condition checks, so a transition with a bad end is reported once and not for
        // its parameters as well.
        continue;
      }
      bool ok = true;
      for (AnimCondition& c : t.conditions) {
        const AnimParam* p = params.find(c.paramId);
        if (!p) {
          problem(where + ": " + what + " uses the missing parameter \"" + c.param + "\"");
          ok = false;
          // Goes on to the next condition, so one build lists every bad condition of the
          // transition.
          continue;
        }
        using Op = AnimCondition::Op;
        // when() records True for both kinds. Only here is the parameter's kind known, and a
        // trigger test gets its own operation.
        if (c.op == Op::True && p->kind == AnimParamKind::Trigger) c.op = Op::Trigger;
        // Bool tests need a Bool, ordering accepts Float or Int, and equality accepts Int only.
        bool fits = false;
        switch (c.op) {
          case Op::True: fits = p->kind == AnimParamKind::Bool; break;
          case Op::False: fits = p->kind == AnimParamKind::Bool; break;
          case Op::Trigger: fits = p->kind == AnimParamKind::Trigger; break;
          case Op::Greater:
          case Op::Less: fits = p->kind == AnimParamKind::Float || p->kind == AnimParamKind::Int; break;
          case Op::Equals:
          case Op::NotEqual: fits = p->kind == AnimParamKind::Int; break;
        }
        if (!fits) {
          problem(where + ": " + what + " tests the " + animParamKindName(p->kind) + " parameter \"" + c.param +
                  "\" the wrong way");
          ok = false;
        }
      }
      // Without a condition or an exit time a transition would fire every frame.
      if (t.conditions.empty() && !t.hasExitTime) {
        problem(where + ": " + what + " has neither conditions nor an exit time");
        ok = false;
      }
      if (!ok) continue;
      // Taken before the push below, so it is the place the transition will occupy. Dropped
      // transitions leave no gap: if the second of three fails, the third gets index 1.
      const int index = static_cast<int>(layer.transitions.size());
      if (t.from == AnimTransition::kAnyState) {
        layer.anyState.push_back(index);
      } else {
        // States hold indexes into the layer's transition list, in declaration order. This must
        // come before the move below, which gives t away.
        layer.states[static_cast<std::size_t>(t.from)].transitions.push_back(index);
      }
      layer.transitions.push_back(std::move(t));
    }
    // An empty layer is reported but still added, so layer indexes in the graph match the
    // builder's.
    if (layer.states.empty()) problem(where + " has no states");
    graph->layers_.push_back(std::move(layer));
  }
  if (graph->layers_.empty()) problem("graph has no layers");
  graph->problems_ = problems_;
  // Removes what this build found, after the graph has taken its copy. Otherwise a second build
  // would repeat those messages; problems from the declaring calls remain.
  problems_.resize(earlier);
  return graph;
}

}  // namespace gallop
