#pragma once
// Tells interested parties when the app goes to the background and comes back.
#include <functional>

namespace gallop::ads {

enum class AppState { Foreground, Background };
const char* appStateName(AppState state);

class AppStateNotifier {
 public:
  using Handler = std::function<void(AppState)>;
  virtual ~AppStateNotifier() = default;
  // Handlers are keyed by their owner; adding again under the same owner replaces.
  virtual void addHandler(const void* owner, Handler handler) = 0;
  virtual void removeHandler(const void* owner) = 0;
  // The app's state changed; called by whatever takes the app away (a full-screen ad).
  virtual void notify(AppState state) = 0;
};

}  // namespace gallop::ads
