/*
 * Turns a run into a checked binary file and plays it back. A file is a mark and a version, then
 * records that each carry a length, a type byte and a checksum: the header, the save's tables, one
 * record per frame, and a closing record. While recording, inputs that arrive between frames wait
 * in a list until the frame's time is known, and both are written together. On playback a frame's
 * inputs are applied first and its time is then handed to the caller. Encoders and decoders must
 * stay in step field by field, and every decoder treats its bytes as possibly damaged and bounds
 * each count before allocating for it.
 */
#include "app/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "app/game_session.h"
#include "app/script_executor.h"
#include "app/settings_table.h"
#include "app/front/ad_overlay.h"
#include "platform/checksum.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "race/records.h"

namespace gallop {

namespace {

// Eight bytes, followed by a four-byte version, so the first record begins at byte 12.
constexpr std::string_view kMagic = "GALLOPRP";
// The type is the first byte of a record's body and so is covered by its checksum. These letters
// are stored in files, so changing one makes existing recordings unreadable.
constexpr char kHeaderRecord = 'H';
constexpr char kTableRecord = 'T';
constexpr char kFrameRecord = 'F';
constexpr char kEndRecord = 'E';
// No real record comes near this; a length beyond it is damage, not a reason to allocate.
constexpr std::uint32_t kMaxRecord = 1U << 24U;
// A longer frame time is refused when a file is read.
constexpr double kMaxDelta = 1.0;
// The deepest object path a click may carry. It is checked before the list is sized.
constexpr std::size_t kMaxPath = 256;
// More than the game keeps: a count beyond it is damage.
constexpr std::uint32_t kMaxTables = 64;

// Builds a record's payload in memory, low byte first whatever the machine's own order. Numbers
// have a fixed width and no tag, so In has to read them back in the same order and with the same
// widths.
class Out {
 public:
  void u8(std::uint8_t v) { s_.push_back(static_cast<char>(v)); }
  void u16(std::uint16_t v) { put(v, 2); }
  void u32(std::uint32_t v) { put(v, 4); }
  void u64(std::uint64_t v) { put(v, 8); }
  // A negative number goes through its two's complement bits: -1 is stored as FF FF FF FF, and
  // In::i32 turns it back.
  void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  // The exact bits are stored, not a decimal text, so a replayed frame time or axis value has no
  // rounding difference from the recorded one.
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void str(std::string_view v) {
    // The length field has two bytes, so a longer text is cut to 65535 bytes. Length and bytes are
    // cut together; otherwise the reader would lose its place in all that follows.
    const std::size_t n = std::min<std::size_t>(v.size(), 0xFFFF);
    u16(static_cast<std::uint16_t>(n));
    s_.append(v.substr(0, n));
  }
  // Bytes of any length (a cell's text or blob): a u32 length and the bytes.
  void longBytes(std::string_view v) {
    u32(static_cast<std::uint32_t>(v.size()));
    s_.append(v);
  }
  // Gives the buffer itself, so callers can append raw bytes or move the finished text out without
  // a copy.
  std::string& bytes() { return s_; }

 private:
  void put(std::uint64_t v, int n) {
    // Takes the lowest byte first: 0x0102 written with n = 2 becomes 02 01.
    for (int i = 0; i < n; ++i) s_.push_back(static_cast<char>((v >> (8 * i)) & 0xFFU));
  }
  std::string s_;
};

// Reads what Out wrote from a view it does not own, so the bytes must outlive it. Each read
// returns false when too little is left. A failed text read may already have consumed its length,
// so callers give up at the first false and do not try again.
class In {
 public:
  explicit In(std::string_view s) : s_(s) {}
  bool u8(std::uint8_t& v) {
    std::uint64_t x = 0;
    if (!get(x, 1)) return false;
    v = static_cast<std::uint8_t>(x);
    return true;
  }
  bool u16(std::uint16_t& v) {
    std::uint64_t x = 0;
    if (!get(x, 2)) return false;
    v = static_cast<std::uint16_t>(x);
    return true;
  }
  bool u32(std::uint32_t& v) {
    std::uint64_t x = 0;
    if (!get(x, 4)) return false;
    v = static_cast<std::uint32_t>(x);
    return true;
  }
  bool u64(std::uint64_t& v) { return get(v, 8); }
  bool i32(int& v) {
    std::uint32_t x = 0;
    if (!u32(x)) return false;
    v = static_cast<int>(x);
    return true;
  }
  bool f32(float& v) {
    std::uint32_t x = 0;
    if (!u32(x)) return false;
    v = std::bit_cast<float>(x);
    return true;
  }
  bool f64(double& v) {
    std::uint64_t x = 0;
    if (!u64(x)) return false;
    v = std::bit_cast<double>(x);
    return true;
  }
  bool str(std::string& v) {
    std::uint16_t n = 0;
    // The length is read first and then compared with what remains, so a damaged length cannot
    // reach past the buffer.
    if (!u16(n) || left() < n) return false;
    v.assign(s_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  bool longBytes(std::string_view& v) {
    std::uint32_t n = 0;
    if (!u32(n) || left() < n) return false;
    // The result is a view into the input, not a copy; decodeCell copies it before the buffer goes
    // away.
    v = s_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  std::size_t left() const { return s_.size() - pos_; }

 private:
  bool get(std::uint64_t& v, int n) {
    // Nothing is consumed or changed when fewer than n bytes remain.
    if (left() < static_cast<std::size_t>(n)) return false;
    v = 0;
    // The step through unsigned char matters where char is signed: a byte FF would otherwise widen
    // to all ones and spoil the higher bytes.
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s_[pos_ + i])) << (8 * i);
    pos_ += static_cast<std::size_t>(n);
    return true;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Length, body and checksum, where the body is the type byte and the payload. A frame without
// inputs has a payload of 8 + 4 = 12 bytes, so its length field says 13 and the whole record takes
// 4 + 13 + 4 = 21 bytes.
std::string record(char type, const std::string& payload) {
  std::string body(1, type);
  body += payload;
  Out o;
  o.u32(static_cast<std::uint32_t>(body.size()));
  o.bytes() += body;
  o.u32(crc32(body));
  return std::move(o.bytes());
}

// The menu verbs a recorded command may name. knownCommand and ReplayPlayer::apply both walk this
// list, so a verb added here is accepted and played together.
constexpr std::array<UiVerb, 6> kUiVerbs = {UiVerb::Menu, UiVerb::Back,       UiVerb::Level,
                                           UiVerb::StartLevel, UiVerb::Race, UiVerb::Settings};

// The script's ghost switch: "ghost" with "on" or "off".
constexpr std::string_view kGhostCommand = "ghost";

// Checked while the file is parsed, so an unknown command stops the replay before it starts and
// not in the middle of a race. ReplayPlayer::apply relies on it when it looks up an operation and
// casts the control number.
bool knownCommand(const ReplayEvent& e) {
  if (e.name == kGhostCommand) return e.source == "on" || e.source == "off";
  if (e.name == kAdControlCommand) {
    // Only the control's number is limited to the enum's range. The value may be negative, which
    // on playback means that no banner is meant.
    return e.number >= static_cast<int>(AdOverlayLayout::Control::Close) &&
           e.number <= static_cast<int>(AdOverlayLayout::Control::Banner) && std::isfinite(e.value);
  }
  if (e.name == "call") return ScriptExecutor::operations().count(e.source) > 0;
  for (const UiVerb v : kUiVerbs) {
    if (e.name == uiVerbName(v)) return true;
  }
  return false;
}

// The kind byte decides which fields follow, and only the fields that kind uses are stored. The
// enum's numeric values are therefore part of the file format.
void encodeEvent(Out& o, const ReplayEvent& e) {
  o.u8(static_cast<std::uint8_t>(e.kind));
  switch (e.kind) {
    case InputKind::Axis:
      o.str(e.name);
      o.str(e.source);
      o.f32(e.value);
      break;
    case InputKind::Held:
      o.str(e.name);
      o.str(e.source);
      // Stored as exactly 0 or 1, since the decoder refuses any other value.
      o.u8(e.number != 0 ? 1 : 0);
      break;
    case InputKind::Tap: o.str(e.name); break;
    case InputKind::ReleaseSource: o.str(e.source); break;
    case InputKind::Clear: break;
    case InputKind::Click:
    case InputKind::HoldPress:
    case InputKind::HoldRelease:
      o.u16(static_cast<std::uint16_t>(e.path.size()));
      // Root index first, then one child index per level, as pathOf builds it.
      for (const std::uint32_t i : e.path) o.u32(i);
      break;
    case InputKind::AppPause:
      o.u8(static_cast<std::uint8_t>(e.number));
      o.u8(e.value != 0.0F ? 1 : 0);
      break;
    case InputKind::Command:
      o.str(e.name);
      o.str(e.source);
      o.i32(e.number);
      o.f32(e.value);
      break;
  }
}

// False, with `why`, on anything but a well-formed event.
bool decodeEvent(In& in, ReplayEvent& e, std::string& why) {
  std::uint8_t kind = 0;
  // The comma form sets the reason and then returns false; it is used throughout the decoders, so
  // a false result comes with a reason.
  if (!in.u8(kind)) return why = "an input is cut short", false;
  // The number may match no known kind. The switch has no default, so such a kind falls through to
  // the message at the end.
  e.kind = static_cast<InputKind>(kind);
  std::uint8_t flag = 0;
  switch (e.kind) {
    case InputKind::Axis:
      if (!in.str(e.name) || !in.str(e.source) || !in.f32(e.value)) return why = "an axis input is cut short", false;
      // NaN needs its own test because it would pass both comparisons.
      if (!std::isfinite(e.value) || e.value < -1.0F || e.value > 1.0F) return why = "an axis value is out of range", false;
      return true;
    case InputKind::Held:
      if (!in.str(e.name) || !in.str(e.source) || !in.u8(flag)) return why = "a button input is cut short", false;
      if (flag > 1) return why = "a button input is neither held nor let go", false;
      e.number = flag;
      return true;
    case InputKind::Tap:
      if (!in.str(e.name)) return why = "a tap is cut short", false;
      return true;
    case InputKind::ReleaseSource:
      if (!in.str(e.source)) return why = "a release is cut short", false;
      return true;
    case InputKind::Clear: return true;
    case InputKind::Click:
    case InputKind::HoldPress:
    case InputKind::HoldRelease: {
      std::uint16_t n = 0;
      if (!in.u16(n)) return why = "a click is cut short", false;
      // An empty path would name no object, and the upper bound holds before the list is sized
      // from the file.
      if (n == 0 || n > kMaxPath) return why = "a click names no object", false;
      e.path.resize(n);
      for (auto& i : e.path) {
        if (!in.u32(i)) return why = "a click is cut short", false;
      }
      return true;
    }
    case InputKind::AppPause: {
      std::uint8_t cause = 0;
      if (!in.u8(cause) || !in.u8(flag)) return why = "an app pause is cut short", false;
      if (cause > static_cast<std::uint8_t>(AppPauseCause::Covered) || flag > 1) {
        return why = "an app pause has an unknown cause", false;
      }
      e.number = cause;
      // The flag is kept as 0 or 1 in the float field, and playback only asks whether it is zero.
      e.value = flag;
      return true;
    }
    case InputKind::Command:
      if (!in.str(e.name) || !in.str(e.source) || !in.i32(e.number) || !in.f32(e.value)) {
        return why = "a command is cut short", false;
      }
      if (!knownCommand(e)) return why = "unknown command '" + e.name + " " + e.source + "'", false;
      return true;
  }
  why = "unknown input kind " + std::to_string(kind);
  return false;
}

void encodeEvents(Out& o, const std::vector<ReplayEvent>& events) {
  o.u32(static_cast<std::uint32_t>(events.size()));
  for (const auto& e : events) encodeEvent(o, e);
}

bool decodeEvents(In& in, std::vector<ReplayEvent>& events, std::string& why) {
  std::uint32_t n = 0;
  if (!in.u32(n)) return why = "its input count is cut short", false;
  // Every input takes at least its kind byte.
  if (n > in.left()) return why = "it counts more inputs than it holds", false;
  // The count was held against the remaining bytes, so a damaged one cannot ask for more events
  // than the record has bytes.
  events.resize(n);
  for (auto& e : events) {
    if (!decodeEvent(in, e, why)) return false;
  }
  return true;
}

// Version 1 ends after the save's keys; version 2 adds the ghost flag and the number of
// table records that follow the header.
std::string encodeHeader(const ReplayHeader& h, std::uint32_t version) {
  Out o;
  o.u64(h.seed);
  o.u64(h.dataChecksum);
  // One bit per switch: a headless run with fixed steps and effects but without self-closing ads
  // gives 1 + 2 + 4 = 7, and the ghost switch adds 16 from version 2 on.
  unsigned flags = (h.headless ? 1U : 0U) | (h.fixedStep ? 2U : 0U) | (h.effects ? 4U : 0U) |
                   (h.adsAutoClose ? 8U : 0U);
  if (version >= 2 && h.ghost) flags |= 16U;
  o.u8(static_cast<std::uint8_t>(flags));
  o.u8(h.pauseCauses);
  o.u32(static_cast<std::uint32_t>(h.store.size()));
  for (const auto& [key, value] : h.store) {
    o.str(key);
    o.i32(value);
  }
  if (version >= 2) o.u32(static_cast<std::uint32_t>(h.tables.size()));
  return std::move(o.bytes());
}

bool decodeHeader(In& in, std::uint32_t version, ReplayHeader& h, std::uint32_t& tables, std::string& why) {
  std::uint8_t flags = 0;
  std::uint32_t n = 0;
  if (!in.u64(h.seed) || !in.u64(h.dataChecksum) || !in.u8(flags) || !in.u8(h.pauseCauses) || !in.u32(n)) {
    return why = "the header is cut short", false;
  }
  // The limits are all known bits together: 1 + 2 + 4 + 8 = 15, with 16 more from version 2, and 1
  // + 2 = 3 for the two pause causes. A new flag has to raise the limit for its version, or its
  // files are refused.
  if (flags > (version >= 2 ? 31 : 15) || h.pauseCauses > 3) return why = "the header has unknown flags", false;
  h.headless = (flags & 1U) != 0;
  h.fixedStep = (flags & 2U) != 0;
  h.effects = (flags & 4U) != 0;
  h.adsAutoClose = (flags & 8U) != 0;
  // Before version 2 a window raced ghosts and a headless run did not, whatever its script said.
  h.ghost = version >= 2 ? (flags & 16U) != 0 : !h.headless;
  if (n > in.left()) return why = "the header counts more save keys than it holds", false;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::string key;
    int value = 0;
    if (!in.str(key) || !in.i32(value)) return why = "the header's save is cut short", false;
    if (key.empty()) return why = "the header's save has an empty key", false;
    // A key that comes twice keeps its last value; it is not treated as damage.
    h.store[key] = value;
  }
  // Stays 0 for version 1, so parseReplay goes straight from the header to the frames.
  tables = 0;
  if (version >= 2) {
    if (!in.u32(tables)) return why = "the header is cut short", false;
    if (tables > kMaxTables) return why = "the header counts more tables than a save keeps", false;
  }
  // Bytes left over mean that writer and reader disagree about the layout, so they are refused
  // rather than skipped.
  if (in.left() != 0) return why = "the header has bytes after its end", false;
  return true;
}

// A table: its name, its columns (name and type), then its rows, each cell a kind byte (the
// Cell's alternative) and its value.
std::string encodeTable(const ReplayTable& t) {
  Out o;
  o.str(t.layout.name);
  o.u16(static_cast<std::uint16_t>(t.layout.columns.size()));
  for (const TableColumn& c : t.layout.columns) {
    o.str(c.name);
    o.u8(static_cast<std::uint8_t>(c.type));
  }
  o.u32(static_cast<std::uint32_t>(t.rows.size()));
  for (const TableRow& row : t.rows) {
    for (const Cell& cell : row) {
      // The alternative's position in Cell is the stored kind: 0 empty, 1 whole number, 2 floating
      // point, 3 text, 4 blob. Reordering the alternatives would change the file format. An empty
      // cell is the kind byte alone.
      o.u8(static_cast<std::uint8_t>(cell.index()));
      if (const auto* i = std::get_if<std::int64_t>(&cell)) {
        o.u64(static_cast<std::uint64_t>(*i));
      } else if (const auto* d = std::get_if<double>(&cell)) {
        o.f64(*d);
      } else if (const auto* text = std::get_if<std::string>(&cell)) {
        o.longBytes(*text);
      } else if (const auto* b = std::get_if<Blob>(&cell)) {
        o.longBytes(std::string_view(reinterpret_cast<const char*>(b->data()), b->size()));
      }
    }
  }
  return std::move(o.bytes());
}

bool decodeCell(In& in, Cell& cell, std::string& why) {
  std::uint8_t kind = 0;
  if (!in.u8(kind)) return why = "a value is cut short", false;
  std::uint64_t u = 0;
  double d = 0.0;
  std::string_view bytes;
  switch (kind) {
    case 0: cell = std::monostate{}; return true;
    case 1:
      if (!in.u64(u)) return why = "a value is cut short", false;
      // The same 64 bits read as signed, which undoes the cast in encodeTable.
      cell = static_cast<std::int64_t>(u);
      return true;
    case 2:
      if (!in.f64(d)) return why = "a value is cut short", false;
      // The save never holds one that is not a finite number.
      if (!std::isfinite(d)) return why = "a value is not a number", false;
      cell = d;
      return true;
    case 3:
    case 4:
      if (!in.longBytes(bytes)) return why = "a value is cut short", false;
      // Text and blob share one encoding and differ only by the kind byte. Both are copied here
      // because the view dies with the file's buffer.
      if (kind == 3) cell = std::string(bytes);
      else cell = Blob(bytes.begin(), bytes.end());
      return true;
    default: return why = "a value of an unknown kind", false;
  }
}

// Reads the columns first and checks them as a layout, because the rows have no cell count of
// their own and can only be split with the column count.
bool decodeTable(In& in, ReplayTable& t, std::string& why) {
  std::uint16_t columns = 0;
  if (!in.str(t.layout.name) || !in.u16(columns)) return why = "it is cut short", false;
  // Every column takes at least its name's length and its type.
  if (columns > in.left()) return why = "it counts more columns than it holds", false;
  t.layout.columns.resize(columns);
  for (TableColumn& c : t.layout.columns) {
    std::uint8_t type = 0;
    if (!in.str(c.name) || !in.u8(type)) return why = "its columns are cut short", false;
    if (type > static_cast<std::uint8_t>(ColumnType::Blob)) return why = "a column of an unknown type", false;
    c.type = static_cast<ColumnType>(type);
  }
  // Comes before any row is read, since rowProblem judges each row against this layout.
  if (std::string p = layoutProblem(t.layout); !p.empty()) return why = std::move(p), false;
  std::uint32_t rows = 0;
  if (!in.u32(rows)) return why = "it is cut short", false;
  // Every row takes at least a byte a cell.
  if (rows > in.left() / std::max<std::size_t>(columns, 1)) return why = "it counts more rows than it holds", false;
  t.rows.resize(rows);
  std::set<Cell> keys;
  for (TableRow& row : t.rows) {
    row.resize(columns);
    for (Cell& cell : row) {
      if (!decodeCell(in, cell, why)) return false;
    }
    if (std::string p = rowProblem(t.layout, row); !p.empty()) return why = std::move(p), false;
    // The first cell is the row's key. A repeated key would let one row silently replace another
    // when the save is restored, so it is refused.
    if (!keys.insert(row.front()).second) return why = "two of its rows have one key", false;
  }
  if (in.left() != 0) return why = "it has bytes after its end", false;
  return true;
}

// The tables of the save a replay carries: those the game keeps beside the keys.
const std::vector<TableLayout>& gameTables() {
  // Built once, on first use, and handed out by reference. captureSave writes exactly these tables
  // and tablesProblem accepts no others, so a table added here goes into new replays.
  static const std::vector<TableLayout> tables = {Records::layout(), settingsTableLayout()};
  return tables;
}

// The start of a file: the mark, the version, the header and the save's tables.
std::string fileStart(const ReplayHeader& header, std::uint32_t version) {
  Out o;
  o.bytes() += kMagic;
  o.u32(version);
  std::string s = std::move(o.bytes());
  s += record(kHeaderRecord, encodeHeader(header, version));
  // Version 1 had no table records, so writing that version leaves the tables out even if the
  // header holds some.
  if (version >= 2) {
    for (const ReplayTable& t : header.tables) s += record(kTableRecord, encodeTable(t));
  }
  return s;
}

// Frames are counted from 0 in memory and from 1 in messages, so index 0 reads "frame 1".
std::string frameName(std::size_t index) { return "frame " + std::to_string(index + 1); }

// Where an object sits in the loaded scenes, or nothing for one outside them.
std::vector<std::uint32_t> pathOf(const World& world, const SceneObject* o) {
  std::vector<std::uint32_t> path;
  for (; o; o = o->parent()) {
    const auto& siblings = o->parent() ? o->parent()->children() : world.roots();
    std::size_t i = 0;
    while (i < siblings.size() && siblings[i].get() != o) ++i;
    // A parent chain that ends outside the world's roots gives an empty path, which the recorder
    // takes as a reason to drop the input.
    if (i == siblings.size()) return {};
    path.insert(path.begin(), static_cast<std::uint32_t>(i));
  }
  return path;
}

// The reverse of pathOf. An empty path, a root index out of range or a null child on the way gives
// null, which apply reports as a misfit.
SceneObject* objectAt(const World& world, const std::vector<std::uint32_t>& path) {
  if (path.empty() || path[0] >= world.roots().size()) return nullptr;
  SceneObject* o = world.roots()[path[0]].get();
  for (std::size_t i = 1; i < path.size() && o; ++i) o = o->child(path[i]);
  return o;
}

std::string describePath(const std::vector<std::uint32_t>& path) {
  std::string s;
  for (const std::uint32_t i : path) s += (s.empty() ? "" : "/") + std::to_string(i);
  return s;
}

}  // namespace

bool dataChecksum(const std::vector<std::filesystem::path>& files, std::uint64_t& checksum, std::string& error) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  // The hash depends on the order of the bytes, so both their order and the order of the files
  // count.
  auto mix = [&h](std::string_view bytes) {
    for (const char c : bytes) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ULL;
    }
  };
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // The stream is tested after the read, so a file that never opened is caught here too. The
    // caller's checksum stays as it was on failure.
    if (!in || in.bad()) {
      error = file.string() + ": cannot be read";
      return false;
    }
    const std::string bytes = ss.str();
    // Each file's length goes in first, so bytes moved from one file to the next still count.
    mix(std::to_string(bytes.size()) + ":");
    mix(bytes);
  }
  checksum = h;
  return true;
}

// Writes a whole replay from memory in the layout ReplayRecorder writes piece by piece. An
// incomplete replay gets no closing record, so reading it back leaves it incomplete.
std::string encodeReplay(const Replay& replay, std::uint32_t version) {
  std::string s = fileStart(replay.header, version);
  for (const auto& f : replay.frames) {
    Out p;
    p.f64(f.delta);
    encodeEvents(p, f.events);
    s += record(kFrameRecord, p.bytes());
  }
  if (replay.complete) {
    Out p;
    encodeEvents(p, replay.tail);
    s += record(kEndRecord, p.bytes());
  }
  return s;
}

// Walks the records in order and stops at the first fault, with error saying where. Cut-off input
// is called truncated and wrong content damaged. A file that ends cleanly between two frames is
// accepted, with complete left false.
std::optional<Replay> parseReplay(std::string_view bytes, std::string& error) {
  if (bytes.size() < kMagic.size() || bytes.substr(0, kMagic.size()) != kMagic) {
    error = "not a gallop replay";
    return std::nullopt;
  }
  In top(bytes.substr(kMagic.size()));
  std::uint32_t version = 0;
  if (!top.u32(version)) {
    error = "truncated: the file ends inside its header";
    return std::nullopt;
  }
  if (version < kOldestReplayVersion || version > kReplayVersion) {
    error = "a replay of format version " + std::to_string(version) + "; this game reads versions " +
            std::to_string(kOldestReplayVersion) + " to " + std::to_string(kReplayVersion);
    return std::nullopt;
  }
  Replay r;
  r.version = version;
  // The first record starts after the 8-byte mark and the 4-byte version.
  std::size_t pos = kMagic.size() + 4;
  bool haveHeader = false;
  std::uint32_t tablesLeft = 0;  // the save's tables still to come after the header
  while (pos < bytes.size()) {
    // Names the record about to be read, for the messages: the header first, then the tables still
    // owed, then frames.
    const std::string where = !haveHeader   ? std::string("the header")
                              : tablesLeft  ? "the save's table " + std::to_string(r.header.tables.size() + 1)
                                            : frameName(r.frames.size());
    In len(bytes.substr(pos));
    std::uint32_t n = 0;
    // The record needs its n bytes and 4 more for the checksum. The sum is made in 64 bits: in 32
    // bits a length of 0xFFFFFFFF plus 4 would wrap to 3 and pass.
    if (!len.u32(n) || n + 4ULL > len.left()) {
      // A length that is too large in itself is damage; a plausible one that runs past the end
      // means the file was cut off.
      if (n > kMaxRecord) {
        error = "damaged: " + where + " has an impossible length";
      } else {
        error = "truncated: the file ends inside " + where + " (at byte " + std::to_string(bytes.size()) + ")";
      }
      return std::nullopt;
    }
    // A length of 0 would leave no type byte to read from the body.
    if (n == 0 || n > kMaxRecord) {
      error = "damaged: " + where + " has an impossible length";
      return std::nullopt;
    }
    const std::string_view body = bytes.substr(pos + 4, n);
    In crcIn(bytes.substr(pos + 4 + n, 4));
    std::uint32_t crc = 0;
    // Cannot fail, as the length test above already counted these four bytes.
    crcIn.u32(crc);
    if (crc != crc32(body)) {
      error = "damaged: " + where + " fails its checksum (at byte " + std::to_string(pos) + ")";
      return std::nullopt;
    }
    // Moved on before the record is interpreted, so the closing record can check that nothing
    // follows it. The checksum message above still gives the record's own start.
    pos += 4 + n + 4;
    const char type = body[0];
    In in(body.substr(1));
    std::string why;
    if (!haveHeader) {
      if (type != kHeaderRecord) {
        error = "damaged: the file does not begin with its header";
        return std::nullopt;
      }
      if (!decodeHeader(in, version, r.header, tablesLeft, why)) {
        error = "damaged: " + why;
        return std::nullopt;
      }
      haveHeader = true;
      continue;
    }
    if (tablesLeft > 0) {
      ReplayTable t;
      if (type != kTableRecord) {
        why = "it is not a table";
      } else if (decodeTable(in, t, why)) {
        for (const ReplayTable& before : r.header.tables) {
          // Two tables with one name would both be put into the same table of the save.
          if (before.layout.name == t.layout.name) why = "the table " + t.layout.name + " comes twice";
        }
      }
      if (!why.empty()) {
        error = "damaged: " + where + ": " + why;
        return std::nullopt;
      }
      r.header.tables.push_back(std::move(t));
      --tablesLeft;
      continue;
    }
    if (type == kFrameRecord) {
      ReplayFrame f;
      // One chain for all faults of a frame: decodeEvents gives its own reason when it fails, so
      // only leftover bytes need a message here.
      if (!in.f64(f.delta)) why = "its frame time is cut short";
      else if (!std::isfinite(f.delta) || f.delta < 0.0 || f.delta > kMaxDelta) why = "its frame time is out of range";
      else if (decodeEvents(in, f.events, why) && in.left() != 0) why = "it has bytes after its end";
      if (!why.empty()) {
        error = "damaged: " + where + ": " + why;
        return std::nullopt;
      }
      r.frames.push_back(std::move(f));
    } else if (type == kEndRecord) {
      if (decodeEvents(in, r.tail, why) && in.left() != 0) why = "it has bytes after its end";
      if (!why.empty()) {
        error = "damaged: the closing record: " + why;
        return std::nullopt;
      }
      if (pos != bytes.size()) {
        error = "damaged: bytes follow the closing record";
        return std::nullopt;
      }
      // Set nowhere else, so complete tells that the recording was closed in order.
      r.complete = true;
    } else {
      error = "damaged: " + where + " is of an unknown type";
      return std::nullopt;
    }
  }
  if (!haveHeader) {
    error = "truncated: the file ends before its header";
    return std::nullopt;
  }
  if (tablesLeft > 0) {
    // A replay without the save it began from would play another run.
    error = "truncated: the file ends before the save's tables (" + std::to_string(tablesLeft) + " of " +
            std::to_string(r.header.tables.size() + tablesLeft) + " missing)";
    return std::nullopt;
  }
  return r;
}

std::optional<Replay> readReplay(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  // A folder may open as a stream and fail only on reading, so it is named here.
  if (std::filesystem::is_directory(file, ec)) {
    error = file.string() + ": is a folder, not a replay";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    error = file.string() + ": cannot be read";
    return std::nullopt;
  }
  auto r = parseReplay(ss.str(), error);
  // parseReplay knows only bytes, so the file's name is put in front of its message here.
  if (!r) error = file.string() + ": " + error;
  return r;
}

// ---- recording ------------------------------------------------------------------------------

std::unique_ptr<ReplayRecorder> ReplayRecorder::create(const std::filesystem::path& file, std::string& error,
                                                       std::uint64_t maxBytes) {
  std::unique_ptr<ReplayRecorder> r(new ReplayRecorder());
  // Creates the file or empties an existing one. O_CLOEXEC keeps the descriptor from being
  // inherited by a program the game starts.
  r->fd_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (r->fd_ < 0) {
    error = file.string() + ": cannot be written (" + std::strerror(errno) + ")";
    return nullptr;
  }
  struct stat st {};
  // Remembers whether this is an ordinary file. The destructor deletes only such a file, so
  // recording to a device or a pipe does not remove it.
  r->regular_ = ::fstat(r->fd_, &st) == 0 && S_ISREG(st.st_mode);
  r->file_ = file;
  r->maxBytes_ = maxBytes;
  return r;
}

ReplayRecorder::~ReplayRecorder() {
  // The input holds a pointer to this recorder, so it is cleared before the recorder goes.
  if (world_) world_->input().setTap(nullptr);
  if (fd_ >= 0) ::close(fd_);
  // Until start() has got as far as writing, the file holds no recording and is removed. Once it
  // has, the file stays, even after a failure.
  if (!started_ && regular_) {
    std::error_code ec;
    std::filesystem::remove(file_, ec);
  }
}

// Writes one piece whole or gives up for good. A failure closes the descriptor and detaches the
// tap, so the game plays on and later calls return false without replacing the first error.
bool ReplayRecorder::write(const std::string& bytes) {
  if (fd_ < 0) return false;
  // Tested before any byte goes out, so the limit never cuts a record in two: the file ends after
  // its last whole record.
  if (written_ + bytes.size() > maxBytes_) {
    error_ = file_.string() + ": the recording stopped after " + std::to_string(frames_) +
             " frames: it reached " +
             (maxBytes_ >= (1U << 20U) ? std::to_string(maxBytes_ >> 20U) + " MB"
                                       : std::to_string(maxBytes_) + " bytes") +
             ", the most a recording may hold (the game played on unrecorded)";
    ::close(fd_);
    fd_ = -1;
    if (world_) world_->input().setTap(nullptr);
    return false;
  }
  written_ += bytes.size();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // A signal arrived before anything was written; the same write is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as an input/output error instead of
    // looping for ever.
    if (n <= 0) {
      error_ = file_.string() + ": the recording stopped after " + std::to_string(frames_) + " frames (" +
               std::strerror(n < 0 ? errno : EIO) + ")";
      ::close(fd_);
      fd_ = -1;
      if (world_) world_->input().setTap(nullptr);
      return false;
    }
    // A write may take only part of the bytes; the loop goes on from there.
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReplayRecorder::start(World& world, const ReplayHeader& header) {
  for (const ReplayTable& t : header.tables) {
    // A reader refuses a record this long as damage: better no replay than one that never plays.
    if (const std::size_t n = encodeTable(t).size() + 1; n > kMaxRecord) {
      error_ = file_.string() + ": the save's " + t.layout.name + " table is too large to go into a replay (" +
               std::to_string(n) + " bytes)";
      return false;
    }
  }
  const std::string bytes = fileStart(header, kReplayVersion);
  // Set before the write, so a start cut off half way, as by a full disk, leaves the file in
  // place.
  started_ = true;
  if (!write(bytes)) return false;
  world_ = &world;
  // The tap goes on only after the header is written, so no input is taken for a recording that
  // did not start.
  world.input().setTap(this);
  return true;
}

void ReplayRecorder::take(const InputEvent& event) {
  // The game's own calls inside a frame happen again by themselves when it is replayed.
  if (!world_ || world_->inFrame()) return;
  ReplayEvent e{event.kind, event.name, event.source, event.value, event.number, {}};
  if (event.object) {
    // The path is worked out now, before the click acts, as the scene may look different by the
    // time the frame is written.
    e.path = pathOf(*world_, event.object);
    if (e.path.empty()) return;  // not in the scene: a click that reaches nothing
  }
  pending_.push_back(std::move(e));
}

// Closes one frame: its delta and the inputs gathered since the previous frame go into one record.
// Playback applies those inputs before stepping by the delta, so inputs keep their place between
// frames.
void ReplayRecorder::frame(double delta) {
  if (fd_ < 0 || finished_) return;
  Out p;
  p.f64(delta);
  encodeEvents(p, pending_);
  pending_.clear();
  // Counts only frames that were written, which is the number the failure messages name.
  if (write(record(kFrameRecord, p.bytes()))) ++frames_;
}

bool ReplayRecorder::finish() {
  // A second call writes nothing and repeats whether the recording went well.
  if (finished_) return error_.empty();
  finished_ = true;
  if (world_) world_->input().setTap(nullptr);
  world_ = nullptr;
  // An earlier write failed and left its reason in error_.
  if (fd_ < 0) return false;
  Out p;
  // Inputs taken after the last frame have no frame to belong to, so the closing record carries
  // them, even when there are none.
  encodeEvents(p, pending_);
  pending_.clear();
  if (!write(record(kEndRecord, p.bytes()))) return false;
  // EINVAL means that the target cannot be synced, such as a pipe, and is no loss. Any other
  // failure means the data may not have reached the disk.
  if (::fsync(fd_) != 0 && errno != EINVAL) {
    error_ = file_.string() + ": cannot be written to the disk (" + std::strerror(errno) + ")";
    return false;
  }
  return true;
}

// ---- playing --------------------------------------------------------------------------------

void captureSave(Store& store, ReplayHeader& header) {
  header.store = store.all();
  header.tables.clear();
  for (const TableLayout& layout : gameTables()) {
    const SaveTable* t = store.table(layout);
    if (!t) continue;  // the game's layouts are all usable: never here
    ReplayTable& out = header.tables.emplace_back(ReplayTable{layout, {}});
    // The map's key is not stored apart, since the row's first cell holds it.
    for (const auto& [key, row] : t->rows()) out.rows.push_back(row);
  }
}

// Returns an empty text when the tables fit. Names and columns must match exactly, as a restored
// row has no meaning under other columns. A version 1 replay carries no tables and passes.
std::string tablesProblem(const ReplayHeader& header) {
  for (const ReplayTable& t : header.tables) {
    const auto& known = gameTables();
    const auto it = std::find_if(known.begin(), known.end(),
                                 [&](const TableLayout& l) { return l.name == t.layout.name; });
    if (it == known.end()) return "it carries a table \"" + t.layout.name + "\" this game does not keep";
    if (*it != t.layout) return "its " + t.layout.name + " table has other columns than this game's";
  }
  return {};
}

// Only adds and overwrites, so the store must be fresh; anything already in it would remain and
// could change the run.
void restoreSave(const ReplayHeader& header, Store& store) {
  for (const auto& [key, value] : header.store) store.setInt(key, value);
  for (const ReplayTable& t : header.tables) {
    SaveTable* table = store.table(t.layout);
    if (table && !t.rows.empty()) table->put(t.rows);
  }
}

// Pauses are only switched on, never off, so the world must start unpaused. Call it before the
// session begins.
void ReplayPlayer::prepare(World& world) const {
  Records::of(world).setGhostEnabled(replay_.header.ghost);
  for (const AppPauseCause cause : {AppPauseCause::Left, AppPauseCause::Covered}) {
    if ((replay_.header.pauseCauses & (1U << static_cast<unsigned>(cause))) != 0) world.setAppPaused(true, cause);
  }
}

// Applies the next frame's inputs and returns its delta for the caller to step by. On a misfit it
// returns 0 and leaves next_ in place, so the error names this frame.
double ReplayPlayer::next(GameSession& session) {
  if (finished()) return 0.0;
  const ReplayFrame& f = replay_.frames[next_];
  for (const auto& e : f.events) {
    apply(session, e);
    if (!error_.empty()) return 0.0;
  }
  ++next_;
  return f.delta;
}

// Applies the inputs of the closing record, which lead to no further frame. It does nothing once
// an error stands.
void ReplayPlayer::finish(GameSession& session) {
  if (!error_.empty()) return;
  for (const auto& e : replay_.tail) {
    apply(session, e);
    if (!error_.empty()) return;
  }
}

void ReplayPlayer::apply(GameSession& session, const ReplayEvent& e) {
  World& world = session.world();
  Input& in = world.input();
  // Sets the error and nothing else; next() and finish() look at it after every input and stop
  // there.
  auto misfit = [&](const std::string& what) {
    error_ = "the recording does not fit this game at " + frameName(next_) + ": " + what +
             " (was it recorded with other data or another build?)";
  };
  switch (e.kind) {
    case InputKind::Axis: in.setAxis(e.name, e.source, e.value); return;
    case InputKind::Held: in.setHeld(e.name, e.source, e.number != 0); return;
    case InputKind::Tap: in.tap(e.name); return;
    case InputKind::ReleaseSource: in.releaseSource(e.source); return;
    case InputKind::Clear: in.clear(); return;
    case InputKind::Click: {
      SceneObject* o = objectAt(world, e.path);
      // The path may lead to no object, or to one without a button when the scene differs; both
      // end in the same message.
      Button* b = o ? o->get<Button>() : nullptr;
      if (!b) return misfit("no button at " + describePath(e.path));
      b->click();
      return;
    }
    case InputKind::HoldPress:
    case InputKind::HoldRelease: {
      SceneObject* o = objectAt(world, e.path);
      HoldControl* h = o ? o->get<HoldControl>() : nullptr;
      if (!h) return misfit("no hold control at " + describePath(e.path));
      if (e.kind == InputKind::HoldPress) h->press();
      else h->release();
      return;
    }
    case InputKind::AppPause: world.setAppPaused(e.value != 0.0F, static_cast<AppPauseCause>(e.number)); return;
    case InputKind::Command: break;
  }
  if (e.name == kAdControlCommand) {
    const SimulatedAds& ads = session.ads();
    const ads::SimBannerState* banner = nullptr;
    // The value is the banner's index: 1.0 means the second banner and a negative value means
    // none. An index beyond the current banners shows that the ads took another course than in the
    // recording.
    if (e.value >= 0.0F && ads.network) {
      const auto banners = ads.network->banners();
      const auto i = static_cast<std::size_t>(e.value);
      if (i >= banners.size()) return misfit("no banner " + std::to_string(i));
      banner = banners[i];
    }
    activateAdControl(world, ads, static_cast<AdOverlayLayout::Control>(e.number), banner);
    return;
  }
  if (e.name == "call") {
    // The name was checked against this same table while parsing, so at() finds it in a replay
    // that was read from a file.
    ScriptExecutor::operations().at(e.source)(world);
    return;
  }
  if (e.name == kGhostCommand) {
    Records::of(world).setGhostEnabled(e.source == "on");
    return;
  }
  for (const UiVerb v : kUiVerbs) {
    if (e.name == uiVerbName(v)) {
      // Only the verb, source and number are passed on, which is all a menu command recorded.
      runUiCommand(world, {v, e.source, e.number});
      return;
    }
  }
}

}  // namespace gallop
