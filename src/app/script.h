#pragma once
// The automation script: one command a line, `#` starts a comment. Parsing checks every
// command and argument up front, so a bad script stops before the game runs.
#include <optional>
#include <string>
#include <vector>

namespace gallop {

struct ScriptCommand {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  double number = 0.0;  // the numeric argument, where the command has one
  bool hasNumber = false;
};

struct ScriptParse {
  std::vector<ScriptCommand> commands;
  std::string error;  // "line N: ..." when the script is bad
  bool ok() const { return error.empty(); }
};

ScriptParse parseScript(const std::string& text);

// The timeout of the until- commands when the script gives none, in seconds.
inline constexpr double kDefaultUntilSeconds = 300.0;

}  // namespace gallop
