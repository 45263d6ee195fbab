/*
 * Runs a game frame by frame. step() drains queued callbacks, then takes input and time forward
 * and leads the components through wake, start, physics, update, delayed calls, routines and the
 * engine phases. The tree under roots_ owns the objects, while the component lists hold raw
 * pointers, so destroyed components are swept from the lists before their objects are freed. A new
 * component waits in pendingWake_, then in pendingStart_ and listPending_, before the passes reach
 * it. Destruction and scene loads asked for during a frame wait until its passes are over.
 */
#include "platform/world.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"

namespace gallop {

namespace {
constexpr double kEps = 1e-9;

// Index into phaseLists_. mergeListPending fills the two lists under the same numbering, so both
// places must change together.
int phaseSlot(EnginePhase p) { return p == EnginePhase::Animate ? 0 : 1; }

}  // namespace

// Services left null get a default, because the accessors dereference them without a check.
// random_ and audio_ read services_ and time_, which works because members initialise in the order
// the class declares them, and those two come earlier.
World::World(WorldServices services)
    : services_(std::move(services)), random_(services_.seed), audio_(std::make_unique<Audio>(time_)) {
  // The log comes first: the default pages below are built with a reference to it.
  if (!services_.log) services_.log = std::make_unique<Log>();
  if (!services_.store) services_.store = std::make_unique<MemoryStore>();
  if (!services_.analytics) services_.analytics = std::make_unique<MemoryAnalytics>();
  if (!services_.pages) services_.pages = makeExternalPages(*services_.log, false);
}

World::~World() {
  // Tear the scene down while the services are still there.
  for (auto& r : roots_) r->destroyPending_ = true;
  // With all roots flagged beforehand, a hook that runs while one root goes down can see that the
  // others are going too. destroyNow runs the hooks but frees nothing.
  for (auto& r : roots_) destroyNow(*r);
  // The objects are freed before the registered services, so nothing in the tree outlives a
  // service it looked up.
  roots_.clear();
  deadRoutines_.clear();
  registry_.clear();
}

Audio& World::audio() { return *audio_; }

void World::setPhysics(std::unique_ptr<PhysicsStepper> physics) { physics_ = std::move(physics); }

// ---- frame ----------------------------------------------------------------------------------

void World::step(double unscaledDelta) {
  inFrame_ = true;
  // Drained up to the time this frame will reach, since time_ itself moves only further down. At
  // 10.0 s with a delta of 0.016, the limit is 10.016. A negative delta counts as zero here.
  mainQueue_.drain(time_.unscaledTime() + std::max(0.0, unscaledDelta));
  if (appPaused()) {
    // As a phone app in the background: the callbacks above ran (the covering ad's close
    // resumes the app from there), the game itself waits. Loads and destructions that the
    // callbacks asked for wait with it.
    time_.idle(unscaledDelta);
    inFrame_ = false;
    return;
  }
  input_.latch();
  time_.advance(unscaledDelta);
  // Wake, then start, then the passes: physics and update skip a component whose started_ is still
  // false.
  flushPendingWake();
  runStarts();
  runPhysics();
  runUpdates();
  runInvokes();
  runRoutines();
  runPhase(EnginePhase::Animate);
  runPhase(EnginePhase::Tween);
  // Hooks run by the destruction and the load below see inFrame() as false.
  inFrame_ = false;
  flushDestroys();
  deadRoutines_.clear();
  if (pendingLoad_ >= 0) {
    const int index = pendingLoad_;
    // Reset before the load, so that a loadScene call from the new scene's builder or awake hooks
    // stays pending for a later frame instead of being wiped out.
    pendingLoad_ = -1;
    performLoad(index);
  }
  if (listsDirty_) compactLists();
}

void World::stepFrames(int frames, double unscaledDelta) {
  for (int i = 0; i < frames; ++i) step(unscaledDelta);
}

void World::runFor(double seconds, double unscaledDelta) {
  // Without the slack, sixty steps of 1/60 s could sum to just under one second and cause a 61st
  // frame. The delta must be positive for the loop to get anywhere.
  const double end = time_.unscaledTime() + seconds - kEps;
  while (time_.unscaledTime() < end) step(unscaledDelta);
}

// Swapping the queue out lets awake and onEnable hooks create components: these land in the
// emptied pendingWake_ and are taken in the next round, while the batch stays untouched. A
// component whose object is not live is dropped here; liveChanged wakes it when the object is
// shown.
void World::flushPendingWake() {
  while (!pendingWake_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingWake_);
    for (Component* c : batch) {
      if (c && !c->destroyed_ && c->object_->live()) wakeComponent(*c);
    }
  }
}

// A component may be queued more than once, since wakeComponent pushes it at each wake until it
// has started; started_ makes start() run once. One that is inactive or disabled now is dropped
// and queued again by the next wakeComponent that finds it enabled.
void World::runStarts() {
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingStart_);
    for (Component* c : batch) {
      if (c->started_ || !c->isActiveAndEnabled()) continue;
      c->started_ = true;
      c->start();
    }
    // Components made by a start() are woken here and started in the next round, so they are ready
    // for this frame's physics and update.
    flushPendingWake();
  }
}

// With 0.015 s left in the accumulator and a step of 0.02 s the result is 0.75.
float World::interpolation() const {
  const double f = physicsAccumulator_ / Time::kFixedStep;
  return static_cast<float>(f < 0.0 ? 0.0 : (f > 1.0 ? 1.0 : f));
}

void World::runPhysics() {
  physicsAccumulator_ += time_.deltaTime();
  const double stepLen = Time::kFixedStep;
  int steps = 0;
  // What is left under one step carries over: from an empty accumulator, a 0.05 s frame takes two
  // steps and keeps 0.01 s. A 0.25 s frame stops at eight steps, 0.16 s, and of the 0.09 s left
  // only 0.01 s is kept.
  while (physicsAccumulator_ + kEps >= stepLen && steps < Time::kMaxStepsPerFrame) {
    mergeListPending();
    // The count holds for the whole pass because newcomers wait in listPending_. Pruning waits
    // until after the loop, since erasing inside it would shift the components still to come.
    const std::size_t n = fixedUpdaters_.size();
    bool prune = false;
    for (std::size_t i = 0; i < n; ++i) {
      Component* c = fixedUpdaters_[i];
      if (!c) continue;
      if (c->started_ && c->isActiveAndEnabled()) {
        c->fixedUpdate();
        // Read after the call, which may itself have set the flag.
        prune = prune || c->skipsFixedUpdate_;
      } else if (!c->object_->live()) {
        prune = true;
      }
    }
    if (prune) pruneLists();
    if (physics_) {
      physics_->step(stepLen);
      // Delivered after every step, not once a frame, so the next fixedUpdate already sees what
      // the callbacks changed.
      physics_->dispatchEvents();
    }
    physicsAccumulator_ -= stepLen;
    ++steps;
  }
  // A frame longer than eight steps drops the rest rather than spiralling.
  if (physicsAccumulator_ >= stepLen) physicsAccumulator_ = std::fmod(physicsAccumulator_, stepLen);
  // The slack can let a step through slightly early, which leaves the accumulator a hair below
  // zero.
  if (physicsAccumulator_ < 0.0) physicsAccumulator_ = 0.0;
}

// A disabled component on a live object is skipped but keeps its place; only one whose object is
// no longer live calls for a prune. Components shown by an update() join the list at a later merge
// and get their first update next frame.
void World::runUpdates() {
  mergeListPending();
  const std::size_t n = updaters_.size();
  bool prune = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = updaters_[i];
    if (!c) continue;
    if (c->started_ && c->isActiveAndEnabled()) {
      c->update();
      prune = prune || c->skipsUpdate_;
    } else if (!c->object_->live()) {
      prune = true;
    }
  }
  if (prune) pruneLists();
}

void World::pruneLists() {
  // A component leaves every list together when its object stops being live (it comes back
  // through wakeComponent), and a step list alone when its kind turns out to have no such step.
  auto gone = [](Component* c) {
    // Clearing inUpdaters_ is what lets wakeComponent queue the component again. One hidden and
    // shown again before a prune still has the flag and its places, so it is not entered twice.
    if (c->destroyed_ || !c->object_->live()) {
      c->inUpdaters_ = false;
      return true;
    }
    return false;
  };
  // Leaving for skipsUpdate_ alone keeps inUpdaters_ set, because the component may still stand in
  // the other lists.
  std::erase_if(updaters_, [&](Component* c) { return !c || !c->inUpdaters_ || gone(c) || c->skipsUpdate_; });
  std::erase_if(fixedUpdaters_, [&](Component* c) { return !c || !c->inUpdaters_ || gone(c) || c->skipsFixedUpdate_; });
  for (auto& l : phaseLists_) std::erase_if(l, [&](Component* c) { return !c || !c->inUpdaters_ || gone(c); });
}

// Collects the due calls by number first, because a call may add or cancel others and so move the
// elements of invokes_. Calls added meanwhile wait for the next frame, even with no delay.
void World::runInvokes() {
  const double now = time_.time() + kEps;
  std::vector<std::pair<double, std::uint64_t>> due;
  for (const auto& i : invokes_) {
    if (i.due <= now) due.emplace_back(i.due, i.seq);
  }
  if (due.empty()) return;
  // Pairs sort by time, then by number: a call due at 0.9 with seq 12 runs before those due at 1.0
  // with seq 7 and 9.
  std::sort(due.begin(), due.end());
  for (const auto& [when, seq] : due) {
    auto it = std::find_if(invokes_.begin(), invokes_.end(), [s = seq](const Invoke& i) { return i.seq == s; });
    if (it == invokes_.end()) continue;  // cancelled by an earlier call
    // Moved out before it runs, so that the call can change invokes_ without destroying the
    // function being executed.
    Invoke inv = std::move(*it);
    // The list's order means nothing (what is due runs by time, then by when it was asked):
    // the last one fills the gap rather than every later one moving up.
    if (it + 1 != invokes_.end()) *it = std::move(invokes_.back());
    invokes_.pop_back();
    // life must be tested before owner is touched: once it has expired, owner may point to freed
    // memory.
    if (!inv.life.expired() && !inv.owner->destroyed_ && inv.call) inv.call();
  }
}

// Only the object being live counts here; whether the component is enabled is not asked. Sizes are
// taken up front and checked again on each turn, because a resumed routine may start others or
// stop some.
void World::runRoutines() {
  const double now = time_.time() + kEps;
  const std::size_t owners = routineOwners_.size();
  for (std::size_t o = 0; o < owners && o < routineOwners_.size(); ++o) {
    Component* c = routineOwners_[o];
    if (!c || c->destroyed_ || !c->object_->live()) continue;
    const std::size_t n = c->routines_.size();
    for (std::size_t i = 0; i < n && i < c->routines_.size(); ++i) {
      if (c->routines_[i].done() || c->routines_[i].promise().wakeAt > now) continue;
      // The handle is copied out because the resumed routine may start another one, and growing
      // routines_ would move its elements.
      const auto h = c->routines_[i].handle();
      h.resume();
      if (c->destroyed_) break;
    }
  }
  // Forget finished routines and owners with none left.
  for (Component*& c : routineOwners_) {
    if (!c || c->destroyed_) continue;
    auto& rs = c->routines_;
    rs.erase(std::remove_if(rs.begin(), rs.end(), [](const Routine& r) { return r.done(); }), rs.end());
    if (rs.empty()) c = nullptr;
  }
  routineOwners_.erase(std::remove(routineOwners_.begin(), routineOwners_.end(), nullptr),
                       routineOwners_.end());
}

// Unlike runUpdates, this does not ask for started_: a component shown during this frame's update
// gets its engine phase before its start().
void World::runPhase(EnginePhase phase) {
  mergeListPending();
  auto& list = phaseLists_[phaseSlot(phase)];
  const std::size_t n = list.size();
  const double dt = time_.deltaTime();
  bool prune = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (!c) continue;
    if (c->isActiveAndEnabled()) {
      c->enginePhase(phase, dt);
    } else if (!c->object_->live()) {
      prune = true;
    }
  }
  if (prune) pruneLists();
}

// ---- components -----------------------------------------------------------------------------

void World::registerComponent(Component& c) {
  // Numbers only grow, so order_ gives the scene order that mergeListPending sorts by. No hook
  // runs yet, which leaves the caller time to set fields before awake().
  c.order_ = orderSeq_++;
  components_.push_back(&c);
  pendingWake_.push_back(&c);
}

void World::liveChanged(SceneObject& o, bool nowLive) {
  if (nowLive) {
    // Indexed, because a hook may add a component to this same object and reallocate the vector.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component* c = o.components_[i].get();
      if (buildDepth_ > 0) {
        if (!c->awoken_) continue;  // the build's own flush wakes it
      }
      wakeComponent(*c);
    }
  } else {
    for (auto& c : o.components_) {
      disableComponent(*c);
      // Hiding an object ends its routines for good; showing it again sends onEnable but resumes
      // none of them.
      c->stopAllRoutines();
    }
  }
}

// Can be called repeatedly: each stage has its own flag, set before the hook runs, so a nested
// wake cannot send awake or onEnable twice.
void World::wakeComponent(Component& c) {
  if (c.destroyed_ || !c.object_->live()) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    c.awake();
    // awake() may have hidden or destroyed its own object, and then nothing further is due.
    if (c.destroyed_ || !c.object_->live()) return;
  }
  if (c.enabled_ && !c.enableSent_) {
    c.enableSent_ = true;
    c.onEnable();
  }
  if (c.enabled_ && !c.started_) pendingStart_.push_back(&c);
  if (!c.inUpdaters_ && (!c.skipsUpdate_ || !c.skipsFixedUpdate_ || c.phases_ != 0)) {
    c.inUpdaters_ = true;
    listPending_.push_back(&c);
  }
}

// Keeps each list sorted by order_, so a component shown late takes its scene place: orders 2, 5,
// 9 joined by 7 and 3 give 2, 3, 5, 7, 9. It replaces whole vectors, so call it before a pass,
// never inside one.
void World::mergeListPending() {
  if (listPending_.empty()) return;
  auto byOrder = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
  std::vector<Component*> add;
  add.swap(listPending_);
  std::erase_if(add, [](const Component* c) { return c->destroyed_; });
  std::sort(add.begin(), add.end(), byOrder);
  auto mergeInto = [&](std::vector<Component*>& list, auto wanted) {
    std::vector<Component*> mine;
    for (Component* c : add) {
      if (wanted(*c)) mine.push_back(c);
    }
    if (mine.empty()) return;
    std::vector<Component*> merged;
    merged.reserve(list.size() + mine.size());
    std::merge(list.begin(), list.end(), mine.begin(), mine.end(), std::back_inserter(merged), byOrder);
    list.swap(merged);
  };
  mergeInto(updaters_, [](const Component& c) { return !c.skipsUpdate_; });
  mergeInto(fixedUpdaters_, [](const Component& c) { return !c.skipsFixedUpdate_; });
  mergeInto(phaseLists_[0], [](const Component& c) { return (c.phases_ & static_cast<std::uint8_t>(EnginePhase::Animate)) != 0; });
  mergeInto(phaseLists_[1], [](const Component& c) { return (c.phases_ & static_cast<std::uint8_t>(EnginePhase::Tween)) != 0; });
}

void World::disableComponent(Component& c) {
  // Pairs the hooks: onDisable goes only to a component that had onEnable, and not again when a
  // hidden object is later destroyed.
  if (!c.enableSent_) return;
  c.enableSent_ = false;
  c.onDisable();
}

void World::build(const std::function<void()>& fn) {
  ++buildDepth_;
  fn();
  --buildDepth_;
  // Only the outermost build wakes, when everything has been created, so an awake hook can find
  // any object of the scene.
  if (buildDepth_ == 0) flushPendingWake();
}

// ---- objects --------------------------------------------------------------------------------

SceneObject& World::createObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  // The reference survives the move below: the vector takes over the pointer, and the object stays
  // where it is.
  SceneObject& ref = *obj;
  ref.parent_ = parent;
  ref.live_ = parent ? parent->live_ : true;
  (parent ? parent->children_ : roots_).push_back(std::move(obj));
  ++hierarchyRevision_;
  return ref;
}

SceneObject* World::find(std::string_view name) const {
  std::vector<const SceneObject*> stack;
  // Pushed in reverse so that popping gives scene order: roots A and B, with C and D under A, are
  // visited as A, C, D, B.
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    if (o->name() == name) return const_cast<SceneObject*>(o);
    for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

std::size_t World::objectCount() const {
  std::size_t n = 0;
  std::vector<const SceneObject*> stack;
  for (const auto& r : roots_) stack.push_back(r.get());
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    ++n;
    for (const auto& c : o->children_) stack.push_back(c.get());
  }
  return n;
}

void World::setAppPaused(bool paused, AppPauseCause cause) {
  const Input::Scope scope(input_, InputKind::AppPause, {}, {}, paused ? 1.0F : 0.0F, static_cast<int>(cause));
  const bool was = appPaused();
  // With both causes set the mask is 3; focus coming back clears bit 1 and leaves 2, so the app
  // stays paused and no hook runs.
  pauseCauses_ = static_cast<std::uint8_t>(paused ? (pauseCauses_ | causeBit(cause)) : (pauseCauses_ & ~causeBit(cause)));
  // Focus coming back while an ad still covers the app (or the ad closing while the window is
  // away) is no return to the foreground.
  if (appPaused() == was) return;
  // Components created by a pause hook lie beyond this count and are not told.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (c && c->isActiveAndEnabled()) c->onApplicationPause(paused);
  }
}

// ---- destruction ------------------------------------------------------------------------------

void World::destroyNow(SceneObject& o) {
  // Every object of the subtree is disabled (children first) before any destroy hook runs.
  auto disableTree = [this](auto& self, SceneObject& obj) -> void {
    obj.destroyPending_ = true;
    for (auto& ch : obj.children_) self(self, *ch);
    for (auto& c : obj.components_) {
      if (c->destroyed_) continue;
      disableComponent(*c);
      c->stopAllRoutines();
    }
  };
  auto destroyTree = [](auto& self, SceneObject& obj) -> void {
    for (auto& ch : obj.children_) self(self, *ch);
    for (auto& c : obj.components_) {
      if (c->destroyed_) continue;
      if (c->awoken_) c->onDestroy();
      c->destroyed_ = true;
      // Comes after onDestroy so that calls the hook itself asked for are cancelled too. Resetting
      // life_ then expires the weak pointers held on it.
      c->cancelAllInvokes();
      c->life_.reset();
    }
    obj.live_ = false;
  };
  disableTree(disableTree, o);
  destroyTree(destroyTree, o);
  listsDirty_ = true;
}

void World::flushDestroys() {
  // Destroy hooks may ask for further destructions, which the next round takes.
  while (!pendingDestroy_.empty()) {
    std::vector<SceneObject*> batch;
    batch.swap(pendingDestroy_);
    // Children of an object destroyed in the same batch go with their parent.
    std::vector<SceneObject*> tops;
    for (SceneObject* o : batch) {
      bool covered = false;
      // An object listed beside its ancestor would already be freed with it when the loop below
      // reads its parent_.
      for (SceneObject* p = o->parent_; p; p = p->parent_) {
        if (std::find(batch.begin(), batch.end(), p) != batch.end()) covered = true;
      }
      if (!covered) tops.push_back(o);
    }
    for (SceneObject* o : tops) destroyNow(*o);
    compactLists();
    for (SceneObject* o : tops) {
      auto& from = o->parent_ ? o->parent_->children_ : roots_;
      from.erase(std::remove_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == o; }),
                 from.end());
      ++hierarchyRevision_;
    }
  }
}

// Reads destroyed_ through the raw pointers, so it must run before the objects are freed. Removal
// keeps the order of what remains, which the merge depends on.
void World::compactLists() {
  auto dead = [](const Component* c) { return !c || c->destroyed_; };
  components_.erase(std::remove_if(components_.begin(), components_.end(), dead), components_.end());
  std::erase_if(updaters_, dead);
  std::erase_if(fixedUpdaters_, dead);
  std::erase_if(listPending_, dead);
  pendingWake_.erase(std::remove_if(pendingWake_.begin(), pendingWake_.end(), dead), pendingWake_.end());
  pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), dead), pendingStart_.end());
  routineOwners_.erase(std::remove_if(routineOwners_.begin(), routineOwners_.end(), dead),
                       routineOwners_.end());
  for (auto& l : phaseLists_) l.erase(std::remove_if(l.begin(), l.end(), dead), l.end());
  invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invoke& i) { return i.life.expired(); }),
                 invokes_.end());
  listsDirty_ = false;
}

// ---- scenes -----------------------------------------------------------------------------------

void World::setScenes(std::vector<SceneEntry> scenes) { scenes_ = std::move(scenes); }

std::string World::activeSceneName() const {
  if (activeScene_ < 0 || activeScene_ >= sceneCount()) return "";
  return scenes_[static_cast<std::size_t>(activeScene_)].name;
}

void World::loadScene(int index) {
  if (index < 0 || index >= sceneCount()) {
    log().error("No scene at index " + std::to_string(index) + " in the scene list");
    return;
  }
  // A second request before the load replaces the first.
  pendingLoad_ = index;
}

void World::loadSceneNow(int index) {
  if (index < 0 || index >= sceneCount()) {
    log().error("No scene at index " + std::to_string(index) + " in the scene list");
    return;
  }
  performLoad(index);
}

void World::performLoad(int index) {
  // Gathered first, because destroy hooks may create root objects and reallocate roots_. Only the
  // root's own survives_ decides for its whole tree.
  std::vector<SceneObject*> doomed;
  for (auto& r : roots_) {
    if (!r->survives_) doomed.push_back(r.get());
  }
  for (SceneObject* o : doomed) destroyNow(*o);
  compactLists();
  // Its pointers may lead into the trees freed next.
  pendingDestroy_.clear();
  roots_.erase(std::remove_if(roots_.begin(), roots_.end(), [](const auto& r) { return !r->survives_; }),
               roots_.end());
  ++hierarchyRevision_;
  deadRoutines_.clear();
  // The new scene starts without a part step left over from the old one.
  physicsAccumulator_ = 0.0;
  // Set before the build, so the builder and the awake hooks already see the new scene as the
  // active one.
  activeScene_ = index;
  ++loadCount_;
  build([&] { scenes_[static_cast<std::size_t>(index)].build(*this); });
}

}  // namespace gallop
