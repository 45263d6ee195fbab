// The gallop command: the game headless (fixed 60 Hz, scripted or by autopilot) or, later,
// in a window.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/game_session.h"
#include "app/headless_runner.h"
#include "app/script.h"

namespace {

std::string readAll(std::istream& in) {
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace gallop;
  CLI::App app{"Gallop: a horse-racing game. Without arguments it plays a short headless demo."};
  bool headless = false;
  std::string store;
  std::string settings;
  std::string dataDir = GALLOP_DATA_DIR;
  std::uint64_t seed = 1;
  std::string scriptFile;
  bool autoplay = false;
  int level = 0;
  bool campaign = false;
  double maxSeconds = 0.0;
  app.add_flag("--headless", headless, "run without a window at a fixed 60 frames a second");
  app.add_option("--store", store, "the save file (default headless: a fresh temporary store)");
  app.add_option("--settings", settings, "the settings file (default: DATA/settings.toml)");
  app.add_option("--data", dataDir, "the folder holding settings.toml and levels.toml");
  app.add_option("--seed", seed, "seed of the random source");
  app.add_option("--script", scriptFile, "automation script, - for standard input");
  app.add_flag("--autoplay", autoplay, "play by autopilot through the real menus");
  app.add_option("--level", level, "with --autoplay: the level to play (1…20)")->check(CLI::Range(1, 20));
  app.add_flag("--campaign", campaign, "with --autoplay: play levels 1 to 20 in turn");
  app.add_option("--max-seconds", maxSeconds, "stop after this many seconds of game time")->check(CLI::NonNegativeNumber);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  const bool noDisplay = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr;
  const bool demo = argc == 1;
  if (!headless && !demo) {
    std::cerr << "gallop: the window front end is not part of this build yet; use --headless\n";
    return 2;
  }
  if (demo && !noDisplay) std::cout << "(no window front end in this build: running the headless demo)\n";
  if (autoplay && level == 0) campaign = true;

  std::vector<ScriptCommand> commands;
  if (!scriptFile.empty()) {
    std::string text;
    if (scriptFile == "-") {
      text = readAll(std::cin);
    } else {
      std::ifstream in(scriptFile);
      if (!in) {
        std::cerr << "gallop: " << scriptFile << ": cannot be read\n";
        return 2;
      }
      text = readAll(in);
    }
    ScriptParse parsed = parseScript(text);
    if (!parsed.ok()) {
      std::cerr << "gallop: " << scriptFile << ": " << parsed.error << "\n";
      return 2;
    }
    commands = std::move(parsed.commands);
  }

  SessionOptions options;
  options.dataDir = dataDir;
  options.headless = true;
  options.seed = seed;
  if (!store.empty()) options.storePath = store;
  if (!settings.empty()) options.settingsPath = settings;
  std::string error;
  auto session = GameSession::open(options, error);
  if (!session) {
    std::cerr << "gallop: " << error << "\n";
    return 2;
  }
  HeadlessRunner runner(*session, std::cout);
  runner.setMaxSeconds(maxSeconds);
  session->begin();
  int rc = 0;
  if (!commands.empty()) rc = runner.runScript(commands);
  if (rc == 0 && demo) rc = runner.autoplay(1, 3, AutopilotMode::On, true);
  if (rc == 0 && autoplay) {
    rc = campaign ? runner.autoplay(1, 20, AutopilotMode::On, true) : runner.autoplay(level, level, AutopilotMode::On, true);
  }
  if (rc == 0 && commands.empty() && !autoplay && !demo) {
    // Nothing to do but run: until the game quits or the time is up.
    runner.until([&] { return session->world().app().quitRequested(); }, maxSeconds > 0 ? maxSeconds : 1e9);
  }
  if (!runner.failure().empty()) std::cerr << "gallop: " << runner.failure() << "\n";
  return rc;
}
