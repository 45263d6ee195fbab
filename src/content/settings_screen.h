#pragma once
// The options screen of the menu: volumes, fullscreen, picture quality, tilt sensitivity,
// ghost, camera view and the bindings of the race's actions, each a button. Every button runs
// a command of the `settings` family through the interface's one dispatcher, so the script
// reaches all of it; a binding waits for the next key or gamepad button, which the window's
// devices send as the command "Key.NAME" or "Pad.NAME".
//
// Commands: Open, Close, Music-, Music+, Effects-, Effects+, Tilt-, Tilt+, Fullscreen,
// Quality, Ghost, Camera, Defaults, Bind.ACTION.SLOT (SLOT: Key1, Key2, Pad), Key.NAME,
// Pad.NAME, Cancel, and Music=N, Effects=N, Tilt=N (a slider dragged to N percent, kept to
// its range and steps).
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "content/player_settings.h"
#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class Slider;
class Text;
class UiBuilder;

class SettingsScreen : public Component {
 public:
  // The screen of the running menu scene; none elsewhere.
  inline static Handle<SettingsScreen> instance;

  SceneObject* panel = nullptr;     // the screen
  SceneObject* mainMenu = nullptr;  // where Open comes from and Close returns to
  SceneObject* capturePanel = nullptr;
  Text* captureText = nullptr;
  Text* notice = nullptr;
  Slider* musicBar = nullptr;
  Slider* effectsBar = nullptr;
  Slider* tiltBar = nullptr;
  Text* musicValue = nullptr;
  Text* effectsValue = nullptr;
  Text* tiltValue = nullptr;
  Text* fullscreenValue = nullptr;
  Text* qualityValue = nullptr;
  Text* ghostValue = nullptr;
  Text* cameraValue = nullptr;
  // The caption of each binding's button, by action and slot.
  std::array<std::array<Text*, 3>, kGameActions.size()> bindingText{};

  void awake() override;
  void start() override;

  // Runs one command of the table above; an unknown one is logged and does nothing.
  void command(std::string_view name);
  bool open() const;
  // A binding waits for its key or button.
  bool capturing() const { return capture_.has_value(); }
  // It waits for a gamepad button (else for a key).
  bool capturingPad() const { return capture_ && capture_->slot == BindSlot::Pad; }
  // Shows the settings as they are now.
  void refresh();

 private:
  struct Capture {
    GameAction action;
    BindSlot slot;
  };
  void change(const std::function<void(PlayerSettings&)>& edit);
  void bind(std::string_view name, bool pad);
  void endCapture();
  void say(const std::string& text);
  std::optional<Capture> capture_;
};

// Builds the screen's panel under `canvas` (hidden) and its controller, for the menu scene;
// `mainMenu` is the panel Open leaves and Close returns to.
SettingsScreen& buildSettingsScreen(World& world, UiBuilder& ui, SceneObject& canvas, SceneObject& mainMenu);

}  // namespace gallop
