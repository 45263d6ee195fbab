#include "content/menu_scene.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "content/control_help.h"
#include "content/game_scenes.h"
#include "content/horse_rig.h"
#include "content/meshes.h"
#include "content/race_parts.h"
#include "content/race_sounds.h"
#include "content/settings_screen.h"
#include "content/sounds.h"
#include "menu/level_select.h"
#include "menu/menu_manager.h"
#include "menu/move_around.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "content/ui_builder.h"
#include "content/ui_style.h"
#include "platform/world.h"
#include "race/records.h"

namespace gallop {

namespace {

using namespace ui_style;


const Color kDim = Color::fromHex("#00000099");
const Color kNone = Color::clear();

using namespace text_style;

MeshRef share(Mesh m) { return std::make_shared<const Mesh>(std::move(m)); }

// The paddock the garage horse stands in; made once per process like the race meshes.
struct PaddockMeshes {
  MeshRef ground, rail;
};
const PaddockMeshes& paddockMeshes() {
  static const PaddockMeshes meshes{share(planeMesh(80.0F, 8.0F)),
                                    share(boxMesh({14.0F, 0.15F, 0.15F}, {0, 1.1F, 0}, "rail"))};
  return meshes;
}

void addProp(SceneObject& parent, std::string name, const MeshRef& mesh, const MaterialRef& material,
             Vec3 position, float yawDegrees = 0.0F) {
  SceneObject& o = parent.createChild(std::move(name));
  o.transform().setLocalPosition(position);
  o.transform().setLocalRotation(angleAxis(yawDegrees, kUp));
  o.add<Renderer>(RendererKind::Mesh, mesh, material);
}

SceneObject& camera(World& world, std::string name, Vec3 position, Vec3 target, float depth, bool shown) {
  SceneObject& o = world.createObject(std::move(name));
  o.transform().setPosition(position);
  o.transform().setRotation(lookRotation(target - position, kUp));
  Camera& cam = o.add<Camera>();
  cam.depth = depth;
  cam.fieldOfView = 50.0F;
  cam.clearColor = Color::fromHex("#87ceeb");
  o.setActive(shown);
  return o;
}

AudioSource& music(World& world, std::string name, bool playing) {
  AudioSource& source = world.createObject(std::move(name)).add<AudioSource>();
  source.clip = menuMusicClip();
  source.category = AudioCategory::Music;
  source.loop = true;
  source.playOnAwake = playing;
  return source;
}

// The main menu: title, the race and garage buttons, settings, the store pages, quit, and
// the carousel of riding tips.
void buildMainMenu(UiBuilder& ui, SceneObject& canvas, MenuManager& m, MoveAround*& carouselOut) {
  MenuManager* mm = &m;
  m.MainmenuPanel = &UiBuilder::panel(canvas, "MainmenuPanel", "menu_background", kNone, true);
  SceneObject& p = *m.MainmenuPanel;
  UiBuilder::label(p, "Title", "Gallop", kTop, {0, -105}, {760, 170}, kTitle.sized(140));
  UiBuilder::label(p, "Subtitle", "Jump the hurdles, beat the field", kTop, {0, -280}, {900, 56}, kBody);

  ui.button(p, "Start", "Start", kCenter, {-380, 70}, {500, 140}, runs(mm->world(), {UiVerb::Menu, "Start"}), "button",
            kButton.sized(64));
  ui.button(p, "Gerage", "Garage", kCenter, {-380, -100}, {500, 120}, runs(mm->world(), {UiVerb::Menu, "Gerage"}));
  ui.button(p, "Setting", "Settings", kCenter, {-510, -250}, {240, 120}, runs(mm->world(), {UiVerb::Menu, "Setting"}, [mm] { mm->settingOn(); }));
  ui.button(p, "Options", "Options", kCenter, {-250, -250}, {240, 120}, runs(mm->world(), {UiVerb::Settings, "Open"}));
  ui.button(p, "Rate", "Rate", kBottom, {-420, 50}, {360, 100}, runs(mm->world(), {UiVerb::Menu, "Rate"}), "button",
            kButton.sized(42));
  ui.button(p, "More", "More games", kBottom, {0, 50}, {360, 100}, runs(mm->world(), {UiVerb::Menu, "More"}), "button",
            kButton.sized(42));
  ui.button(p, "Privacy", "Privacy", kBottom, {420, 50}, {360, 100}, runs(mm->world(), {UiVerb::Menu, "Privacy"}), "button",
            kButton.sized(42));
  Button& quit = ui.button(p, "Quit", "Quit", kTopLeft, {40, -40}, {220, 100}, runs(mm->world(), {UiVerb::Menu, "Quit"}),
                           "button", kButton.sized(42));
  if (!mm->world().app().quittable()) quit.object().setActive(false);

  // Three tip cards, one shown at a time.
  SceneObject& carousel = UiBuilder::widget(p, "Carousel", kCenter, {420, -90}, {720, 420});
  carousel.add<Image>().sprite = "card_frame";
  MoveAround& move = carousel.add<MoveAround>();
  carouselOut = &move;
  struct Tip {
    const char* name;
    const char* icon;
    const char* title;
    const char* line;
  };
  const Tip tips[] = {
      {"Car1", "icon_tilt", "Steer", "Tilt the phone or hold the arrow buttons to keep to the track."},
      {"Car2", "icon_stamina", "Sprint", "Hold Sprint to gallop faster while your stamina lasts. Apples refill it."},
      {"Car3", "hurdle", "Jump", "Tap Jump just before a hurdle. Knocked hurdles do not count."},
  };
  SceneObject* cards[3] = {};
  // The lines name the controls of the device in use (the wording above is the phone's).
  TipCards& lines = carousel.add<TipCards>();
  Text** lineOf[3] = {&lines.steer, &lines.sprint, &lines.jump};
  for (int i = 0; i < 3; ++i) {
    SceneObject& card = carousel.createChild(tips[i].name);
    card.add<RectLayout>().stretch(20.0F);
    UiBuilder::image(card, "Icon", tips[i].icon, kTop, {0, -20}, {110, 110}, i == 1 ? kGold : Color::white());
    UiBuilder::label(card, "Title", tips[i].title, kTop, {0, -118}, {560, 80}, kHeading.sized(60));
    *lineOf[i] = &UiBuilder::label(card, "Line", tips[i].line, kBottom, {0, 16}, {560, 150}, kBody.sized(40));
    card.setActive(i == 0);
    cards[i] = &card;
  }
  move.Car1 = cards[0];
  move.Car2 = cards[1];
  move.Car3 = cards[2];
  MoveAround* mv = &move;
  // The left arrow turns toward the third card, the right arrow back toward the first.
  move.LeftArrow = &ui.iconButton(carousel, "LeftArrow", "icon_left", kMiddleLeft, {-60, 0}, {110, 110},
                                  [mv] { mv->arrowleft(); }, "arrow_left")
                        .object();
  move.RightArrow = &ui.iconButton(carousel, "RightArrow", "icon_right", kMiddleRight, {60, 0}, {110, 110},
                                   [mv] { mv->arrowright(); }, "arrow_right")
                         .object();
  move.RightArrow->setActive(false);  // the first card has nothing to its right
}

// The settings: the sound switch (every effect) and the music switch, each an icon button
// whose sprite MenuManager sets, with its name beside it.
void buildSettings(UiBuilder& ui, SceneObject& canvas, MenuManager& m) {
  MenuManager* mm = &m;
  m.settingPanel = &UiBuilder::panel(canvas, "settingPanel", "dim", kDim, false);
  SceneObject& w = UiBuilder::window(*m.settingPanel, "Window", {0, 0}, {900, 640});
  UiBuilder::label(w, "Title", "Settings", kTop, {0, -40}, {700, 100}, kHeading);
  m.soundSP = {"SoundOff", "SoundOn"};
  m.MusicSp = {"MusicOff", "MusicOn"};
  m.soundBtn = &ui.button(w, "Sound", "", kCenter, {-160, 75}, {150, 150}, [mm] { mm->SoundONOff(); }, "SoundOn")
                    .object();
  UiBuilder::label(w, "SoundLabel", "Sound", kCenter, {110, 75}, {300, 100}, kBody.sized(52).aligned(TextAlign::Left));
  m.soundBtn2 = &ui.button(w, "Music", "", kCenter, {-160, -95}, {150, 150}, [mm] { mm->musicONOFF(); }, "MusicOn")
                     .object();
  UiBuilder::label(w, "MusicLabel", "Music", kCenter, {110, -95}, {300, 100}, kBody.sized(52).aligned(TextAlign::Left));
  ui.button(w, "Close", "Close", kBottom, {0, 40}, {320, 100}, runs(mm->world(), {UiVerb::Back}, [mm] { mm->settingOff(); }));
}

void buildQuit(UiBuilder& ui, SceneObject& canvas, MenuManager& m) {
  MenuManager* mm = &m;
  m.quitPanel = &UiBuilder::panel(canvas, "quitPanel", "dim", kDim, false);
  SceneObject& w = UiBuilder::window(*m.quitPanel, "Window", {0, 0}, {900, 460});
  UiBuilder::label(w, "Question", "Leave the stables and quit Gallop?", kTop, {0, -60}, {800, 160},
                   kBody.sized(56));
  ui.button(w, "Yes", "Yes", kBottom, {-200, 50}, {300, 110}, runs(mm->world(), {UiVerb::Menu, "Yes"}));
  ui.button(w, "No", "No", kBottom, {200, 50}, {300, 110}, runs(mm->world(), {UiVerb::Back}));
}

// The garage: the horse stands in the 3D paddock behind a see-through panel; its card names
// it and carries its price.
void buildGarage(UiBuilder& ui, SceneObject& canvas, MenuManager& m, const std::vector<GarageHorse>& horses) {
  MenuManager* mm = &m;
  m.geragePanel = &UiBuilder::panel(canvas, "geragePanel", "garage_overlay", kNone, false);
  SceneObject& p = *m.geragePanel;
  UiBuilder::label(p, "Title", "Choose your horse", kTop, {0, -110}, {700, 100}, kHeading);
  ui.button(p, "Back", "Back", kTopLeft, {40, -40}, {220, 100}, runs(mm->world(), {UiVerb::Back}), "button",
            kButton.sized(42));
  ui.iconButton(p, "Prev", "icon_left", kMiddleLeft, {60, 60}, {160, 160}, runs(mm->world(), {UiVerb::Menu, "Prev"}),
                "arrow_left");
  ui.iconButton(p, "Next", "icon_right", kMiddleRight, {-60, 60}, {160, 160}, runs(mm->world(), {UiVerb::Menu, "Next"}),
                "arrow_right");

  for (std::size_t i = 0; i < horses.size(); ++i) {
    const std::string n = std::to_string(i);
    // Low and flat, so the horse stands whole above it, hooves and all.
    SceneObject& card = UiBuilder::widget(p, "HorseDetails" + n, kBottom, {0, 168}, {960, 222});
    card.add<Image>().sprite = "card_frame";
    UiBuilder::label(card, "Name", horses[i].name, kTop, {0, -10}, {800, 64}, kHeading.sized(52));
    UiBuilder::label(card, "Line", horses[i].line, kTop, {0, -76}, {900, 80}, kBody.sized(34));
    // The price sits on the card, so only the shown horse's price is up. The first horse is
    // every player's own from the start.
    const TextStyle priceStyle = kValue.sized(46).aligned(TextAlign::Left);
    Text& price = UiBuilder::label(card, "HorsePrice" + n, i == 0 ? "Owned" : std::to_string(MenuManager::kHorsePrice),
                                   kBottom, i == 0 ? Vec2{0, 10} : Vec2{30, 10}, {200, 56},
                                   i == 0 ? priceStyle.aligned(TextAlign::Center) : priceStyle);
    if (i != 0) UiBuilder::image(price.object(), "Coin", "coin", kMiddleLeft, {-62, 0}, {50, 50});
    // Shown in the price's place once the horse is bought.
    UiBuilder::label(card, "Owned", "Owned", kBottom, {0, 10}, {200, 56}, priceStyle.aligned(TextAlign::Center))
        .object()
        .setActive(false);
    card.setActive(false);
    m.horseDetails.push_back(&card);
    m.horsePrices.push_back(&price.object());
    m.horseMat.push_back(horses[i].skin);
  }

  m.buyBtn = &ui.button(p, "Buy", "Buy", kBottom, {0, 36}, {380, 112}, runs(mm->world(), {UiVerb::Menu, "Buy"}), "video_button")
                  .object();
  m.buyBtn->setActive(false);  // the first horse shows first, and it is always owned
  m.selectBtn =
      &ui.button(p, "SelectHorse", "Select", kBottom, {0, 36}, {380, 112}, runs(mm->world(), {UiVerb::Menu, "SelectHorse"}))
           .object();

  // Drawn last in the garage so it shows over the card; it takes no taps.
  SceneObject& notice = UiBuilder::widget(p, "NotEnoughCoins", kCenter, {0, 120}, {860, 170});
  notice.add<Image>().sprite = "notice";
  UiBuilder::label(notice, "Text", "Not enough coins! Win races or watch a video for +500.", kCenter, {0, 0},
                   {800, 140}, kBody.sized(46));
  notice.setActive(false);
  m.necc = &notice;
}

// A line that shows for a moment and goes (a locked level saying why).
class TimedNotice : public Component {
 public:
  Text* text = nullptr;
  void say(std::string line) {
    if (!text) return;
    text->text = std::move(line);
    left_ = kSeconds;
    text->object().setActive(true);
  }
  void update() override {
    if (left_ <= 0.0) return;
    left_ -= world().time().unscaledDeltaTime();
    if (left_ <= 0.0 && text) text->object().setActive(false);
  }

 private:
  static constexpr double kSeconds = 2.5;
  double left_ = 0.0;
};

// The level list: twenty buttons in a scroll view, five to a row. Child 0 of a button is its
// number, child 1 the lock, child 2 the marker of the newest or chosen level.
void buildLevelList(UiBuilder& ui, SceneObject& canvas, MenuManager& m) {
  MenuManager* mm = &m;
  m.levelPanel = &UiBuilder::panel(canvas, "levelPanel", "level_background", kDim, false);
  SceneObject& p = *m.levelPanel;
  UiBuilder::label(p, "Title", "Select a level", kTop, {0, -108}, {700, 86}, kHeading.sized(64));
  ui.button(p, "Back", "Back", kTopLeft, {40, -40}, {220, 100}, runs(mm->world(), {UiVerb::Back}), "button",
            kButton.sized(42));

  // Under the list: why a locked level does not open.
  TimedNotice* notice = &p.add<TimedNotice>();
  notice->text = &UiBuilder::label(p, "LockedNotice", "Finish the level before", kBottom, {0, 24}, {1100, 70}, kBody.sized(46).with(kGold));
  notice->text->object().setActive(false);

  SceneObject& view = UiBuilder::widget(p, "LevelScroll", kCenter, {0, -50}, {1420, 780});
  view.add<Image>().sprite = "scroll_view";
  SceneObject& viewport = view.createChild("Viewport");
  viewport.add<RectLayout>().stretch(20.0F);
  m.levels = &viewport.createChild("Levels");
  m.levels->add<RectLayout>().stretch();
  for (int level = 1; level <= kLevelCount; ++level) {
    const int col = (level - 1) % 5;
    const int row = (level - 1) / 5;
    Button& b = ui.button(*m.levels, "Level" + std::to_string(level), "", kCenter,
                          {-520.0F + 260.0F * static_cast<float>(col), 270.0F - 180.0F * static_cast<float>(row)},
                          {210, 150}, runs(mm->world(), {UiVerb::Level, "", level}), "level_button");
    b.interactable = false;  // LevelsUnlock opens the levels up to the player's progress
    if (level > 1) {
      b.onLockedClick = [notice, level] {
        notice->say("Finish level " + std::to_string(level - 1) + " to unlock");
      };
    }
    SceneObject& o = b.object();
    UiBuilder::label(o, "Number", std::to_string(level), kCenter, {0, 4}, {200, 140}, kHeading.sized(76).with(kInk));
    // The lock sits in the tile's corner, clear of the number, so both read.
    UiBuilder::image(o, "Lock", "lock", kTopRight, {-8, -8}, {54, 54});
    UiBuilder::image(o, "Marker", "marker", kBottom, {0, -10}, {180, 24}).object().setActive(false);
  }
  SceneObject& bar = UiBuilder::widget(view, "Scrollbar", kMiddleRight, {-10, 0}, {30, 740});
  bar.add<Image>().sprite = "scrollbar";
  m.LevelSlider = &bar.add<Scrollbar>();
  // All twenty tiles fit the view, so there is nothing to scroll: a bar that moves nothing
  // would only mislead. The menu still keeps its position.
  bar.setActive(false);
}

// The chosen level's goals, each value beside its caption; LevelDetails fills the values.
LevelDetails& buildDetails(UiBuilder& ui, SceneObject& canvas, MenuManager& m, Button*& start) {
  MenuManager* mm = &m;
  m.leveldetails = &UiBuilder::panel(canvas, "leveldetails", "dim", kDim, false);
  LevelDetails& details = m.leveldetails->add<LevelDetails>();
  SceneObject& w = UiBuilder::window(*m.leveldetails, "Window", {0, 0}, {1000, 840});
  UiBuilder::label(w, "Title", "Race details", kTop, {0, -30}, {800, 100}, kHeading);
  struct Row {
    const char* caption;
    Text** field;
  };
  const Row rows[] = {{"Level", &details.level},
                      {"Rank", &details.rank},
                      {"Hurdles", &details.barriers},
                      {"Opponents", &details.opponent},
                      {"Laps", &details.laps}};
  float y = 240.0F;
  for (const Row& row : rows) {
    UiBuilder::label(w, std::string(row.caption) + "Caption", row.caption, kCenter, {-170, y}, {420, 80},
                     kBody.sized(50).aligned(TextAlign::Right));
    *row.field = &UiBuilder::label(w, row.caption, "-", kCenter, {230, y}, {240, 80},
                                   kValue.sized(56).aligned(TextAlign::Left));
    if (row.field == &details.opponent) {
      // Under the count, who they are.
      details.field = &UiBuilder::label(w, "OpponentNames", "-", kCenter, {0, y - 62.0F}, {940, 36}, kSmall.sized(30));
      y -= 40.0F;
    }
    y -= 90.0F;
  }
  // The player's records on this level, under its goals.
  m.leveldetails->add<LevelRecordLine>().line =
      &UiBuilder::label(w, "Record", "No record yet", kCenter, {0, y + 23.0F}, {940, 42}, kSmall.sized(34).with(kGold));
  // Start is the screen's main button, a little wider than Back: the first Enter on the
  // keyboard or A on a gamepad picks it, as a player reading the details means to race.
  start = &ui.button(w, "Play", "Start", kBottom, {180, 40}, {340, 110}, runs(mm->world(), {UiVerb::StartLevel}),
                     "video_button");
  ui.button(w, "Back", "Back", kBottom, {-170, 40}, {320, 110}, runs(mm->world(), {UiVerb::Back}));
  return details;
}

void buildLoading(SceneObject& canvas, MenuManager& m) {
  m.loadingPanel = &UiBuilder::panel(canvas, "loadingPanel", "loading_background", Color::fromHex("#3a2718"), false);
  UiBuilder::image(*m.loadingPanel, "Horseshoe", "horseshoe", kCenter, {0, 200}, {160, 160}, kGold);
  UiBuilder::label(*m.loadingPanel, "Text", "Loading...", kCenter, {0, 40}, {900, 140}, kTitle.sized(110));
  UiBuilder::label(*m.loadingPanel, "Tip", "Clear your hurdles and finish within the target rank.", kCenter,
                   {0, -100}, {1400, 80}, kBody);
}

// The coins and the rewarded-video button stay up over the menu, garage and level list, so the
// balance is in sight when buying a horse.
void buildCoinBar(UiBuilder& ui, SceneObject& canvas, MenuManager& m) {
  MenuManager* mm = &m;
  SceneObject& bar = UiBuilder::widget(canvas, "CoinBar", kTopRight, {-40, -40}, {600, 100});
  UiBuilder::image(bar, "Back", "progress", kMiddleLeft, {30, 0}, {360, 76});
  UiBuilder::image(bar, "Coin", "coin", kMiddleLeft, {0, 0}, {96, 96});
  m.cointext = &UiBuilder::label(bar, "Coins", "0", kMiddleLeft, {110, 0}, {250, 90},
                                 kValue.sized(56).aligned(TextAlign::Left));
  ui.button(bar, "Reward", "+500", kMiddleRight, {0, 0}, {220, 100}, [mm] { mm->Reward(); }, "video_button",
            kButton.sized(46));
}

}  // namespace

std::vector<GarageHorse> garageHorses() {
  const auto& skins = raceAssets().horseSkins;
  const char* names[] = {"Chestnut", "Midnight", "Palomino", "Dapple Grey"};
  const char* lines[] = {
      "A steady chestnut with a big heart; never refuses a hurdle.",
      "Black as night and quick off the line.",
      "A golden sprinter who loves the long straights.",
      "The wise old grey: calm in a crowded field.",
  };
  std::vector<GarageHorse> horses;
  for (std::size_t i = 0; i < skins.size() && i < 4; ++i) horses.push_back({skins[i], names[i], lines[i]});
  return horses;
}

MenuSceneParts buildMenuScene(World& world, const std::vector<GarageHorse>& horses, const LevelSet* levels) {
  MenuSceneParts parts;
  SceneObject& root = world.createObject("MenuManager");
  MenuManager& m = root.add<MenuManager>();
  parts.menu = &m;

  // The paddock: ground, a rail and a hurdle behind the garage horse.
  const RaceAssets& assets = raceAssets();
  const PaddockMeshes& meshes = paddockMeshes();
  SceneObject& paddock = world.createObject("Paddock");
  addProp(paddock, "Ground", meshes.ground, assets.sidetrack1, {0, 0, 0});
  addProp(paddock, "Rail", meshes.rail, assets.fence, {0, 0, 6});
  addProp(paddock, "Hurdle", assets.hurdleMesh, assets.hurdle, {-4, 0, 3}, 20.0F);
  paddock.add<Environment>();
  SceneObject& sun = paddock.createChild("Sun");
  sun.transform().setEulerAngles({45.0F, -40.0F, 0.0F});
  sun.add<Light>();

  // The garage horse, side on to the garage camera, saddled; its skinned barrel is the coat
  // the garage changes and the other parts follow.
  m.playerHorse = &world.createObject("GarageHorse");
  m.playerHorse->transform().setRotation(angleAxis(90.0F, kUp));
  HorseLook look = assets.playerLook;
  look.coat = horses.empty() ? MaterialRef{} : horses.front().skin;
  const HorseRigParts rig = buildShowHorse(*m.playerHorse, look, false);
  parts.horseSkin = rig.body->get<Renderer>();

  // The menu camera looks at the horse three-quarters from the front, so it stands whole in
  // the room between the buttons and the tip cards at every window shape (the canvas keeps
  // its height, and so do the horse's place and size next to its centre).
  m.menucam = &camera(world, "MenuCamera", {9.9F, 2.2F, -3.0F}, {0.0F, 1.2F, 0.45F}, 0.0F, true);
  // The garage camera frames the whole horse in the room between the title and the card.
  m.geragecam = &camera(world, "GarageCamera", {0.0F, 1.1F, -6.1F}, {0.0F, 0.72F, 0.0F}, 1.0F, false);

  m.MainMenusound = &music(world, "MainMenusound", true);
  // The second track has no tune of its own yet; it stays quiet but follows the music switch.
  m.MainMenusound2 = &music(world, "MainMenusound2", false);

  AudioSource& click = world.createObject("ButtonClick").add<AudioSource>();
  click.clip = clickClip();
  // Coins ring when the balance changes (a rewarded ad's coins, a horse bought).
  AudioSource& coin = world.createObject("Coin").add<AudioSource>();
  coin.clip = coinClip();
  world.createObject("CoinSound").add<CoinSound>().coin = &coin;

  SceneObject& canvas = world.createObject("Canvas");
  canvas.add<UiCanvas>();
  UiBuilder ui(&click);
  // Scene order is drawing order: the coin bar over the full-screen panels, the dimmed
  // windows over the coin bar, and the loading screen over everything.
  buildMainMenu(ui, canvas, m, parts.carousel);
  buildGarage(ui, canvas, m, horses);
  buildLevelList(ui, canvas, m);
  buildCoinBar(ui, canvas, m);
  buildSettings(ui, canvas, m);
  buildQuit(ui, canvas, m);
  buildSettingsScreen(world, ui, canvas, *m.MainmenuPanel);
  parts.details = &buildDetails(ui, canvas, m, parts.startButton);
  if (levels) {
    for (const LevelData& level : levels->levels) {
      LevelField f;
      f.laps = level.laps;
      for (const OpponentData& o : level.opponents) f.opponents.push_back(o.name);
      parts.details->fields.push_back(std::move(f));
    }
  }
  buildLoading(canvas, m);
  return parts;
}

void buildMenuScene(World& world, const GameContent& content) {
  buildMenuScene(world, garageHorses(), &content.levels);
}

}  // namespace gallop
