#include "app/autopilot.h"

#include <algorithm>
#include <cmath>

#include "app/game_session.h"
#include "app/headless_runner.h"
#include "content/race_parts.h"
#include "horse/horse_controller.h"
#include "menu/menu_manager.h"
#include "platform/random_draws.h"
#include "platform/ui.h"
#include "race/race_controller.h"

namespace gallop {

namespace {
constexpr const char* kSteer = "Horizontal1";
constexpr const char* kSprint = "LeftShift";
constexpr const char* kJump = "Jump";
constexpr const char* kSource = "autopilot";

// Clicks the first live, interactable button under `panel` (the one named `name`, when
// given), as a tap on it would.
bool clickButtonIn(SceneObject* panel, std::string_view name = {}) {
  if (!panel || !panel->live()) return false;
  for (Button* b : panel->getAllInChildren<Button>(false)) {
    if (!name.empty() && b->object().name() != name) continue;
    if (b->interactable && b->object().live()) {
      b->click();
      return true;
    }
  }
  return false;
}
}  // namespace

RiderProfile RiderProfile::perfect() { return {}; }

// A practised player: quick hands, a steady line, a few lapses on the sprint.
RiderProfile RiderProfile::skilled() {
  RiderProfile r;
  r.name = "skilled";
  r.human = true;
  r.reaction = 0.20F;
  r.jumpSpread = 0.06F;
  r.jumpLate = 0.02F;
  r.jumpForget = 0.01F;
  r.wobble = 0.9F;
  r.steerNoise = 0.10F;
  r.sprintFocus = 0.80F;
  r.sprintLapse = 5.0F;
  r.reserve = 0.30F;
  r.finalDash = 100.0F;
  r.seeksPickups = true;
  return r;
}

// Someone on their first evenings with the game: slow, uneven, forgets the sprint.
RiderProfile RiderProfile::novice() {
  RiderProfile r;
  r.name = "novice";
  r.human = true;
  r.reaction = 0.40F;
  r.jumpSpread = 0.12F;
  r.jumpLate = 0.05F;
  r.jumpForget = 0.04F;
  r.wobble = 1.8F;
  r.steerNoise = 0.25F;
  r.sprintFocus = 0.55F;
  r.sprintLapse = 8.0F;
  r.reserve = 0.45F;
  r.finalDash = 60.0F;
  r.seeksPickups = false;
  return r;
}

bool RiderProfile::byName(const std::string& name, RiderProfile& out) {
  if (name == "perfect") out = perfect();
  else if (name == "skilled") out = skilled();
  else if (name == "novice") out = novice();
  else return false;
  return true;
}

Autopilot::Autopilot(GameSession& session) : session_(session), world_(session.world()), mode_(AutopilotMode::Off) {}

float Autopilot::jumpDistance(float speed) {
  // The horse's nose is about a metre ahead of its root; the jump arc is highest about
  // 0.45 s after the press, so the press comes when the nose is a third of a second away.
  return 1.0F + std::max(speed, 1.0F) * 0.35F;
}

void Autopilot::setMode(AutopilotMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  if (mode == AutopilotMode::Off) releaseAll();
}

void Autopilot::setRider(const RiderProfile& rider, std::uint64_t seed) {
  rider_ = rider;
  seed_ = seed;
  preparedLoad_ = -1;  // the next frame of a race starts the rider afresh
}

void Autopilot::releaseAll() {
  Input& in = world_.input();
  in.setAxis(kSteer, kSource, 0.0F);
  in.setHeld(kSprint, kSource, false);
  sprinting_ = false;
}

void Autopilot::prepareLevel(int level) {
  preparedLevel_ = level;
  preparedLoad_ = world_.loadCount();
  const LevelData* L = session_.content().levels.level(level);
  hurdles_.clear();
  pickups_.clear();
  obstacles_.clear();
  lastDistance_ = -1.0F;
  travelled_ = 0.0F;
  lastJumpAt_ = -100.0F;
  horse_.reset();
  horseSearchedAt_.reset();
  lastStep_ = -1.0F;
  groundSpeed_ = 0.0F;
  // Every race of a rider with the same seed plays out the same way.
  rng_.seed(seed_ * 1000003ULL + static_cast<std::uint64_t>(level));
  drift_ = 0.0F;
  steerQueue_.clear();
  minding_ = true;
  mindTimer_ = 0.0F;
  jumpLap_ = -1;
  pressAt_.clear();
  if (!L) return;
  path_ = levelGeometry(*L).path;  // the centre line the level was built on
  lapLength_ = path_.length();
  laps_ = L->laps;
  for (float h : L->hurdles) hurdles_.push_back(h * lapLength_);
  for (float p : L->pickups) pickups_.push_back(p * lapLength_);
  for (const auto& o : L->obstacles) obstacles_.emplace_back(o.at * lapLength_, o.offset);
  finishDistance_ = L->singleLap() ? L->finish * lapLength_ : lapLength_ * static_cast<float>(laps_);
}

bool Autopilot::closePrompts() {
  GController* g = GController::gc.get();
  if (!g) return false;
  // Prompts 1 and 2 close with their buttons; prompt 3's button opens the settings panel,
  // which the player then closes again without changing the steering.
  if (g->tut1 && g->tut1->live()) return clickButtonIn(g->tut1);
  if (g->tut2 && g->tut2->live()) return clickButtonIn(g->tut2);
  if (g->tut3 && g->tut3->live()) return clickButtonIn(g->tut3);
  if (g->SettingPanel && g->SettingPanel->live()) return clickButtonIn(g->SettingPanel, "Close");
  return false;
}

void Autopilot::beforeFrame() {
  if (mode_ == AutopilotMode::Off || world_.activeSceneIndex() != kRaceScene) return;
  if (world_.loadCount() != preparedLoad_ || MenuManager::currentLevel != preparedLevel_) {
    prepareLevel(MenuManager::currentLevel);
  }
  Input& in = world_.input();
  if (closePrompts()) return;
  // Looked up once a race, and until the horse is first shown only when the scene changed.
  if (!horse_ && horseSearchedAt_ != world_.hierarchyRevision()) {
    horse_ = world_.findObjectOfType<HorseController>(false);
    horseSearchedAt_ = world_.hierarchyRevision();
  }
  HorseController* horse = horse_.get();
  if (!horse || !horse->object().live() || lapLength_ <= 0.0F) {
    releaseAll();
    return;
  }
  const Vec3 pos = horse->transform().position();
  const TrackLocation here = path_.locate(pos, lastDistance_);
  if (lastDistance_ >= 0.0F) {
    float step = here.distance - lastDistance_;
    if (path_.closed() && step < -lapLength_ / 2) step += lapLength_;  // crossed the line
    if (path_.closed() && step > lapLength_ / 2) step -= lapLength_;
    travelled_ += step;
    lastStep_ = step;
  }
  lastDistance_ = here.distance;

  // Ground speed from the last frame's progress (the controller's own value is a gait).
  const double dt = world_.time().deltaTime();
  if (dt > 1e-4 && lastStep_ >= 0.0F) groundSpeed_ = 0.8F * groundSpeed_ + 0.2F * static_cast<float>(lastStep_ / dt);
  const float speed = std::max(1.0F, groundSpeed_);
  const float stamina = horse->Stamina ? horse->Stamina->fillAmount() : 0.0F;

  // Where to be sideways: the centre, around obstacles, towards a pickup when tired.
  float targetLateral = 0.0F;
  auto ahead = [&](float at) {
    float d = at - here.distance;
    if (path_.closed() && d < 0.0F) d += lapLength_;
    return d;
  };
  for (const auto& [at, off] : obstacles_) {
    const float d = ahead(at);
    if (d > 0.0F && d < 25.0F) targetLateral = off > 0.0F ? off - 5.5F : off + 5.5F;
  }
  if (stamina < 0.5F && (!rider_.human || rider_.seeksPickups)) {
    for (float at : pickups_) {
      const float d = ahead(at);
      if (d > 0.0F && d < 30.0F) targetLateral = 0.0F;
    }
  }

  if (rider_.human) targetLateral = humanLateral(targetLateral, static_cast<float>(dt));

  // Steer at a point a little ahead on the wanted line.
  const float look = std::clamp(speed * 1.2F, 6.0F, 18.0F);
  const TrackPoint aim = path_.at(here.distance + look);
  const Vec3 goal = aim.position + aim.side * targetLateral;
  Vec3 want = goal - pos;
  want.y = 0.0F;
  Vec3 fwd = horse->transform().forward();
  fwd.y = 0.0F;
  float steer = 0.0F;
  if (glm::length(want) > 1e-3F && glm::length(fwd) > 1e-3F) {
    want = glm::normalize(want);
    fwd = glm::normalize(fwd);
    const float cross = fwd.z * want.x - fwd.x * want.z;  // + when the goal lies to the right
    const float angle = std::atan2(cross, glm::dot(fwd, want));
    steer = std::clamp(angle * 2.5F, -1.0F, 1.0F);
  }
  if (rider_.human) steer = humanSteer(steer, static_cast<float>(dt));
  in.setAxis(kSteer, kSource, steer);

  // Sprint while stamina lasts, saving a little for the last stretch.
  const float remaining = finishDistance_ - travelled_;
  bool sprint = false;
  if (mode_ != AutopilotMode::NoSprint) {
    if (!rider_.human) {
      sprint = remaining < 120.0F ? stamina > 0.0F : stamina > 0.25F || (sprinting_ && stamina > 0.05F);
    } else {
      sprint = remaining < rider_.finalDash ? stamina > 0.0F
                                            : stamina > rider_.reserve || (sprinting_ && stamina > 0.05F);
      sprint = humanSprint(sprint, static_cast<float>(dt));
    }
  }
  sprinting_ = sprint;
  in.setHeld(kSprint, kSource, sprint);

  // Jump at the right distance before the next hurdle.
  if (mode_ != AutopilotMode::NoJump) {
    for (std::size_t i = 0; i < hurdles_.size(); ++i) {
      const float d = ahead(hurdles_[i]);
      const float pressAt = rider_.human ? humanJumpDistance(i, jumpDistance(speed), speed) : jumpDistance(speed);
      // One press per hurdle: the arc lasts 0.9 s, so never twice within it.
      if (d > 0.0F && d <= pressAt && travelled_ - lastJumpAt_ > speed * 0.9F) {
        in.tap(kJump);
        lastJumpAt_ = travelled_;
        break;
      }
    }
  }
}

float Autopilot::humanLateral(float lateral, float dt) {
  // The line a person holds wanders slowly about the one they mean, by `wobble` on average.
  constexpr float kDriftSeconds = 2.5F;
  draws::Normal<float> n(0.0F, 1.0F);
  drift_ += -drift_ / kDriftSeconds * dt + rider_.wobble * std::sqrt(2.0F * dt / kDriftSeconds) * n(rng_);
  return lateral + drift_;
}

float Autopilot::humanSteer(float steer, float dt) {
  // What the hand does now is what the eye saw a reaction time ago.
  const auto lag = static_cast<std::size_t>(std::lround(rider_.reaction / std::max(dt, 1e-3F)));
  steerQueue_.push_back(steer);
  float now = steerQueue_.front();
  while (steerQueue_.size() > lag + 1) {
    steerQueue_.pop_front();
    now = steerQueue_.front();
  }
  if (steerQueue_.size() <= lag) now = 0.0F;  // still reacting to the start
  draws::Normal<float> n(0.0F, rider_.steerNoise);
  return std::clamp(now + n(rng_), -1.0F, 1.0F);
}

bool Autopilot::humanSprint(bool sprint, float dt) {
  // Attention comes and goes: spells of minding the sprint and lapses of `sprintLapse`
  // seconds on average, in the proportion `sprintFocus`.
  mindTimer_ -= dt;
  if (mindTimer_ <= 0.0F) {
    minding_ = draws::uniform(rng_, 0.0F, 1.0F) < rider_.sprintFocus;
    const float focus = std::clamp(rider_.sprintFocus, 0.01F, 0.99F);
    const float mean = minding_ ? rider_.sprintLapse * focus / (1.0F - focus) : rider_.sprintLapse;
    mindTimer_ = draws::exponential(rng_, 1.0F / std::max(mean, 0.1F));
  }
  return sprint && minding_;
}

float Autopilot::humanJumpDistance(std::size_t hurdle, float ideal, float speed) {
  // Each lap the rider meets every hurdle afresh: a press a little early or late, now and
  // then none at all. Drawn once per hurdle and lap, in seconds off the right moment.
  const int lap = lapLength_ > 0.0F ? static_cast<int>(travelled_ / lapLength_) : 0;
  if (lap != jumpLap_ || pressAt_.size() != hurdles_.size()) {
    jumpLap_ = lap;
    pressAt_.assign(hurdles_.size(), 0.0F);
    draws::Normal<float> n(rider_.jumpLate, rider_.jumpSpread);
    for (float& p : pressAt_) p = draws::uniform(rng_, 0.0F, 1.0F) < rider_.jumpForget ? std::nanf("") : n(rng_);
  }
  const float late = pressAt_[hurdle];
  if (std::isnan(late)) return -1.0F;
  return ideal - late * speed;
}

}  // namespace gallop
