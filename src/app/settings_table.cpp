#include "app/settings_table.h"

#include <string>
#include <variant>
#include <vector>

#include "content/player_settings.h"
#include "platform/log.h"
#include "platform/save_table.h"
#include "platform/store.h"

namespace gallop {

namespace {

const TableLayout kSettingsLayout{"settings", {{"name", ColumnType::Text}, {"value", ColumnType::Text}}};

class SaveSettingsStorage final : public SettingsStorage {
 public:
  SaveSettingsStorage(SaveTable& table, Log& log) : table_(table), log_(log) {}

  std::map<std::string, std::string> load() override {
    std::map<std::string, std::string> rows;
    for (const auto& [key, row] : table_.rows()) {
      const auto* name = std::get_if<std::string>(&key);
      const auto* value = row.size() > 1 ? std::get_if<std::string>(&row[1]) : nullptr;
      if (!name) continue;
      if (!value) {
        // An empty (NULL) or unreadable value is no setting: said, and left to its default,
        // which a change of that setting writes over it.
        log_.error("settings: the stored '" + *name + "' holds no text; the default is used");
        continue;
      }
      rows[*name] = *value;
    }
    return rows;
  }

  void save(const std::map<std::string, std::string>& rows) override {
    std::vector<TableRow> out;
    out.reserve(rows.size());
    for (const auto& [name, value] : rows) out.push_back({Cell{name}, Cell{value}});
    // A write the disk refuses is kept by the table for the run, tried again with the next
    // write and named in the save's end-of-run notice.
    if (!table_.put(out)) log_.error("settings: the disk refused the changed settings; they are tried again later");
  }

 private:
  SaveTable& table_;
  Log& log_;
};

}  // namespace

const TableLayout& settingsTableLayout() { return kSettingsLayout; }

std::unique_ptr<SettingsStorage> openSettingsTable(Store& store, Log& log) {
  std::string problem;
  if (SaveTable* table = store.table(kSettingsLayout, &problem)) {
    return std::make_unique<SaveSettingsStorage>(*table, log);
  }
  log.error("settings: the save cannot keep the settings (" + problem + "); they last for this run");
  return std::make_unique<MemorySettingsStorage>();
}

}  // namespace gallop
