/*
 * Builds the objects and the controller rig that the track tests drive, and reads outcomes back
 * from the world. Racers wait at remembered parking spots; enter() teleports one into a volume and
 * runs a frame, and leave() sends it back the same way, so trigger code has run by the time either
 * returns. race() wires a controller that is never started, and tests learn its decisions from
 * analytics events and from the text of its reason label. Level selection and lap counters are
 * class-level values shared between tests, so a new TrackWorld sets them back first.
 */
#include "support/track_fixture.h"

#include <algorithm>

#include "menu/menu_manager.h"
#include "platform/audio.h"
#include "platform/physics/physics.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "track/finish_line.h"

namespace gallop::test {

TrackWorld::TrackWorld() {
  MenuManager::currentLevel = 1;
  MenuManager::rank = 0;
  MenuManager::barriers = 0;
  LapsComp::resetCounters();
  installPhysics(world_);
}

SceneObject& TrackWorld::object(std::string name, std::string tag, SceneObject* parent) {
  SceneObject& o = world_.createObject(std::move(name), parent);
  o.setTag(std::move(tag));
  return o;
}

SceneObject& TrackWorld::racer(std::string name, std::string tag, bool kinematic) {
  SceneObject& o = object(std::move(name), std::move(tag));
  auto& body = o.add<RigidBody>();
  body.setKinematic(kinematic);
  body.setUseGravity(false);
  o.add<BoxCollider>(Vec3{1.0F});
  o.add<TimerController>();
  // Parking spots far from the course and from each other.
  const Vec3 spot{-1000.0F - 50.0F * static_cast<float>(parking_.size()), 0.0F, -1000.0F};
  // The spot was worked out before this insertion, so the first racers get x = -1000, -1050,
  // -1100; leave() looks the spot up again by the object's address.
  parking_[&o] = spot;
  o.transform().setPosition(spot);
  return o;
}

SceneObject& TrackWorld::volume(std::string name, Vec3 at, std::string tag, SceneObject* parent) {
  SceneObject& o = object(std::move(name), std::move(tag), parent);
  o.transform().setPosition(at);
  o.add<BoxCollider>(Vec3{4.0F}, Vec3{0.0F}, true);
  return o;
}

SceneObject& TrackWorld::block(std::string name, Vec3 at, std::string tag) {
  SceneObject& o = object(std::move(name), std::move(tag));
  o.transform().setPosition(at);
  o.add<BoxCollider>(Vec3{2.0F});
  return o;
}

// A bare position change triggers nothing by itself; the physics step in the following frame finds
// the overlap.
void TrackWorld::enter(SceneObject& racer, const SceneObject& volume) {
  racer.transform().setPosition(volume.transform().position());
  frame();
}

void TrackWorld::leave(SceneObject& racer) {
  const auto it = parking_.find(&racer);
  // An object that racer() didn't make has no parking spot and goes to -5000 on all three axes.
  racer.transform().setPosition(it != parking_.end() ? it->second : Vec3{-5000.0F});
  // Without this a dynamic racer would keep the speed of its last contact and drift off its spot.
  if (RigidBody* body = racer.get<RigidBody>()) body->setVelocity(Vec3{0.0F});
  frame();
}

RaceRig& TrackWorld::race() {
  // A set controller pointer marks the rig as built, so later calls return the same objects.
  if (race_.gc) return race_;
  // Kept inactive so the controller's own start sequence never runs.
  SceneObject& holder = object("Race");
  holder.setActive(false);
  race_.gc = &holder.add<GController>();
  GController::gc = race_.gc;

  SceneObject& hud = object("Hud");
  race_.reason = &object("reason", "Untagged", &hud).add<Text>();
  race_.CurentLap = &object("CurentLap", "Untagged", &hud).add<Text>();
  race_.totalLaps = &object("totalLaps", "Untagged", &hud).add<Text>();
  race_.lapsObject = &object("lapsObject", "Untagged", &hud);
  race_.tut2 = &object("tut2", "Untagged", &hud);
  race_.tut3 = &object("tut3", "Untagged", &hud);
  race_.jumpbtn = &object("jumpbtn", "Untagged", &hud);
  race_.TutPlus1 = &object("TutPlus1", "Untagged", &hud);
  // Hidden at first, so a test can tell when a component switches one on.
  for (SceneObject* o : {race_.lapsObject, race_.tut2, race_.tut3, race_.jumpbtn, race_.TutPlus1}) {
    o->setActive(false);
  }
  SceneObject& sounds = object("Sounds");
  race_.hurdleSound = &object("hurdleSound", "Untagged", &sounds).add<AudioSource>();
  race_.appleBoost = &object("appleBoost", "Untagged", &sounds).add<AudioSource>();

  GController& gc = *race_.gc;
  // The controller and the rig share these pointers: what a component writes through the
  // controller, a test reads through the rig.
  gc.reason = race_.reason;
  gc.CurentLap = race_.CurentLap;
  gc.totalLaps = race_.totalLaps;
  gc.lapsObject = race_.lapsObject;
  gc.tut2 = race_.tut2;
  gc.tut3 = race_.tut3;
  gc.jumpbtn = race_.jumpbtn;
  gc.TutPlus1 = race_.TutPlus1;
  gc.hurdleSound = race_.hurdleSound;
  gc.appleBoost = race_.appleBoost;
  return race_;
}

// Reads the analytics log in order and skips events with other names.
std::vector<std::string> TrackWorld::decisions() {
  std::vector<std::string> out;
  for (const AnalyticsEvent& e : world_.analytics().events()) {
    if (e.name == "level_complete") out.emplace_back("complete");
    if (e.name == "level_fail") out.emplace_back("fail");
  }
  return out;
}

// Tells the cause from the start of the label's text; an unbuilt rig or different wording gives 0.
int TrackWorld::failReason() {
  if (!race_.reason) return 0;
  const std::string& text = race_.reason->text;
  if (text.starts_with("Target rank not achieved")) return 2;
  if (text.starts_with("Target not achieved, Barriers")) return 1;
  return 0;
}

void TrackWorld::runScaled(double seconds) {
  // The tiny slack absorbs rounding: fifty steps of 0.02 may add up to just under 1.0 and would
  // otherwise cost an extra frame. The time scale must be above zero, or the loop doesn't end.
  const double end = world_.time().time() + seconds - 1e-9;
  while (world_.time().time() < end) frame();
}

bool TrackWorld::logged(std::string_view text) { return loggedCount(text) > 0; }

int TrackWorld::loggedCount(std::string_view text) {
  const auto& lines = world_.log().captured();
  // Counts whole-line matches; a line that merely contains the text doesn't count.
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

std::vector<std::string> TrackWorld::errors() {
  std::vector<std::string> out;
  for (const auto& l : world_.log().captured()) {
    if (l.level == LogLevel::Error) out.push_back(l.text);
  }
  return out;
}

}  // namespace gallop::test
