/*
 * Reports pending GL errors as one line of text per call site, to the log last set or, while that
 * is null, to stderr. The log pointer is borrowed: whoever set it must replace or clear it before
 * that log goes away.
 */
#include "app/gl/gl_check.h"

#include "app/gl/gl_api.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "platform/log.h"

namespace gallop {
namespace {
Log* errorLog = nullptr;
}  // namespace

void setGlErrorLog(Log* log) { errorLog = log; }

#ifndef NDEBUG
void checkGlErrorAt(const std::source_location& site) {
  static std::set<std::pair<std::string, unsigned>> reported;
  GLenum err = glGetError();
  if (err == GL_NO_ERROR) return;
  // Drain the queue so the next site starts clean.
  while (glGetError() != GL_NO_ERROR) {
  }
  std::string file = site.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string::npos) file = file.substr(slash + 1);
  // The set lasts for the whole run, so a site stays quiet even when a later error there has
  // another code.
  if (!reported.emplace(file, site.line()).second) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(err));
  const std::string text = "GL error " + std::string(code) + " at " + file + ":" + std::to_string(site.line()) +
                           " (" + site.function_name() + ")";
  if (errorLog) {
    errorLog->error(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}
#endif

}  // namespace gallop
