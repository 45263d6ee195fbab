#pragma once
// The menu scene's controller: panels, cameras, coin label, music and sound switches, the
// button command table, and the level selection and garage that share its fields.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.h"
#include "platform/object.h"

namespace gallop {

class AdsManager;
class AudioSource;
class Image;
class Material;
using MaterialRef = std::shared_ptr<const Material>;
class Scrollbar;
class Text;
struct PageSettings;

class MenuManager : public Component {
 public:
  // The menu controller of the running menu scene; reads as none once that scene is gone.
  inline static Handle<MenuManager> mManager;

  SceneObject* MainmenuPanel = nullptr;
  SceneObject* levels = nullptr;  // level button k is child k
  SceneObject* settingPanel = nullptr;
  SceneObject* loadingPanel = nullptr;
  SceneObject* levelPanel = nullptr;
  SceneObject* leveldetails = nullptr;
  SceneObject* quitPanel = nullptr;
  SceneObject* geragePanel = nullptr;
  SceneObject* playerHorse = nullptr;
  SceneObject* buyBtn = nullptr;
  SceneObject* selectBtn = nullptr;
  SceneObject* menucam = nullptr;
  SceneObject* geragecam = nullptr;
  SceneObject* necc = nullptr;
  std::vector<SceneObject*> horsePrices;
  std::vector<SceneObject*> horseDetails;
  std::int32_t index = 0;
  std::vector<MaterialRef> horseMat;

  // Level selection state, shared with the race scene for the life of the process.
  inline static std::int32_t currentLevel = 1;
  inline static std::int32_t currentMat = 0;
  inline static std::int32_t barriers = 0;
  inline static std::int32_t rank = 0;

  Text* cointext = nullptr;
  AudioSource* MainMenusound = nullptr;
  AudioSource* MainMenusound2 = nullptr;
  SceneObject* soundBtn = nullptr;
  SceneObject* soundBtn2 = nullptr;
  Image* spritee = nullptr;
  Image* spritee2 = nullptr;
  std::vector<std::string> soundSP;  // 0 sound off, 1 sound on
  std::vector<std::string> MusicSp;  // 0 music off, 1 music on
  bool isPressedbtn = true;
  Scrollbar* LevelSlider = nullptr;

  // ---- button operations ----
  void MenuFunc(std::string_view name);
  void BackFunc();
  void settingOn();
  void settingOff();
  void musicONOFF();
  void setmusicatstart();
  void SoundONOff();
  void Reward();

  // ---- level selection ----
  void LevelsUnlock();
  void slidebar();
  void Level_No(int num);
  void levelstart();
  void LevelDelay();

  // ---- garage ----
  void neccoff();

  void start() override;
  void update() override;

  // Price every horse but the first costs in the garage.
  static constexpr int kHorsePrice = 1500;

 private:
  // Garage steps of start and of the "Next", "Prev", "Buy" and "SelectHorse" commands.
  void initGarage();
  void browse(int step);
  void buyHorse();
  void selectHorse();
  void openGarage();
  void dressHorse(int horse);

  int horseCount() const { return static_cast<int>(horseMat.size()); }
  bool owned(int horse) const;
  // Shows or hides a wired object; a missing one is logged once under `field`.
  void setShown(SceneObject* target, bool shown, std::string_view field);
  // Element `i` of a by-horse array, or nullptr (logged once) when out of range.
  SceneObject* horseItem(const std::vector<SceneObject*>& items, int i, std::string_view field);
  // Child `i` of `levels`, or nullptr (logged once) when missing.
  SceneObject* levelButton(int i);
  void setLevelMarker(int i, bool shown);
  void showCoins();
  // The ad service, or nullptr (logged once) when none exists.
  AdsManager* adService();
  void openPage(std::string PageSettings::*page);
  const std::string* spriteAt(const std::vector<std::string>& sprites, int i, std::string_view field);
};

}  // namespace gallop
