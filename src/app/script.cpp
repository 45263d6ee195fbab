/*
 * Turns the text of a script into a list of checked commands. parseScript cuts the text into lines
 * and words and hands each command to check, which tests the verb, the argument count and the
 * values, and stores a numeric argument in the command so that running it needs no more parsing.
 * The first bad line ends the work with an error. Code that runs the commands relies on these
 * checks and uses the number without testing its range again.
 */
#include "app/script.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <set>
#include <sstream>

namespace gallop {

namespace {

// The longest wait or timeout a script may ask for: a run never waits for ever.
constexpr double kMaxSeconds = 1e9;

// A finite number only: "nan" and "inf" would make a wait that never ends.
std::optional<double> toNumber(const std::string& s) {
  double v = 0.0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // The p != end test turns down leftovers: "3s" reads as 3 but stops before the s. A value too
  // large for a double, such as 1e999, is reported through ec.
  if (ec != std::errc{} || p != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A whole number that fits the game's int: the runner hands it on as one.
std::optional<int> toInteger(const std::string& s) {
  long long v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // Reading into a long long lets 3000000000 parse and then fail the int range, while "2.5" stops
  // at the dot and fails on p != end.
  if (ec != std::errc{} || p != end || v < INT_MIN || v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

// Returns an empty string for a good command, else the reason without its line number, which
// parseScript puts in front. The count must be tested before any argument is read, since the
// lambda for seconds indexes the list directly.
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
    c.number = static_cast<double>(*n);
    c.hasNumber = true;
    return {};
  }
  if (v == "until-scene") {
    if (auto e = count(1, 2); !e.empty()) return e;
    if (a[0] != "splash" && a[0] != "menu" && a[0] != "race")
      return "'until-scene': scene must be splash, menu or race, got '" + a[0] + "'";
    if (a.size() == 2) return seconds(1);
    // The default leaves hasNumber false: only a timeout written in the script sets it.
    c.number = kDefaultUntilSeconds;
    return {};
  }
  if (v == "until-end") {
    if (auto e = count(0, 1); !e.empty()) return e;
    if (a.size() == 1) return seconds(0);
    c.number = kDefaultUntilSeconds;
    return {};
  }
  // Only the count is checked, so a misspelt name gets past the parser.
  if (v == "menu" || v == "settings" || v == "race" || v == "press" || v == "hold" || v == "release") return count(1, 1);
  if (v == "back" || v == "start-level" || v == "dump") return count(0, 0);
  if (v == "screenshot") return count(1, 1);
  if (v == "level") {
    if (auto e = count(1, 1); !e.empty()) return e;
    auto n = toInteger(a[0]);
    if (!n) return "'level': '" + a[0] + "' is not a level number";
    c.number = static_cast<double>(*n);
    c.hasNumber = true;
    return {};
  }
  if (v == "call") {
    if (auto e = count(1, 1); !e.empty()) return e;
    const auto dot = a[0].find('.');
    // Both sides of the dot must be there: ".x" and "x." fail. Whether the operation exists is
    // tested by ScriptExecutor::runScript.
    if (dot == std::string::npos || dot == 0 || dot + 1 == a[0].size())
      return "'call': expected Class.operation, got '" + a[0] + "'";
    return {};
  }
  if (v == "axis") {
    if (auto e = count(2, 2); !e.empty()) return e;
    auto n = toNumber(a[1]);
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
    // The cut is made at the first # wherever it stands, even inside a word: "press A#1" becomes
    // "press A".
    if (const auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
    std::istringstream words(raw);
    ScriptCommand c;
    c.line = lineNo;
    // Blank and comment-only lines are skipped after being counted, so error messages keep the
    // line numbers of the text.
    if (!(words >> c.verb)) continue;
    std::string w;
    while (words >> w) c.args.push_back(w);
    if (auto e = check(c); !e.empty()) {
      out.error = "line " + std::to_string(lineNo) + ": " + e;
      // A bad script yields no commands at all, not the good ones before the error.
      out.commands.clear();
      return out;
    }
    out.commands.push_back(std::move(c));
  }
  return out;
}

}  // namespace gallop
