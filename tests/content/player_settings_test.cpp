// The player's settings: binding with conflicts, the table's rows read back, and rows that do
// not read as their setting refused one by one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "content/player_settings.h"
#include "platform/log.h"

namespace gallop {
namespace {

using A = GameAction;
using S = BindSlot;

// Binding a name that sits elsewhere: the two swap, a second key moves up when the first
// would be left empty, and an action's only key is never taken.
TEST(PlayerSettingsBind, ConflictsSwapOrAreRefused) {
  // Each row starts from the default bindings. An ActionBinding reads first key, second key,
  // gamepad button, so Jump begins as {"Space", "", "A"} and Pause as {"P", "", "Start"}. Where
  // `after` is empty, only the checks shared by every row apply.
  struct Case {
    const char* what;
    A action;
    S slot;
    const char* name;
    bool refused;
    std::vector<std::pair<A, ActionBinding>> after;  // the bindings that must read so
  };
  // Keys and gamepad buttons are separate sets of names: Jump may end as {"A", "", "A"}, the key A
  // beside the button A. In a swap the other action receives what the slot held before. Giving P
  // to Jump hands Space to Pause, and giving Jump the A that was SteerLeft's second key leaves
  // SteerLeft as {"Left", "Space", "DpadLeft"}.
  const Case cases[] = {
      {"a free key", A::Jump, S::Key1, "J", false, {{A::Jump, {"J", "", "A"}}}},
      {"another action's first key swaps", A::Jump, S::Key1, "P", false,
       {{A::Jump, {"P", "", "A"}}, {A::Pause, {"Space", "", "Start"}}}},
      {"another action's second key swaps", A::Jump, S::Key1, "A", false,
       {{A::Jump, {"A", "", "A"}}, {A::SteerLeft, {"Left", "Space", "DpadLeft"}}}},
      {"the action's own keys swap", A::SteerLeft, S::Key1, "A", false, {{A::SteerLeft, {"A", "Left", "DpadLeft"}}}},
      {"an empty second slot takes a first key: that action's second key moves up", A::Jump, S::Key2, "Left", false,
       {{A::Jump, {"Space", "Left", "A"}}, {A::SteerLeft, {"A", "", "DpadLeft"}}}},
      {"an empty second slot cannot take an only key", A::Jump, S::Key2, "P", true,
       {{A::Jump, {"Space", "", "A"}}, {A::Pause, {"P", "", "Start"}}}},
      {"its own first key in its empty second slot changes nothing", A::Jump, S::Key2, "Space", false,
       {{A::Jump, {"Space", "", "A"}}}},
      {"gamepad buttons swap", A::Jump, S::Pad, "Y", false,
       {{A::Jump, {"Space", "", "Y"}}, {A::Camera, {"V", "", "A"}}}},
      {"Esc is kept for going back", A::Jump, S::Key1, "Escape", true, {{A::Jump, {"Space", "", "A"}}}},
      {"F11 is kept for fullscreen", A::Jump, S::Key1, "F11", true, {}},
      {"the gamepad's B is kept for going back", A::Jump, S::Pad, "B", true, {{A::Jump, {"Space", "", "A"}}}},
      {"a key name is not a button", A::Jump, S::Pad, "Space", true, {}},
      {"nothing", A::Jump, S::Key1, "", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new object for each row keeps one row's swaps out of the next, and the comparison with the
    // defaults after a refusal depends on it.
    PlayerSettings s;
    // bind answers with an empty string when it has bound the name and with the reason when it
    // refuses.
    const std::string why = s.bind(c.action, c.slot, c.name);
    EXPECT_EQ(!why.empty(), c.refused) << why;
    // A refusal must be all or nothing, so the whole table is compared and not just the action
    // asked for. A swap given up halfway would show in the other action.
    if (c.refused) {
      EXPECT_EQ(s.bindings, PlayerSettings::defaultBindings()) << "a refused binding changed something";
    }
    for (const auto& [action, binding] : c.after) EXPECT_EQ(s.binding(action), binding) << actionName(action);
    // Whatever happened, no key or button is bound twice and every action keeps a first key.
    std::vector<std::string> keys, pads;
    // Keys and buttons are gathered in two lists, since the same text may stand once in each.
    // Every name is looked up before it is added, so it is compared with all those before it, the
    // same action's first key included.
    for (A a : kGameActions) {
      const ActionBinding& b = s.binding(a);
      EXPECT_FALSE(b.key1.empty());
      EXPECT_FALSE(b.pad.empty());
      for (const std::string& k : {b.key1, b.key2}) {
        // Several actions have no second key, and their empty names would otherwise count as one
        // name bound twice.
        if (k.empty()) continue;
        EXPECT_EQ(std::count(keys.begin(), keys.end(), k), 0) << k << " bound twice";
        keys.push_back(k);
      }
      EXPECT_EQ(std::count(pads.begin(), pads.end(), b.pad), 0) << b.pad << " bound twice";
      pads.push_back(b.pad);
    }
  }
  PlayerSettings s;
  // The binding has to succeed first. Had it been refused, the table would still hold the defaults
  // and the restore below would prove nothing.
  ASSERT_EQ(s.bind(A::Jump, S::Key1, "J"), "");
  s.restoreDefaultBindings();
  EXPECT_EQ(s.bindings, PlayerSettings::defaultBindings());
}

TEST(PlayerSettingsRows, EverySettingReadsBackAsWritten) {
  PlayerSettings s;
  s.musicVolume = 30;
  // Zero is a real volume and must come back as zero, not be taken for a setting that is absent.
  s.effectsVolume = 0;
  s.fullscreen = true;
  s.quality = QualityPreset::Low;
  s.tiltSensitivity = 150;
  s.ghost = false;
  s.firstPerson = true;
  ASSERT_EQ(s.bind(A::Jump, S::Key1, "J"), "");
  ASSERT_EQ(s.bind(A::Sprint, S::Key2, "RightShift"), "");
  ASSERT_EQ(s.bind(A::Camera, S::Pad, "X"), "");
  Log log;
  log.setConsole(false);
  // The settings go out as text rows and come back through the same reader that refuses bad rows,
  // so a value written in a form the reader does not accept shows up here as a difference or as a
  // logged line.
  EXPECT_EQ(PlayerSettings::fromRows(s.rows(), log), s);
  EXPECT_TRUE(log.captured().empty());
  EXPECT_EQ(PlayerSettings::fromRows({}, log), PlayerSettings()) << "a save without settings has the defaults";
}

// Each bad row is refused with one error line naming it, and its default used; the good rows
// beside it are kept.
TEST(PlayerSettingsRows, ABadRowIsRefusedAndItsDefaultUsed) {
  struct Case {
    const char* row;
    const char* value;
  };
  // The values probe the edges of each reader: 101 and -1 lie just outside the volume's range,
  // "50.5" starts like a whole number but is not one, and "99999999999999" does not fit a 32-bit
  // int and must be refused, not wrapped round. Names are matched by case, so "space" is not
  // "Space".
  const Case cases[] = {
      {"music_volume", "loud"},         {"music_volume", "101"},        {"music_volume", "-1"},
      {"music_volume", "50.5"},         {"music_volume", ""},           {"effects_volume", "99999999999999"},
      {"fullscreen", "yes"},            {"quality", "ultra"},           {"tilt_sensitivity", "10"},
      {"tilt_sensitivity", "250"},      {"ghost", "1"},                 {"camera", "overhead"},
      {"bind.Jump.Key1", "Escape"},     {"bind.Jump.Key1", ""},         {"bind.Jump.Key1", "space"},
      {"bind.Jump.Pad", "B"},           {"bind.Jump.Pad", ""},          {"bind.Sprint.Key2", "Nope"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " = '" + c.value + "'");
    Log log;
    log.setConsole(false);
    // Two good rows and one the settings do not know go in with every bad one. The single log line
    // expected below also means that the unknown row is passed over in silence.
    std::map<std::string, std::string> rows = {{"effects_volume", "40"}, {"ghost", "off"}, {"unknown_row", "x"}};
    // For the effects_volume and ghost cases this replaces the good row of the same name, which is
    // why the two checks on those rows are skipped then.
    rows[c.row] = c.value;
    const PlayerSettings s = PlayerSettings::fromRows(rows, log);
    // This must stop the test on failure, because the lines after it read the first entry.
    ASSERT_EQ(log.captured().size(), 1U);
    EXPECT_EQ(log.captured()[0].level, LogLevel::Error);
    EXPECT_NE(log.captured()[0].text.find(c.row), std::string::npos) << log.captured()[0].text;
    const PlayerSettings d;
    const std::string row = c.row;
    if (row != "effects_volume") {
      EXPECT_EQ(s.effectsVolume, 40) << "a good row beside it was lost";
    }
    if (row != "ghost") {
      EXPECT_FALSE(s.ghost) << "a good row beside it was lost";
    }
    // Comparing the written text lets one check serve numbers, switches and bindings alike. It
    // needs rows() to hold a row even for an empty second key, as for bind.Sprint.Key2, or at()
    // would throw.
    EXPECT_EQ(s.rows().at(row), d.rows().at(row)) << "the default is not used";
  }
}

// Rows each fine alone that bind one name twice: the first binding keeps it, only the later
// one is dropped (with a line naming both), and every other stored binding stands.
TEST(PlayerSettingsRows, ANameBoundTwiceDropsOnlyTheLaterBinding) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> rows;
    std::vector<std::pair<A, ActionBinding>> expect;
    const char* said;  // part of the one line
  };
  // "Later" is not the order of the map, which sorts by row name: bind.Camera.Pad comes before
  // bind.Jump.Pad there, yet Jump keeps X. An action with no stored row can clash too. With Jump
  // on LeftShift, Sprint's default is taken, and Sprint gets A, which is free only because
  // SteerLeft's second key was moved from A to Space.
  const Case cases[] = {
      {"a first key twice: the later takes its default",
       {{"bind.Jump.Key1", "J"}, {"bind.Sprint.Key1", "J"}, {"bind.Jump.Pad", "X"}, {"bind.Pause.Key1", "O"}},
       {{A::Jump, {"J", "", "X"}}, {A::Sprint, {"LeftShift", "", "RB"}}, {A::Pause, {"O", "", "Start"}}},
       "'bind.Sprint.Key1' = 'J' is bound already by 'bind.Jump.Key1'; 'LeftShift' is used"},
      {"a second key twice: the later is left empty",
       {{"bind.SteerLeft.Key2", "Q"}, {"bind.SteerRight.Key2", "Q"}},
       {{A::SteerLeft, {"Left", "Q", "DpadLeft"}}, {A::SteerRight, {"Right", "", "DpadRight"}}},
       "it is left without a key"},
      {"the later one's default taken too: the first free key",
       {{"bind.Jump.Key1", "LeftShift"}, {"bind.SteerLeft.Key2", "Space"}},
       {{A::SteerLeft, {"Left", "Space", "DpadLeft"}},
        {A::Jump, {"LeftShift", "", "A"}},
        {A::Sprint, {"A", "", "RB"}}},
       "'bind.Sprint.Key1' = 'LeftShift' is bound already by 'bind.Jump.Key1'; 'A' is used"},
      {"a gamepad button twice",
       {{"bind.Jump.Pad", "X"}, {"bind.Camera.Pad", "X"}, {"bind.Jump.Key1", "J"}},
       {{A::Jump, {"J", "", "X"}}, {A::Camera, {"V", "", "Y"}}},
       "'bind.Camera.Pad' = 'X' is bound already by 'bind.Jump.Pad'; 'Y' is used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log log;
    log.setConsole(false);
    const PlayerSettings s = PlayerSettings::fromRows(c.rows, log);
    ASSERT_EQ(log.captured().size(), 1U);
    EXPECT_NE(log.captured()[0].text.find(c.said), std::string::npos) << log.captured()[0].text;
    for (const auto& [action, binding] : c.expect) {
      EXPECT_EQ(s.binding(action), binding) << actionName(action);
    }
    // Whatever was dropped, no name is bound twice and every action keeps a key and a button.
    std::set<std::string> keys;
    std::set<std::string> pads;
    // Counts every key put into the set. The set keeps a repeated name once, so a key bound twice
    // leaves it smaller than this count.
    std::size_t keyCount = 0;
    for (A a : kGameActions) {
      const ActionBinding& b = s.binding(a);
      EXPECT_FALSE(b.key1.empty());
      EXPECT_FALSE(b.pad.empty());
      keys.insert(b.key1);
      keyCount += 1;
      // Empty second keys are left out of both the set and the count, since they would fall
      // together and look like a clash.
      if (!b.key2.empty()) {
        keys.insert(b.key2);
        keyCount += 1;
      }
      pads.insert(b.pad);
    }
    EXPECT_EQ(keys.size(), keyCount);
    // Each action has exactly one button, so as many different buttons as actions means that none
    // is shared.
    EXPECT_EQ(pads.size(), kGameActions.size());
  }
}

// The stored clash stays in the storage until the player changes something; then what the
// game uses is written, and "Defaults" writes the defaults even where memory held them.
TEST(Preferences, AStoredClashIsWrittenOverByTheNextChangeAndDefaultsWritesTheDefaults) {
  Log log;
  log.setConsole(false);
  const std::map<std::string, std::string> clash = {
      {"bind.Jump.Key1", "LeftShift"}, {"bind.Sprint.Key1", "LeftShift"}, {"music_volume", "70"}};
  auto storage = std::make_unique<MemorySettingsStorage>(clash);
  // Taken before the storage is moved into Preferences, which owns it from then on. The reference
  // lets the test watch what is written, and holds only while that object lives.
  MemorySettingsStorage& stored = *storage;
  Preferences p(std::move(storage), log);
  EXPECT_EQ(p.get().binding(A::Jump).key1, "LeftShift") << "the player's own binding was dropped";
  EXPECT_EQ(stored.stored(), clash) << "nothing is written before a change";
  p.change([](PlayerSettings& s) { s.restoreDefaultBindings(); });
  const auto defaults = PlayerSettings().rows();
  // Only binding rows present in the storage are compared here. Reading the storage afresh at the
  // end covers those that are absent, which must come out as defaults as well.
  for (const auto& [row, text] : stored.stored()) {
    if (row.starts_with("bind.")) {
      EXPECT_EQ(text, defaults.at(row)) << row;
    }
  }
  EXPECT_EQ(stored.stored().at("music_volume"), "70");
  Preferences again(std::make_unique<MemorySettingsStorage>(stored.stored()), log);
  EXPECT_EQ(again.get().bindings, PlayerSettings::defaultBindings());
}

TEST(Preferences, ReadsTheStorageAndWritesOnlyWhatChanged) {
  Log log;
  log.setConsole(false);
  auto storage = std::make_unique<MemorySettingsStorage>(std::map<std::string, std::string>{{"music_volume", "70"}});
  MemorySettingsStorage& stored = *storage;
  Preferences p(std::move(storage), log);
  EXPECT_EQ(p.get().musicVolume, 70);
  const int before = p.revision();
  // A change counts by its result, not by the call: setting 70 over 70 must leave both the
  // revision and the storage alone.
  p.change([](PlayerSettings& s) { s.musicVolume = 70; });
  EXPECT_EQ(p.revision(), before) << "nothing changed, nothing written";
  EXPECT_EQ(stored.stored().size(), 1U);
  // P is Pause's first key, so this one call alters two actions. The revision still rises by one,
  // while both rows are written and no untouched setting joins them.
  p.change([](PlayerSettings& s) { EXPECT_EQ(s.bind(A::Jump, S::Key1, "P"), ""); });
  EXPECT_EQ(p.revision(), before + 1);
  EXPECT_EQ(stored.stored(), (std::map<std::string, std::string>{
                                 {"music_volume", "70"}, {"bind.Jump.Key1", "P"}, {"bind.Pause.Key1", "Space"}}));
}

// The machine's choice of quality holds only where the player has stored none, is never
// written, and gives way for good once the player picks.
TEST(Preferences, TheMachinesQualityStandsInOnlyForAChoiceNeverMade) {
  // `taken` is what suggestQuality returns, and `quality` is what the settings read afterwards.
  struct Case {
    const char* what;
    std::map<std::string, std::string> rows;
    bool taken;
    QualityPreset quality;
  };
  // With low stored, the quality is Low whether or not the suggestion is used, so only the
  // returned value and the revision tell the two apart. A refused row counts as no choice made.
  const Case cases[] = {
      {"nothing stored", {}, true, QualityPreset::Low},
      {"other settings stored", {{"music_volume", "70"}}, true, QualityPreset::Low},
      {"high stored", {{"quality", "high"}}, false, QualityPreset::High},
      {"low stored", {{"quality", "low"}}, false, QualityPreset::Low},
      {"a refused row", {{"quality", "ultra"}}, true, QualityPreset::Low},
  };
  for (const Case& c : cases) {
    Log log;
    log.setConsole(false);
    auto storage = std::make_unique<MemorySettingsStorage>(c.rows);
    MemorySettingsStorage& stored = *storage;
    Preferences p(std::move(storage), log);
    const int before = p.revision();
    EXPECT_EQ(p.suggestQuality(QualityPreset::Low), c.taken) << c.what;
    EXPECT_EQ(p.get().quality, c.quality) << c.what;
    EXPECT_EQ(p.revision() != before, c.taken) << c.what << ": applied as a change";
    EXPECT_EQ(stored.stored(), c.rows) << c.what << ": nothing written";
  }

  Log log;
  log.setConsole(false);
  auto storage = std::make_unique<MemorySettingsStorage>();
  MemorySettingsStorage& stored = *storage;
  Preferences p(std::move(storage), log);
  ASSERT_TRUE(p.suggestQuality(QualityPreset::Low));
  // The settings in memory now hold the suggested Low, and a change to the volume must not carry
  // it into the storage as if the player had chosen it.
  p.change([](PlayerSettings& s) { s.musicVolume = 40; });
  EXPECT_EQ(stored.stored().count("quality"), 0U) << "another change leaves the quality unwritten";
  p.change([](PlayerSettings& s) { s.quality = QualityPreset::High; });
  EXPECT_EQ(stored.stored().at("quality"), "high");
  EXPECT_FALSE(p.suggestQuality(QualityPreset::Low)) << "the player's pick stands";
  EXPECT_EQ(p.get().quality, QualityPreset::High);
}

TEST(Preferences, TheQualityInForceIsWhatIsShownAndLogged) {
  // A refused row names the default that runs: the machine's own, Low on a CPU-drawn picture.
  for (const QualityPreset machine : {QualityPreset::Low, QualityPreset::High}) {
    Log log;
    log.setConsole(false);
    // The third argument is the quality used where the storage gives none that can be read.
    Preferences p(std::make_unique<MemorySettingsStorage>(std::map<std::string, std::string>{{"quality", "ultra"}}),
                  log, machine);
    const std::string name = machine == QualityPreset::Low ? "low" : "high";
    ASSERT_EQ(log.captured().size(), 1U);
    // The whole line is compared, so any change to its wording has to be made here too.
    EXPECT_EQ(log.captured()[0].text, "settings: 'quality' = 'ultra' is not low or high; the default " + name + " is used");
    EXPECT_EQ(p.quality(), machine);
  }

  // The command line's quality is in force for the run, shown and kept to, never written; a
  // pick on the options screen replaces it and is written even where it matches the store.
  Log log;
  log.setConsole(false);
  auto storage = std::make_unique<MemorySettingsStorage>(std::map<std::string, std::string>{{"quality", "high"}});
  MemorySettingsStorage& stored = *storage;
  Preferences p(std::move(storage), log);
  // From here two answers differ: quality() gives the held Low, while get() still gives the stored
  // High.
  p.holdQuality(QualityPreset::Low);
  EXPECT_EQ(p.quality(), QualityPreset::Low);
  EXPECT_EQ(p.get().quality, QualityPreset::High) << "the stored settings are left as they are";
  p.change([](PlayerSettings& s) { s.musicVolume = 40; });
  EXPECT_EQ(p.quality(), QualityPreset::Low) << "another change leaves the held quality";
  EXPECT_EQ(stored.stored().at("quality"), "high");
  const int before = p.revision();
  // The callback has to be handed the quality in force, Low, for the flip to give High. Handed the
  // stored High, it would give Low, the very quality the player meant to leave.
  p.change([](PlayerSettings& s) { s.quality = s.quality == QualityPreset::High ? QualityPreset::Low : QualityPreset::High; });
  EXPECT_EQ(p.quality(), QualityPreset::High) << "the pick flips what was in force";
  // The pick equals what the storage already holds, so the text there reads the same before and
  // after. The higher revision is what shows that it was taken as a change.
  EXPECT_GT(p.revision(), before);
  EXPECT_EQ(stored.stored().at("quality"), "high");
}

}  // namespace
}  // namespace gallop
