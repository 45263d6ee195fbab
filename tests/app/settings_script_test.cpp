// The options screen from the script, as a headless run reaches it: the same commands its
// buttons run, the screen showing what they changed, and back closing it.
#include <gtest/gtest.h>

#include <string>

#include "content/player_settings.h"
#include "content/settings_screen.h"
#include "content/ui_commands.h"
#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/save_table.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "support/test_session.h"

namespace gallop {
namespace {

class OptionsSession : public ::testing::Test, protected test::ScriptedSession {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ok());
    ASSERT_EQ(script("until-scene menu 30\nframes 2\n"), 0);
  }
  const PlayerSettings& settings() { return playerSettings(world()); }
  SettingsScreen& screen() { return *SettingsScreen::instance.get(); }
  std::string caption(const std::string& path) {
    SceneObject* o = screen().panel->findPath("Window/" + path + "/Label");
    return o ? o->get<Text>()->text : "(none)";
  }
  // A tap where the button at `path` under the screen's window is laid out.
  bool tap(const std::string& path) { return tap(screen().panel->findPath("Window/" + path)); }
  bool tap(SceneObject* o) {
    if (!o) return false;
    Button* b = hitTest(world(), o->get<RectLayout>()->screenRect().center());
    if (!b || &b->object() != o) return false;
    b->click();
    frame();
    return true;
  }
};

TEST_F(OptionsSession, ScriptLinesChangeWhatTheScreenShows) {
  MenuManager& m = *MenuManager::mManager.get();
  ASSERT_EQ(script("settings Open\nframes 1\n"), 0);
  ASSERT_TRUE(screen().open());
  EXPECT_FALSE(m.MainmenuPanel->live());
  ASSERT_EQ(script("settings Music-\nsettings Music-\nsettings Effects+\nsettings Tilt+\nsettings Fullscreen\n"
                   "settings Quality\nsettings Ghost\nsettings Camera\n"),
            0);
  EXPECT_EQ(settings().musicVolume, 80);
  EXPECT_EQ(settings().effectsVolume, 100) << "a volume stops at 100";
  EXPECT_EQ(settings().tiltSensitivity, 110);
  EXPECT_TRUE(settings().fullscreen);
  EXPECT_EQ(settings().quality, QualityPreset::Low);
  EXPECT_FALSE(settings().ghost);
  EXPECT_TRUE(settings().firstPerson);
  EXPECT_EQ(screen().musicValue->text, "80%");
  EXPECT_EQ(screen().musicBar->value(), 80.0F);
  EXPECT_EQ(caption("Quality"), "Low");
  EXPECT_EQ(caption("Ghost"), "Off");
  EXPECT_EQ(caption("Camera"), "Rider's view");

  // A binding waits for its key; nothing else on the screen works meanwhile.
  ASSERT_EQ(script("settings Bind.Jump.Key1\nsettings Music-\n"), 0);
  EXPECT_TRUE(screen().capturing());
  EXPECT_TRUE(screen().capturePanel->live());
  EXPECT_EQ(settings().musicVolume, 80);
  ASSERT_EQ(script("settings Pad.X\n"), 0);
  EXPECT_TRUE(screen().capturing()) << "a button does not answer for a key";
  ASSERT_EQ(script("settings Key.P\n"), 0);
  EXPECT_FALSE(screen().capturing());
  EXPECT_EQ(caption("JumpKey1"), "P");
  EXPECT_EQ(caption("PauseKey1"), "Space") << "the key Jump had went to Pause";
  ASSERT_EQ(script("settings Bind.Jump.Pad\nback\n"), 0);
  EXPECT_FALSE(screen().capturing()) << "back cancels a waiting binding";
  EXPECT_TRUE(screen().open());
  EXPECT_EQ(settings().binding(GameAction::Jump).pad, "A");

  ASSERT_EQ(script("settings Defaults\n"), 0);
  EXPECT_EQ(settings().bindings, PlayerSettings::defaultBindings());
  EXPECT_EQ(settings().musicVolume, 80) << "restoring the controls keeps the rest";

  ASSERT_EQ(script("back\nframes 1\n"), 0);
  EXPECT_FALSE(screen().open());
  EXPECT_TRUE(m.MainmenuPanel->live()) << "back returns to the main menu";

  // The dump shows the settings as the table keeps them.
  ASSERT_EQ(script("dump\n"), 0);
  EXPECT_NE(out_.str().find("\"music_volume\":\"80\""), std::string::npos);
}

// The screen's buttons lie where the script's lines land: a tap on each does what its line does.
TEST_F(OptionsSession, TapsOnTheScreenRunTheSameCommands) {
  ASSERT_TRUE(tap(MenuManager::mManager->MainmenuPanel->findPath("Options"))) << "the main menu's Options button";
  ASSERT_TRUE(screen().open());
  ASSERT_TRUE(tap("Effects-"));
  EXPECT_EQ(settings().effectsVolume, 90);
  ASSERT_TRUE(tap("SprintPad"));
  ASSERT_TRUE(screen().capturing());
  EXPECT_FALSE(tap("Music+")) << "the waiting binding covers the screen";
  ASSERT_TRUE(screen().capturePanel->findPath("Window/Cancel"));
  screen().capturePanel->findPath("Window/Cancel")->get<Button>()->click();
  EXPECT_FALSE(screen().capturing());
  ASSERT_TRUE(tap("Back"));
  EXPECT_FALSE(screen().open());
}

// A script refuses these names before it runs; a command reaching the screen some other way
// does nothing and says so.
TEST_F(OptionsSession, CommandsOutsideTheMenuOrUnknownDoNothing) {
  ASSERT_EQ(script("settings Open\n"), 0);
  for (const char* name : {"Louder", "Bind.Fly.Key1", "Key.J"}) {
    EXPECT_TRUE(runUiCommand(world(), {UiVerb::Settings, name, 0})) << name;
  }
  EXPECT_FALSE(screen().capturing());
  EXPECT_EQ(settings(), PlayerSettings()) << "nothing changed";
  std::string text;
  for (const LogLine& l : world().log().captured()) text += l.text + "\n";
  EXPECT_NE(text.find("unknown command 'Louder'"), std::string::npos) << text;
  EXPECT_NE(text.find("no binding 'Fly.Key1'"), std::string::npos) << text;
  ASSERT_EQ(script("back\nmenu Start\nmenu SelectHorse\nlevel 1\nstart-level\nuntil-scene race 30\n"), 0);
  EXPECT_EQ(script("settings Open\n"), 1) << "the screen is the menu's";
}

}  // namespace
}  // namespace gallop

namespace gallop {
namespace {

const TableLayout kLayout{"settings", {{"name", ColumnType::Text}, {"value", ColumnType::Text}}};

std::unique_ptr<GameSession> openSession(const std::filesystem::path& store, std::string& error) {
  SessionOptions options;
  options.dataDir = GALLOP_DATA_DIR;
  options.storePath = store;
  options.console = false;
  return GameSession::open(options, error);
}

// The settings are kept in the save: a new run reads them back, and a stored row that is not
// its setting is refused on its own, with a line in the log, the others kept.
TEST(SettingsTable, KeptInTheSaveAndABadRowRefusedAlone) {
  test::TempDir dir;
  const auto save = dir / "save.db";
  std::string error;
  PlayerSettings changed;
  {
    auto session = openSession(save, error);
    ASSERT_TRUE(session) << error;
    Preferences& p = *session->world().service<Preferences>();
    p.change([](PlayerSettings& s) {
      s.musicVolume = 40;
      s.ghost = false;
      s.firstPerson = true;
      EXPECT_EQ(s.bind(GameAction::Jump, BindSlot::Key1, "J"), "");
    });
    changed = p.get();
    EXPECT_EQ(session->finishSaving(), "");
  }
  {
    auto session = openSession(save, error);
    ASSERT_TRUE(session) << error;
    EXPECT_EQ(playerSettings(session->world()), changed) << "the settings did not outlive the run";
    EXPECT_EQ(session->world().store().getInt("music"), 0) << "the music switch's key is its own";
    // A hand-edited save: one row no setting reads, one of another setting's kind, one
    // without a value (NULL), which must not pass for "no second key".
    SaveTable* t = session->world().store().table(kLayout);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->put({{Cell{std::string("music_volume")}, Cell{std::string("loud")}},
                        {Cell{std::string("bind.Jump.Pad")}, Cell{std::string("Space")}},
                        {Cell{std::string("bind.SteerLeft.Key2")}, Cell{}}}));
  }
  auto session = openSession(save, error);
  ASSERT_TRUE(session) << error;
  const PlayerSettings& s = playerSettings(session->world());
  EXPECT_EQ(s.musicVolume, 100) << "the bad row's default";
  EXPECT_EQ(s.binding(GameAction::Jump).pad, "A");
  EXPECT_FALSE(s.ghost) << "a good row beside them was lost";
  EXPECT_EQ(s.binding(GameAction::Jump).key1, "J");
  EXPECT_EQ(s.binding(GameAction::SteerLeft).key2, "A") << "a row without a value is no choice";
  int refusals = 0;
  std::string text;
  for (const LogLine& l : session->world().log().captured()) {
    if (l.level == LogLevel::Error && l.text.starts_with("settings: ")) ++refusals;
    text += l.text + "\n";
  }
  EXPECT_EQ(refusals, 3) << text;
  EXPECT_NE(text.find("'bind.SteerLeft.Key2' holds no text"), std::string::npos) << text;
}

}  // namespace
}  // namespace gallop
