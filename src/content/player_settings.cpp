/*
 * Keeps the player's settings: which keys and gamepad buttons drive each action, plus volumes,
 * picture quality, tilt, ghost and camera. Everything passes through one text form: rows() writes
 * the settings as name and value pairs, and fromRows() checks such pairs and repairs what it
 * cannot accept, logging each refusal. Preferences loads the pairs from storage once, then
 * change() compares the text before and after an edit and saves just the rows that differ. Binding
 * code relies on two rules that bind() and fromRows() keep: no key or button serves two slots, and
 * only the second key may be empty.
 */
#include "content/player_settings.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/log.h"
#include "platform/world.h"

namespace gallop {

namespace {

// The name goes into stored row names, the label is shown to the player, and the input is the
// engine input the action stands for, null where it has none.
struct ActionInfo {
  const char* name;
  const char* label;
  const char* input;
};
// Indexed by the numeric value of GameAction, so the rows must stay in the enum's order. Both
// steering actions share one input, while Pause has none, so callers of actionInput must expect
// null.
constexpr ActionInfo kActionInfo[] = {
    {"SteerLeft", "Steer left", "Horizontal1"},
    {"SteerRight", "Steer right", "Horizontal1"},
    {"Jump", "Jump", "Jump"},
    {"Sprint", "Sprint", "LeftShift"},
    {"Pause", "Pause", nullptr},
    {"Camera", "Camera view", kCameraInput},
};

// Escape goes back and cancels a binding, F11 switches the window to fullscreen: neither can
// be taken by an action. Neither can the gamepad's B (back) and its guide button.
constexpr std::string_view kKeys[] = {
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Space", "Enter", "Tab", "Backspace", "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt",
    "RightAlt", "Left", "Right", "Up", "Down", "Insert", "Delete", "Home", "End", "PageUp", "PageDown",
    "Comma", "Period", "Slash", "Semicolon", "Quote", "LeftBracket", "RightBracket", "Minus", "Equals",
    "Backquote", "Backslash",
    "Keypad0", "Keypad1", "Keypad2", "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8",
    "Keypad9", "KeypadEnter", "KeypadPlus", "KeypadMinus", "KeypadMultiply", "KeypadDivide", "KeypadPeriod",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F12",
};
// Some names, such as "A", are also keys, which is why keys and buttons are searched separately
// everywhere. The order matters too: fromRows hands out the first free name as a replacement.
constexpr std::string_view kPadButtons[] = {
    "A", "X", "Y", "LB", "RB", "Back", "Start", "LeftStick", "RightStick",
    "DpadUp", "DpadDown", "DpadLeft", "DpadRight",
};

struct Label {
  std::string_view name;
  const char* label;
};
// Holds the names that need other words on screen; keyLabel falls back to the name itself for the
// rest.
constexpr Label kKeyLabels[] = {
    {"LeftShift", "Left Shift"},   {"RightShift", "Right Shift"}, {"LeftCtrl", "Left Ctrl"},
    {"RightCtrl", "Right Ctrl"},   {"LeftAlt", "Left Alt"},       {"RightAlt", "Right Alt"},
    {"Left", "Left arrow"},        {"Right", "Right arrow"},      {"Up", "Up arrow"},
    {"Down", "Down arrow"},        {"PageUp", "Page Up"},         {"PageDown", "Page Down"},
    {"Comma", ","},                {"Period", "."},               {"Slash", "/"},
    {"Semicolon", ";"},            {"Quote", "'"},                {"LeftBracket", "["},
    {"RightBracket", "]"},         {"Minus", "-"},                {"Equals", "="},
    {"Backquote", "`"},            {"Backslash", "\\"},           {"KeypadEnter", "Keypad Enter"},
    {"KeypadPlus", "Keypad +"},    {"KeypadMinus", "Keypad -"},   {"KeypadMultiply", "Keypad *"},
    {"KeypadDivide", "Keypad /"},  {"KeypadPeriod", "Keypad ."},
};
constexpr Label kPadLabels[] = {
    {"LeftStick", "Left stick press"}, {"RightStick", "Right stick press"}, {"DpadUp", "D-pad up"},
    {"DpadDown", "D-pad down"},        {"DpadLeft", "D-pad left"},          {"DpadRight", "D-pad right"},
};

constexpr BindSlot kSlots[] = {BindSlot::Key1, BindSlot::Key2, BindSlot::Pad};

// Both key slots draw on one pool of names, so a key in Key1 of one action clashes with the same
// key in Key2 of another.
bool isKeySlot(BindSlot s) { return s != BindSlot::Pad; }

// Accepts the text only if the whole of it is a number that fits an int: "80" gives 80, while
// "80%", " 80" and an empty text give nothing.
std::optional<int> toInt(std::string_view s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string boolText(bool b) { return b ? "on" : "off"; }

// Builds names like "bind.Jump.Key1". Changing an action's or slot's name makes fromRows miss the
// rows already stored, and those bindings fall back to the base settings.
std::string bindRow(GameAction a, BindSlot s) { return std::string("bind.") + actionName(a) + "." + slotName(s); }

}  // namespace

const char* actionName(GameAction a) { return kActionInfo[static_cast<int>(a)].name; }
const char* actionLabel(GameAction a) { return kActionInfo[static_cast<int>(a)].label; }
const char* actionInput(GameAction a) { return kActionInfo[static_cast<int>(a)].input; }

std::optional<GameAction> actionNamed(std::string_view name) {
  for (GameAction a : kGameActions) {
    if (name == actionName(a)) return a;
  }
  return std::nullopt;
}

const char* slotName(BindSlot s) {
  switch (s) {
    case BindSlot::Key1: return "Key1";
    case BindSlot::Key2: return "Key2";
    case BindSlot::Pad: return "Pad";
  }
  return "";
}

std::optional<BindSlot> slotNamed(std::string_view name) {
  for (BindSlot s : kSlots) {
    if (name == slotName(s)) return s;
  }
  return std::nullopt;
}

const std::string& ActionBinding::at(BindSlot s) const {
  return s == BindSlot::Key1 ? key1 : s == BindSlot::Key2 ? key2 : pad;
}
std::string& ActionBinding::at(BindSlot s) { return s == BindSlot::Key1 ? key1 : s == BindSlot::Key2 ? key2 : pad; }

std::span<const std::string_view> bindableKeys() { return kKeys; }
std::span<const std::string_view> bindablePadButtons() { return kPadButtons; }
// The match is exact and case-sensitive, and an empty name is refused.
bool isBindableKey(std::string_view name) { return std::ranges::find(kKeys, name) != std::end(kKeys); }
bool isBindablePadButton(std::string_view name) {
  return std::ranges::find(kPadButtons, name) != std::end(kPadButtons);
}

// The table is searched first, so "KeypadPlus" becomes "Keypad +"; the prefix rule then turns
// "Keypad7" into "Keypad 7", and a name like "F5" is shown as it is.
std::string keyLabel(std::string_view name) {
  if (name.empty()) return "-";
  for (const Label& l : kKeyLabels) {
    if (l.name == name) return l.label;
  }
  if (name.starts_with("Keypad")) return "Keypad " + std::string(name.substr(6));
  return std::string(name);
}

std::string padLabel(std::string_view name) {
  if (name.empty()) return "-";
  for (const Label& l : kPadLabels) {
    if (l.name == name) return l.label;
  }
  return std::string(name);
}

// One row per action in enum order, each holding first key, second key and button. No name may
// repeat among the keys or among the buttons, since fromRows falls back on these.
std::array<ActionBinding, kGameActions.size()> PlayerSettings::defaultBindings() {
  return {{
      {"Left", "A", "DpadLeft"},
      {"Right", "D", "DpadRight"},
      {"Space", "", "A"},
      {"LeftShift", "", "RB"},
      {"P", "", "Start"},
      {"V", "", "Y"},
  }};
}

std::optional<GameAction> PlayerSettings::actionForKey(std::string_view key) const {
  // An unused second key is stored as an empty text, so without this test an empty name would
  // match the first action that has none.
  if (key.empty()) return std::nullopt;
  for (GameAction a : kGameActions) {
    const ActionBinding& b = binding(a);
    if (b.key1 == key || b.key2 == key) return a;
  }
  return std::nullopt;
}

std::optional<GameAction> PlayerSettings::actionForPad(std::string_view button) const {
  if (button.empty()) return std::nullopt;
  for (GameAction a : kGameActions) {
    if (binding(a).pad == button) return a;
  }
  return std::nullopt;
}

// Returns an empty text on success and a sentence for the player on refusal, in which case nothing
// has changed. A name already in use is taken from its holder in a way that never leaves that
// action without a first key or a button.
std::string PlayerSettings::bind(GameAction action, BindSlot slot, std::string_view name) {
  const bool key = isKeySlot(slot);
  if (key ? !isBindableKey(name) : !isBindablePadButton(name)) {
    return std::string(name.empty() ? "that" : name) + (key ? " is not a key" : " is not a gamepad button") +
           " an action can take";
  }
  std::string& target = binding(action).at(slot);
  if (target == name) return {};
  // Where the name sits now, if anywhere.
  for (GameAction other : kGameActions) {
    for (BindSlot s : kSlots) {
      if (isKeySlot(s) != key || binding(other).at(s) != name) continue;
      ActionBinding& o = binding(other);
      std::string& there = o.at(s);
      // The target is the empty second key and the name is already this action's first; moving it
      // would leave the first key empty.
      if (other == action && target.empty()) return {};  // already this action's other key
      // With a target to give back, the two slots trade names: putting "P" on Jump's first key
      // hands "Space" to Pause. With an empty target, a second key can simply be given up: "A"
      // moves from Steer left to Jump's second key.
      if (!target.empty() || s == BindSlot::Key2) {
        there = target;  // swap
      } else if (!o.key2.empty()) {
        // Only a first key reaches this point. Moving "Left" to Jump's empty second key leaves
        // Steer left with "A" as its first key and no second.
        there = o.key2;  // its second key moves up
        o.key2.clear();
      } else {
        return keyLabel(name) + " is the only key of " + actionLabel(other);
      }
      target = std::string(name);
      return {};
    }
  }
  // Nothing else holds the name, so the slot's former name just becomes free.
  target = std::string(name);
  return {};
}

// Preferences compares these texts to find what changed, so they must be the same words fromRows
// reads.
std::map<std::string, std::string> PlayerSettings::rows() const {
  std::map<std::string, std::string> r;
  r["music_volume"] = std::to_string(musicVolume);
  r["effects_volume"] = std::to_string(effectsVolume);
  r["fullscreen"] = boolText(fullscreen);
  r["quality"] = quality == QualityPreset::Low ? "low" : "high";
  r["tilt_sensitivity"] = std::to_string(tiltSensitivity);
  r["ghost"] = boolText(ghost);
  r["camera"] = firstPerson ? "rider" : "follow";
  for (GameAction a : kGameActions) {
    // Empty second keys get a row as well: a missing row means the base binding, so a cleared key
    // would otherwise come back on the next load.
    for (BindSlot s : kSlots) r[bindRow(a, s)] = binding(a).at(s);
  }
  return r;
}

PlayerSettings PlayerSettings::fromRows(const std::map<std::string, std::string>& rows, Log& log) {
  return fromRows(rows, log, PlayerSettings{});
}

// A missing or refused row leaves the value from `base` standing, so one bad row does not cost the
// player the others.
PlayerSettings PlayerSettings::fromRows(const std::map<std::string, std::string>& rows, Log& log,
                                        const PlayerSettings& base) {
  PlayerSettings p = base;
  auto refuse = [&](const std::string& name, const std::string& value, const std::string& what,
                    const std::string& dflt) {
    log.error("settings: '" + name + "' = '" + value + "' is not " + what + "; the default " + dflt + " is used");
  };
  auto number = [&](const char* name, int lo, int hi, int& out) {
    auto it = rows.find(name);
    if (it == rows.end()) return;
    const auto v = toInt(it->second);
    if (!v || *v < lo || *v > hi) {
      refuse(name, it->second, "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi),
             std::to_string(out));
      return;
    }
    out = *v;
  };
  auto choice = [&](const char* name, const char* a, const char* b, bool& isB) {
    auto it = rows.find(name);
    if (it == rows.end()) return;
    if (it->second == a) isB = false;
    else if (it->second == b) isB = true;
    else refuse(name, it->second, std::string(a) + " or " + b, isB ? b : a);
  };
  number("music_volume", 0, 100, p.musicVolume);
  number("effects_volume", 0, 100, p.effectsVolume);
  choice("fullscreen", "off", "on", p.fullscreen);
  bool high = base.quality == QualityPreset::High;
  choice("quality", "low", "high", high);
  p.quality = high ? QualityPreset::High : QualityPreset::Low;
  number("tilt_sensitivity", kTiltMin, kTiltMax, p.tiltSensitivity);
  choice("ghost", "off", "on", p.ghost);
  choice("camera", "follow", "rider", p.firstPerson);

  // Bindings: each row alone must name a key or button; together no name may be bound twice
  // and every action keeps its first key and its button. A row that breaks that is refused
  // alone: the first binding of a name (in the screen's order) keeps it, a later one that
  // repeats it is dropped with a line naming both. A dropped second key is left empty; a
  // first key or a button takes its default, or where another binding holds that, the first
  // free name of the vocabulary. Every other binding stays as the player left it.
  const auto defaults = defaultBindings();
  for (GameAction a : kGameActions) {
    for (BindSlot s : kSlots) {
      const std::string row = bindRow(a, s);
      auto it = rows.find(row);
      if (it == rows.end()) continue;
      const std::string& v = it->second;
      // An empty row is a valid choice only for the second key, where it means there is none.
      const bool ok = v.empty() ? s == BindSlot::Key2 : isKeySlot(s) ? isBindableKey(v) : isBindablePadButton(v);
      const std::string dflt = defaults[static_cast<std::size_t>(a)].at(s);
      if (!ok) {
        refuse(row, v, isKeySlot(s) ? "a key an action can take" : "a gamepad button an action can take",
               dflt.empty() ? "(none)" : dflt);
        continue;
      }
      p.binding(a).at(s) = v;
    }
  }
  // Keys and buttons get separate passes, so the key "A" and the button "A" do not count as a
  // repeat.
  for (const bool keys : {true, false}) {
    struct Slot {
      GameAction action;
      BindSlot slot;
    };
    std::map<std::string, Slot> holder;                 // each name's first binding
    std::vector<std::pair<Slot, std::string>> dropped;  // a later binding, and the first one's row
    // All first holders are gathered before any replacement is chosen, so a replacement cannot
    // take a name that a later action rightly holds.
    for (GameAction a : kGameActions) {
      for (BindSlot s : kSlots) {
        if (isKeySlot(s) != keys) continue;
        const std::string& v = p.binding(a).at(s);
        if (v.empty()) continue;
        if (auto it = holder.find(v); it != holder.end()) {
          dropped.push_back({{a, s}, bindRow(it->second.action, it->second.slot)});
        } else {
          holder.emplace(v, Slot{a, s});
        }
      }
    }
    for (const auto& [at, first] : dropped) {
      std::string& v = p.binding(at.action).at(at.slot);
      const std::string was = v;
      std::string instead;
      if (at.slot != BindSlot::Key2) {
        const std::string& dflt = defaults[static_cast<std::size_t>(at.action)].at(at.slot);
        // If stored rows put "P" on Jump and on Pause, and Jump is met first, Pause finds its
        // default "P" held and goes on to the free names. With the other bindings at their
        // defaults, "A" is held too, so it gets "B".
        if (!holder.contains(dflt)) {
          instead = dflt;
        } else {
          // The search always finds a name, as both vocabularies are longer than the number of
          // slots to fill.
          for (std::string_view name : keys ? bindableKeys() : bindablePadButtons()) {
            if (!holder.contains(std::string(name))) {
              instead = std::string(name);
              break;
            }
          }
        }
        // Recorded at once, so the next dropped binding cannot be given the same replacement.
        holder.emplace(instead, at);
      }
      v = instead;
      log.error("settings: '" + bindRow(at.action, at.slot) + "' = '" + was + "' is bound already by '" +
                first + "'; " +
                (instead.empty() ? std::string("it is left without a key") : "'" + instead + "' is used"));
    }
  }
  return p;
}

// Without storage the defaults stand and changes last only as long as this object.
Preferences::Preferences(std::unique_ptr<SettingsStorage> storage, Log& log, QualityPreset defaultQuality)
    : storage_(std::move(storage)) {
  values_.quality = defaultQuality;
  if (!storage_) return;
  const auto rows = storage_->load();
  PlayerSettings defaults;
  // Makes a missing or refused quality row fall back on the quality passed in, rather than on the
  // one built into PlayerSettings.
  defaults.quality = defaultQuality;
  values_ = PlayerSettings::fromRows(rows, log, defaults);
  const auto used = values_.rows();
  // A refused row is no choice: it does not read back as stored, the default standing in.
  const auto quality = rows.find("quality");
  qualityStored_ = quality != rows.end() && used.at("quality") == quality->second;
  for (const auto& [name, text] : rows) {
    // The quality stays unwritten until the player picks one (see suggestQuality).
    if (auto it = used.find(name); it != used.end() && it->second != text && name != "quality")
      unsynced_.insert(name);
  }
}

// Returns false when the player's own choice is stored. Otherwise the suggestion takes effect in
// memory without being saved, so a later start can suggest again.
bool Preferences::suggestQuality(QualityPreset quality) {
  if (qualityStored_) return false;
  if (values_.quality != quality) {
    values_.quality = quality;
    ++revision_;
  }
  return true;
}

// Leaves values_ untouched, so a held quality never reaches storage by itself. The comparison
// comes before the assignment because it needs the quality in force until now.
void Preferences::holdQuality(QualityPreset quality) {
  if (this->quality() != quality) ++revision_;
  held_ = quality;
}

// The edit may touch several settings at once; they are saved together and raise the revision by
// one.
void Preferences::change(const std::function<void(PlayerSettings&)>& edit) {
  const auto before = values_.rows();
  bool picked = false;
  if (held_) {
    // The player changes what is in force; a quality left alone stays held, unwritten.
    PlayerSettings next = values_;
    // The edit sees the held quality, so a pick can be told from a quality left alone by comparing
    // with it afterwards.
    next.quality = *held_;
    edit(next);
    picked = next.quality != *held_;
    if (picked) {
      held_.reset();
    } else {
      // Puts the settings' own quality back, or the held one would be saved as if the player had
      // chosen it.
      next.quality = values_.quality;
    }
    values_ = next;
  } else {
    edit(values_);
  }
  std::map<std::string, std::string> changed;
  const auto after = values_.rows();
  for (const auto& [k, v] : after) {
    auto it = before.find(k);
    if (it == before.end() || it->second != v || unsynced_.contains(k)) changed[k] = v;
  }
  unsynced_.clear();
  // The player's pick over a held quality is written and drawn at, even where the settings
  // already said the same.
  if (picked) changed["quality"] = after.at("quality");
  if (changed.empty()) return;
  ++revision_;
  if (changed.contains("quality")) qualityStored_ = true;
  if (storage_) storage_->save(changed);
}

// The fallback is one shared static object, so the reference stays valid in a world that has no
// Preferences service.
const PlayerSettings& playerSettings(const World& world) {
  static const PlayerSettings defaults;
  const Preferences* p = world.service<Preferences>();
  return p ? p->get() : defaults;
}

}  // namespace gallop
