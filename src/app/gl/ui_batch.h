#pragma once
// The interface's 2D drawing: one vertex batch of sprite and glyph quads on the canvas, a
// sprite atlas of content/sprites and a glyph cache per pixel size, flushed when the clip
// rect changes or at the end of a frame. Needs a current GL 3.3 context.
#include <memory>
#include <string>
#include <string_view>

#include "platform/color.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace gallop {

struct SpriteImage;

class UiBatch {
 public:
  UiBatch();
  ~UiBatch();
  UiBatch(const UiBatch&) = delete;
  UiBatch& operator=(const UiBatch&) = delete;

  bool init(std::string& error);
  bool ready() const;

  // A frame into a `width`×`height` framebuffer; canvas rects map onto it by canvasSizeFor.
  void begin(int width, int height);
  void end();
  bool painting() const;

  // Framebuffer pixels per canvas pixel, and the canvas being drawn.
  float scale() const;
  Vec2 canvas() const;

  // Later quads are cut to `canvasClip`.
  void setClip(const Rect& canvasClip);
  void clearClip();

  // A sprite (nine-sliced when it has borders) tinted by `color`; a fill other than None cuts
  // it to `fill` of its width or of a clockwise sweep. An unknown sprite is a plain rect.
  void sprite(std::string_view name, const Rect& canvasRect, Color color, FillMethod method = FillMethod::None,
              float fill = 1.0F);
  void rect(const Rect& canvasRect, Color color);
  // Wrapped, shrunk to fit when needed, vertically centred, with a soft shadow under
  // light lettering.
  void text(std::string_view text, const Rect& canvasRect, float size, TextAlign align, Color color, bool bold,
            bool shadow = true);
  // Width in canvas pixels of one line of `text` at `size` (no wrapping).
  float textWidth(std::string_view text, float size, bool bold);

  // Quads and draw calls of the last finished frame.
  int lastQuads() const;
  int lastDrawCalls() const;
  // Quads and draw calls since the batch was made, every paint counted.
  long long totalQuads() const;
  long long totalDrawCalls() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace gallop
