#include "support/menu_fixture.h"

#include <algorithm>

#include "platform/audio.h"
#include "platform/settings.h"
#include "race/race_controller.h"
#include "track/finish_line.h"

namespace gallop::testing {

namespace {

SceneObject& panel(World& world, SceneObject& canvas, const std::string& name, bool shown) {
  SceneObject& o = world.createObject(name, &canvas);
  o.add<Image>().sprite = name;
  o.setActive(shown);
  return o;
}

Button& button(World& world, SceneObject& parent, const std::string& name, std::function<void()> click) {
  SceneObject& o = world.createObject(name, &parent);
  o.add<Image>().sprite = "button";
  Button& b = o.add<Button>();
  b.onClick = std::move(click);
  return b;
}

Text& label(World& world, SceneObject& parent, const std::string& name) {
  return world.createObject(name, &parent).add<Text>();
}

std::shared_ptr<const AudioClip> musicClip(const std::string& name) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->samples.assign(2205, 0);
  return clip;
}

Settings menuSettings() {
  Settings s = adsTestSettings();
  s.pages.store_page = kStorePage;
  s.pages.developer_page = kDeveloperPage;
  s.pages.privacy_page = kPrivacyPage;
  return s;
}

}  // namespace

SceneObject* MenuSceneRefs::levelButton(int level) const {
  return menu && menu->levels && level >= 1 ? menu->levels->child(static_cast<std::size_t>(level - 1))
                                            : nullptr;
}
SceneObject* MenuSceneRefs::lockIcon(int level) const {
  SceneObject* b = levelButton(level);
  return b ? b->child(1) : nullptr;
}
SceneObject* MenuSceneRefs::marker(int level) const {
  SceneObject* b = levelButton(level);
  return b ? b->child(2) : nullptr;
}
bool MenuSceneRefs::levelOpen(int level) const {
  SceneObject* b = levelButton(level);
  return b && b->get<Button>() && b->get<Button>()->interactable;
}

MenuSceneRefs buildMenuScene(World& world, int horses) {
  MenuSceneRefs refs;
  SceneObject& root = world.createObject("MenuManager");
  MenuManager& m = root.add<MenuManager>();
  refs.menu = &m;

  // Cameras: the menu camera looks at the menu, the garage camera at the garage horse.
  m.menucam = &world.createObject("MenuCamera");
  m.menucam->add<Camera>();
  m.geragecam = &world.createObject("GarageCamera");
  m.geragecam->add<Camera>().depth = 1.0F;
  m.geragecam->setActive(false);

  // The garage horse, its skinned body on a child.
  m.playerHorse = &world.createObject("GarageHorse");
  SceneObject& body = world.createObject("Body", m.playerHorse);
  refs.horseSkin = &body.add<Renderer>(RendererKind::Skinned);
  for (int i = 0; i < horses; ++i) {
    refs.skins.push_back(makeMaterial("HorseSkin" + std::to_string(i)));
    m.horseMat.push_back(refs.skins.back());
  }
  refs.horseSkin->setMaterial(refs.skins.empty() ? nullptr : refs.skins.front());

  m.MainMenusound = &world.createObject("MainMenusound").add<AudioSource>();
  m.MainMenusound2 = &world.createObject("MainMenusound2").add<AudioSource>();
  for (AudioSource* music : {m.MainMenusound, m.MainMenusound2}) {
    music->clip = musicClip(music->object().name());
    music->loop = true;
    music->playOnAwake = true;
  }

  SceneObject& canvas = world.createObject("Canvas");
  canvas.add<UiCanvas>();
  MenuManager* mm = &m;

  // Main menu.
  m.MainmenuPanel = &panel(world, canvas, "MainmenuPanel", true);
  m.cointext = &label(world, *m.MainmenuPanel, "Coins");
  for (const char* command : {"Start", "Gerage", "Quit", "Rate", "More", "Privacy"}) {
    button(world, *m.MainmenuPanel, command, [mm, command] { mm->MenuFunc(command); });
  }
  button(world, *m.MainmenuPanel, "Setting", [mm] {
    mm->MenuFunc("Setting");
    mm->settingOn();
  });
  button(world, *m.MainmenuPanel, "Reward", [mm] { mm->Reward(); });
  SceneObject& carousel = world.createObject("Carousel", m.MainmenuPanel);
  MoveAround& move = carousel.add<MoveAround>();
  refs.carousel = &move;
  move.Car1 = &world.createObject("Car1", &carousel);
  move.Car2 = &world.createObject("Car2", &carousel);
  move.Car3 = &world.createObject("Car3", &carousel);
  move.LeftArrow = &button(world, carousel, "LeftArrow", [&move] { move.arrowleft(); }).object();
  move.RightArrow = &button(world, carousel, "RightArrow", [&move] { move.arrowright(); }).object();

  // Settings: the sound switch and the music switch.
  m.settingPanel = &panel(world, canvas, "settingPanel", false);
  m.soundBtn = &button(world, *m.settingPanel, "Sound", [mm] { mm->SoundONOff(); }).object();
  m.soundBtn2 = &button(world, *m.settingPanel, "Music", [mm] { mm->musicONOFF(); }).object();
  m.soundSP = {"SoundOff", "SoundOn"};
  m.MusicSp = {"MusicOff", "MusicOn"};
  button(world, *m.settingPanel, "Back", [mm] {
    mm->BackFunc();
    mm->settingOff();
  });

  m.quitPanel = &panel(world, canvas, "quitPanel", false);
  button(world, *m.quitPanel, "Yes", [mm] { mm->MenuFunc("Yes"); });
  button(world, *m.quitPanel, "No", [mm] { mm->BackFunc(); });

  // Garage: details and price of each horse, browse, buy and select.
  m.geragePanel = &panel(world, canvas, "geragePanel", false);
  for (int i = 0; i < horses; ++i) {
    SceneObject& details = world.createObject("HorseDetails" + std::to_string(i), m.geragePanel);
    details.add<Text>().text = "Horse " + std::to_string(i);
    details.setActive(false);
    m.horseDetails.push_back(&details);
    // The price sits on the horse's card, so it shows only with the details.
    SceneObject& price = world.createObject("HorsePrice" + std::to_string(i), &details);
    price.add<Text>().text = i == 0 ? "Free" : std::to_string(MenuManager::kHorsePrice);
    m.horsePrices.push_back(&price);
  }
  button(world, *m.geragePanel, "Next", [mm] { mm->MenuFunc("Next"); });
  button(world, *m.geragePanel, "Prev", [mm] { mm->MenuFunc("Prev"); });
  m.buyBtn = &button(world, *m.geragePanel, "Buy", [mm] { mm->MenuFunc("Buy"); }).object();
  m.buyBtn->setActive(false);  // horse 0 shows first and is always owned
  m.selectBtn = &button(world, *m.geragePanel, "SelectHorse", [mm] { mm->MenuFunc("SelectHorse"); }).object();
  button(world, *m.geragePanel, "Back", [mm] { mm->BackFunc(); });
  m.necc = &panel(world, *m.geragePanel, "NotEnoughCoins", false);

  // Level list: 20 buttons, each with its number, a lock icon and a selection marker.
  m.levelPanel = &panel(world, canvas, "levelPanel", false);
  SceneObject& scroll = world.createObject("LevelScroll", m.levelPanel);
  m.LevelSlider = &scroll.add<Scrollbar>();
  m.levels = &world.createObject("Levels", m.levelPanel);
  for (int level = 1; level <= kLevelCount; ++level) {
    Button& b =
        button(world, *m.levels, "Level" + std::to_string(level), [mm, level] { mm->Level_No(level); });
    b.interactable = false;
    label(world, b.object(), "Number").text = std::to_string(level);
    world.createObject("Lock", &b.object()).add<Image>().sprite = "lock";
    SceneObject& marker = world.createObject("Marker", &b.object());
    marker.add<Image>().sprite = "marker";
    marker.setActive(false);
  }
  button(world, *m.levelPanel, "Back", [mm] { mm->BackFunc(); });

  // Level details.
  m.leveldetails = &panel(world, canvas, "leveldetails", false);
  LevelDetails& details = m.leveldetails->add<LevelDetails>();
  refs.details = &details;
  details.rank = &label(world, *m.leveldetails, "Rank");
  details.barriers = &label(world, *m.leveldetails, "Barriers");
  details.level = &label(world, *m.leveldetails, "Level");
  details.opponent = &label(world, *m.leveldetails, "Opponents");
  details.laps = &label(world, *m.leveldetails, "Laps");
  refs.startButton = &button(world, *m.leveldetails, "Play", [mm] { mm->levelstart(); });
  button(world, *m.leveldetails, "Back", [mm] { mm->BackFunc(); });

  m.loadingPanel = &panel(world, canvas, "loadingPanel", false);
  return refs;
}

void resetMenuStatics() {
  MenuManager::currentLevel = 1;
  MenuManager::currentMat = 0;
  MenuManager::barriers = 0;
  MenuManager::rank = 0;
  MenuManager::mManager = nullptr;
  GController::isNext = false;
  GController::changeenvironment = false;
  LapsComp::counterLaps = 1;
  LapsComp::counterLaps1 = 1;
  LapsComp::counterLaps2 = 1;
  LapsComp::counterLaps3 = 1;
  LapsComp::counterLaps4 = 1;
  LapsComp::counterLaps5 = 1;
  MoveAround::counter = 1;
}

MenuFixture::MenuFixture(int horses) : ads(menuSettings()) {
  resetMenuStatics();
  World& world = w();
  if (!world.service<Settings>()) world.provide(std::make_unique<Settings>(menuSettings()));
  world.setScenes({
      {"Splash", [](World& wd) { wd.createObject("SplashPlaceholder"); }},
      {"Menu", [this, horses](World& wd) { scene_ = buildMenuScene(wd, horses); }},
      {"Race", [](World& wd) { wd.createObject("RacePlaceholder"); }},
  });
}

MenuFixture::~MenuFixture() { resetMenuStatics(); }

void MenuFixture::openMenu() {
  if (w().activeSceneIndex() < 0) {
    // App start: the splash runs while the ad networks start and fill their placements.
    w().loadSceneNow(0);
    run(1.5);
  }
  w().loadSceneNow(kMenuScene);
  w().step();
}

bool MenuFixture::logged(const std::string& text) const {
  const auto texts = ads.logTexts();
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace gallop::testing
