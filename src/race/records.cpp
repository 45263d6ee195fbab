/*
 * Keeps the best time, place, stars and ghost of a level in a save table and words them for the
 * panels. RecordKeeper waits for a completed race, takes the player's place and time from the
 * finish order and hands them to Records::complete, which merges them with the stored row and
 * writes only when something improved. Such a write raises the revision, by which LevelRecordLine
 * knows that its text must be redrawn. Both components reach the same Records through Records::of,
 * which registers it with the world on first use.
 */
#include "race/records.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "menu/menu_manager.h"
#include "platform/log.h"
#include "platform/number_text.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/ghost.h"
#include "race/race_clock.h"
#include "race/race_controller.h"
#include "race/race_format.h"

namespace gallop {

namespace {

// Indexes into a table row, so the order here must match the columns in layout().
enum RecordColumn { kLevel, kBestTime, kBestPlace, kStars, kGhost };

// The results table has six rows; a place or star count past these is not one of ours.
constexpr int kMostPlaces = 6;
constexpr int kMostStars = 3;

Cell levelKey(int level) { return Cell{static_cast<std::int64_t>(level)}; }

// The margin keeps a time that differs only by floating-point noise from counting as a new best.
bool better(double a, double b) { return a < b - 1e-9; }

}  // namespace

const TableLayout& Records::layout() {
  static const TableLayout kLayout{"records",
                                   {{"level", ColumnType::Integer},
                                    {"best_time", ColumnType::Real},
                                    {"best_place", ColumnType::Integer},
                                    {"stars", ColumnType::Integer},
                                    {"ghost", ColumnType::Blob}}};
  return kLayout;
}

Records::Records(SaveTable* table, Log* log) : table_(table), fallback_(layout()), log_(log) {
  // From here table_ may point into this very object, so a Records must stay where it was built; a
  // copy would still point at the original's fallback_.
  if (!table_) table_ = &fallback_;
}

Records& Records::of(World& world) {
  if (Records* r = world.service<Records>()) return *r;
  std::string problem;
  SaveTable* table = world.store().table(layout(), &problem);
  // A null table is not fatal: the constructor falls back to memory, so callers can file and read
  // records as usual until the run ends.
  if (!table) world.log().error("Records are kept for this run only: " + problem);
  return world.provide(std::make_unique<Records>(table, &world.log()));
}

// A row as a record; values that cannot be a time, a place or a star count read as none.
std::optional<LevelRecord> Records::read(const TableRow& row) const {
  LevelRecord r;
  const auto* level = std::get_if<std::int64_t>(&row[kLevel]);
  // Without a usable level the whole row is dropped, while a bad value in another column only
  // leaves that field at its default.
  if (!level || *level < 1 || *level > 1000) return std::nullopt;
  r.level = static_cast<int>(*level);
  if (const auto* t = std::get_if<double>(&row[kBestTime]); t && std::isfinite(*t) && *t > 0.0) r.bestTime = *t;
  if (const auto* p = std::get_if<std::int64_t>(&row[kBestPlace]); p && *p >= 1 && *p <= kMostPlaces) {
    r.bestPlace = static_cast<int>(*p);
  }
  if (const auto* s = std::get_if<std::int64_t>(&row[kStars]); s && *s >= 0 && *s <= kMostStars) {
    r.stars = static_cast<int>(*s);
  }
  if (const auto* g = std::get_if<Blob>(&row[kGhost])) r.ghost = *g;
  return r;
}

std::optional<LevelRecord> Records::level(int number) const {
  const TableRow* row = table_->find(levelKey(number));
  return row ? read(*row) : std::nullopt;
}

std::vector<LevelRecord> Records::all() const {
  std::vector<LevelRecord> out;
  for (const auto& [key, row] : table_->rows()) {
    if (auto r = read(row)) out.push_back(std::move(*r));
  }
  return out;
}

RecordOutcome Records::complete(int level, double seconds, int place, int stars, const Blob& ghost) {
  RecordOutcome o;
  if (auto had = this->level(level)) o.before = *had;
  LevelRecord r = o.before;
  r.level = level;
  // A level with no best time takes any positive finite time. Zero is refused, which is what
  // RecordKeeper passes when it has neither a run nor a readable clock text.
  if (std::isfinite(seconds) && seconds > 0.0 && (!r.bestTime || better(seconds, *r.bestTime))) {
    r.bestTime = seconds;
    o.newBestTime = true;
    // The ghost is the run of the best time; a run that left no track keeps the old one.
    if (!ghost.empty()) r.ghost = ghost;
  }
  // A stored 0 means no place yet and needs its own test, since no valid place is lower than 0.
  if (place >= 1 && place <= kMostPlaces && (r.bestPlace == 0 || place < r.bestPlace)) {
    r.bestPlace = place;
    o.newBestPlace = true;
  }
  if (stars >= 0 && stars <= kMostStars && stars > r.stars) {
    r.stars = stars;
    o.moreStars = true;
  }
  o.after = r;
  if (!o.newBestTime && !o.newBestPlace && !o.moreStars) return o;
  // The row is filled from the merged record, not from this run alone: a better place in a slower
  // race is written together with the old best time and its ghost.
  TableRow row(layout().columns.size());
  row[kLevel] = levelKey(level);
  if (r.bestTime) row[kBestTime] = Cell{*r.bestTime};
  if (r.bestPlace) row[kBestPlace] = Cell{static_cast<std::int64_t>(r.bestPlace)};
  row[kStars] = Cell{static_cast<std::int64_t>(r.stars)};
  if (!r.ghost.empty()) row[kGhost] = Cell{r.ghost};
  // A refused write stays readable for the run and is said by the store; nothing more here.
  table_->put(row);
  ++revision_;
  return o;
}

// ---- texts ----------------------------------------------------------------------------------

std::string formatRecordTime(double seconds) { return formatRaceTime(seconds); }

std::string placeName(int place) {
  const int tens = place % 100;
  const char* suffix = "th";
  // 11, 12 and 13 take "th" despite their last digit: 112 leaves 12 and reads 112th, while 21
  // reads 21st.
  if (tens < 11 || tens > 13) {
    if (place % 10 == 1) suffix = "st";
    if (place % 10 == 2) suffix = "nd";
    if (place % 10 == 3) suffix = "rd";
  }
  return std::to_string(place) + suffix;
}

std::optional<double> parseRaceClock(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  long long minutes = 0;
  const char* begin = text.data();
  const char* end = begin + colon;
  // The number must reach exactly to the colon, so a projected text, which starts with a sign
  // before its minutes, is refused instead of half read.
  if (auto [p, ec] = std::from_chars(begin, end, minutes); ec != std::errc{} || p != end || minutes < 0) {
    return std::nullopt;
  }
  double seconds = 0.0;
  const char* sb = begin + colon + 1;
  const char* se = begin + text.size();
  if (auto [p, ec] = parseDecimal(sb, se, seconds); ec != std::errc{} || p != se || sb == se) return std::nullopt;
  // Seconds of 60 or more are not a clock reading, so 1:75.00 gives none; 1:05.44 passes and gives
  // 60 + 5.44 = 65.44.
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= 60.0) return std::nullopt;
  return static_cast<double>(minutes) * 60.0 + seconds;
}

std::string recordSummary(const std::optional<LevelRecord>& record) {
  // Stars alone do not count as a record here; a time or a place is needed.
  if (!record || (!record->bestTime && record->bestPlace == 0)) return "No record yet";
  std::string out;
  if (record->bestTime) out = "Best time " + formatRecordTime(*record->bestTime);
  if (record->bestPlace) out += (out.empty() ? "Best place " : "   Best place ") + placeName(record->bestPlace);
  out += "   Stars " + std::to_string(record->stars) + "/3";
  return out;
}

std::string resultLine(const RecordOutcome& outcome, double seconds) {
  const std::string now = formatRecordTime(seconds);
  if (outcome.newBestTime) {
    // The beaten time has to come from the state before, because the one after already holds the
    // new time.
    if (outcome.before.bestTime) return "New best " + now + ", beat " + formatRecordTime(*outcome.before.bestTime);
    return "New best " + now;
  }
  if (outcome.after.bestTime) return "Time " + now + ", best " + formatRecordTime(*outcome.after.bestTime);
  return "Time " + now;
}

// ---- RecordKeeper ---------------------------------------------------------------------------

void RecordKeeper::update() {
  if (filed_ || !controller) return;
  const auto shown = [](const SceneObject* o) { return o && o->activeSelf(); };
  if (!shown(controller->completePanel) && !shown(controller->rateusPanel)) return;
  // The order only refers to lists owned elsewhere, so it is read within this call and not stored.
  const FinishOrder order = controller->finishOrder();
  std::size_t place = 0;
  while (place < order.Positions.size() && order.Positions[place] != "Player") ++place;
  if (place == order.Positions.size()) return;  // not yet in the finish order
  // The panel stays up for later frames, and this flag keeps them from filing the same run again.
  filed_ = true;
  // The time the finish line wrote beside the player's name; the clock or the run's own time
  // where it wrote none.
  double seconds = run ? run->elapsed() : 0.0;
  std::optional<double> read;
  if (place < order.timeVal.size()) read = parseRaceClock(order.timeVal[place]);
  if (!read && clock) read = parseRaceClock(clock->compTime);
  if (read) seconds = *read;
  if (run) run->stop();
  const int stars = place == 0 ? 3 : place == 1 ? 2 : 1;  // as the results' stars go
  const Blob ghost = run ? run->track().encode() : Blob{};
  // The place is an index from 0 here but counts from 1 in the records: index 1 earns two stars
  // and is filed as 2nd.
  outcome_ = Records::of(world()).complete(MenuManager::currentLevel, seconds, static_cast<int>(place) + 1, stars, ghost);
  if (line) line->text = resultLine(outcome_, seconds);
}

// ---- LevelRecordLine ------------------------------------------------------------------------

void LevelRecordLine::refresh() {
  if (!line) return;
  const Records& records = Records::of(world());
  // Both remembered values start at -1 and the revision starts at 0, so the first call always
  // writes the line; later frames rebuild it only after a change.
  if (MenuManager::currentLevel == shownLevel_ && records.revision() == shownRevision_) return;
  shownLevel_ = MenuManager::currentLevel;
  shownRevision_ = records.revision();
  line->text = recordSummary(records.level(MenuManager::currentLevel));
}

}  // namespace gallop
