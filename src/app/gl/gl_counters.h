#pragma once
// The GL pipeline's own counts of parts of a frame: fragment-shader invocations (the pixels
// actually shaded, overdraw included) and triangles into and out of clipping. Only desktop
// GL with GL_ARB_pipeline_statistics_query has them (Mesa's llvmpipe among them); on
// OpenGL ES and WebGL `available()` is false and every call is a no-op. Results are read a
// few frames late, so asking for them never waits for the rasteriser.
#include <array>
#include <cstdint>

namespace gallop {

class GlCounters {
 public:
  enum Part { kScene, kInterface, kParts };
  struct Figures {
    long long fragments = 0;
    long long trianglesIn = 0;   // into clipping: after the vertex stage, before culling
    long long trianglesOut = 0;  // out of clipping: what reaches the rasteriser
  };

  GlCounters() = default;
  ~GlCounters();
  GlCounters(const GlCounters&) = delete;
  GlCounters& operator=(const GlCounters&) = delete;

  // Needs the GL context current; false where the context has no such queries.
  bool init();
  bool available() const { return available_; }

  // Counts the GL work between the two into `part` of this frame. Parts do not nest.
  void begin(Part part);
  void end(Part part);
  // Closes this frame's counts and picks up those of earlier frames that came back.
  void frameDone();
  // Waits for every frame's counts (a benchmark, after glFinish).
  void collectAll();
  // The latest frame whose counts came back; zero until one has.
  const Figures& latest(Part part) const { return latest_[part]; }
  long long latestFrame() const { return latestFrame_; }

 private:
  static constexpr int kSlots = 4;
  static constexpr int kKinds = 3;
  struct Slot {
    std::array<std::array<unsigned, kKinds>, kParts> ids{};
    std::array<bool, kParts> used{};
    bool pending = false;
    long long frame = 0;
  };
  bool read(Slot& slot, bool wait);

  bool available_ = false;
  std::array<Slot, kSlots> slots_{};
  int current_ = 0;
  long long frame_ = 0;
  std::array<Figures, kParts> latest_{};
  long long latestFrame_ = -1;
};

}  // namespace gallop
