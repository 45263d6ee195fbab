#pragma once
// The consent-form service: asks whether the user must be asked, loads and shows the form.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gallop::ads {

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };
const char* consentStatusName(ConsentStatus status);

enum class DebugGeography { Disabled, EEA, NotEEA };

struct ConsentDebugSettings {
  DebugGeography debugGeography = DebugGeography::Disabled;
  std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
  bool tagForUnderAgeOfConsent = false;
  ConsentDebugSettings consentDebugSettings;
};

struct FormError {
  int errorCode = 0;
  std::string message;
  std::string toString() const;
};

using FormCallback = std::function<void(std::optional<FormError> error)>;

class ConsentForm {
 public:
  virtual ~ConsentForm() = default;
  // `onDismissed` runs once the user has closed the form (answered or not).
  virtual void show(FormCallback onDismissed) = 0;
};

class ConsentService {
 public:
  virtual ~ConsentService() = default;
  virtual void update(const ConsentRequestParameters& parameters, FormCallback onUpdated) = 0;
  virtual bool isConsentFormAvailable() const = 0;
  virtual void loadConsentForm(
      std::function<void(std::shared_ptr<ConsentForm> form, std::optional<FormError> error)> onLoaded) = 0;
  virtual ConsentStatus consentStatus() const = 0;
};

}  // namespace gallop::ads
