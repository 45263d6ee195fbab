/*
 * Splits the work with an ad network into initialize, load and show, each reporting to its own
 * listener interface. Load and show callbacks carry the placement id back, so one listener can
 * serve several placements. Listeners are passed as plain pointers, and the life token they
 * inherit is what tells the client whether the object behind a pointer still exists. The error
 * enums reach the listeners as values, and the name functions turn them into text.
 */
#pragma once
// The second ad network client: placements addressed by id, results through listeners.
#include <memory>
#include <string>

namespace gallop::ads {

// Error kinds as this network names them (the names are what callers log).
enum class OvraInitializationError { UNKNOWN, INTERNAL_ERROR, INVALID_ARGUMENT, AD_BLOCKER_DETECTED };
// errorName repeats these enumerators one by one, so a new one has to be added there too or it is
// reported as UNKNOWN.
enum class OvraLoadError { UNKNOWN, INITIALIZE_FAILED, INTERNAL_ERROR, INVALID_ARGUMENT, NO_FILL, TIMEOUT };
enum class OvraShowError {
  UNKNOWN,
  NOT_INITIALIZED,
  NOT_READY,
  VIDEO_PLAYER_ERROR,
  INVALID_ARGUMENT,
  NO_CONNECTION,
  ALREADY_SHOWING,
  INTERNAL_ERROR,
  TIMEOUT
};
enum class OvraShowCompletionState { SKIPPED, COMPLETED, UNKNOWN };

const char* errorName(OvraInitializationError e);
const char* errorName(OvraLoadError e);
const char* errorName(OvraShowError e);
const char* completionName(OvraShowCompletionState s);

// A listener that goes away stops receiving: the client checks this token before each call.
class OvraListenerLife {
 public:
  std::weak_ptr<const bool> listenerToken() const { return token_; }

 private:
  // The listener holds the one strong reference here, so the weak copies given out by
  // listenerToken expire when the listener is destroyed.
  std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

// The base is virtual so that a class taking several listener roles has a single token and
// listenerToken stays unambiguous.
class OvraInitializationListener : public virtual OvraListenerLife {
 public:
  virtual ~OvraInitializationListener() = default;
  virtual void OnInitializationComplete() = 0;
  virtual void OnInitializationFailed(OvraInitializationError error, const std::string& message) = 0;
};

class OvraLoadListener : public virtual OvraListenerLife {
 public:
  virtual ~OvraLoadListener() = default;
  virtual void OnOvraAdsAdLoaded(const std::string& placementId) = 0;
  virtual void OnOvraAdsFailedToLoad(const std::string& placementId, OvraLoadError error,
                                     const std::string& message) = 0;
};

class OvraShowListener : public virtual OvraListenerLife {
 public:
  virtual ~OvraShowListener() = default;
  virtual void OnOvraAdsShowFailure(const std::string& placementId, OvraShowError error,
                                    const std::string& message) = 0;
  virtual void OnOvraAdsShowStart(const std::string& placementId) = 0;
  virtual void OnOvraAdsShowClick(const std::string& placementId) = 0;
  // Also the end of a skipped ad, so a caller that grants something for watching has to look at
  // the state first.
  virtual void OnOvraAdsShowComplete(const std::string& placementId, OvraShowCompletionState state) = 0;
};

class SecondAdNetworkClient {
 public:
  virtual ~SecondAdNetworkClient() = default;
  virtual void initialize(const std::string& gameId, bool testMode, OvraInitializationListener* listener) = 0;
  virtual bool isInitialized() const = 0;
  virtual void load(const std::string& placementId, OvraLoadListener* listener) = 0;
  virtual void show(const std::string& placementId, OvraShowListener* listener) = 0;
};

}  // namespace gallop::ads
