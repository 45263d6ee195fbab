#pragma once
// One run of the game: the world with its real services, the content and the scene list.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "content/game_scenes.h"
#include "content/player_settings.h"
#include "platform/ads/simulated_ads.h"
#include "platform/world.h"

namespace gallop {

struct SessionOptions {
  std::filesystem::path dataDir;                     // holds settings.toml and levels.toml
  std::optional<std::filesystem::path> storePath;    // none: see `headless`
  std::optional<std::filesystem::path> settingsPath;  // none: dataDir/settings.toml
  std::uint64_t seed = 1;
  // The picture quality of a player who has stored none (the window's choice for the
  // machine's graphics); none: High.
  std::optional<QualityPreset> defaultQuality;
  bool headless = true;  // headless: a fresh temporary store unless one is given; pages only logged
  bool console = true;   // developer log lines on standard output
  // Hoof effects (footsteps, dust, prints): none: on in a window, off headless.
  std::optional<bool> effects;
  // The figures' body language and the speed streaks, which move only pictures: none: on
  // in a window or with the hoof effects. A front end that draws a headless session sets it.
  std::optional<bool> watched;
  // The log in gallop.log beside the save; none: in a window. Without it the log is printed
  // (when `console` is on).
  std::optional<bool> logFile;
  // Scripted or autopilot runs (always headless ones): nobody is there to close a full-screen
  // ad or answer the consent form, so they close by themselves, and pages are only logged.
  bool automated = true;
  // Full-screen ads and the consent form close by themselves; none: when headless or automated.
  std::optional<bool> adsAutoClose;
  // A fresh temporary store (and no log file) whatever the mode: a replay's.
  bool freshStore = false;
  // Runs on the save as soon as it is open, before anything of the game reads it: fills a
  // fresh store with the save a replay began from.
  std::function<void(Store&)> fillStore;
};

class GameSession {
 public:
  // Returns nullptr with `error` set when the settings or levels cannot be loaded or the save
  // cannot be opened (in use by another copy, read-only, a failing disk…).
  static std::unique_ptr<GameSession> open(const SessionOptions& options, std::string& error);
  ~GameSession();

  World& world() { return *world_; }
  const GameContent& content() const { return *content_; }
  const std::filesystem::path& storePath() const { return storePath_; }
  // The simulated ad clients, for the inspector and the front end.
  const SimulatedAds& ads() const { return ads_; }
  // Whether races show the ghost of the level's best run (on in a window, off headless); a
  // change counts from the next race scene on.
  bool ghostEnabled() const;
  void setGhostEnabled(bool on);
  // Loads the splash scene: the game begins.
  void begin();
  // While a run goes on: one line saying which progress the disk refused and lives only in
  // memory (the window shows it as a notice), empty when everything is saved. The game
  // tries those writes again with every later save.
  std::string saveNotice() const;
  // After each frame: a camera view switched in the race is kept as the player's setting.
  void keepSettings();
  // At the end of a run: tries once more to write what the disk refused during it. Returns
  // one line saying what is still not saved, empty when all progress is kept.
  std::string finishSaving();

 private:
  GameSession() = default;
  std::unique_ptr<World> world_;
  std::shared_ptr<const GameContent> content_;
  std::filesystem::path storePath_;
  SimulatedAds ads_;
  std::filesystem::path tempDir_;  // removed on close when the store was temporary
};

}  // namespace gallop
