// The garage: one horse model whose skin, details and price follow the horse shown; horses
// are bought with coins and chosen for the race. MenuManager's garage operations live here.

#include <string>

#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/progress.h"

namespace gallop {

namespace {

// Only these horses' price displays are hidden once owned; the first horse keeps its price.
bool hidesPriceWhenOwned(int horse) { return horse >= 1 && horse <= 3; }

// Where a bought horse's price stood, its card says "Owned" (the card's child of that name,
// when it has one), so a player never wonders whether to pay again.
void showOwned(SceneObject* details, bool owned) {
  if (SceneObject* tag = details ? details->findPath("Owned") : nullptr) tag->setActive(owned);
}

}  // namespace

bool MenuManager::owned(int horse) const { return world().store().getInt(progress::matKey(horse)) == 1; }

SceneObject* MenuManager::horseItem(const std::vector<SceneObject*>& items, int i, std::string_view field) {
  if (i < 0 || static_cast<std::size_t>(i) >= items.size() || !items[static_cast<std::size_t>(i)]) {
    log().errorOnce("MenuManager: " + std::string(field) + " has no horse " + std::to_string(i));
    return nullptr;
  }
  return items[static_cast<std::size_t>(i)];
}

void MenuManager::dressHorse(int horse) {
  if (horse < 0 || horse >= horseCount() || !horseMat[static_cast<std::size_t>(horse)]) {
    log().errorOnce("MenuManager: horseMat has no horse " + std::to_string(horse));
    return;
  }
  Renderer* skin = nullptr;
  if (playerHorse) {
    for (Renderer* r : playerHorse->getAllInChildren<Renderer>(true)) {
      if (r->kind == RendererKind::Skinned) {
        skin = r;
        break;
      }
    }
  }
  if (!skin) {
    log().errorOnce("MenuManager: playerHorse has no skinned mesh");
    return;
  }
  skin->setMaterial(horseMat[static_cast<std::size_t>(horse)]);
}

void MenuManager::initGarage() {
  Store& store = world().store();
  store.setInt(progress::matKey(0), 1);
  index = store.getInt(progress::kMat);
  if (index < 0 || index >= horseCount()) {
    // A damaged save (or a garage with fewer horses): ride the first horse, keep the value.
    log().errorOnce("MenuManager: stored \"mat\" " + std::to_string(index) +
                    " is not a horse of the garage; horse 0 is used");
    index = 0;
  }
  currentMat = index;
  dressHorse(index);
  if (SceneObject* details = horseItem(horseDetails, index, "horseDetails")) details->setActive(true);
  if (owned(index) && hidesPriceWhenOwned(index)) {
    if (SceneObject* price = horseItem(horsePrices, index, "horsePrices")) price->setActive(false);
    showOwned(horseItem(horseDetails, index, "horseDetails"), true);
  }
}

void MenuManager::browse(int step) {
  const int count = horseCount();
  if (count == 0) {
    log().errorOnce("MenuManager: the garage has no horses");
    return;
  }
  dressHorse(index);
  if (SceneObject* details = horseItem(horseDetails, index, "horseDetails")) details->setActive(false);
  if (SceneObject* price = horseItem(horsePrices, index, "horsePrices")) price->setActive(false);

  index += step;
  if (index >= count) index = 0;
  if (index < 0) index = count - 1;

  dressHorse(index);
  if (SceneObject* details = horseItem(horseDetails, index, "horseDetails")) details->setActive(true);
  SceneObject* price = horseItem(horsePrices, index, "horsePrices");
  if (price) price->setActive(true);

  if (owned(index)) {
    setShown(buyBtn, false, "buyBtn");
    setShown(selectBtn, true, "selectBtn");
    if (price && hidesPriceWhenOwned(index)) {
      price->setActive(false);
      showOwned(horseItem(horseDetails, index, "horseDetails"), true);
    }
    world().store().setInt(progress::kMat, index);
  } else {
    setShown(buyBtn, true, "buyBtn");
    setShown(selectBtn, false, "selectBtn");
  }
}

void MenuManager::buyHorse() {
  Store& store = world().store();
  const int balance = store.getInt(progress::kGameCoins);
  if (balance >= kHorsePrice) {
    const int left = progress::addSaturating(balance, -kHorsePrice);
    store.setInt(progress::kGameCoins, left);
    if (cointext) cointext->text = std::to_string(left);
    store.setInt(progress::matKey(index), 1);
    store.setInt(progress::kMat, index);
    setShown(buyBtn, false, "buyBtn");
    setShown(selectBtn, true, "selectBtn");
    if (SceneObject* price = horseItem(horsePrices, index, "horsePrices")) price->setActive(false);
    showOwned(horseItem(horseDetails, index, "horseDetails"), true);
  } else {
    setShown(necc, true, "necc");
    // A second failed try schedules a second hide; the first one still fires on time.
    invoke("neccoff", 2.0, [this] { neccoff(); });
  }
}

void MenuManager::neccoff() { setShown(necc, false, "necc"); }

void MenuManager::selectHorse() {
  // Only a horse the player owns may be ridden.
  if (!owned(index)) {
    log().errorOnce("MenuManager: horse " + std::to_string(index) + " is not owned and cannot be selected");
    return;
  }
  currentMat = index;
  world().store().setInt(progress::kMat, index);
  setShown(geragePanel, false, "geragePanel");
  setShown(levelPanel, true, "levelPanel");
  slidebar();
}

}  // namespace gallop
