#pragma once
// Draws the 3D world: every enabled camera's view, in depth order. Owns all GL state of the
// 3D pass. Needs a current OpenGL 3.3 core context.
#include <memory>
#include <string>
#include <string_view>

namespace gallop {

class World;

enum class Quality { Low, High };

struct RenderStats {
  int drawCalls = 0;         // every pass, the shadow pass included
  long long triangles = 0;   // every pass, the shadow pass included
  int shadowDrawCalls = 0;
  long long shadowTriangles = 0;
  long long oneSidedTriangles = 0;  // of `triangles`, those of closed meshes drawn front faces only
  int objects = 0;  // pieces to draw of live renderers: each mesh range, large meshes cut up
  int culled = 0;   // of those, left out of a camera's view (frustum, fog, size)
  int cameras = 0;
  double cpuMs = 0.0;    // time spent in render() on the calling thread, the driver's included
  double sceneMs = 0.0;  // of that, the renderer's own work: walking the scene, culling, sorting
};

// Clears the bound framebuffer's depth and, with `color`, its colour to the clear colour set.
// Stencil is cleared with depth: the two share words, and clearing both lets a software
// rasteriser fill whole words instead of masking each one.
void clearFramebuffer(bool color);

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
  // Whether the texture of that name is generated (rather than drawn as the fallback).
  // Unknown names are logged once to the world's log.
  bool textureResolves(std::string_view name, World& world);
  Quality quality() const { return quality_; }
  // Whether the context draws on the CPU (Mesa's llvmpipe and the like); known after init.
  bool softwareRasterised() const;
  // Closed meshes drop their back faces (the default); off, every mesh is drawn from both
  // sides, as a reference picture.
  void setOneSided(bool on);
  // Far pieces of meshes drawn at coarser levels of detail (on unless switched off).
  void setLevelsOfDetail(bool on);
  // The 3D scene drawn at this share of the window's width and height (0.5 … 1) and stretched
  // over it, filtered; the interface drawn after keeps every pixel. 0 picks for the context:
  // 0.75 at High where the CPU draws the picture, else 1. Call after init.
  void setRenderScale(float scale);
  float renderScale() const;

 private:
  struct State;
  Quality quality_;
  RenderStats stats_;
  std::unique_ptr<State> state_;
};

}  // namespace gallop
