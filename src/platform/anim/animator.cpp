/*
 * Plays an animation graph on one object: the graph stays shared and read-only, while parameter
 * values, behaviour instances and per-layer play positions belong to the animator. On the Animate
 * phase advance() moves the layers' clocks, looks for a transition in each layer, then carries out
 * queued play() requests and applies root motion. A cross-fade keeps two states running, current
 * fading out and next fading in, until finishTransition() makes next the current one. Behaviours
 * are called in the middle of this work, so inStep_ marks a running step: during it play() is
 * queued, and setGraph() and a nested advance() do nothing to the layers.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/log.h"

namespace gallop {

namespace {

// Frame deltas such as 1/60 do not sum exactly; a clip of 30 such frames should still end on
// the 30th.
constexpr double kTimeSlack = 1e-6;


}  // namespace

Animator::Animator() { usePhase(EnginePhase::Animate); }

Animator::Animator(std::shared_ptr<const AnimatorGraph> graph) : Animator() { setGraph(std::move(graph)); }

Animator::~Animator() = default;

// Starts over with another graph, or with none when given null. Old behaviour instances are
// dropped without exit calls, and the new default states are entered by the next advance(), not
// here. It is refused during a step because the stepping code holds references into graph_,
// layers_ and behaviours_.
void Animator::setGraph(std::shared_ptr<const AnimatorGraph> graph) {
  if (inStep_) {
    log().errorOnce("Animator on \"" + object().name() + "\": graph change from inside its own step ignored");
    return;
  }
  graph_ = std::move(graph);
  // Copies the graph's defaults, so values set on this animator do not reach others that share the
  // graph; values set before the change are lost.
  params_ = graph_ ? AnimParams(graph_->parameters()) : AnimParams();
  layers_.clear();
  behaviours_.clear();
  entered_ = false;
  problemsReported_ = false;
  lastRootMotion_ = {};
  rootVelocity_ = Vec3{0.0F};
  if (!graph_) return;

  // Makes this animator's own behaviour instances and returns their indices in behaviours_, which
  // owns them. A factory that returns null is skipped and leaves no index.
  auto instantiate = [this](const std::vector<BehaviourFactory>& factories) {
    std::vector<int> indices;
    for (const auto& make : factories) {
      if (auto b = make()) {
        indices.push_back(static_cast<int>(behaviours_.size()));
        behaviours_.push_back(std::move(b));
      }
    }
    return indices;
  };
  for (const AnimLayer& def : graph_->layers()) {
    LayerRun run;
    run.weight = def.weight;
    if (!def.states.empty()) {
      // Forces the default into range: index 5 in a layer of three states becomes 2. A layer with
      // no states is left as constructed, and the stepping code passes over a negative state
      // index.
      run.current.state = std::clamp(def.defaultState, 0, static_cast<int>(def.states.size()) - 1);
    }
    // One entry is pushed per state and per group, even an empty one, because the lists are later
    // indexed by state and group number.
    for (const AnimState& s : def.states) run.stateBehaviours.push_back(instantiate(s.behaviours));
    for (const AnimStateGroup& g : def.groups) run.groupBehaviours.push_back(instantiate(g.behaviours));
    layers_.push_back(std::move(run));
  }
}

// Runs from advance() rather than setGraph(); the flag lets the graph's problems through once per
// setGraph() call.
void Animator::reportProblems() {
  if (problemsReported_ || !graph_) return;
  problemsReported_ = true;
  for (const std::string& p : graph_->problems()) log().errorOnce("Animator graph " + p);
}

// ---- parameters --------------------------------------------------------------------------------

namespace {

// Missing parameters are expected (a rider's graph lacks some of the horse's), so only a
// kind mismatch, which is a content mistake, is reported.
AnimParam* writable(AnimParams& params, int id, AnimParamKind kind, Animator& a) {
  AnimParam* p = params.find(id);
  if (!p) return nullptr;
  // A trigger and a bool share boolValue but not their kind, so setBool() on a trigger is logged
  // and changes nothing.
  if (p->kind != kind) {
    a.log().errorOnce("Animator on \"" + a.object().name() + "\": parameter \"" + p->name + "\" is a " +
                      animParamKindName(p->kind) + ", not a " + animParamKindName(kind));
    return nullptr;
  }
  return p;
}

}  // namespace

void Animator::setBool(int id, bool value) {
  if (AnimParam* p = writable(params_, id, AnimParamKind::Bool, *this)) p->boolValue = value;
}

void Animator::setFloat(int id, float value) {
  if (AnimParam* p = writable(params_, id, AnimParamKind::Float, *this)) p->floatValue = value;
}

void Animator::setInteger(int id, int value) {
  if (AnimParam* p = writable(params_, id, AnimParamKind::Int, *this)) p->intValue = value;
}

// The trigger stays set across steps until startTransition() takes a transition that has it as a
// Trigger condition, or resetTrigger() clears it.
void Animator::setTrigger(int id) {
  if (AnimParam* p = writable(params_, id, AnimParamKind::Trigger, *this)) p->boolValue = true;
}

void Animator::resetTrigger(int id) {
  if (AnimParam* p = writable(params_, id, AnimParamKind::Trigger, *this)) p->boolValue = false;
}

// ---- layers and state info ---------------------------------------------------------------------

const AnimLayer* Animator::layerDef(int layer) const {
  // Silent bounds check, null when out of range. setGraph() makes one LayerRun per graph layer, so
  // an index valid for layers_ is valid for the graph too.
  if (!graph_ || layer < 0 || layer >= static_cast<int>(layers_.size())) return nullptr;
  return &graph_->layers()[static_cast<std::size_t>(layer)];
}

// Guard for the calls that take a layer number: a bad one is logged, and the caller then returns
// an empty or zero result.
bool Animator::checkLayer(int layer) const {
  if (layerDef(layer)) return true;
  log().errorOnce("Animator on \"" + object().name() + "\": no layer " + std::to_string(layer));
  return false;
}

int Animator::layerIndex(std::string_view name) const {
  if (!graph_) return -1;
  const auto& defs = graph_->layers();
  for (std::size_t i = 0; i < defs.size(); ++i) {
    if (defs[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

std::string Animator::layerName(int layer) const { return checkLayer(layer) ? layerDef(layer)->name : std::string(); }

float Animator::layerWeight(int layer) const {
  return checkLayer(layer) ? layers_[static_cast<std::size_t>(layer)].weight : 0.0F;
}

// Changes this animator's copy of the weight; the shared graph keeps its own.
void Animator::setLayerWeight(int layer, float weight) {
  if (checkLayer(layer)) layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0F, 1.0F);
}

// State speed without the animator's own speed_, which callers multiply in. A state speed of 2
// with its parameter at 0.5 gives 1; a missing parameter reads as 0 and holds the state still.
double Animator::stateSpeed(const AnimState& s) const {
  double v = s.speed;
  if (s.hasSpeedParam) v *= params_.getFloat(s.speedParamId);
  return v;
}

AnimStateInfo Animator::info(int layer, const Playing& p) const {
  const AnimLayer* def = layerDef(layer);
  if (!def || p.state < 0) return {};
  const AnimState& s = def->states[static_cast<std::size_t>(p.state)];
  AnimStateInfo i;
  i.name = s.name;
  i.tag = s.tag;
  i.nameHash = s.nameHash;
  i.tagHash = s.tagHash;
  i.fullPathHash = s.fullPathHash;
  // Not wrapped: 2.25 on a looping clip means a quarter of the way through the third play-through.
  i.normalizedTime = static_cast<float>(p.time);
  const double rate = std::abs(stateSpeed(s) * speed_);
  i.speed = static_cast<float>(stateSpeed(s) * speed_);
  // Playing time at the present rate: a 2 s clip at state speed 2 and animator speed 1 reports 1
  // s. Near a standstill the plain clip length is given, which avoids dividing by zero. The sign
  // of the rate survives in speed alone.
  i.length = rate > 1e-9 ? static_cast<float>(s.length() / rate) : s.length();
  i.loop = s.loop();
  return i;
}

// During a cross-fade this is still the state fading out; nextState() gives the one fading in.
AnimStateInfo Animator::currentState(int layer) const {
  if (!checkLayer(layer)) return {};
  return info(layer, layers_[static_cast<std::size_t>(layer)].current);
}

AnimStateInfo Animator::nextState(int layer) const {
  if (!checkLayer(layer)) return {};
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  return run.inTransition ? info(layer, run.next) : AnimStateInfo{};
}

bool Animator::isInTransition(int layer) const {
  return checkLayer(layer) && layers_[static_cast<std::size_t>(layer)].inTransition;
}

float Animator::transitionProgress(int layer) const {
  if (!checkLayer(layer)) return 0.0F;
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  if (!run.inTransition) return 0.0F;
  // 0.05 s into a 0.2 s fade gives 0.25. A fade of no length counts as complete, which also keeps
  // the division away from zero.
  return run.duration > 0.0 ? static_cast<float>(std::clamp(run.elapsed / run.duration, 0.0, 1.0)) : 1.0F;
}

void Animator::play(std::string_view state, int layer, float normalizedTime) {
  if (!checkLayer(layer)) return;
  const int s = layerDef(layer)->stateIndex(state);
  if (s < 0) {
    log().errorOnce("Animator on \"" + object().name() + "\": no state \"" + std::string(state) + "\" on layer " +
                    std::to_string(layer));
    return;
  }
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  // Jumping now would replace run.current and run.next while the step is still working on them.
  // There is one slot per layer, so a later request in the same step replaces an earlier one.
  if (inStep_) {
    run.pendingPlay = true;
    run.playState = s;
    run.playTime = normalizedTime;
    return;
  }
  jumpTo(layer, s, normalizedTime);
}

// Cuts to a state with no cross-fade. Before the first step it merely swaps the starting state and
// calls no behaviours. Otherwise the state fading in exits first, then the old current state, then
// the new one enters; playing the state that is already current exits and enters it again.
void Animator::jumpTo(int layer, int state, float normalizedTime) {
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  Playing fresh;
  fresh.state = state;
  fresh.time = fresh.prevTime = std::max(0.0F, normalizedTime);
  if (!entered_) {
    // Nothing has been entered yet; the first step enters this state instead of the default.
    run.current = fresh;
    return;
  }
  if (run.inTransition) {
    const Playing fading = run.next;
    run.next = {};
    run.inTransition = false;
    run.transition = -1;
    callExit(layer, fading, state);
  }
  const Playing old = run.current;
  run.current = fresh;
  callExit(layer, old, state);
  run.current.enteredThisStep = true;
  callEnter(layer, run.current, old.state);
  // Cleared here because the next stepLayer() would otherwise take the state as just entered and
  // withhold its update.
  run.current.enteredThisStep = false;
}

// ---- stepping ----------------------------------------------------------------------------------

void Animator::enginePhase(EnginePhase phase, double delta) {
  if (phase == EnginePhase::Animate) advance(delta);
}

void Animator::advance(double delta) {
  if (!graph_ || inStep_) return;
  reportProblems();
  inStep_ = true;
  // First step after setGraph(): the starting states are entered, then their clocks advance in
  // this same step.
  if (!entered_) {
    entered_ = true;
    enterDefaults();
  }
  for (int l = 0; l < layerCount(); ++l) stepLayer(l, delta);
  // Jumps wait until the layers have all been stepped, and come before applyRoot().
  for (int l = 0; l < layerCount(); ++l) {
    LayerRun& run = layers_[static_cast<std::size_t>(l)];
    if (run.pendingPlay) {
      // Cleared before the jump, so that a play() made by the behaviours jumpTo() calls is kept.
      // For this layer or an earlier one it then runs in the next step, for a later layer still in
      // this loop.
      run.pendingPlay = false;
      jumpTo(l, run.playState, run.playTime);
    }
  }
  applyRoot(delta);
  inStep_ = false;
}

void Animator::enterDefaults() {
  for (int l = 0; l < layerCount(); ++l) {
    LayerRun& run = layers_[static_cast<std::size_t>(l)];
    if (run.current.state < 0) continue;
    run.current.enteredThisStep = true;
    // Coming from state -1 counts as coming from outside, so the state's group is told of its
    // entry too.
    callEnter(l, run.current, -1);
  }
}

// One step of a layer, in fixed order: move the clocks, end a fade that is due, start at most one
// transition, then send updates. Ending the fade first lets the new current state's own
// transitions be tested in the same step.
void Animator::stepLayer(int layer, double delta) {
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  if (run.current.state < 0) return;
  const AnimLayer& def = graph_->layers()[static_cast<std::size_t>(layer)];
  const double ds = delta * speed_;

  auto advanceOne = [&](Playing& p) {
    const AnimState& s = def.states[static_cast<std::size_t>(p.state)];
    p.prevTime = p.time;
    // Time is counted in clip lengths: 0.1 s at speed 1 on a 0.5 s clip adds 0.2. Running
    // backwards stops at 0 rather than wrapping.
    p.time = std::max(0.0, p.time + ds * stateSpeed(s) / s.length());
  };
  advanceOne(run.current);
  if (run.inTransition) {
    advanceOne(run.next);
    run.elapsed += ds;
    // A duration of 0.1F is stored slightly above 0.1, so six steps of 1/60 s fall a hair short of
    // it; the slack ends the fade on the sixth step instead of the seventh.
    if (run.elapsed >= run.duration - kTimeSlack) finishTransition(layer);
  }

  const int t = findTransition(layer);
  if (t >= 0) startTransition(layer, t);

  // A state entered in this step gets its enter call but no update until the next one. A state
  // that began to fade out in this step still gets its update.
  if (!run.current.enteredThisStep) callUpdate(layer, run.current);
  if (run.inTransition && !run.next.enteredThisStep) callUpdate(layer, run.next);
  run.current.enteredThisStep = false;
  run.next.enteredThisStep = false;
}

// All conditions must hold, and an empty list is met. Triggers are only read here, so one whose
// transition is still waiting for its exit time is not used up.
bool Animator::conditionsMet(const AnimTransition& t) const {
  using Op = AnimCondition::Op;
  for (const AnimCondition& c : t.conditions) {
    const AnimParam* p = params_.find(c.paramId);
    // Fails whatever the operator, so even a False or NotEqual test on a missing parameter blocks
    // the transition.
    if (!p) return false;
    const float value = p->kind == AnimParamKind::Int ? static_cast<float>(p->intValue) : p->floatValue;
    bool ok = false;
    switch (c.op) {
      case Op::True:
      case Op::Trigger: ok = p->boolValue; break;
      case Op::False: ok = !p->boolValue; break;
      case Op::Greater: ok = value > c.threshold; break;
      case Op::Less: ok = value < c.threshold; break;
      case Op::Equals: ok = p->intValue == static_cast<int>(std::lround(c.threshold)); break;
      case Op::NotEqual: ok = p->intValue != static_cast<int>(std::lround(c.threshold)); break;
    }
    if (!ok) return false;
  }
  return true;
}

// An exit time of 1 or more, or on a clip that does not loop, opens once the source has
// played that far. Below 1 on a looping clip it opens from that point to the end of every
// play-through, and also when a long step jumped over the point.
bool Animator::exitTimeMet(const AnimTransition& t, const Playing& p, const AnimState& s) const {
  if (!t.hasExitTime) return true;
  const double e = t.exitTime - kTimeSlack;
  // Compared with the total time played, so 1.5 on a looping clip opens halfway through the second
  // play-through.
  if (!s.loop() || t.exitTime >= 1.0F) return p.time >= e;
  if (p.time - std::floor(p.time) >= e) return true;
  // Counts how often the exit point has been passed. With an exit time of 0.75, a step from 0.7 to
  // 1.1 ends at fraction 0.1, past the window, but the count rises from -1 to 0 and the transition
  // opens.
  return std::floor(p.time - e) > std::floor(p.prevTime - e);
}

int Animator::findTransition(int layer) const {
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimLayer& def = graph_->layers()[static_cast<std::size_t>(layer)];
  // During a fade, any-state transitions are judged against the state fading in. One that leads
  // back to the state fading out can therefore still be taken.
  const Playing& active = run.inTransition ? run.next : run.current;
  const AnimState& activeState = def.states[static_cast<std::size_t>(active.state)];
  for (const int i : def.anyState) {
    const AnimTransition& t = def.transitions[static_cast<std::size_t>(i)];
    if (!t.canTransitionToSelf && t.to == active.state) continue;
    if (exitTimeMet(t, active, activeState) && conditionsMet(t)) return i;
  }
  if (run.inTransition) return -1;  // a cross-fade runs to its end unless an any-state cuts in
  const AnimState& s = def.states[static_cast<std::size_t>(run.current.state)];
  // The first match in list order wins, so the order of transitions is their priority.
  for (const int i : s.transitions) {
    const AnimTransition& t = def.transitions[static_cast<std::size_t>(i)];
    if (exitTimeMet(t, run.current, s) && conditionsMet(t)) return i;
  }
  return -1;
}

void Animator::startTransition(int layer, int index) {
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimTransition& t = graph_->layers()[static_cast<std::size_t>(layer)].transitions[static_cast<std::size_t>(index)];
  // Uses up the triggers of this transition alone, and does so before any behaviour is called: a
  // trigger set again from an enter or exit call stays set for a later step.
  for (const AnimCondition& c : t.conditions) {
    if (c.op != AnimCondition::Op::Trigger) continue;
    if (AnimParam* p = params_.find(c.paramId)) p->boolValue = false;
  }
  // Cutting into a cross-fade: the state fading in takes over at once.
  if (run.inTransition) finishTransition(layer);
  Playing n;
  n.state = t.to;
  // Both times start at the offset, so exitTimeMet() does not take the skipped part of the clip
  // for a point just passed.
  n.time = n.prevTime = t.offset;
  n.enteredThisStep = true;
  run.next = n;
  run.inTransition = true;
  run.transition = index;
  run.elapsed = 0.0;
  run.duration = t.duration;
  // The new state enters at the start of the fade, while the old one exits at its end, so
  // behaviours see enter before exit. This is the reverse of jumpTo().
  callEnter(layer, run.next, run.current.state);
  // With no duration, enter and exit both happen in this step. The just-entered mark moves along
  // with the state, so stepLayer() still holds back its update.
  if (run.duration <= 0.0) finishTransition(layer);
}

void Animator::finishTransition(int layer) {
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  // Copied because current is overwritten before the exit call; behaviours told of the exit
  // already find the new state as current.
  const Playing old = run.current;
  run.current = run.next;
  run.next = {};
  run.inTransition = false;
  run.transition = -1;
  run.elapsed = 0.0;
  run.duration = 0.0;
  callExit(layer, old, run.current.state);
}

// ---- behaviour calls ---------------------------------------------------------------------------

void Animator::callEnter(int layer, const Playing& p, int fromState) {
  const AnimLayer& def = graph_->layers()[static_cast<std::size_t>(layer)];
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimState& s = def.states[static_cast<std::size_t>(p.state)];
  // Taken once before the calls, so a behaviour that changes a speed parameter does not alter what
  // the following ones are given.
  const AnimStateInfo i = info(layer, p);
  if (s.group >= 0) {
    // A move between two states of the same group skips the group's own enter call, though its
    // behaviours still get onStateEnter for the new state.
    const bool fromOutside = fromState < 0 || def.states[static_cast<std::size_t>(fromState)].group != s.group;
    if (fromOutside) {
      for (const int b : run.groupBehaviours[static_cast<std::size_t>(s.group)]) {
        behaviours_[static_cast<std::size_t>(b)]->onStateMachineEnter(*this, layer);
      }
    }
  }
  for (const int b : run.stateBehaviours[static_cast<std::size_t>(p.state)]) {
    behaviours_[static_cast<std::size_t>(b)]->onStateEnter(*this, i, layer);
  }
  if (s.group >= 0) {
    for (const int b : run.groupBehaviours[static_cast<std::size_t>(s.group)]) {
      behaviours_[static_cast<std::size_t>(b)]->onStateEnter(*this, i, layer);
    }
  }
}

// Mirror of callEnter(): the state's own behaviours come first, then the group's, and
// onStateMachineExit comes last, when the destination lies outside the group or is negative.
void Animator::callExit(int layer, const Playing& p, int toState) {
  const AnimLayer& def = graph_->layers()[static_cast<std::size_t>(layer)];
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimState& s = def.states[static_cast<std::size_t>(p.state)];
  const AnimStateInfo i = info(layer, p);
  for (const int b : run.stateBehaviours[static_cast<std::size_t>(p.state)]) {
    behaviours_[static_cast<std::size_t>(b)]->onStateExit(*this, i, layer);
  }
  if (s.group >= 0) {
    const auto& group = run.groupBehaviours[static_cast<std::size_t>(s.group)];
    for (const int b : group) behaviours_[static_cast<std::size_t>(b)]->onStateExit(*this, i, layer);
    const bool toOutside = toState < 0 || def.states[static_cast<std::size_t>(toState)].group != s.group;
    if (toOutside) {
      for (const int b : group) behaviours_[static_cast<std::size_t>(b)]->onStateMachineExit(*this, layer);
    }
  }
}

void Animator::callUpdate(int layer, const Playing& p) {
  const AnimLayer& def = graph_->layers()[static_cast<std::size_t>(layer)];
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimState& s = def.states[static_cast<std::size_t>(p.state)];
  const auto& own = run.stateBehaviours[static_cast<std::size_t>(p.state)];
  const bool grouped = s.group >= 0 && !run.groupBehaviours[static_cast<std::size_t>(s.group)].empty();
  // With nobody listening, the state info is not built at all.
  if (own.empty() && !grouped) return;
  const AnimStateInfo i = info(layer, p);
  for (const int b : own) behaviours_[static_cast<std::size_t>(b)]->onStateUpdate(*this, i, layer);
  if (grouped) {
    for (const int b : run.groupBehaviours[static_cast<std::size_t>(s.group)]) {
      behaviours_[static_cast<std::size_t>(b)]->onStateUpdate(*this, i, layer);
    }
  }
}

}  // namespace gallop
