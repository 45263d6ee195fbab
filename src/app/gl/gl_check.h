#pragma once
// GL error checks for debug builds: the first error seen at a call site is logged once with
// that site, later ones there stay quiet. Release builds compile the checks away.
#include <source_location>

namespace gallop {

class Log;

// Where GL errors go; the renderer points it at the running world's log each frame.
void setGlErrorLog(Log* log);

#ifndef NDEBUG
void checkGlErrorAt(const std::source_location& site);
inline void checkGl(const std::source_location site = std::source_location::current()) { checkGlErrorAt(site); }
#else
inline void checkGl() {}
#endif

}  // namespace gallop
