#pragma once
// The player's settings kept in the save: a table of its own beside the progress keys, one
// row a setting (its name and its value as text), with the store's crash safety.
#include <memory>

namespace gallop {

class SettingsStorage;
class Store;
class Log;
struct TableLayout;

// The settings table's layout: a setting's name (the key) and its value, both text.
const TableLayout& settingsTableLayout();

// The settings table of `store`'s save, made there when missing. When the save cannot hold
// it, says so on `log` and keeps the settings in memory for the run.
std::unique_ptr<SettingsStorage> openSettingsTable(Store& store, Log& log);

}  // namespace gallop
