/*
 * Turns the text of a script into a list of checked commands, or into one error naming the line at
 * fault. Each line is cut at its comment, split into words and passed to a check that knows every
 * verb's argument count, allowed names and ranges. The check also writes a parsed number back into
 * the command, so a run need not parse it again. Nothing is executed here, and the first bad line
 * discards the commands gathered before it.
 */
#include "app/script.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <set>
#include <span>
#include <sstream>
#include <string_view>

#include "content/player_settings.h"
#include "menu/level_select.h"
#include "platform/log.h"

#include "platform/number_text.h"

namespace gallop {

namespace {

// The longest wait or timeout a script may ask for: a run never waits for ever.
constexpr double kMaxSeconds = 1e9;

// A finite number only: "nan" and "inf" would make a wait that never ends.
std::optional<double> toNumber(const std::string& s) {
  double v = 0.0;
  const char* end = s.data() + s.size();
  auto [p, ec] = parseDecimal(s.data(), end, v);
  // The whole word must be consumed: "1.5s" stops at the "s" and is refused. The finiteness test
  // matters to callers, since a NaN is neither below a lower bound nor above an upper one and
  // would pass their range checks.
  if (ec != std::errc{} || p != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number that fits the game's int: the runner hands it on as one.
std::optional<int> toInteger(const std::string& s) {
  // Parsed wider than int so that 3000000000 is read properly and then refused by the range test.
  // A value too big even for this type comes back as an error from from_chars, which also takes no
  // leading plus sign: "+5" is refused.
  long long v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc{} || p != end || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

using Names = std::span<const std::string_view>;

bool oneOf(std::string_view name, Names names) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

// The names each scene's controller answers to; anything else would do nothing, and a
// script that asks for it is wrong, so it is refused before the run.
using namespace std::string_view_literals;
constexpr std::array kMenuNames = {"Start"sv, "Gerage"sv,  "Setting"sv, "Quit"sv, "Yes"sv, "Rate"sv,
                                   "More"sv,  "Privacy"sv, "Next"sv,    "Prev"sv, "Buy"sv, "SelectHorse"sv};
constexpr std::array kRaceNames = {"Restart"sv,     "Pause"sv, "Resume"sv, "RateUs"sv,
                                   "RateUsClose"sv, "Home"sv,  "Next"sv};
constexpr std::array kSettingsNames = {"Open"sv,     "Close"sv,  "Music-"sv,   "Music+"sv,     "Effects-"sv,
                                       "Effects+"sv, "Tilt-"sv,  "Tilt+"sv,    "Fullscreen"sv, "Quality"sv,
                                       "Ghost"sv,    "Camera"sv, "Defaults"sv, "Cancel"sv};
// The buttons and axes the game reads; the on-screen controls and the bindings feed the same.
constexpr std::array kButtons = {"Jump"sv, "Fire1"sv, "LeftShift"sv, std::string_view(kCameraInput), "K"sv};
constexpr std::array kAxes = {"Horizontal"sv, "Horizontal1"sv};

// Joins the names with ", " for error messages; no separator goes before the first.
std::string list(Names names) {
  std::string out;
  for (std::string_view n : names) out += (out.empty() ? "" : ", ") + std::string(n);
  return out;
}

// A settings screen command: a button's name, a slider set to a whole number in its range,
// a key or gamepad button of our vocabulary, or a binding to wait for.
std::string settingsProblem(const std::string& name) {
  if (oneOf(name, kSettingsNames)) return {};
  // Tested after the plain names and before the dotted prefixes, so anything else containing "="
  // is treated as a slider. "Music=50" splits into "Music" and "50"; "Music=" leaves an empty
  // value, which fails as a number.
  if (const auto eq = name.find('='); eq != std::string::npos) {
    const std::string which = name.substr(0, eq);
    const std::string value = name.substr(eq + 1);
    // The range for Music and Effects; Tilt replaces it with its own limits.
    int lo = 0;
    int hi = 100;
    if (which == "Tilt") {
      lo = PlayerSettings::kTiltMin;
      hi = PlayerSettings::kTiltMax;
    } else if (which != "Music" && which != "Effects") {
      return "'settings': no slider '" + which + "' (Music, Effects or Tilt)";
    }
    auto n = toInteger(value);
    if (!n || *n < lo || *n > hi) {
      return "'settings': " + which + " must be a whole number from " + std::to_string(lo) + " to " +
             std::to_string(hi) + ", got '" + value + "'";
    }
    return {};
  }
  if (name.starts_with("Key.")) {
    if (isBindableKey(std::string_view(name).substr(4))) return {};
    return "'settings': '" + name.substr(4) + "' is not a key a binding may name";
  }
  if (name.starts_with("Pad.")) {
    if (isBindablePadButton(std::string_view(name).substr(4))) return {};
    return "'settings': '" + name.substr(4) + "' is not a gamepad button a binding may name";
  }
  if (name.starts_with("Bind.")) {
    const std::string_view rest = std::string_view(name).substr(5);
    // Splits at the first dot: "ACTION.Key1" gives the action "ACTION" and the slot "Key1". Both
    // halves must be known names.
    const auto dot = rest.find('.');
    if (dot != std::string_view::npos && actionNamed(rest.substr(0, dot)) &&
        slotNamed(rest.substr(dot + 1))) {
      return {};
    }
    return "'settings': no binding '" + std::string(rest) + "' (Bind.ACTION.Key1, Key2 or Pad)";
  }
  return "'settings': unknown command '" + name + "' (" + list(kSettingsNames) +
         ", Music=N, Effects=N, Tilt=N, Key.K, Pad.B or Bind.ACTION.SLOT)";
}

// Returns an empty string when the command is valid, else the message without its line number.
// Takes the command by reference because numeric arguments are stored in it. Each branch must
// count the arguments before indexing them, as a verb may arrive with none.
std::string check(ScriptCommand& c) {
  const auto& a = c.args;
  const auto& v = c.verb;
  auto count = [&](std::size_t lo, std::size_t hi) -> std::string {
    if (a.size() < lo || a.size() > hi) {
      return "'" + v + "' takes " + (lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi)) +
             " argument" + (hi == 1 ? "" : "s") + ", got " + std::to_string(a.size());
    }
    return {};
  };
  // Parses argument i as seconds and stores it; the caller must have made sure that the argument
  // exists.
  auto seconds = [&](std::size_t i) -> std::string {
    auto n = toNumber(a[i]);
    if (!n || *n < 0.0 || *n > kMaxSeconds) {
      return "'" + v + "': '" + a[i] + "' is not a number of seconds (0 to 1e9)";
    }
    c.number = *n;
    c.hasNumber = true;
    return {};
  };
  if (v == "wait") {
    if (auto e = count(1, 1); !e.empty()) return e;
    return seconds(0);
  }
  if (v == "frames") {
    if (auto e = count(1, 1); !e.empty()) return e;
    auto n = toInteger(a[0]);
    if (!n || *n < 0) return "'frames': '" + a[0] + "' is not a frame count (0 to " + std::to_string(INT_MAX) + ")";
    // Every int fits a double exactly, so the count survives being stored in the shared number
    // field.
    c.number = static_cast<double>(*n);
    c.hasNumber = true;
    return {};
  }
  if (v == "until-scene") {
    if (auto e = count(1, 2); !e.empty()) return e;
    if (a[0] != "splash" && a[0] != "menu" && a[0] != "race")
      return "'until-scene': scene must be splash, menu or race, got '" + a[0] + "'";
    if (a.size() == 2) return seconds(1);
    // With no timeout given, the default goes into the number but hasNumber is not set here, so a
    // default can be told from a timeout the script wrote.
    c.number = kDefaultUntilSeconds;
    return {};
  }
  if (v == "until-end") {
    if (auto e = count(0, 1); !e.empty()) return e;
    if (a.size() == 1) return seconds(0);
    c.number = kDefaultUntilSeconds;
    return {};
  }
  if (v == "menu" || v == "race" || v == "press" || v == "hold" || v == "release") {
    if (auto e = count(1, 1); !e.empty()) return e;
    // The three arrays differ in size and so in type; converting each to Names gives the
    // conditional one common type.
    const Names names = v == "menu" ? Names(kMenuNames) : v == "race" ? Names(kRaceNames) : Names(kButtons);
    if (!oneOf(a[0], names)) return "'" + v + "': unknown name '" + a[0] + "' (" + list(names) + ")";
    return {};
  }
  if (v == "settings") {
    if (auto e = count(1, 1); !e.empty()) return e;
    return settingsProblem(a[0]);
  }
  if (v == "back" || v == "start-level" || v == "dump") return count(0, 0);
  // Any single word passes. Words are split at whitespace, so a name with a space counts as two
  // arguments and is refused.
  if (v == "screenshot") return count(1, 1);
  if (v == "level") {
    if (auto e = count(1, 1); !e.empty()) return e;
    auto n = toInteger(a[0]);
    if (!n || *n < 1 || *n > kLevelCount) {
      return "'level': '" + a[0] + "' is not a level number (1 to " + std::to_string(kLevelCount) + ")";
    }
    // Kept as written, counting from 1.
    c.number = static_cast<double>(*n);
    c.hasNumber = true;
    return {};
  }
  if (v == "call") {
    if (auto e = count(1, 1); !e.empty()) return e;
    // Checks the shape alone: "A.b" passes, while ".b", "A." and "Ab" fail. Whether such an
    // operation exists is not tested here.
    const auto dot = a[0].find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == a[0].size())
      return "'call': expected Class.operation, got '" + a[0] + "'";
    return {};
  }
  if (v == "axis") {
    if (auto e = count(2, 2); !e.empty()) return e;
    if (!oneOf(a[0], kAxes)) return "'axis': unknown axis '" + a[0] + "' (" + list(kAxes) + ")";
    auto n = toNumber(a[1]);
    // Both ends are allowed, so -1 and 1 are full deflection either way.
    if (!n || *n < -1.0 || *n > 1.0) return "'axis': value must be a number within -1…1, got '" + a[1] + "'";
    c.number = *n;
    c.hasNumber = true;
    return {};
  }
  if (v == "autopilot") {
    if (auto e = count(1, 1); !e.empty()) return e;
    static const std::set<std::string> modes{"on", "off", "nojump", "nosprint"};
    if (!modes.count(a[0])) return "'autopilot': mode must be on, off, nojump or nosprint, got '" + a[0] + "'";
    return {};
  }
  if (v == "ghost") {
    if (auto e = count(1, 1); !e.empty()) return e;
    if (a[0] != "on" && a[0] != "off") return "'ghost': expected on or off, got '" + a[0] + "'";
    return {};
  }
  if (v == "app") {
    if (auto e = count(1, 1); !e.empty()) return e;
    if (a[0] != "pause" && a[0] != "resume") return "'app': expected pause or resume, got '" + a[0] + "'";
    return {};
  }
  return "unknown command '" + v + "'";
}

}  // namespace

ScriptParse parseScript(const std::string& text) {
  ScriptParse out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    // Cuts at the first "#" even inside a word: "screenshot a#b" becomes "screenshot a".
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    ScriptCommand c;
    c.line = lineNo;
    // Blank and comment-only lines yield no verb and are skipped, yet they were already counted,
    // so reported line numbers match the script's text.
    if (!(words >> c.verb)) continue;
    std::string w;
    while (words >> w) c.args.push_back(w);
    if (auto e = check(c); !e.empty()) {
      out.error = capped("line " + std::to_string(lineNo) + ": " + e);
      // An error never comes with a partial list, so a caller cannot run the first half of a bad
      // script.
      out.commands.clear();
      return out;
    }
    // Moved only after the check, which reads the command and fills in its number.
    out.commands.push_back(std::move(c));
  }
  return out;
}

}  // namespace gallop
