/*
 * Links components and scene objects to the world that runs them. Components reach the world
 * through their object and put delayed calls, routine owners and pending starts into its lists,
 * which they also filter by owner. Scene objects own their children and components. An active-flag
 * change or a new parent runs down the tree as a live-state refresh, and destruction is only
 * queued here. Edits to the hierarchy also raise a revision counter in the world.
 */
#include "platform/object.h"

#include <algorithm>

#include "platform/world.h"

namespace gallop {

// ---- Component ----------------------------------------------------------------------------

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
Time& Component::time() const { return object_->world().time(); }
Log& Component::log() const { return object_->world().log(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && awoken_ && !destroyed_ && object_->live();
}

// While the component is not awake or its object is not live, only the flag changes and no hook
// runs.
void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (destroyed_ || !awoken_ || !object_->live()) return;
  World& w = world();
  if (enabled) {
    if (!enableSent_) {
      // Set before the hook runs, so that an onEnable which disables its own component still gets
      // the matching onDisable.
      enableSent_ = true;
      onEnable();
    }
    if (!started_) w.pendingStart_.push_back(this);
  } else if (enableSent_) {
    enableSent_ = false;
    onDisable();
  }
}

void Component::invoke(std::string name, double delay, std::function<void()> call) {
  if (destroyed_) return;
  World& w = world();
  // The due time is fixed now: at time 10 a delay of 2.5 is stored as 12.5. The sequence number
  // tells apart calls due at the same moment.
  w.invokes_.push_back({this, life_, std::move(name), w.time().time() + delay, w.invokeSeq_++,
                        std::move(call)});
}

void Component::cancelInvoke(std::string_view name) {
  auto& v = world().invokes_;
  v.erase(std::remove_if(v.begin(), v.end(),
                         [&](const World::Invoke& i) { return i.owner == this && i.name == name; }),
          v.end());
}

void Component::cancelAllInvokes() {
  auto& v = world().invokes_;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const World::Invoke& i) { return i.owner == this; }),
          v.end());
}

bool Component::isInvoking(std::string_view name) const {
  const auto& v = object_->world().invokes_;
  return std::any_of(v.begin(), v.end(),
                     [&](const World::Invoke& i) { return i.owner == this && i.name == name; });
}

void Component::startRoutine(Routine routine) {
  if (!routine.valid() || destroyed_ || !object_->live()) return;
  World& w = world();
  routine.promise().time = &w.time();
  routine.promise().wakeAt = w.time().time();
  // Taken before the move below empties the local; it also stays usable if the resumed routine
  // starts another and the vector reallocates.
  const auto raw = routine.handle();
  if (routines_.empty()) w.routineOwners_.push_back(this);
  routines_.push_back(std::move(routine));
  raw.resume();  // runs to its first wait
}

void Component::stopAllRoutines() {
  if (routines_.empty()) return;
  // The routine that asked may still be running: park the frames until the frame is over.
  auto& dead = world().deadRoutines_;
  for (auto& r : routines_) dead.push_back(std::move(r));
  routines_.clear();
}

// Finished routines can still sit in the list, so its size would count too many.
std::size_t Component::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const Routine& r) { return !r.done(); }));
}

// ---- SceneObject ----------------------------------------------------------------------------

SceneObject::SceneObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  ++world_->hierarchyRevision_;
  refreshLive(parent_ ? parent_->live_ : true);
}

// Stops where the state does not change: under a child that is itself inactive, nothing is visited
// when the parent goes live.
void SceneObject::refreshLive(bool parentLive) {
  const bool nowLive = parentLive && activeSelf_ && !destroyPending_;
  if (nowLive == live_) return;
  live_ = nowLive;
  if (nowLive) {
    // Parents wake before their children, as they appear in the scene.
    world_->liveChanged(*this, true);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshLive(true);
  } else {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshLive(false);
    world_->liveChanged(*this, false);
  }
}

SceneObject* SceneObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

SceneObject* SceneObject::findChild(std::string_view name) const {
  for (const auto& c : children_) {
    if (c->name_ == name) return c.get();
  }
  return nullptr;
}

// "Panel/Button" looks up Panel, then Button below it. An empty path gives this object, and
// "Panel/" gives Panel.
SceneObject* SceneObject::findPath(std::string_view path) const {
  const SceneObject* cur = this;
  while (!path.empty() && cur) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    cur = cur->findChild(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<SceneObject*>(cur);
}

SceneObject& SceneObject::createChild(std::string name) { return world_->createObject(std::move(name), this); }

bool SceneObject::isDescendantOf(const SceneObject& other) const {
  for (const SceneObject* p = parent_; p; p = p->parent_) {
    if (p == &other) return true;
  }
  return false;
}

void SceneObject::setParent(SceneObject* parent) {
  // Moving an object under itself or its own descendant would make a cycle, so it is ignored.
  if (parent == parent_ || parent == this || (parent && parent->isDescendantOf(*this))) return;
  const Vec3 pos = transform_.position();
  const Quat rot = transform_.rotation();
  // Read while the old parent is still set, because versions add up along the parent chain.
  const std::uint64_t versionBefore = transform_.version();
  auto& from = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [&](const auto& p) { return p.get() == this; });
  if (it == from.end()) return;
  // Ownership is taken out first, as erasing a filled slot would destroy this object.
  std::unique_ptr<SceneObject> self = std::move(*it);
  from.erase(it);
  parent_ = parent;
  auto& to = parent ? parent->children_ : world_->roots_;
  to.push_back(std::move(self));
  ++world_->hierarchyRevision_;
  transform_.drop();  // its world values came from the old chain
  transform_.setPosition(pos);
  transform_.setRotation(rot);
  transform_.reparented(versionBefore);
  // Comes last, so the live state is worked out under the new parent with the pose already
  // restored.
  refreshLive(parent ? parent->live_ : true);
}

void SceneObject::attach(std::unique_ptr<Component> component) {
  // Set before registration, since the component's accessors go through this pointer.
  component->object_ = this;
  Component& c = *component;
  components_.push_back(std::move(component));
  ++world_->hierarchyRevision_;
  world_->registerComponent(c);
}

void SceneObject::destroy() {
  // Repeated calls queue the object only once.
  if (destroyPending_) return;
  destroyPending_ = true;
  world_->pendingDestroy_.push_back(this);
}

// Marks the topmost ancestor, so a call on a child covers the whole tree it belongs to.
void SceneObject::dontDestroyOnLoad() {
  SceneObject* root = this;
  while (root->parent_) root = root->parent_;
  root->survives_ = true;
}

}  // namespace gallop
