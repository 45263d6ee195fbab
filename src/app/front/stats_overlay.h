#pragma once
// The frame figures a tester reads off the running game (--stats): frame time and rate, and
// the draws, triangles and shaded pixels of the 3D scene and of the interface. Shaded pixels
// come from the GL pipeline's own counters where the context has them (desktop GL); elsewhere
// the line says they are not counted.
#include <array>
#include <string>
#include <vector>

#include "app/gl/gl_counters.h"

namespace gallop {

class UiDraw;

// One frame's figures, as the window gathered them.
struct FrameCounts {
  double frameMs = 0.0;  // from this frame's start to the next one's
  double workMs = 0.0;   // of that, the frame's own work up to the present, waits left out
  int sceneDraws = 0;
  long long sceneTriangles = 0;
  long long interfaceDraws = 0;
  long long interfaceQuads = 0;
  bool counted = false;  // the pipeline figures below are the GL's own
  GlCounters::Figures scene;
  GlCounters::Figures interface;
  long long pixels = 0;  // of the window
  float renderScale = 1.0F;  // the 3D scene's share of the window a side
};

class StatsOverlay {
 public:
  void add(const FrameCounts& frame);
  // The lines drawn, from the frames added so far: frame times averaged over the last ones.
  std::vector<std::string> lines() const;
  void draw(UiDraw& ui, int width, int height) const;

 private:
  static constexpr int kAveraged = 30;
  std::array<double, kAveraged> frameMs_{};
  std::array<double, kAveraged> workMs_{};
  int count_ = 0;
  int next_ = 0;
  FrameCounts latest_;
};

}  // namespace gallop
