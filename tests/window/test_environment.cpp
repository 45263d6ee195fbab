// Every window test, and every gallop it starts, runs without a display: windows on SDL's
// offscreen driver (Mesa's software GL, exact read-back) and a silent audio device, whatever
// the shell that started the tests had. Tests that want a real X server say so themselves.
#include <cstdlib>

namespace {

const bool kNoDisplay = [] {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

}  // namespace
