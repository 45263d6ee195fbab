#pragma once
// Draws the 3D world: every enabled camera's view, in depth order. Owns all GL state of the
// 3D pass. Needs a current OpenGL 3.3 core context.
#include <memory>
#include <string>

namespace gallop {

class World;

enum class Quality { Low, High };

struct RenderStats {
  int drawCalls = 0;
  long long triangles = 0;
  double cpuMs = 0.0;  // time spent in render() on the calling thread
};

class GlRenderer {
 public:
  explicit GlRenderer(Quality quality);
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // False, with `error` set, when the context cannot serve the renderer.
  bool init(std::string& error);
  // Draws into the default framebuffer of `width`×`height` pixels. `interpolation` (0…1) is
  // how far the frame lies between the last two physics steps. Reads the world, never writes it.
  void render(World& world, int width, int height, float interpolation);
  const RenderStats& stats() const { return stats_; }
  Quality quality() const { return quality_; }

 private:
  struct State;
  Quality quality_;
  RenderStats stats_;
  std::unique_ptr<State> state_;
};

}  // namespace gallop
