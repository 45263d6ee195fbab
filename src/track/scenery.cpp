/*
 * Runs small per-object effects: two texture scrollers that share the material and offset helpers,
 * an icon spinner, and a light removed at scene start on low-memory devices. The scrollers need
 * start to fetch their renderer before update can move anything.
 */
#include "track/scenery.h"

#include <string>

#include "platform/log.h"
#include "platform/render.h"
#include "platform/time.h"
#include "platform/world.h"

namespace gallop {

namespace {

// The renderer's own material, so the scroll stays on this object; none is reported once.
Material* scrolledMaterial(Renderer* rend, Log& log, const char* who) {
  // A missing renderer and a renderer without a material both end as null, so callers need a
  // single check.
  Material* m = rend ? rend->ownMaterial().get() : nullptr;
  if (!m) log.errorOnce(std::string(who) + ": no renderer with a material on its object");
  return m;
}

// The offset comes from total time rather than a running sum, so uneven frames add no drift. At
// speed 0.5, ten seconds give an offset of 5 along U.
Vec2 scrollOffset(const Time& time, float speed) { return {static_cast<float>(time.time()) * speed, 0.0F}; }

}  // namespace

void MoveOffset::start() { rend = get<Renderer>(); }

void MoveOffset::update() {
  if (Material* m = scrolledMaterial(rend, log(), "MoveOffset")) {
    m->setTextureOffset(Material::kMainTexture, scrollOffset(time(), scrollSpeed));
  }
}

void OffsetMat::start() { rend = get<Renderer>(); }

void OffsetMat::update() {
  if (Material* m = scrolledMaterial(rend, log(), "OffsetMat")) {
    m->setMainTextureOffset(scrollOffset(time(), scrollSpeed));
  }
}

void rotationIcon::update() {
  // Scaling by frame time keeps the spin independent of frame rate: at speed 90, a 0.02 second
  // frame turns it 1.8 degrees.
  transform().rotate(kForward, static_cast<float>(time().deltaTime()) * static_cast<float>(speed),
                     Space::Self);
}

void lightOffScript::start() {
  // The limit itself counts as low memory. Devices above it return before Light is looked at, so
  // an unset Light is reported on low-memory devices only.
  if (world().system().systemMemoryMB() > kLowMemoryMB) return;
  if (!Light) {
    log().errorOnce("lightOffScript: Light is not set");
    return;
  }
  Light->setActive(false);
}

}  // namespace gallop
