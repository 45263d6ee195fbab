#include "track/scenery.h"

#include "platform/log.h"
#include "platform/time.h"
#include "platform/world.h"

namespace gallop {

void rotationIcon::update() {
  transform().rotate(kForward, static_cast<float>(time().deltaTime()) * static_cast<float>(speed),
                     Space::Self);
}

void lightOffScript::start() {
  if (world().system().systemMemoryMB() > kLowMemoryMB) return;
  if (!Light) {
    log().errorOnce("lightOffScript: Light is not set");
    return;
  }
  Light->setActive(false);
}

}  // namespace gallop
