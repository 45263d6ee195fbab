// The simulated consent-form service and the app-state notifier.
#include <algorithm>
#include <utility>

#include "platform/ads/ads_environment.h"
#include "platform/ads/simulated_ads.h"
#include "platform/world.h"

namespace gallop::ads {

// ---- app state --------------------------------------------------------------------------

void WorldAppStateNotifier::addHandler(const void* owner, Handler handler) {
  // Dropping the old entry first keeps one handler per owner. The new one goes to the end, so
  // adding again also moves that owner to last place in the order notify uses.
  removeHandler(owner);
  --removeCalls_;  // replacing is not a removal
  handlers_.emplace_back(owner, std::move(handler));
}

void WorldAppStateNotifier::removeHandler(const void* owner) {
  // Counts calls and not erased entries: removing an owner that has no handler still counts, which
  // is why addHandler takes one back.
  ++removeCalls_;
  handlers_.erase(
      std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == owner; }),
      handlers_.end());
}

void WorldAppStateNotifier::notify(AppState state) {
  // The world is paused or resumed before the handlers run, so the pause is already in place when
  // they act on the new state.
  world_.setAppPaused(state == AppState::Background, AppPauseCause::Covered);
  const auto handlers = handlers_;  // a handler may remove itself
  for (const auto& [owner, handler] : handlers) {
    (void)owner;
    if (handler) handler(state);
  }
}

// ---- consent ----------------------------------------------------------------------------

struct SimulatedConsentService::Shared {
  // The settings are a copy, reached later through settings(). The world is a reference and has to
  // outlive this state, which queued callbacks can keep alive after the service has gone.
  Shared(World& w, const SimConsentSettings& s, bool answer) : world(w), settings(s), autoAnswer(answer) {}
  World& world;
  SimConsentSettings settings;
  bool autoAnswer;
  // Set by the first update that succeeds and not cleared again; until then no form is available.
  bool updated = false;
  SimConsentStats stats;
  // Weak because the caller owns the form; an expired pointer means that no form is showing.
  std::weak_ptr<ConsentForm> showing;

  ConsentStatus stored() const {
    const int v = world.store().getInt(SimulatedConsentService::kStoreKey);
    // The status is stored as its enum number, so the order of ConsentStatus must not change. A
    // stored 2 reads as Required, while 7 is out of range and reads as Unknown.
    return v >= 0 && v <= 3 ? static_cast<ConsentStatus>(v) : ConsentStatus::Unknown;
  }
  void store(ConsentStatus s) {
    world.store().setInt(SimulatedConsentService::kStoreKey, static_cast<int>(s));
  }
};

namespace {

class SimConsentForm final : public ConsentForm, public std::enable_shared_from_this<SimConsentForm> {
 public:
  explicit SimConsentForm(std::shared_ptr<SimulatedConsentService::Shared> shared)
      : shared_(std::move(shared)) {}

  void show(FormCallback onDismissed) override {
    ++shared_->stats.formShows;
    auto& queue = shared_->world.mainQueue();
    std::optional<FormError> error;
    // The configured error wins over the two real conditions. A refused attempt leaves used_ as it
    // was, so a form turned away because another one was showing can be shown later.
    if (!shared_->settings.showError.empty()) {
      error = FormError{3, shared_->settings.showError};
    } else if (used_) {
      error = FormError{4, "The form has already been shown; load a new one."};
    } else if (!shared_->showing.expired()) {
      error = FormError{5, "Another consent form is showing."};
    }
    if (error) {
      // Posted rather than called, so the caller's callback does not run inside its own call to
      // show.
      queue.post([cb = std::move(onDismissed), e = *error] {
        if (cb) cb(e);
      });
      return;
    }
    used_ = true;
    onDismissed_ = std::move(onDismissed);
    shared_->showing = shared_from_this();
    if (shared_->autoAnswer) {
      // The timer holds the form weakly: a form released before answerSeconds have passed simply
      // gets no automatic answer.
      std::weak_ptr<SimConsentForm> weak = shared_from_this();
      const FormAnswer answer =
          shared_->settings.answer == ConsentAnswer::Consent ? FormAnswer::Consent : FormAnswer::Dismiss;
      queue.postAfter(shared_->settings.answerSeconds, [weak, answer] {
        if (auto f = weak.lock()) f->answer(answer);
      });
    }
  }

  bool answer(FormAnswer answer) {
    // The stored callback doubles as the mark that an answer is awaited. A second answer, such as
    // the timer firing after answerForm, finds it empty, returns false and is not counted.
    if (!onDismissed_) return false;
    shared_->stats.answers.push_back(answer);
    // A dismissal leaves the stored status alone, so a Required user stays Required; the dismissed
    // callback runs without an error either way.
    if (answer != FormAnswer::Dismiss) shared_->store(ConsentStatus::Obtained);
    shared_->showing.reset();
    shared_->world.mainQueue().post([cb = std::move(onDismissed_)] { cb(std::nullopt); });
    // A moved-from std::function is in an unspecified state, so it is emptied explicitly for the
    // check at the top.
    onDismissed_ = nullptr;
    return true;
  }

 private:
  std::shared_ptr<SimulatedConsentService::Shared> shared_;
  FormCallback onDismissed_;
  bool used_ = false;
};

}  // namespace

SimulatedConsentService::SimulatedConsentService(World& world, const SimConsentSettings& settings,
                                                 bool autoAnswer)
    : shared_(std::make_shared<Shared>(world, settings, autoAnswer)) {}

SimulatedConsentService::~SimulatedConsentService() = default;

void SimulatedConsentService::update(const ConsentRequestParameters& parameters, FormCallback onUpdated) {
  ++shared_->stats.updateCalls;
  shared_->stats.updateTimes.push_back(shared_->world.time().unscaledTime());
  shared_->stats.lastParameters = parameters;
  // The queued task holds the shared state itself, so it can finish even if the service is
  // destroyed during the latency.
  auto shared = shared_;
  shared_->world.mainQueue().postAfter(
      shared_->settings.latency, [shared, parameters, cb = std::move(onUpdated)] {
        // A failed update changes neither the stored status nor `updated`, so an earlier success
        // still counts.
        if (!shared->settings.updateError.empty()) {
          if (cb) cb(FormError{1, shared->settings.updateError});
          return;
        }
        const DebugGeography geo = parameters.consentDebugSettings.debugGeography;
        // The debug geography overrides the simulated region: NotEEA with an EEA region gives
        // false, and the region decides only when the debug setting is Disabled.
        const bool eea = geo == DebugGeography::EEA ||
                         (geo == DebugGeography::Disabled && shared->settings.region == ConsentRegion::EEA);
        // Outside the EEA the status becomes NotRequired even if consent was Obtained before;
        // inside it, an Obtained status is kept and the user is not asked again.
        if (!eea) {
          shared->store(ConsentStatus::NotRequired);
        } else if (shared->stored() != ConsentStatus::Obtained) {
          shared->store(ConsentStatus::Required);
        }
        shared->updated = true;
        if (cb) cb(std::nullopt);
      });
}

bool SimulatedConsentService::isConsentFormAvailable() const {
  return shared_->updated && shared_->settings.formAvailable;
}

void SimulatedConsentService::loadConsentForm(
    std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> onLoaded) {
  ++shared_->stats.formLoads;
  auto shared = shared_;
  shared_->world.mainQueue().postAfter(shared_->settings.latency, [shared, cb = std::move(onLoaded)] {
    if (!cb) return;
    if (!shared->settings.loadError.empty()) {
      cb(nullptr, FormError{2, shared->settings.loadError});
    } else if (!shared->updated || !shared->settings.formAvailable) {
      cb(nullptr, FormError{6, "No consent form is available."});
    } else {
      // Every load makes a new form, since a form can be shown only once.
      cb(std::make_shared<SimConsentForm>(shared), std::nullopt);
    }
  });
}

ConsentStatus SimulatedConsentService::consentStatus() const { return shared_->stored(); }
const SimConsentStats& SimulatedConsentService::stats() const { return shared_->stats; }
SimConsentSettings& SimulatedConsentService::settings() { return shared_->settings; }
bool SimulatedConsentService::formShowing() const { return !shared_->showing.expired(); }

bool SimulatedConsentService::answerForm(FormAnswer answer) {
  // The downcast holds because SimConsentForm::show is the only place that sets `showing`. With no
  // form showing the pointer is null and the result is false.
  auto form = std::static_pointer_cast<SimConsentForm>(shared_->showing.lock());
  return form && form->answer(answer);
}

}  // namespace gallop::ads

namespace gallop {

std::unique_ptr<AdsEnvironment> makeSimulatedAdsEnvironment(World& world, const Settings& settings,
                                                            bool headless, SimulatedAds* out) {
  auto env = std::make_unique<AdsEnvironment>();
  env->settings = settings.ads;
  // Made first because both networks take a reference to it. Moving the unique_ptr into the
  // environment later does not move the object, so those references stay valid.
  auto appState = std::make_unique<ads::WorldAppStateNotifier>(world);
  auto network = std::make_unique<ads::SimulatedAdNetwork>(world, *appState, settings.simulation, headless);
  auto second =
      std::make_unique<ads::SimulatedSecondNetwork>(world, *appState, settings.simulation, headless);
  auto consent = std::make_unique<ads::SimulatedConsentService>(world, settings.simulation.consent, headless);
  // The pointers handed out are borrowed: the environment owns the objects, and they must not be
  // used after it is gone. They are taken before the moves below empty these locals.
  if (out) *out = SimulatedAds{network.get(), second.get(), consent.get(), appState.get()};
  env->network = std::move(network);
  env->secondNetwork = std::move(second);
  env->consent = std::move(consent);
  env->appState = std::move(appState);
  return env;
}

}  // namespace gallop
