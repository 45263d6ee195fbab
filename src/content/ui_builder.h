#pragma once
// The widget helpers both scenes build their interfaces with: laid-out widgets, full-screen
// panels, framed windows, labels in the game's text styles, images, buttons that play the
// click, icon buttons and the on-screen hold controls. Every widget is placed on the
// 1920×1080 reference canvas relative to its parent.
#include <functional>
#include <string>

#include "content/ui_commands.h"
#include "content/ui_style.h"
#include "platform/color.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace gallop {

class AudioSource;
class Button;
class HoldControl;
class Image;
class SceneObject;
class Text;
class World;

// How a label reads: its line height on the canvas, colour, alignment and weight.
struct TextStyle {
  float size = 44.0F;
  Color color = ui_style::kInk;
  TextAlign align = TextAlign::Center;
  bool bold = false;

  TextStyle with(Color c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
  }
  TextStyle aligned(TextAlign a) const {
    TextStyle s = *this;
    s.align = a;
    return s;
  }
  TextStyle sized(float px) const {
    TextStyle s = *this;
    s.size = px;
    return s;
  }
};

namespace text_style {
inline const TextStyle kTitle{120.0F, ui_style::kGold, TextAlign::Center, true};
inline const TextStyle kHeading{72.0F, ui_style::kGold, TextAlign::Center, true};
inline const TextStyle kBody{44.0F, ui_style::kInk, TextAlign::Center, false};
inline const TextStyle kSmall{34.0F, ui_style::kInk, TextAlign::Center, false};
inline const TextStyle kButton{50.0F, ui_style::kInk, TextAlign::Center, true};
inline const TextStyle kValue{48.0F, ui_style::kGold, TextAlign::Center, true};
}  // namespace text_style

// A button's action: the script's command `command`, through the dispatcher the script uses,
// then `also` (what the script reaches with `call`, e.g. the settings' banner switch).
std::function<void()> runs(World& world, UiCommand command, std::function<void()> also = {});

class UiBuilder {
 public:
  // Every button press also plays `click` (when given), so the sound switch is heard at once.
  explicit UiBuilder(AudioSource* click = nullptr) : click_(click) {}

  // An empty object laid out at `anchor` of its parent, `position` from it, `size` big.
  static SceneObject& widget(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size);
  // A group spanning its parent, so its children are laid out as if on the parent.
  static SceneObject& group(SceneObject& parent, std::string name);
  static SceneObject& hidden(SceneObject& o);

  // A full-screen panel; its background takes the taps that miss its widgets, so nothing
  // under it can be pressed.
  static SceneObject& panel(SceneObject& parent, std::string name, std::string sprite, Color tint, bool shown);
  // A framed box inside a panel; it takes no taps itself.
  static SceneObject& window(SceneObject& parent, std::string name, Vec2 position, Vec2 size,
                             std::string sprite = "window");

  static Text& label(SceneObject& parent, std::string name, std::string text, Vec2 anchor, Vec2 position, Vec2 size,
                     const TextStyle& style = text_style::kBody);
  static Image& image(SceneObject& parent, std::string name, std::string sprite, Vec2 anchor, Vec2 position,
                      Vec2 size, Color color = Color::white());

  // A button with its caption as child "Label" (an empty caption adds none).
  Button& button(SceneObject& parent, std::string name, const std::string& caption, Vec2 anchor, Vec2 position,
                 Vec2 size, std::function<void()> action, std::string sprite = "button",
                 const TextStyle& style = text_style::kButton) const;
  // A round button showing an icon (child "Icon"); a caption, when given, sits under it.
  Button& iconButton(SceneObject& parent, std::string name, std::string icon, Vec2 anchor, Vec2 position,
                     Vec2 size, std::function<void()> action, std::string sprite = "roundbutton") const;

  // An on-screen control that holds an input while a finger is on it: an icon with a small
  // caption under it.
  static HoldControl& hold(SceneObject& parent, std::string name, const std::string& caption, std::string icon,
                           Vec2 anchor, Vec2 position, Vec2 size, std::string input, float axisValue = 0.0F);

 private:
  AudioSource* click_;
};

}  // namespace gallop
