#pragma once
// What the player sets on the settings screen: the music and effects volumes (apart from the
// menu's music and sound switches, which they scale), fullscreen, the picture quality, the
// key and gamepad bindings of the race's actions, tilt sensitivity, the ghost and the camera
// view. The values live in their own table of the save, one row a setting; a row that does
// not read as its setting is refused with a log line and its default used, the others kept.
//
// Keys and gamepad buttons are named in a vocabulary of our own ("LeftShift", "DpadLeft"),
// so the table does not depend on a library's spelling; the window's devices translate.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace gallop {

class Log;
class World;

// The race's actions a player can bind.
enum class GameAction { SteerLeft, SteerRight, Jump, Sprint, Pause, Camera };
inline constexpr std::array kGameActions = {GameAction::SteerLeft, GameAction::SteerRight, GameAction::Jump,
                                            GameAction::Sprint,    GameAction::Pause,      GameAction::Camera};
// As commands and the table name it: "SteerLeft".
const char* actionName(GameAction action);
// As the screen shows it: "Steer left".
const char* actionLabel(GameAction action);
std::optional<GameAction> actionNamed(std::string_view name);

// The input a bound key or button feeds while held, or nullptr (Pause is an interface action).
const char* actionInput(GameAction action);
// The input button the race's camera switch reads; the bindings, the HUD button and scripts
// press it.
inline constexpr const char* kCameraInput = "CameraView";

enum class QualityPreset { Low, High };

// Where a binding sits: the first key, the second key, the gamepad button.
enum class BindSlot { Key1, Key2, Pad };
const char* slotName(BindSlot slot);  // "Key1", "Key2", "Pad"
std::optional<BindSlot> slotNamed(std::string_view name);

struct ActionBinding {
  std::string key1;  // never empty
  std::string key2;  // "" for none
  std::string pad;   // never empty
  const std::string& at(BindSlot slot) const;
  std::string& at(BindSlot slot);
  bool operator==(const ActionBinding&) const = default;
};

// ---- the vocabulary ----
// Keys and gamepad buttons a binding may name, in the order a list shows them.
std::span<const std::string_view> bindableKeys();
std::span<const std::string_view> bindablePadButtons();
bool isBindableKey(std::string_view name);
bool isBindablePadButton(std::string_view name);
// What the screen shows for a key or button name ("Left arrow", "RB"); "-" for none.
std::string keyLabel(std::string_view name);
std::string padLabel(std::string_view name);

struct PlayerSettings {
  static constexpr int kVolumeStep = 10;  // percent
  static constexpr int kTiltMin = 50;     // percent of the normal sensitivity
  static constexpr int kTiltMax = 200;
  static constexpr int kTiltStep = 10;

  int musicVolume = 100;    // percent, 0…100
  int effectsVolume = 100;  // percent, 0…100
  bool fullscreen = false;
  QualityPreset quality = QualityPreset::High;
  int tiltSensitivity = 100;  // percent, kTiltMin…kTiltMax
  bool ghost = true;
  bool firstPerson = false;  // the rider's view rather than the follow camera
  std::array<ActionBinding, kGameActions.size()> bindings = defaultBindings();

  static std::array<ActionBinding, kGameActions.size()> defaultBindings();

  const ActionBinding& binding(GameAction action) const { return bindings[static_cast<std::size_t>(action)]; }
  ActionBinding& binding(GameAction action) { return bindings[static_cast<std::size_t>(action)]; }
  // The action a key or a gamepad button is bound to, if any.
  std::optional<GameAction> actionForKey(std::string_view key) const;
  std::optional<GameAction> actionForPad(std::string_view button) const;

  // Binds `name` (a key for the key slots, a button for the pad) to `action` at `slot`. A
  // name already bound elsewhere swaps places with what `slot` held; when that would leave
  // the other action without its first key, its second key moves up, and when it has none
  // the binding is refused. Returns "" when done, else why it was refused.
  std::string bind(GameAction action, BindSlot slot, std::string_view name);
  void restoreDefaultBindings() { bindings = defaultBindings(); }

  // The table's rows: setting name → text, every setting.
  std::map<std::string, std::string> rows() const;
  // Reads rows as rows() writes them. A missing row keeps the default; a row that is not its
  // setting's (a bad number, an unknown key name, out of range) is refused with one error line
  // on `log` naming it, and the default is used. A key bound twice stays with its first
  // binding; the other is dropped alone, with a line (see the source). Unknown rows are ignored.
  // `base` stands for what is missing or refused (the refusal names its value).
  static PlayerSettings fromRows(const std::map<std::string, std::string>& rows, Log& log,
                                 const PlayerSettings& base);
  static PlayerSettings fromRows(const std::map<std::string, std::string>& rows, Log& log);
  bool operator==(const PlayerSettings&) const = default;
};

// Where the settings are kept: the save's settings table, or memory in tests.
class SettingsStorage {
 public:
  virtual ~SettingsStorage() = default;
  virtual std::map<std::string, std::string> load() = 0;
  // Writes the rows that changed; a refused write is logged by the storage and the value
  // lives on in memory.
  virtual void save(const std::map<std::string, std::string>& rows) = 0;
};

class MemorySettingsStorage final : public SettingsStorage {
 public:
  explicit MemorySettingsStorage(std::map<std::string, std::string> rows = {}) : rows_(std::move(rows)) {}
  std::map<std::string, std::string> load() override { return rows_; }
  void save(const std::map<std::string, std::string>& rows) override {
    for (const auto& [k, v] : rows) rows_[k] = v;
  }
  const std::map<std::string, std::string>& stored() const { return rows_; }

 private:
  std::map<std::string, std::string> rows_;
};

// The player's settings for the run, a world service: read at start, written on each change.
class Preferences {
 public:
  // Reads `storage` (refusing bad rows on `log`). `defaultQuality` is the picture quality of
  // a player who has stored none, or whose stored row is refused: the machine's own choice.
  // Rows it refused stay as stored until the next change, which writes what is used instead.
  Preferences(std::unique_ptr<SettingsStorage> storage, Log& log, QualityPreset defaultQuality = QualityPreset::High);

  const PlayerSettings& get() const { return values_; }
  // Applies `edit` and writes the rows it changed.
  void change(const std::function<void(PlayerSettings&)>& edit);
  // Counts the changes, so the front end sees when to apply them again.
  int revision() const { return revision_; }
  // The machine's own choice of picture quality, for a player who has stored none: it holds
  // for the run without being written, until the player picks one. False, and nothing
  // changes, when the player's choice is stored.
  bool suggestQuality(QualityPreset quality);
  // The quality this run is drawn at whatever is stored (the command line's): the options
  // screen shows it and the window keeps to it, nothing is written and the stored settings
  // are left as they are; the player's next pick replaces it.
  void holdQuality(QualityPreset quality);
  // The picture quality in force: the held one, else the settings'.
  QualityPreset quality() const { return held_.value_or(values_.quality); }

 private:
  std::unique_ptr<SettingsStorage> storage_;
  PlayerSettings values_;
  int revision_ = 0;
  bool qualityStored_ = false;  // the storage holds the player's own choice
  std::set<std::string> unsynced_;  // rows stored otherwise than used (refused at load)
  std::optional<QualityPreset> held_;
};

// The world's settings, or the defaults when it has none (tests of a bare world).
const PlayerSettings& playerSettings(const World& world);

}  // namespace gallop
