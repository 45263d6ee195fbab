#pragma once
// Scene objects and the components attached to them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/handle.h"
#include "platform/routine.h"
#include "platform/transform.h"

namespace gallop {

class World;
class SceneObject;
class Collider;
class Log;
class Time;
struct Collision;

// Engine phases a component can take part in besides the game hooks (see World::step).
enum class EnginePhase : std::uint8_t { Animate = 1, Tween = 2 };

// Base of everything attached to a scene object. The hooks mirror the frame order of the
// world: wake once on first activation, enable/disable on every activation change, start
// once before the first frame step, then frame and physics steps while live and enabled.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;
  Time& time() const;
  Log& log() const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, awake, and its object live.
  bool isActiveAndEnabled() const;

  // Delayed calls in scaled seconds, by name. They survive deactivation, not destruction.
  void invoke(std::string name, double delay, std::function<void()> call);
  void cancelInvoke(std::string_view name);
  void cancelAllInvokes();
  bool isInvoking(std::string_view name) const;

  // Starts a routine; it runs at once up to its first wait. Routines stop when the object
  // stops being live or is destroyed.
  void startRoutine(Routine routine);
  void stopAllRoutines();
  std::size_t routineCount() const;

  // Lookups on the own object (see SceneObject).
  template <class T>
  T* get() const;

  const LifeToken& lifeToken() const { return life_; }

  // Game hooks.
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void start() {}
  // The base versions tell the world that this kind has no such step, so it stops asking.
  virtual void update() { skipsUpdate_ = true; }
  virtual void fixedUpdate() { skipsFixedUpdate_ = true; }
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onApplicationPause(bool /*paused*/) {}
  virtual void onDestroy() {}

  // Engine phases (animation, UI tweens); see usePhase.
  virtual void enginePhase(EnginePhase /*phase*/, double /*delta*/) {}

 protected:
  // Call from the constructor to take part in an engine phase.
  void usePhase(EnginePhase phase) { phases_ |= static_cast<std::uint8_t>(phase); }

 private:
  friend class SceneObject;
  friend class World;

  SceneObject* object_ = nullptr;
  LifeToken life_ = std::make_shared<const bool>(true);
  std::vector<Routine> routines_;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enableSent_ = false;  // onEnable delivered without a matching onDisable
  bool started_ = false;
  bool destroyed_ = false;
  std::uint8_t phases_ = 0;
  bool skipsUpdate_ = false;
  bool skipsFixedUpdate_ = false;
  bool inUpdaters_ = false;       // listed for frame and physics steps (live objects only)
  std::uint64_t order_ = 0;       // scene order: registration sequence
};

// An object of a loaded scene: name, tag, active flag, transform, parent, children in order
// and components looked up by kind.
class SceneObject {
 public:
  SceneObject(World& world, std::string name);
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;
  ~SceneObject();

  World& world() const { return *world_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  // Showing an object sets its own flag; it is live when it and every ancestor are active.
  bool activeSelf() const { return activeSelf_; }
  bool live() const { return live_; }
  void setActive(bool active);

  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  // Child by index; nullptr when out of range.
  SceneObject* child(std::size_t index) const;
  // Direct child by name, or nullptr.
  SceneObject* findChild(std::string_view name) const;
  // Descendant by slash-separated path of names ("Panel/Button"), or nullptr.
  SceneObject* findPath(std::string_view path) const;
  SceneObject& createChild(std::string name);
  // Moves this object under `parent` (nullptr: the root of its scene), keeping its world pose.
  void setParent(SceneObject* parent);
  bool isDescendantOf(const SceneObject& other) const;

  template <class T, class... Args>
  T& add(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* get() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAll() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // This object, then its parents upwards.
  template <class T>
  T* getInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (T* t = o->get<T>()) return t;
    }
    return nullptr;
  }
  // This object, then its descendants depth first. Inactive ones count when asked.
  template <class T>
  T* getInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeSelf_) return nullptr;
    if (T* t = get<T>()) return t;
    for (const auto& ch : children_) {
      if (T* t = ch->getInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getAllInChildren(bool includeInactive = true) const {
    std::vector<T*> out;
    collectInChildren<T>(out, includeInactive);
    return out;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }

  // Destroys the object and its children at the end of the frame.
  void destroy();
  bool destroyPending() const { return destroyPending_; }
  // Keeps this root object across scene loads.
  void dontDestroyOnLoad();
  bool survivesLoads() const { return survives_; }

 private:
  friend class World;
  friend class Component;

  template <class T>
  void collectInChildren(std::vector<T*>& out, bool includeInactive) const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (const auto& ch : children_) {
      if (includeInactive || ch->activeSelf_) ch->collectInChildren<T>(out, includeInactive);
    }
  }
  void attach(std::unique_ptr<Component> component);
  void refreshLive(bool parentLive);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool live_ = false;
  bool destroyPending_ = false;
  bool survives_ = false;
};

template <class T>
T* Component::get() const {
  return object_->get<T>();
}

}  // namespace gallop
