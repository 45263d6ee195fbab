#pragma once
// A whole game session as a headless run opens it, on a fresh save in a temporary folder and
// quiet on the console. Header-only: the data folder is the test program's own definition.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "app/frame_driver.h"
#include "app/game_session.h"
#include "app/script.h"
#include "app/script_executor.h"
#include "platform/world.h"
#include "support/temp_dir.h"

namespace gallop::test {

// The options every test session starts from: the project's data, the save at `storePath`.
inline SessionOptions testSessionOptions(const std::filesystem::path& storePath) {
  SessionOptions options;
  options.dataDir = GALLOP_DATA_DIR;
  options.storePath = storePath;
  options.console = false;
  return options;
}

// Opens a session with those options; a failure is reported to the running test.
inline std::unique_ptr<GameSession> openTestSession(const std::filesystem::path& storePath) {
  std::string error;
  auto session = GameSession::open(testSessionOptions(storePath), error);
  EXPECT_TRUE(session) << error;
  return session;
}

// A begun session with the frame driver and script executor of a headless run, stepping
// fixed 1/60 s frames, so a test speaks the script's language.
class ScriptedSession {
 public:
  ScriptedSession() : session_(openTestSession(dir_ / "save.db")) {
    if (!session_) return;
    driver_ = std::make_unique<FrameDriver>(*session_);
    exec_ = std::make_unique<ScriptExecutor>(*driver_, out_, [this] { frame(); });
    session_->begin();
  }
  ~ScriptedSession() {
    exec_.reset();
    driver_.reset();
    session_.reset();
  }
  ScriptedSession(const ScriptedSession&) = delete;
  ScriptedSession& operator=(const ScriptedSession&) = delete;

  bool ok() const { return session_ != nullptr; }
  World& world() { return session_->world(); }
  void frame() { driver_->frame(1.0 / 60.0); }
  // Runs script text; a parse error fails the test. Returns the executor's status.
  int script(const std::string& text) {
    const ScriptParse p = parseScript(text);
    EXPECT_TRUE(p.ok()) << p.error;
    return exec_->runScript(p.commands);
  }

 protected:
  TempDir dir_;
  std::ostringstream out_;
  std::unique_ptr<GameSession> session_;
  std::unique_ptr<FrameDriver> driver_;
  std::unique_ptr<ScriptExecutor> exec_;
};

}  // namespace gallop::test
