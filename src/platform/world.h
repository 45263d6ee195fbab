#pragma once
// The world owns the frame, the scene list, the loaded objects and the services, and can be
// stepped one frame at a time by tests, benchmarks, the headless runner and the window.
//
// A frame, in order (while the app is in the background, only step 1 runs: see setAppPaused):
//  1. queued service callbacks (TaskQueue) whose time has come;
//  2. input latch;
//  3. time: delta = min(unscaled, 1/3 s) × timeScale;
//  4. wake/enable of components added since the last frame, then start steps;
//  5. physics: accumulate delta; per full 0.02 s step (at most 8): fixedUpdate of every
//     component, the physics world step, then trigger and collision enter callbacks;
//  6. update of every component, in scene order;
//  7. due delayed calls, then routines whose waits have ended;
//  8. animators (EnginePhase::Animate);
//  9. UI tweens (EnginePhase::Tween);
// 10. deferred destruction, then a requested scene load.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/object.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/task_queue.h"
#include "platform/time.h"

namespace gallop {

class World;
class Audio;

// Why the app is in the background.
enum class AppPauseCause {
  Left,     // the player left it: the window lost focus or was minimised, the script's `app pause`
  Covered,  // a full-screen ad covers it
};

// The physics backend, stepped by the world (see platform/physics).
class PhysicsStepper {
 public:
  virtual ~PhysicsStepper() = default;
  virtual void step(double dt) = 0;            // advance the simulation
  virtual void dispatchEvents() = 0;           // deliver enter callbacks of that step
};

using SceneBuilder = std::function<void(World&)>;

struct SceneEntry {
  std::string name;
  SceneBuilder build;
};

// Everything a world needs from outside. Defaults are in-memory doubles.
struct WorldServices {
  // Declared first so it is destroyed last: the other services keep a reference to it.
  std::unique_ptr<Log> log;
  std::unique_ptr<Store> store;
  std::unique_ptr<Analytics> analytics;
  std::unique_ptr<ExternalPages> pages;
  std::uint64_t seed = 1;
};

class World {
 public:
  explicit World(WorldServices services = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- frame ----
  void step(double unscaledDelta = 1.0 / 60.0);
  void stepFrames(int frames, double unscaledDelta = 1.0 / 60.0);
  // Steps whole frames until `seconds` of unscaled time have passed.
  void runFor(double seconds, double unscaledDelta = 1.0 / 60.0);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  // How far the present lies between the last physics step and the next one (0…1): the
  // physics accumulator over the step length. The renderer draws moving bodies that far
  // between their last two poses.
  float interpolation() const;

  // ---- scenes ----
  void setScenes(std::vector<SceneEntry> scenes);
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  // Requests a load; it happens at the end of the current frame (or of the next one, when
  // called between frames). An index outside the list is logged and ignored.
  void loadScene(int index);
  // Loads at once; for start-up and tests, never from inside a frame.
  void loadSceneNow(int index);
  int activeSceneIndex() const { return activeScene_; }
  std::string activeSceneName() const;
  bool loadPending() const { return pendingLoad_ >= 0; }
  int loadCount() const { return loadCount_; }

  // Runs `fn` with waking deferred, then wakes everything it created in scene order —
  // what a scene load does with its builder.
  void build(const std::function<void()>& fn);

  // ---- objects ----
  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // First object with that name in the loaded scenes, depth first (inactive ones too).
  SceneObject* find(std::string_view name) const;
  // First component of a kind in the loaded scenes, including inactive objects.
  template <class T>
  T* findObjectOfType(bool includeInactive = true) const {
    for (const auto& r : roots_) {
      if (T* t = r->getInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = true) const {
    std::vector<T*> out;
    for (const auto& r : roots_) {
      auto v = r->getAllInChildren<T>(includeInactive);
      out.insert(out.end(), v.begin(), v.end());
    }
    return out;
  }
  std::size_t objectCount() const;
  // Moves on whenever what the searches above find could change: an object made, moved under
  // another parent, shown or hidden, or taken away, or a component added to one. A caller that
  // searches every frame keeps what it found until this moves (a race has hundreds of objects).
  std::uint64_t hierarchyRevision() const { return hierarchyRevision_; }

  // ---- app state ----
  // The app went to the background (true) or came back (false), for one cause. It is in the
  // background while any cause holds it there; the components' app pause and resume hooks
  // run when that changes. In the background a step takes no frame and no game time passes:
  // only the queued service callbacks are delivered (an ad's close and reward reach the
  // game) and unscaled time runs on, so the callbacks' delays still end.
  void setAppPaused(bool paused, AppPauseCause cause = AppPauseCause::Left);
  bool appPaused() const { return pauseCauses_ != 0; }
  bool appPaused(AppPauseCause cause) const { return (pauseCauses_ & causeBit(cause)) != 0; }

  // ---- services ----
  Store& store() { return *services_.store; }
  Log& log() { return *services_.log; }
  Analytics& analytics() { return *services_.analytics; }
  ExternalPages& pages() { return *services_.pages; }
  AppControl& app() { return app_; }
  SystemInfo& system() { return system_; }
  Random& random() { return random_; }
  TaskQueue& mainQueue() { return mainQueue_; }
  Audio& audio();
  void setPhysics(std::unique_ptr<PhysicsStepper> physics);
  PhysicsStepper* physics() const { return physics_.get(); }

  // Any other service, by type; the world owns it.
  template <class T>
  T* service() const {
    auto it = registry_.find(std::type_index(typeid(T)));
    return it == registry_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  T& provide(std::unique_ptr<T> svc) {
    T& ref = *svc;
    registry_[std::type_index(typeid(T))] =
        std::shared_ptr<void>(svc.release(), [](void* p) { delete static_cast<T*>(p); });
    return ref;
  }

  // Number of frames stepped so far.
  long long frame() const { return time_.frameCount(); }
  bool inFrame() const { return inFrame_; }

 private:
  friend class SceneObject;
  friend class Component;

  struct Invoke {
    Component* owner;
    std::weak_ptr<const bool> life;
    std::string name;
    double due;
    std::uint64_t seq;
    std::function<void()> call;
  };

  static std::uint8_t causeBit(AppPauseCause c) { return static_cast<std::uint8_t>(1U << static_cast<unsigned>(c)); }
  void registerComponent(Component& c);
  void unregisterComponent(Component& c);
  void liveChanged(SceneObject& o, bool nowLive);
  void wakeComponent(Component& c);
  void disableComponent(Component& c);
  void flushPendingWake();
  void runStarts();
  void runPhysics();
  void runUpdates();
  void runInvokes();
  void runRoutines();
  void runPhase(EnginePhase phase);
  void flushDestroys();
  void destroyNow(SceneObject& o);
  void performLoad(int index);
  void compactLists();
  void mergeListPending();
  void pruneLists();

  WorldServices services_;
  Time time_;
  Input input_;
  AppControl app_;
  SystemInfo system_;
  Random random_;
  TaskQueue mainQueue_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<PhysicsStepper> physics_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> registry_;

  std::vector<SceneEntry> scenes_;
  std::vector<std::unique_ptr<SceneObject>> roots_;
  std::vector<Component*> components_;  // scene order; null slots compacted at frame end
  // Scene order again, only components of live objects whose kind has a frame or physics
  // step (and, in phaseLists_, an engine phase): hidden level set-ups cost nothing per frame.
  // Components that become live join through listPending_ before the next pass.
  std::vector<Component*> updaters_;
  std::vector<Component*> fixedUpdaters_;
  std::vector<Component*> listPending_;
  std::uint64_t orderSeq_ = 0;
  std::vector<Component*> pendingWake_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> routineOwners_;
  std::vector<Routine> deadRoutines_;
  std::vector<Component*> phaseLists_[2];
  std::vector<Invoke> invokes_;
  std::vector<SceneObject*> pendingDestroy_;
  std::uint64_t invokeSeq_ = 0;
  double physicsAccumulator_ = 0.0;
  int activeScene_ = -1;
  int pendingLoad_ = -1;
  int loadCount_ = 0;
  std::uint64_t hierarchyRevision_ = 0;
  int buildDepth_ = 0;
  bool inFrame_ = false;
  std::uint8_t pauseCauses_ = 0;  // one bit per AppPauseCause
  bool listsDirty_ = false;
};

}  // namespace gallop
