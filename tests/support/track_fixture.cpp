#include "support/track_fixture.h"

#include <algorithm>

namespace gallop::test {

TrackWorld::TrackWorld() = default;

SceneObject& TrackWorld::object(std::string name, std::string tag, SceneObject* parent) {
  SceneObject& o = world_.createObject(std::move(name), parent);
  o.setTag(std::move(tag));
  return o;
}

void TrackWorld::runScaled(double seconds) {
  const double end = world_.time().time() + seconds - 1e-9;
  while (world_.time().time() < end) frame();
}

bool TrackWorld::logged(std::string_view text) { return loggedCount(text) > 0; }

int TrackWorld::loggedCount(std::string_view text) {
  const auto& lines = world_.log().captured();
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

std::vector<std::string> TrackWorld::errors() {
  std::vector<std::string> out;
  for (const auto& l : world_.log().captured()) {
    if (l.level == LogLevel::Error) out.push_back(l.text);
  }
  return out;
}

}  // namespace gallop::test
