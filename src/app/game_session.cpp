/*
 * Assembles one run of the game from its options, then hands out access to it and takes it down
 * again. Opening loads the settings and levels first, then picks where the save lives, opens the
 * log and store there, and builds the world on those services before adding preferences, ads,
 * physics and scenes. A failure to load, to make the temporary folder or to open the store ends it
 * with a null session and an error text. Afterwards the methods work through the world, which must
 * be gone before a temporary save folder is deleted.
 */
#include "app/game_session.h"

#include <cstdlib>
#include <unistd.h>

#include "app/settings_table.h"
#include "content/player_settings.h"
#include "platform/ads/ads_environment.h"
#include "platform/ads/simulated_ads.h"
#include "platform/physics/physics.h"
#include "race/records.h"
#include "track/camera_view.h"

namespace gallop {

namespace {

// mkdtemp replaces the X's in the string itself, so the string must be writable and holds the real
// name afterwards. An empty path reports failure.
std::filesystem::path makeTempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "gallop-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) return {};
  return templ;
}

}  // namespace

std::unique_ptr<GameSession> GameSession::open(const SessionOptions& options, std::string& error) {
  auto content = std::make_shared<GameContent>();
  const auto settingsFile = options.settingsPath.value_or(options.dataDir / "settings.toml");
  auto settings = loadSettings(settingsFile);
  if (!settings) {
    error = settings.error;
    return nullptr;
  }
  content->settings = *settings.settings;
  content->effects = options.effects.value_or(!options.headless);
  // Reads the effects value settled just above, so the order matters: a headless run with effects
  // on and this option unset gets true, while an explicit false still wins.
  content->watched = options.watched.value_or(!options.headless || content->effects);
  auto levels = loadLevels(options.dataDir / "levels.toml");
  if (!levels.set) {
    error = levels.error;
    return nullptr;
  }
  content->levels = std::move(*levels.set);

  // Declared before the log and services, so an early return destroys it after them and its
  // destructor can still remove the temporary folder.
  std::unique_ptr<GameSession> s(new GameSession());
  auto log = std::make_unique<Log>();
  // A window keeps standard output for what scripts print: its log goes to a file beside
  // the save. Headless runs print it, as scripts and tests read it there.
  const bool logFile = options.logFile.value_or(!options.headless);
  log->setConsole(options.console && !logFile);
  // A given path wins over the other options and leaves tempDir_ empty, which keeps the destructor
  // from deleting that folder.
  if (options.storePath) {
    s->storePath_ = *options.storePath;
  } else if (options.headless || options.freshStore) {
    s->tempDir_ = makeTempDir();
    if (s->tempDir_.empty()) {
      error = "cannot create a temporary folder for the store";
      return nullptr;
    }
    s->storePath_ = s->tempDir_ / "save.db";
  } else {
    s->storePath_ = defaultDataFolder() / "save.db";
  }
  if (logFile) log->openFile(s->storePath_.parent_path() / "gallop.log");
  WorldServices services;
  services.store = openSqliteStore(s->storePath_, *log, &error);
  if (!services.store) return nullptr;
  if (options.fillStore) options.fillStore(*services.store);
  services.analytics = openSqliteAnalytics(s->storePath_.parent_path() / "analytics.db", *log);
  services.pages = makeExternalPages(*log, !options.headless && !options.automated);
  // Moved last because the calls above still need *log.
  services.log = std::move(log);
  services.seed = options.seed;
  s->world_ = std::make_unique<World>(std::move(services));
  World& w = *s->world_;
  if (content->settings.system.memory_mb) w.system().overrideMemoryMB(*content->settings.system.memory_mb);

  w.provide(std::make_unique<Settings>(content->settings));
  const Preferences& prefs =
      w.provide(std::make_unique<Preferences>(openSettingsTable(w.store(), w.log()), w.log(),
                                              options.defaultQuality.value_or(QualityPreset::High)));
  // Each race opens in the view the player last chose.
  RaceCameraView::preferred = prefs.get().firstPerson ? CameraView::FirstPerson : CameraView::Follow;
  // The seed is mixed into a copy, so the shared settings keep the file's value: 6 there with a
  // run seed of 3 gives the ads 5.
  Settings adsSettings = content->settings;
  adsSettings.simulation.seed ^= options.seed;
  w.provide(makeSimulatedAdsEnvironment(w, adsSettings, options.adsAutoClose.value_or(options.headless || options.automated),
                                        &s->ads_));
  installPhysics(w);
  s->content_ = content;
  installGameScenes(w, content);
  // A window races the ghost of the best run; a headless run races exactly as it always has,
  // unless its script turns ghosts on.
  Records::of(w).setGhostEnabled(!options.headless);
  return s;
}

GameSession::~GameSession() {
  world_.reset();
  if (!tempDir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(tempDir_, ec);
  }
}

bool GameSession::ghostEnabled() const { return Records::of(*world_).ghostEnabled(); }
void GameSession::setGhostEnabled(bool on) { Records::of(*world_).setGhostEnabled(on); }

void GameSession::keepSettings() {
  Preferences* prefs = world_->service<Preferences>();
  const bool firstPerson = RaceCameraView::preferred == CameraView::FirstPerson;
  // Changes the preferences only when the view differs, so calling this after each frame normally
  // does nothing.
  if (prefs && prefs->get().firstPerson != firstPerson) {
    prefs->change([firstPerson](PlayerSettings& s) { s.firstPerson = firstPerson; });
  }
}

void GameSession::begin() { world_->loadSceneNow(kSplashScene); }

std::string GameSession::saveNotice() const { return world_->store().unsavedSummary(); }

std::string GameSession::finishSaving() {
  Store& store = world_->store();
  store.flush();
  return store.unsavedSummary();
}

}  // namespace gallop
