#pragma once
// The input facility: named axes (-1…1), buttons and keys. Everything that produces input —
// the window, on-screen controls, the automation script, the autopilot — goes through the
// feeder calls; game code only reads. The world latches once a frame, so a press fed
// between frames reads as went-down in exactly one frame.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gallop {

class SceneObject;

// One input that reaches the game from outside its frames, as a replay records it: a feed
// of the input facility (devices, the script, the autopilot), a click or a hold control
// pressed on the interface, the app leaving or coming back, or a command of the front end
// or the script (`Command`: `name` says which, `source`, `number` and `value` carry it).
enum class InputKind : std::uint8_t {
  Axis = 1,       // name, source, value
  Held,           // name, source, number (1 held, 0 let go)
  Tap,            // name
  ReleaseSource,  // source
  Clear,
  Click,          // object: the button's
  HoldPress,      // object: the hold control's
  HoldRelease,    // object: the hold control's
  AppPause,       // number: the cause, value: 1 away, 0 back
  Command,
};

struct InputEvent {
  InputKind kind = InputKind::Clear;
  std::string name;
  std::string source;
  float value = 0.0F;
  int number = 0;
  const SceneObject* object = nullptr;
};

// Sees every input the world is given (a replay's recorder); it keeps those given between
// frames, as the game's own calls inside a frame come back by themselves on a replay.
class InputTap {
 public:
  virtual ~InputTap() = default;
  virtual void take(const InputEvent& event) = 0;
};

// The kind of device the player last used; prompts and hints name controls for it. Touch
// and the mouse both work the on-screen controls.
enum class InputDevice : std::uint8_t { Touch, Mouse, Keyboard, Gamepad };

class Input {
 public:
  // ---- reading (game code) ----
  float axis(std::string_view name) const;
  bool held(std::string_view name) const;
  bool down(std::string_view name) const;  // went down this frame
  bool up(std::string_view name) const;    // went up this frame

  // ---- feeding ----
  // Each device or control feeds an axis through its own source; the axis reads the value of
  // largest magnitude over its sources (the latest one on a tie), so a stick left at rest
  // does not cancel a held key. Values are clamped to -1…1; NaN reads as 0.
  void setAxis(std::string_view name, std::string_view source, float value);
  // The default source, shared by the script and older feeders.
  void setAxis(std::string_view name, float value) { setAxis(name, "", value); }
  void press(std::string_view name);                 // goes down, stays held
  void release(std::string_view name);
  // Goes down for the next frame only (a tap).
  void tap(std::string_view name);
  // Each on-screen control or device feeds its own source so they don't release each other.
  void setHeld(std::string_view name, std::string_view source, bool held);
  // Lets go of every button and axis that `source` holds (a device unplugged, focus lost).
  void releaseSource(std::string_view source);
  void clear();

  // Called by the world at the start of each frame.
  void latch();

  // ---- what the player knows the controls by ----
  // Set by the front end as devices are used; headless runs stay on Touch. Neither changes
  // what the game simulates, only what it tells the player.
  InputDevice lastDevice() const { return lastDevice_; }
  void setLastDevice(InputDevice device) { lastDevice_ = device; }
  // A keyboard is at hand (a desktop window): the on-screen controls caption their keys.
  bool hasKeyboard() const { return hasKeyboard_; }
  void setHasKeyboard(bool on) {
    if (on != hasKeyboard_) ++namesRevision_;
    hasKeyboard_ = on;
  }
  // The name of the key or button that does `control` ("Jump", "Sprint", "SteerLeft",
  // "SteerRight", "Pause", "Camera", "Settings") on `device`, as the player reads it
  // ("Space", "A"); "" when the front end has named none.
  std::string controlName(std::string_view control, InputDevice device) const;
  void setControlName(std::string_view control, InputDevice device, std::string name);
  // Counts the changes of the names and of hasKeyboard, so what shows them can tell when it
  // has something to redo.
  unsigned long long namesRevision() const { return namesRevision_; }

  // ---- recording ----
  // `tap` (or nullptr) sees every input from now on. Inputs given while another one is
  // being handled are part of it and not shown again: a click's own feeds come back when
  // the click is replayed.
  void setTap(InputTap* tap) { tap_ = tap; }
  // Shows the input it describes to the tap (unless it is part of another) and marks it as
  // being handled for as long as it lives.
  class Scope {
   public:
    Scope(Input& input, InputKind kind, std::string_view name = {}, std::string_view source = {}, float value = 0.0F,
          int number = 0, const SceneObject* object = nullptr);
    ~Scope() { --input_.depth_; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Input& input_;
  };

  // The merged value of every axis fed so far.
  const std::map<std::string, float, std::less<>>& axes() const { return axes_; }

 private:
  struct Button {
    int holders = 0;       // fed holds still pressed
    bool pendingDown = false;
    bool pendingUp = false;
    bool held = false;     // latched
    bool down = false;     // latched
    bool up = false;       // latched
    std::map<std::string, bool, std::less<>> sources;
  };
  struct AxisFeed {
    float value;
    std::uint64_t seq;  // when it was set, to break ties toward the latest
  };
  using AxisSources = std::map<std::string, AxisFeed, std::less<>>;
  Button& button(std::string_view name);
  const Button* find(std::string_view name) const;
  void merge(std::string_view name, const AxisSources& sources);

  std::map<std::string, float, std::less<>> axes_;
  std::map<std::string, AxisSources, std::less<>> axisSources_;
  std::uint64_t axisSeq_ = 0;
  std::map<std::string, Button, std::less<>> buttons_;
  InputTap* tap_ = nullptr;
  int depth_ = 0;  // inputs being handled
  InputDevice lastDevice_ = InputDevice::Touch;
  bool hasKeyboard_ = false;
  unsigned long long namesRevision_ = 0;
  std::map<std::pair<std::string, InputDevice>, std::string, std::less<>> controlNames_;
};

}  // namespace gallop
