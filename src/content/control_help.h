#pragma once
// Telling the player the controls in their own terms: the tutorial prompts, the first race's
// one-line controls hint and the key captions of the on-screen buttons follow the player's
// bindings and the device they last used, read through the input facility.
#include <string>
#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/object.h"

namespace gallop {

class Text;

// "Press Space to jump", "Press A to jump", "Tap Jump", "Click Jump": how `control` is
// worked on `device`. `hold` says the control is held rather than pressed; `button` is the
// on-screen button's caption, `doing` what it does. The on-screen wording stands in when the
// front end has named no key or button for it.
std::string controlPhrase(const Input& input, InputDevice device, std::string_view control, std::string_view button,
                          std::string_view doing, bool hold = false);

// The tutorial prompts' texts as `device` reads them.
std::string sprintPromptText(const Input& input, InputDevice device);
std::string jumpPromptText(const Input& input, InputDevice device);
std::string steerPromptText(const Input& input, InputDevice device);
// The controls in one line: "← → steer · Space jump · Shift sprint · Esc pause".
std::string controlsHintText(const Input& input, InputDevice device);

// Whether the device in use or a name of a control changed since the texts naming the
// controls were last made (true the first time).
class ControlNamesSeen {
 public:
  bool changed(const Input& input);

 private:
  bool named_ = false;
  InputDevice device_ = InputDevice::Touch;
  unsigned long long revision_ = 0;
};

// The main menu's three tip cards (steer, sprint, jump) as `device` reads them: the phone's
// wording by touch, the on-screen buttons by mouse, the player's keys or buttons otherwise.
std::string steerTipText(const Input& input, InputDevice device);
std::string sprintTipText(const Input& input, InputDevice device);
std::string jumpTipText(const Input& input, InputDevice device);

// Keeps the menu's tip cards in step with the device in use.
class TipCards : public Component {
 public:
  Text* steer = nullptr;
  Text* sprint = nullptr;
  Text* jump = nullptr;

  void start() override { refresh(); }
  void update() override { refresh(); }

 private:
  void refresh();
  ControlNamesSeen seen_;
};

// Keeps the race's help texts in step with the device in use: the prompts, the hint (shown
// in the first race of a session until the player's first input) and the captions naming the
// key of each on-screen button (shown where there is a keyboard).
class ControlHelp : public Component {
 public:
  Text* sprintText = nullptr;
  Text* jumpText = nullptr;
  Text* steerText = nullptr;
  SceneObject* hint = nullptr;
  Text* hintText = nullptr;
  SceneObject* steerPrompt = nullptr;       // while it shows, the settings button is marked
  SceneObject* settingsMarker = nullptr;
  struct Caption {
    Text* text = nullptr;
    std::string control;
  };
  std::vector<Caption> captions;

  void start() override;
  void update() override;

 private:
  void refresh();
  bool anyInput() const;
  bool hintUp_ = false;
  ControlNamesSeen seen_;
};

}  // namespace gallop
