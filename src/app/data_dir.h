#pragma once
// Where the game's data (levels.toml, settings.toml) is when --data does not say.
#include <string>

namespace gallop {

// An installed game keeps its data at a fixed place relative to its own program
// (`relative`, e.g. ../share/gallop beside bin/gallop); a game run from its build finds none
// there and uses `builtIn`, the source tree it was built from. Where the program's own path
// cannot be known (no /proc, as in a browser), `builtIn` too.
std::string defaultDataDir(const std::string& builtIn, const std::string& relative);

}  // namespace gallop
