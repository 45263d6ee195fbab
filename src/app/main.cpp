// The gallop command: the game in a window (the default) or headless (fixed 60 Hz,
// scripted or by autopilot).
#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>

#include "app/data_dir.h"
#include "app/game_session.h"
#include "app/headless_runner.h"
#include "app/inspector.h"
#include "app/replay.h"
#include "app/script.h"
#include "app/desktop/window_runner.h"
#include "platform/number_text.h"

namespace {

// Drains the stream to its end, so a script on standard input is read until that input closes. The
// returned text does not tell whether a read failed; for a script file the caller asks in.bad()
// afterwards.
std::string readAll(std::istream& in) {
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Callers return its result straight out of main, so a refused start prints one message on
// standard error and ends with status 2. A recorder or window already opened is cleaned up by its
// destructor on that return.
int usage(const std::string& message) {
  std::cerr << "gallop: " << message << "\n";
  return 2;
}

// A whole number 0 … 2^64−1; anything else (a sign, a fraction, too many digits) is refused
// rather than wrapped or clamped.
std::optional<std::uint64_t> parseSeed(const std::string& s) {
  std::uint64_t v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // For an unsigned type from_chars takes no leading space or sign, and it reports overflow
  // through ec. It stops without an error at the first character that is no digit, so the end
  // check is what refuses "12x" and "1.5": p is left on the x or the dot.
  if (s.empty() || ec != std::errc{} || p != end) return std::nullopt;
  return v;
}

// The same file, by its inode where both exist, else by the path it resolves to.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // Comparing the files themselves sees through hard and symbolic links, which two differently
  // spelled paths would hide.
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec)) {
    const bool same = std::filesystem::equivalent(a, b, ec);
    if (!ec) return same;
  }
  // Reached when at least one of the two does not exist yet, as with a new recording. The existing
  // part of each path is resolved and the rest tidied, so /tmp/x/../run.rec, with x a plain
  // folder, equals /tmp/run.rec. If that fails too, the paths are compared as written.
  const auto ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return a == b;
  const auto cb = std::filesystem::weakly_canonical(b, ec);
  if (ec) return a == b;
  return ca == cb;
}

constexpr const char* kExitStatuses =
    "Exit status:\n"
    "  0  the run did what it was asked (or the player quit, or the window was closed)\n"
    "  1  the run failed: a script command or the autopilot failed, the time cap cut it short,\n"
    "     a replay did not fit the game, a recording or a screenshot could not be written\n"
    "  2  it could not start: a bad option, script, settings or level file, a file that is not\n"
    "     a save, an output that would overwrite an input, no display or no OpenGL 3.3\n"
    "  3  the run ended but the save could not be written to the disk (the message says what\n"
    "     was kept)";

// Ctrl-C or SIGTERM in a headless run: it ends at the next frame like a closed window, the
// save written and the temporary folder removed. A second one ends it at once.
volatile std::sig_atomic_t interrupted = 0;
// A signal handler may do very little, so this one sets the flag and puts the default action back.
// That reset is what lets a second signal end the process even if no frame ever looks at the flag.
extern "C" void onInterrupt(int sig) {
  interrupted = 1;
  std::signal(sig, SIG_DFL);
}

std::uint64_t freshSeed() {
  std::random_device rd;
  // The generator yields an unsigned int per draw, so two draws fill the 64 bits. The cast comes
  // before the shift because shifting a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(rd()) << 32U) ^ rd();
}

}  // namespace

// Works in a fixed order: parse and cross-check the options, read the replay or open the
// recording, read the script, open the window, open the session, run, then close in reverse.
// Everything up to the session can still refuse with status 2. After that rc carries the first
// failure: each run step starts only while it is 0, and later problems replace only a 0.
int main(int argc, char** argv) {
  using namespace gallop;
  CLI::App app{"Gallop: a horse-racing game. Without arguments it opens the window and plays."};
  bool headless = false;
  bool demo = false;
  std::string store;
  std::string settings;
  // Set before parsing, so --data simply overwrites it and the settings and levels paths below can
  // build on it either way.
  std::string dataDir = defaultDataDir(GALLOP_DATA_DIR, GALLOP_DATA_RELATIVE);
  std::string seedText;
  std::string scriptFile;
  bool autoplay = false;
  int level = 0;
  bool campaign = false;
  double maxSeconds = 0.0;
  WindowOptions win;
  bool noVsync = false;
  std::string quality = "high";
  std::string renderScale = "auto";
  std::string recordFile;
  std::string replayFile;
  app.set_version_flag("--version", std::string("gallop ") + GALLOP_VERSION, "print the version and exit");
  app.add_flag("--headless", headless, "run without a window at a fixed 60 frames a second");
  app.add_flag("--demo", demo, "play levels 1 to 3 by autopilot, printing each results table");
  auto* storeOpt = app.add_option("--store", store,
                                  "the save file (default: $XDG_DATA_HOME/gallop/save.db in a window, a fresh "
                                  "temporary store headless)");
  app.add_option("--settings", settings, "the settings file (default: DATA/settings.toml)");
  app.add_option("--data", dataDir,
                 "the folder holding settings.toml and levels.toml (default: the installed game's, or the source tree's)");
  auto* seedOpt = app.add_option("--seed", seedText, "seed of the random source, 0 … 2^64-1 (default: 1 headless, "
                                                     "a fresh one in a window)");
  app.add_option("--script", scriptFile, "automation script, - for standard input");
  auto* autoOpt = app.add_flag("--autoplay", autoplay, "play by autopilot through the real menus (alone: levels 1 to 20)");
  auto* levelOpt =
      app.add_option("--level", level, "with --autoplay: the level to play (1…20)")->check(CLI::Range(1, 20));
  auto* campaignOpt = app.add_flag("--campaign", campaign, "with --autoplay: play levels 1 to 20 in turn");
  // The parser itself refuses the two together, so the code below never has to choose between one
  // level and the whole campaign.
  levelOpt->excludes(campaignOpt);
  app.add_option("--max-seconds", maxSeconds, "stop after this many seconds of game time (0: no cap); a script or autoplay it cuts short fails");
  auto* widthOpt = app.add_option("--width", win.width, "window width (default 1280)")->check(CLI::Range(1, 16384));
  auto* heightOpt =
      app.add_option("--height", win.height, "window height (default 720)")->check(CLI::Range(1, 16384));
  auto* fullOpt = app.add_flag("--fullscreen", win.fullscreen, "start full screen (F11 toggles)");
  auto* vsyncOpt = app.add_flag("--no-vsync", noVsync, "do not wait for the display between frames");
  auto* fpsOpt = app.add_option("--max-fps", win.maxFps, "at most this many frames a second")->check(CLI::Range(1, 1000));
  auto* fixedOpt = app.add_flag("--fixed-step", win.fixedStep, "fixed 1/60 s frames instead of measured time");
  auto* qualityOpt = app.add_option("--quality", quality, "rendering: low (no shadows, no MSAA) or high")
                         ->check(CLI::IsMember({"low", "high"}));
  auto* scaleOpt = app.add_option("--render-scale", renderScale,
                                  "the 3D scene's share of the window a side, 0.5 … 1, stretched over it (the "
                                  "interface keeps every pixel); auto: 0.75 at high where the CPU draws, else 1");
  auto* devOpt = app.add_flag("--dev", win.devKeys, "bind the developer keys (K)");
  auto* statsOpt = app.add_flag("--stats", win.stats, "show frame time, fps, draws, triangles and shaded pixels");
  auto* shotOpt = app.add_option("--screenshot", win.screenshot, "with --frames: save the last frame as PNG");
  auto* framesOpt =
      app.add_option("--frames", win.frames, "stop after this many frames")->check(CLI::Range(1LL, 1000000000LL));
  auto* recordOpt = app.add_option("--record", recordFile,
                                   "write every input of this run to FILE, to play it again with --replay");
  auto* replayOpt = app.add_option("--replay", replayFile,
                                   "play back a run recorded with --record (headless or in a window)");
  app.footer(kExitStatuses);
  // The help and version requests are thrown as exceptions derived from ParseError, so they have
  // to be caught before it. app.exit prints their text and gives the status to return.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // One line, like every other error of the program.
    if (e.get_exit_code() == 0) return app.exit(e);
    return usage(std::string(e.what()) + " (see --help)");
  }

  // A NaN compares false with everything, so the test for a negative number would let it through;
  // isfinite stops it, and infinity as well.
  if (!std::isfinite(maxSeconds) || maxSeconds < 0.0) {
    return usage("--max-seconds: '" + std::to_string(maxSeconds) + "' is not a finite number of seconds ≥ 0");
  }
  if (storeOpt->count() > 0 && store.empty()) return usage("--store: the path is empty");
  std::uint64_t seed = 1;
  // The option's count is asked, not whether the text is empty, so an empty --seed is refused by
  // parseSeed instead of quietly meaning the default.
  if (seedOpt->count() > 0) {
    auto s = parseSeed(seedText);
    if (!s) return usage("--seed: '" + seedText + "' is not a whole number from 0 to 18446744073709551615");
    seed = *s;
  }
  if ((levelOpt->count() > 0 || campaignOpt->count() > 0) && !autoplay) {
    return usage(std::string(levelOpt->count() > 0 ? "--level" : "--campaign") + " needs --autoplay");
  }
  if (demo && autoOpt->count() > 0) return usage("--demo and --autoplay exclude each other");
  // The picture is taken of the last frame, so the run needs a known last frame.
  if (shotOpt->count() > 0 && framesOpt->count() == 0) return usage("--screenshot needs --frames N");
  if (renderScale != "auto") {
    // Whole text only: "0.75" is a scale, "0.75x" or "nan" is not.
    double v = 0.0;
    const char* first = renderScale.data();
    const char* last = first + renderScale.size();
    const auto [end, ec] = parseDecimal(first, last, v);
    // The range test is written as a negated "inside", so a NaN fails it. "0.75x" leaves end on
    // the x and is refused before the range matters, while "0.4" parses whole and fails the range.
    if (ec != std::errc{} || end != last || !(v >= 0.5 && v <= 1.0)) {
      return usage("--render-scale: '" + renderScale + "' is not auto or a number from 0.5 to 1");
    }
    win.renderScale = static_cast<float>(v);
  }
  if (headless) {
    // These options shape the window, its timing or its picture. Naming one together with
    // --headless is an error rather than being ignored, and the message takes the option's own
    // name. A new window-only option belongs in this list.
    for (const CLI::Option* o : {widthOpt, heightOpt, fullOpt, vsyncOpt, fpsOpt, fixedOpt, qualityOpt, scaleOpt, devOpt,
                                 statsOpt, shotOpt, framesOpt}) {
      if (o->count() > 0) return usage(o->get_name() + " needs a window; drop --headless");
    }
  }
  if (recordOpt->count() > 0 && replayOpt->count() > 0) return usage("--record and --replay exclude each other");
  if (recordOpt->count() > 0 && recordFile.empty()) return usage("--record: the path is empty");
  if (replayOpt->count() > 0 && replayFile.empty()) return usage("--replay: the path is empty");
  if (!settings.empty()) {
    std::error_code ec;
    // A folder can often be opened like a file and fails only on reading, so it is named as a
    // folder here.
    if (std::filesystem::is_directory(settings, ec))
      return usage("--settings: " + settings + ": is a folder, not a settings file");
  }
  if (recordOpt->count() > 0) {
    // The recording must not overwrite anything the run reads: the script, the save (and its
    // SQLite side files), the data files.
    const std::filesystem::path settingsPath =
        settings.empty() ? std::filesystem::path(dataDir) / "settings.toml" : std::filesystem::path(settings);
    std::vector<std::pair<std::filesystem::path, std::string>> inputs = {
        {settingsPath, "the settings file"},
        {std::filesystem::path(dataDir) / "levels.toml", "the levels file"},
    };
    if (!scriptFile.empty() && scriptFile != "-") inputs.emplace_back(scriptFile, "the script");
    // Without --store a headless run uses a fresh temporary save, so the path stays empty and
    // there is no save to guard. A window without --store falls back to save.db in the default
    // folder.
    const std::filesystem::path savePath = storeOpt->count() > 0 ? std::filesystem::path(store)
                                           : headless            ? std::filesystem::path()
                                                                 : defaultDataFolder() / "save.db";
    if (!savePath.empty()) {
      // The empty suffix stands for the save itself, so save.db gives save.db, save.db-wal,
      // save.db-shm and save.db-journal.
      for (const char* side : {"", "-wal", "-shm", "-journal"}) {
        inputs.emplace_back(savePath.string() + side, "the save");
      }
      inputs.emplace_back(savePath.parent_path() / "analytics.db", "the analytics file beside the save");
    }
    for (const auto& [path, what] : inputs) {
      if (sameFile(recordFile, path))
        return usage("--record: '" + recordFile + "' is " + what + " of this run");
    }
  }
  if (replayOpt->count() > 0) {
    // A replay brings its own inputs, frame times, seed and save.
    const std::pair<const CLI::Option*, const char*> clashes[] = {
        {app.get_option("--script"), "its inputs"}, {autoOpt, "its inputs"},  {app.get_option("--demo"), "its inputs"},
        {seedOpt, "its seed"},                      {storeOpt, "its save"},   {app.get_option("--max-seconds"), "its length"},
        {fixedOpt, "its frame times"},              {framesOpt, "its length"}, {shotOpt, "its length"},
        {devOpt, "its inputs"},
    };
    for (const auto& [o, what] : clashes) {
      if (o->count() > 0) return usage(o->get_name() + " cannot be used with --replay: the replay brings " + what);
    }
  }
  // The parser accepts only 1 to 20 for --level, so 0 can only mean that it was not given;
  // --autoplay alone then plays the campaign.
  if (autoplay && level == 0) campaign = true;
  win.vsync = !noVsync;
  win.quality = quality == "low" ? Quality::Low : Quality::High;
  // Without these on the command line, the player's choices on the options screen stand.
  win.qualityFromSettings = qualityOpt->count() == 0;
  win.fullscreenFromSettings = fullOpt->count() == 0;

  // The data the simulation is shaped by: a replay fits only the data it was recorded with.
  std::uint64_t checksum = 0;
  std::optional<Replay> replay;
  std::unique_ptr<ReplayRecorder> recorder;
  if (recordOpt->count() > 0 || replayOpt->count() > 0) {
    std::string error;
    const std::filesystem::path settingsFile =
        settings.empty() ? std::filesystem::path(dataDir) / "settings.toml" : std::filesystem::path(settings);
    // Recording and replaying both come through this one call, so the files are hashed in the same
    // order. Swapping the two paths would change every checksum and make existing recordings look
    // as if they had other data.
    if (!dataChecksum({std::filesystem::path(dataDir) / "levels.toml", settingsFile}, checksum, error)) {
      return usage(error);
    }
    if (replayOpt->count() > 0) {
      replay = readReplay(replayFile, error);
      if (!replay) return usage(error);
      // Compared before anything is restored or opened: the recorded inputs lead to the same run
      // only on the same levels and settings.
      if (replay->header.dataChecksum != checksum) {
        return usage(replayFile + ": recorded with other data (levels.toml or the settings differ from " + dataDir +
                     "); play it with the data it was recorded with");
      }
      if (const std::string unfit = tablesProblem(replay->header); !unfit.empty()) {
        return usage(replayFile + ": recorded by another build of the game: " + unfit);
      }
      if (replay->version < kReplayVersion) {
        std::cerr << "gallop: " << replayFile << ": a replay of format version " << replay->version
                  << ", which carries no records, ghosts or settings: played from a save without them\n";
      }
      // The seed came with the recording, and --seed was refused with --replay, so nothing the
      // user typed is overwritten here.
      seed = replay->header.seed;
      win.replay = true;
    } else {
      // Opened before the window, so a path that cannot be written is reported early. An existing
      // file is emptied at once. If a later step returns before recording starts, the recorder's
      // destructor removes the file again.
      recorder = ReplayRecorder::create(recordFile, error, kMaxRecordingBytes);
      if (!recorder) return usage(error);
    }
  }

  std::vector<ScriptCommand> commands;
  bool scriptGiven = false;
  if (!scriptFile.empty()) {
    std::string text;
    if (scriptFile == "-") {
      text = readAll(std::cin);
    } else {
      std::error_code ec;
      // On some platforms a folder opens as a stream without complaint, so it is told apart before
      // the open.
      if (std::filesystem::is_directory(scriptFile, ec)) return usage(scriptFile + ": is a folder, not a script");
      std::ifstream in(scriptFile);
      if (!in) return usage(scriptFile + ": cannot be read");
      text = readAll(in);
      if (in.bad()) return usage(scriptFile + ": cannot be read");
    }
    // The whole script is parsed before the session exists, so a mistake in its last line stops
    // the run before the first command has acted.
    ScriptParse parsed = parseScript(text);
    if (!parsed.ok()) return usage(scriptFile + ": " + parsed.error);
    commands = std::move(parsed.commands);
    scriptGiven = true;
    if (commands.empty()) {
      // Nothing asked of the run: it ends at once rather than playing for ever unwatched.
      std::cerr << "gallop: " << (scriptFile == "-" ? std::string("the script") : scriptFile)
                << ": holds no command; nothing to do\n";
      return 0;
    }
  }

  // The window comes first: without a display nothing is opened or written.
  std::unique_ptr<WindowRunner> window;
  if (!headless) {
    std::string error;
    window = WindowRunner::open(win, error);
    if (!window) return usage(error + "; run with --headless to play without a window");
    // A fresh seed is drawn only for a window with neither --seed nor a replay. It is printed so
    // that the same run can be asked for again.
    if (seedOpt->count() == 0 && !replay) {
      seed = freshSeed();
      std::cout << "Seed " << seed << " (replay with --seed " << seed << ")\n" << std::flush;
    }
  }

  SessionOptions options;
  options.dataDir = dataDir;
  options.headless = headless;
  // A headless run counts as automated even with no script or autopilot; a window only when
  // something other than the player drives it. A replay sets it as well, further down.
  options.automated = headless || !commands.empty() || autoplay || demo;
  options.seed = seed;
  // A player who never picked a quality gets Low where the picture is drawn on the CPU (the
  // command line's quality, when given, stands instead for the run).
  if (window && win.qualityFromSettings && window->renderer().softwareRasterised()) {
    options.defaultQuality = QualityPreset::Low;
  }
  if (storeOpt->count() > 0) options.storePath = store;
  if (!settings.empty()) options.settingsPath = settings;
  if (replay) {
    // Pages are only logged, the save is a fresh copy of the recorded one, and ads close the
    // way they did in the recording.
    options.automated = true;
    options.freshStore = true;
    options.effects = replay->header.effects;
    options.adsAutoClose = replay->header.adsAutoClose;
    // The function refers to the local replay, whose contents are moved into the player further
    // down. It can therefore fill the store only up to that point, which is why it is handed over
    // for the opening of the session.
    options.fillStore = [&replay](Store& store) { restoreSave(replay->header, store); };
  }
  std::string error;
  auto session = GameSession::open(options, error);
  if (!session) return usage(error);

  // Exactly one of window and headlessRunner is set from here on. The references run and driver
  // below point into it, so it must not be reset while they are in use.
  std::optional<HeadlessRunner> headlessRunner;
  if (window) {
    window->attach(*session, std::cout);
  } else {
    headlessRunner.emplace(*session, std::cout);
  }
  ScriptExecutor& run = window ? window->executor() : headlessRunner->executor();
  run.setMaxSeconds(maxSeconds);
  if (!window) {
    // The window has these as its quit event already.
    run.stopWhen(&interrupted);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
  }
  FrameDriver& driver = window ? window->driver() : headlessRunner->driver();
  World& world = session->world();
  std::optional<ReplayPlayer> player;
  ReplayHeader header;
  if (replay) {
    player.emplace(std::move(*replay));
    // The recorded pauses and ghost switch are put in place before begin(), at the same point
    // where a recording reads them below. The first steps of the session then see the same state
    // in both runs.
    player->prepare(world);
  } else if (recorder) {
    // The header describes the state before begin(), so a replay can restore it and let begin() do
    // its own work again. Taking it later would record what begin() changed as if it had been
    // there at the start.
    header.seed = seed;
    header.dataChecksum = checksum;
    header.headless = headless;
    header.fixedStep = headless || win.fixedStep;
    header.effects = session->content().effects;
    header.adsAutoClose = options.adsAutoClose.value_or(options.headless || options.automated);
    for (const AppPauseCause cause : {AppPauseCause::Left, AppPauseCause::Covered}) {
      // Each cause sets the bit numbered by its enum value, so a cause of value 1 sets 2.
      // ReplayPlayer::prepare tests the same bits.
      if (world.appPaused(cause)) header.pauseCauses |= static_cast<std::uint8_t>(1U << static_cast<unsigned>(cause));
    }
    header.ghost = session->ghostEnabled();
    captureSave(world.store(), header);
  }
  // Whatever begin() does is repeated by the replay itself, so the player and the recorder join
  // only after it.
  session->begin();
  if (player) driver.setPlayer(&*player);
  int rc = 0;
  bool recordingReported = false;
  if (recorder) {
    // A failed start sets rc to 2, which skips every run step below. The flag keeps finish() from
    // having the same failure printed a second time.
    if (recorder->start(world, header)) {
      driver.setRecorder(recorder.get());
    } else {
      std::cerr << "gallop: " << recorder->error() << "\n";
      recordingReported = true;
      rc = 2;
    }
  }
  if (player) {
    // The length comes from the recorded frames, so no time limit is set. The run can still end
    // sooner, for example when the window is closed.
    run.until([&] { return player->finished(); }, std::numeric_limits<double>::infinity());
    const auto total = static_cast<long long>(player->replay().frames.size());
    if (!player->error().empty()) {
      std::cerr << "gallop: " << replayFile << ": " << player->error() << "\n";
      rc = 1;
    } else if (player->framesPlayed() < total) {
      std::cerr << "gallop: " << replayFile << ": stopped at frame " << player->framesPlayed() << " of " << total << "\n";
    } else {
      // Inputs that came after the last recorded frame are applied now, and only when every frame
      // was played. They can fail to fit as well, so the error is asked for again.
      player->finish(*session);
      if (!player->error().empty()) {
        std::cerr << "gallop: " << replayFile << ": " << player->error() << "\n";
        rc = 1;
      } else if (!player->replay().complete) {
        std::cerr << "gallop: " << replayFile << ": the recording ends without its closing record (the game was "
                     "stopped before the end); played its "
                  << total << " frames\n";
      }
    }
  }
  if (rc == 0 && !commands.empty()) rc = run.runScript(commands);
  // Script, demo and autoplay follow one another, each only if the one before succeeded and
  // nothing has stopped the run.
  if (rc == 0 && demo && !run.stopped()) rc = run.autoplay(1, 3, AutopilotMode::On, true);
  if (rc == 0 && autoplay && !run.stopped()) {
    rc = campaign ? run.autoplay(1, 20, AutopilotMode::On, true) : run.autoplay(level, level, AutopilotMode::On, true);
  }
  // Nothing to do but play: until the game quits, the window closes or the time is up.
  if (rc == 0 && !scriptGiven && !autoplay && !demo && !player) rc = run.runUntilStopped();
  if (!run.failure().empty()) std::cerr << "gallop: " << run.failure() << "\n";
  // Writes the closing record, so it comes after the last frame. It also lets go of the world,
  // which is destroyed further down before the recorder is.
  if (recorder && !recorder->finish() && !recordingReported) {
    std::cerr << "gallop: " << recorder->error() << "\n";
    if (rc == 0) rc = 1;
  }
  if (recorder || player) {
    // Where the run ended, with every log line of it: a replay of it ends in the same line.
    driver.setRecorder(nullptr);
    // Both are taken off the driver before the state is read. Starting the mark at 0 makes the
    // dump include the log from its first line.
    driver.setPlayer(nullptr);
    std::size_t fromStart = 0;
    const std::string state = inspectorDump(*session, fromStart);
    std::cout << "STATE " << state << "\n" << std::flush;
  }
  if (window && !window->screenshotError().empty()) {
    std::cerr << "gallop: " << window->screenshotError() << "\n";
    if (rc == 0) rc = 1;
  }
  // Saving is settled after all play, and a failure to save shows as status 3 only when nothing
  // failed earlier.
  if (const std::string unsaved = session->finishSaving(); !unsaved.empty()) {
    std::cerr << "gallop: " << unsaved << "\n";
    if (rc == 0) rc = 3;
  }
  // The window and the headless runner work on the session, so they let go of it before it is
  // destroyed. The window object itself lives until main returns.
  if (window) window->detach();
  headlessRunner.reset();
  session.reset();  // the save is closed here, before the window goes
  return rc;
}
