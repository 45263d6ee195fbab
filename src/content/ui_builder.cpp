/*
 * Builds pieces of user interface as child objects carrying a layout and, where needed, an image,
 * text or input component. Nearly everything starts from widget, which places a child at an
 * anchor, or group, which stretches one over its parent; the other methods add components on top.
 * Each returns a reference to what it made, so callers can go on adjusting it or hang more
 * children from it.
 */
#include "content/ui_builder.h"

#include <utility>

#include "platform/audio.h"
#include "platform/object.h"

namespace gallop {

using namespace ui_style;

// The world is captured by reference and must outlive the returned function; the command and the
// follow-up are moved in. The follow-up runs after the command and may be empty.
std::function<void()> runs(World& world, UiCommand command, std::function<void()> also) {
  return [&world, command = std::move(command), also = std::move(also)] {
    runUiCommand(world, command);
    if (also) also();
  };
}

SceneObject& UiBuilder::widget(SceneObject& parent, std::string name, Vec2 anchor, Vec2 position, Vec2 size) {
  SceneObject& o = parent.createChild(std::move(name));
  o.add<RectLayout>().place(anchor, position, size);
  return o;
}

SceneObject& UiBuilder::group(SceneObject& parent, std::string name) {
  SceneObject& o = parent.createChild(std::move(name));
  o.add<RectLayout>().stretch();
  return o;
}

// Hands back the same object, so a freshly built one can be switched off within the expression
// that makes it.
SceneObject& UiBuilder::hidden(SceneObject& o) {
  o.setActive(false);
  return o;
}

SceneObject& UiBuilder::panel(SceneObject& parent, std::string name, std::string sprite, Color tint, bool shown) {
  SceneObject& o = group(parent, std::move(name));
  Image& img = o.add<Image>();
  img.sprite = std::move(sprite);
  img.color = tint;
  // Set here but not in window, which leaves the image's own default.
  img.blocksPointer = true;
  o.setActive(shown);
  return o;
}

SceneObject& UiBuilder::window(SceneObject& parent, std::string name, Vec2 position, Vec2 size, std::string sprite) {
  SceneObject& o = widget(parent, std::move(name), kCenter, position, size);
  Image& img = o.add<Image>();
  img.sprite = std::move(sprite);
  return o;
}

Text& UiBuilder::label(SceneObject& parent, std::string name, std::string text, Vec2 anchor, Vec2 position,
                       Vec2 size, const TextStyle& style) {
  Text& t = widget(parent, std::move(name), anchor, position, size).add<Text>();
  t.text = std::move(text);
  t.color = style.color;
  t.fontSize = style.size;
  t.align = style.align;
  t.bold = style.bold;
  return t;
}

Image& UiBuilder::image(SceneObject& parent, std::string name, std::string sprite, Vec2 anchor, Vec2 position,
                        Vec2 size, Color color) {
  Image& img = widget(parent, std::move(name), anchor, position, size).add<Image>();
  img.sprite = std::move(sprite);
  img.color = color;
  return img;
}

Button& UiBuilder::button(SceneObject& parent, std::string name, const std::string& caption, Vec2 anchor,
                          Vec2 position, Vec2 size, std::function<void()> action, std::string sprite,
                          const TextStyle& style) const {
  SceneObject& o = widget(parent, std::move(name), anchor, position, size);
  o.add<Image>().sprite = std::move(sprite);
  Button& b = o.add<Button>();
  // Holds its own copy of click_ instead of the builder, so a button keeps the sound that was set
  // when it was built. The click plays before the action, and either may be empty.
  b.onClick = [click = click_, action = std::move(action)] {
    if (click) click->play();
    if (action) action();
  };
  // No caption means no Label child at all, which iconButton relies on to leave room for its
  // picture.
  if (!caption.empty()) {
    SceneObject& c = o.createChild("Label");
    c.add<RectLayout>().stretch(8.0F);
    Text& t = c.add<Text>();
    t.text = caption;
    t.color = style.color;
    t.fontSize = style.size;
    t.align = style.align;
    t.bold = style.bold;
  }
  return b;
}

Button& UiBuilder::iconButton(SceneObject& parent, std::string name, std::string icon, Vec2 anchor, Vec2 position,
                              Vec2 size, std::function<void()> action, std::string sprite) const {
  Button& b = button(parent, std::move(name), "", anchor, position, size, std::move(action), std::move(sprite));
  SceneObject& i = b.object().createChild("Icon");
  // The margin follows the button's height alone: 100 tall gives 20, whatever the width.
  i.add<RectLayout>().stretch(size.y * 0.2F);
  i.add<Image>().sprite = std::move(icon);
  return b;
}

// Unlike button, this takes no callback: the HoldControl is given an input name and an axis value
// instead. Icon and caption are both optional, and each gets its own child.
HoldControl& UiBuilder::hold(SceneObject& parent, std::string name, const std::string& caption, std::string icon,
                             Vec2 anchor, Vec2 position, Vec2 size, std::string input, float axisValue) {
  SceneObject& o = widget(parent, std::move(name), anchor, position, size);
  o.add<Image>().sprite = "roundbutton";
  HoldControl& h = o.add<HoldControl>();
  h.inputName = std::move(input);
  h.axisValue = axisValue;
  if (!icon.empty()) {
    SceneObject& i = o.createChild("Icon");
    // Sizes scale with the control. At 200 by 200 the icon is 100 square and offset 16 from the
    // middle, while the caption below is set at size 30, offset 40 from the bottom anchor.
    i.add<RectLayout>().place({0.5F, 0.5F}, {0.0F, size.y * 0.08F}, size * 0.5F);
    i.add<Image>().sprite = std::move(icon);
  }
  if (!caption.empty()) {
    SceneObject& c = o.createChild("Label");
    c.add<RectLayout>().place({0.5F, 0.0F}, {0.0F, size.y * 0.2F}, {size.x * 0.8F, size.y * 0.18F});
    Text& t = c.add<Text>();
    t.text = caption;
    t.color = kInk;
    t.fontSize = size.y * 0.15F;
    t.bold = true;
  }
  return h;
}

}  // namespace gallop
