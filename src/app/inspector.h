#pragma once
// The inspector: the active scene's state as one JSON object — store keys, the level
// selection state, every wired field of the scene's controller by field name, the finish
// order, ad state, analytics events and the log lines since the previous dump.
#include <cstddef>
#include <string>

namespace gallop {

class GameSession;

// `logMark` is the index of the first log line not yet dumped; it is advanced.
std::string inspectorDump(GameSession& session, std::size_t& logMark);

}  // namespace gallop
