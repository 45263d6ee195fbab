#pragma once
// The game's own icon (menu entry, package, web app): a chestnut horse in racing silks over a
// red-and-white hurdle, drawn in code from one list of shapes, so the pictures at every size
// and the scalable SVG always agree.
#include <string>

#include "content/sprites.h"

namespace gallop {

struct AppIconStyle {
  // The whole square painted, the art kept inside its middle 80 % (launchers that cut the
  // icon to their own shape); otherwise a framed rounded tile on a clear background.
  bool fullBleed = false;
};

// The icon as `size` × `size` pixels (rows from the top, straight alpha).
SpriteImage drawAppIcon(int size, AppIconStyle style = {});
// The same icon as a standalone SVG document on a 256-unit canvas.
std::string appIconSvg(AppIconStyle style = {});

}  // namespace gallop
