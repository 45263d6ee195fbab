/*
 * Runs the options screen by text commands: `buildSettingsScreen` lays out the widgets and gives
 * each button or slider a command string, and `SettingsScreen::command` parses that string and
 * carries it out. An edit to the player's settings goes through `change`, which hands it to the
 * `Preferences` service and then calls `refresh`, so the widgets show the stored values rather
 * than ones they keep themselves. Rebinding takes two commands: "Bind." fills `capture_` and opens
 * the waiting panel, and a later "Key." or "Pad." command is passed to `bind` as the answer. While
 * `capture_` is filled, most other commands are ignored.
 */
#include "content/settings_screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "content/ui_builder.h"
#include "content/ui_style.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "track/camera_view.h"

namespace gallop {

namespace {

using namespace ui_style;
using namespace text_style;

const Color kDim = Color::fromHex("#000000b0");

std::string percent(int v) { return std::to_string(v) + "%"; }

// The clamp makes a press at either end of the range harmless: with a step of 10, 95 goes to 100
// and then stays there.
int stepped(int value, int step, int lo, int hi) { return std::clamp(value + step, lo, hi); }

// "N" as a whole number of percent, put on the nearest step of lo…hi; nothing when it is not one.
std::optional<int> percentOn(std::string_view text, int step, int lo, int hi) {
  int v = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be a number, so "", "12x" and a value too large for an int are all
  // refused. A negative number does parse and is then raised to `lo`.
  if (err != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Steps are counted from `lo`, not from zero. With lo 50, hi 200 and step 20, "95" is 45 above
  // lo, which is 2.25 steps, rounded to 2, giving 90.
  const int snapped = lo + static_cast<int>(std::lround(static_cast<double>(std::clamp(v, lo, hi) - lo) / step)) * step;
  // Rounding can overshoot when the range isn't a whole number of steps: with 0…100 by 40, 100 is
  // 2.5 steps, rounds to 3 and gives 120, which this brings back to 100.
  return std::clamp(snapped, lo, hi);
}

// A widget pointer may be null, as they all are until the builder sets them; `refresh` relies on
// this and on `setBar` to skip those.
void setText(Text* t, const std::string& s) {
  if (t) t->text = s;
}

void setBar(Slider* s, int value) {
  if (s) s->setValue(static_cast<float>(value));
}

}  // namespace

void SettingsScreen::awake() { instance = this; }

void SettingsScreen::start() {
  instance = this;
  refresh();
}

bool SettingsScreen::open() const { return panel && panel->live(); }

// Shows `text` in the notice line; an empty text hides the line and leaves its old words in place.
void SettingsScreen::say(const std::string& text) {
  if (!notice) return;
  if (!text.empty()) notice->text = text;
  notice->object().setActive(!text.empty());
}

// The edit runs only where the world has a `Preferences` service; the widgets are redrawn either
// way. `bind` reads a result its edit wrote as soon as this returns, so the edit must not be
// deferred.
void SettingsScreen::change(const std::function<void(PlayerSettings&)>& edit) {
  if (Preferences* p = world().service<Preferences>()) p->change(edit);
  refresh();
}

void SettingsScreen::refresh() {
  const PlayerSettings& s = playerSettings(world());
  setBar(musicBar, s.musicVolume);
  setBar(effectsBar, s.effectsVolume);
  setBar(tiltBar, s.tiltSensitivity);
  setText(musicValue, percent(s.musicVolume));
  setText(effectsValue, percent(s.effectsVolume));
  setText(tiltValue, percent(s.tiltSensitivity));
  setText(fullscreenValue, s.fullscreen ? "On" : "Off");
  // The quality the picture is drawn at, which the command line may hold for the run.
  const Preferences* prefs = world().service<Preferences>();
  const QualityPreset quality = prefs ? prefs->quality() : s.quality;
  setText(qualityValue, quality == QualityPreset::High ? "High" : "Low");
  setText(ghostValue, s.ghost ? "On" : "Off");
  setText(cameraValue, s.firstPerson ? "Rider's view" : "Follow");
  for (GameAction a : kGameActions) {
    const ActionBinding& b = s.binding(a);
    // The action's enum value is the row index, here and in the builder, so the values must run
    // from 0 up to one less than the size of `kGameActions`.
    auto& row = bindingText[static_cast<std::size_t>(a)];
    setText(row[0], keyLabel(b.key1));
    setText(row[1], keyLabel(b.key2));
    setText(row[2], padLabel(b.pad));
  }
}

// Harmless when nothing is waiting, so callers needn't check first.
void SettingsScreen::endCapture() {
  capture_.reset();
  if (capturePanel) capturePanel->setActive(false);
}

// Answers the waiting binding with a key or gamepad button; with none waiting the press is
// dropped. An answer from the wrong kind of device only changes the notice, and the wait goes on.
void SettingsScreen::bind(std::string_view name, bool pad) {
  if (!capture_) return;
  if (pad != (capture_->slot == BindSlot::Pad)) {
    say(pad ? "Press a key for it, not a gamepad button" : "Press a gamepad button for it, not a key");
    return;
  }
  // Copied because `endCapture` empties `capture_`, while the action is still needed for the
  // notice after it.
  const Capture c = *capture_;
  std::string refused;
  // An empty string back from the settings means the binding was taken; anything else is the
  // reason it was refused, shown as the notice. The wait ends in both cases.
  change([&](PlayerSettings& s) { refused = s.bind(c.action, c.slot, name); });
  endCapture();
  say(refused.empty() ? std::string(actionLabel(c.action)) + ": " + (pad ? padLabel(name) : keyLabel(name))
                      : refused);
}

void SettingsScreen::command(std::string_view name) {
  // While a binding waits, only its answer, a cancel or leaving the screen count.
  if (capture_ && !name.starts_with("Key.") && !name.starts_with("Pad.") && name != "Cancel" && name != "Close") {
    return;
  }
  // The pointer to member lets one lambda serve both volumes. Tilt has limits of its own and is
  // handled apart.
  auto volume = [&](int PlayerSettings::*field, int step) {
    change([&](PlayerSettings& s) { s.*field = stepped(s.*field, step, 0, 100); });
  };
  const int v = PlayerSettings::kVolumeStep;
  const int t = PlayerSettings::kTiltStep;
  if (name == "Open") {
    if (mainMenu) mainMenu->setActive(false);
    if (panel) panel->setActive(true);
    // `capture_` is already empty here, since the check at the top stops "Open" during a wait;
    // this makes sure the waiting panel is hidden too.
    endCapture();
    say("");
    refresh();
  } else if (name == "Close") {
    // "Close" does get through during a wait, so the wait must end here, or a key pressed after
    // leaving the screen would still be bound.
    endCapture();
    if (panel) panel->setActive(false);
    if (mainMenu) mainMenu->setActive(true);
  } else if (name == "Music-") {
    volume(&PlayerSettings::musicVolume, -v);
  } else if (name == "Music+") {
    volume(&PlayerSettings::musicVolume, v);
  } else if (name == "Effects-") {
    volume(&PlayerSettings::effectsVolume, -v);
  } else if (name == "Effects+") {
    volume(&PlayerSettings::effectsVolume, v);
  } else if (name == "Tilt-" || name == "Tilt+") {
    const int step = name == "Tilt-" ? -t : t;
    change([&](PlayerSettings& s) {
      s.tiltSensitivity = stepped(s.tiltSensitivity, step, PlayerSettings::kTiltMin, PlayerSettings::kTiltMax);
    });
  } else if (name == "Fullscreen") {
    change([](PlayerSettings& s) { s.fullscreen = !s.fullscreen; });
  } else if (name == "Quality") {
    change([](PlayerSettings& s) {
      s.quality = s.quality == QualityPreset::High ? QualityPreset::Low : QualityPreset::High;
    });
  } else if (name == "Ghost") {
    change([](PlayerSettings& s) { s.ghost = !s.ghost; });
  } else if (name == "Camera") {
    change([](PlayerSettings& s) { s.firstPerson = !s.firstPerson; });
    // The next race opens in it.
    RaceCameraView::preferred = playerSettings(world()).firstPerson ? CameraView::FirstPerson : CameraView::Follow;
  } else if (name == "Defaults") {
    change([](PlayerSettings& s) { s.restoreDefaultBindings(); });
    say("Controls restored to their defaults");
  } else if (name == "Cancel") {
    // Tested before `endCapture` clears it, so a cancel with nothing waiting says nothing.
    if (capture_) say("Nothing changed");
    endCapture();
  } else if (const auto eq = name.find('='); eq != std::string_view::npos) {
    // A slider dragged: the value it was let go at, or passed over.
    const std::string_view which = name.substr(0, eq);
    const bool tilt = which == "Tilt";
    // Null for an unknown slider name, which leaves `to` empty just as a bad number does, so the
    // one check below covers both.
    int PlayerSettings::*field = which == "Music"     ? &PlayerSettings::musicVolume
                                 : which == "Effects" ? &PlayerSettings::effectsVolume
                                 : tilt               ? &PlayerSettings::tiltSensitivity
                                                      : nullptr;
    const std::optional<int> to =
        field ? percentOn(name.substr(eq + 1), tilt ? t : v, tilt ? PlayerSettings::kTiltMin : 0,
                          tilt ? PlayerSettings::kTiltMax : 100)
              : std::nullopt;
    if (!to) {
      log().error("SettingsScreen: no slider value '" + std::string(name) + "'");
      return;
    }
    change([&](PlayerSettings& s) { s.*field = *to; });
  } else if (name.starts_with("Key.")) {
    bind(name.substr(4), false);
  } else if (name.starts_with("Pad.")) {
    bind(name.substr(4), true);
  } else if (name.starts_with("Bind.")) {
    // Split at the first dot, so "Bind.ACTION.Pad" gives "ACTION" and "Pad"; an action's name must
    // therefore hold no dot.
    const std::string_view rest = name.substr(5);
    const auto dot = rest.find('.');
    const auto action = dot == std::string_view::npos ? std::nullopt : actionNamed(rest.substr(0, dot));
    const auto slot = dot == std::string_view::npos ? std::nullopt : slotNamed(rest.substr(dot + 1));
    if (!action || !slot) {
      log().error("SettingsScreen: no binding '" + std::string(rest) + "'");
      return;
    }
    // Reached only once both names are known, so a malformed command never starts a wait.
    capture_ = Capture{*action, *slot};
    const bool pad = *slot == BindSlot::Pad;
    setText(captureText, std::string(pad ? "Press a gamepad button for " : "Press a key for ") + actionLabel(*action));
    if (capturePanel) capturePanel->setActive(true);
  } else {
    log().error("SettingsScreen: unknown command '" + std::string(name) + "'");
  }
}

// Fills the controller's widget pointers as it creates the widgets. Value captions start blank or
// as "-" and get their real text from `refresh`.
SettingsScreen& buildSettingsScreen(World& world, UiBuilder& ui, SceneObject& canvas, SceneObject& mainMenu) {
  SettingsScreen& s = world.createObject("SettingsScreen").add<SettingsScreen>();
  s.mainMenu = &mainMenu;
  // The world is captured by reference here and in the slider callbacks, so it must outlive the
  // widgets.
  auto cmd = [&world](std::string name) { return runs(world, {UiVerb::Settings, std::move(name)}); };

  s.panel = &UiBuilder::panel(canvas, "OptionsPanel", "dim", kDim, false);
  // Below the banner the menu keeps up at the top.
  SceneObject& w = UiBuilder::window(*s.panel, "Window", {0, -60}, {1800, 940});
  UiBuilder::label(w, "Title", "Options", kTop, {0, -15}, {600, 90}, kHeading);

  // Left: sound, picture and riding, one row each.
  const TextStyle caption = kBody.sized(42).aligned(TextAlign::Left);
  const TextStyle small = kButton.sized(40);
  // Shared by the row lambdas below: `stepper` and `toggle` each lower it by 95 after use, so the
  // order of the calls is the order on screen. Music sits at 280, Effects at 185, Fullscreen at
  // 90.
  float y = 280.0F;
  auto rowCaption = [&](const std::string& id, const char* text) {
    UiBuilder::label(w, id + "Caption", text, kCenter, {-700, y}, {320, 84}, caption);
  };
  // `id` names the widgets and also forms the commands, as in "Music-", "Music+" and "Music=45",
  // so it must match the names `command` compares with. `bar` and `value` are references to the
  // controller's pointers and are set here.
  auto stepper = [&](const std::string& id, const char* text, Slider*& bar, Text*& value, float lo, float hi,
                     int step) {
    rowCaption(id, text);
    ui.button(w, id + "-", "-", kCenter, {-490, y}, {84, 84}, cmd(id + "-"), "button", kButton.sized(56));
    SceneObject& track = UiBuilder::widget(w, id + "Bar", kCenter, {-330, y}, {210, 30});
    track.add<Image>().sprite = "progress";
    bar = &track.add<Slider>();
    bar->setMinValue(lo);
    bar->setMaxValue(hi);
    bar->step = static_cast<float>(step);
    // A drag or a key on the slider runs the command the script would, with the value asked for.
    bar->onValueChanged = [&world, id](float to) {
      runUiCommand(world, {UiVerb::Settings, id + "=" + std::to_string(std::lround(to))});
    };
    ui.button(w, id + "+", "+", kCenter, {-170, y}, {84, 84}, cmd(id + "+"), "button", kButton.sized(56));
    value = &UiBuilder::label(w, id + "Value", "", kCenter, {-70, y}, {110, 84}, kValue.sized(40));
    y -= 95.0F;
  };
  // The button's own label doubles as the display of the value, so `value` points into the button.
  auto toggle = [&](const std::string& id, const char* text, Text*& value) {
    rowCaption(id, text);
    Button& b = ui.button(w, id, "-", kCenter, {-330, y}, {380, 84}, cmd(id), "button", small);
    value = b.object().findPath("Label")->get<Text>();
    y -= 95.0F;
  };
  stepper("Music", "Music volume", s.musicBar, s.musicValue, 0.0F, 100.0F, PlayerSettings::kVolumeStep);
  stepper("Effects", "Effects volume", s.effectsBar, s.effectsValue, 0.0F, 100.0F, PlayerSettings::kVolumeStep);
  toggle("Fullscreen", "Fullscreen", s.fullscreenValue);
  toggle("Quality", "Picture quality", s.qualityValue);
  stepper("Tilt", "Tilt sensitivity", s.tiltBar, s.tiltValue, static_cast<float>(PlayerSettings::kTiltMin),
          static_cast<float>(PlayerSettings::kTiltMax), PlayerSettings::kTiltStep);
  toggle("Ghost", "Ghost horse", s.ghostValue);
  toggle("Camera", "Camera view", s.cameraValue);

  // Right: the controls, an action a row, its two keys and its gamepad button.
  const TextStyle head = kSmall.with(kGold);
  UiBuilder::label(w, "KeysHeading", "Keys", kCenter, {475, 320}, {410, 60}, head);
  UiBuilder::label(w, "PadHeading", "Gamepad", kCenter, {780, 320}, {180, 60}, head);
  y = 230.0F;
  for (GameAction a : kGameActions) {
    const std::string id = actionName(a);
    UiBuilder::label(w, id + "Caption", actionLabel(a), kCenter, {140, y}, {220, 84}, caption.sized(38));
    // These three arrays run in parallel. Their order is also the second index of `bindingText`,
    // and `refresh` expects first key, second key, gamepad; reorder one and all must follow.
    const float xs[] = {370.0F, 580.0F, 780.0F};
    const float widths[] = {200.0F, 200.0F, 180.0F};
    const BindSlot slots[] = {BindSlot::Key1, BindSlot::Key2, BindSlot::Pad};
    for (int i = 0; i < 3; ++i) {
      Button& b = ui.button(w, id + slotName(slots[i]), "-", kCenter, {xs[i], y}, {widths[i], 84},
                            cmd("Bind." + id + "." + slotName(slots[i])), "button", kButton.sized(34));
      s.bindingText[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)] =
          b.object().findPath("Label")->get<Text>();
    }
    y -= 95.0F;
  }

  s.notice = &UiBuilder::label(w, "Notice", "Controls restored to their defaults", kCenter, {450, -325}, {840, 50}, kSmall.with(kGold));
  ui.button(w, "Back", "Back", kBottom, {-450, 25}, {320, 95}, cmd("Close"));
  ui.button(w, "Defaults", "Restore default controls", kBottom, {450, 25}, {620, 95}, cmd("Defaults"), "button",
            kButton.sized(40));

  // Waiting for a key: over the whole screen, so only its Cancel can be pressed.
  s.capturePanel = &UiBuilder::panel(*s.panel, "CapturePanel", "dim", kDim, false);
  SceneObject& cw = UiBuilder::window(*s.capturePanel, "Window", {0, 0}, {1100, 420});
  s.captureText = &UiBuilder::label(cw, "Prompt", "Press a key", kTop, {0, -50}, {1000, 110}, kHeading.sized(60));
  UiBuilder::label(cw, "Hint", "Esc or the gamepad's B cancels", kCenter, {0, -10}, {1000, 60}, kSmall);
  // "Cancel" is one of the few commands let through during a wait.
  ui.button(cw, "Cancel", "Cancel", kBottom, {0, 40}, {320, 100}, cmd("Cancel"));
  // Out of sight until `say` has something to show.
  s.notice->object().setActive(false);
  return s;
}

}  // namespace gallop
