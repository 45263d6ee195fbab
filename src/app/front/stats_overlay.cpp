/*
 * Collects the figures of each frame and turns them into three lines of text painted over the
 * picture. Adding a frame stores its two times in a ring and keeps the whole record as the latest;
 * the text averages the times but shows the draw and pixel figures of the latest frame alone.
 */
#include "app/front/stats_overlay.h"

#include <algorithm>
#include <cstdio>

#include "app/front/ui_draw.h"

namespace gallop {
namespace {

// Cuts each piece at 159 characters. The values go through C varargs, so their types must match
// the pattern exactly.
std::string format(const char* pattern, auto... values) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

// 19300 → "19.3k", 4012345 → "4.01M".
std::string count(long long n) {
  if (n >= 1000000) return format("%.2fM", static_cast<double>(n) / 1e6);
  if (n >= 10000) return format("%.1fk", static_cast<double>(n) / 1e3);
  return std::to_string(n);
}

std::string pipeline(const GlCounters::Figures& f, long long pixels) {
  // At 1920 × 1080, 2073600 pixels, 4147200 fragments read as 2.00 a pixel; a window of no pixels
  // gives 0 instead of a division by zero.
  const double perPixel = pixels > 0 ? static_cast<double>(f.fragments) / static_cast<double>(pixels) : 0.0;
  return format("%s px shaded (%.2f a pixel), %s tris to clip, %s after", count(f.fragments).c_str(), perPixel,
                count(f.trianglesIn).c_str(), count(f.trianglesOut).c_str());
}

}  // namespace

void StatsOverlay::add(const FrameCounts& frame) {
  frameMs_[static_cast<std::size_t>(next_)] = frame.frameMs;
  workMs_[static_cast<std::size_t>(next_)] = frame.workMs;
  // The 31st frame overwrites slot 0. Until the ring is full, slots 0 to count_ - 1 are the filled
  // ones, which is what the averaging loop relies on.
  next_ = (next_ + 1) % kAveraged;
  count_ = std::min(count_ + 1, kAveraged);
  latest_ = frame;
}

std::vector<std::string> StatsOverlay::lines() const {
  double frame = 0.0;
  double work = 0.0;
  for (int i = 0; i < count_; ++i) {
    frame += frameMs_[static_cast<std::size_t>(i)];
    work += workMs_[static_cast<std::size_t>(i)];
  }
  if (count_ > 0) {
    frame /= count_;
    work /= count_;
  }
  std::vector<std::string> out;
  // The rate comes from the mean time, not from a mean of rates: frames of 10 and 30 ms average 20
  // ms, so 50 fps. With no frames yet it shows 0.
  out.push_back(format("%.2f ms a frame, %.0f fps, %.2f ms of work", frame, frame > 0.0 ? 1000.0 / frame : 0.0, work));
  std::string scene = format("3D at %.0f%%: %d draws, %s tris", latest_.renderScale * 100.0F, latest_.sceneDraws,
                             count(latest_.sceneTriangles).c_str());
  std::string ui = format("HUD: %lld draws, %lld quads", latest_.interfaceDraws, latest_.interfaceQuads);
  if (latest_.counted) {
    scene += ", " + pipeline(latest_.scene, latest_.pixels);
    ui += ", " + pipeline(latest_.interface, latest_.pixels);
  } else {
    scene += ", shaded pixels not counted by this GL";
  }
  out.push_back(scene);
  out.push_back(ui);
  return out;
}

void StatsOverlay::draw(UiDraw& ui, int width, int height) const {
  const auto text = lines();
  constexpr float kLine = 26.0F;
  ui.beginPaint(width, height);
  // Along the bottom of the canvas, where the race HUD leaves room; a dark band keeps it readable.
  const float top = 4.0F;
  // Painted before the text so that it lies beneath. Three lines make it 84 units high.
  ui.paintSprite("", {4.0F, top, 1240.0F, kLine * static_cast<float>(text.size()) + 6.0F}, Color{0.0F, 0.0F, 0.0F, 0.55F});
  // The canvas runs up: the first line goes highest.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // With three lines the first gets row 2, at y 59, and the last row 0, at y 7.
    const auto row = static_cast<float>(text.size() - 1 - i);
    ui.paintText(text[i], {10.0F, top + 3.0F + kLine * row, 1230.0F, kLine}, kLine * 0.8F,
                 TextAlign::Left, Color::white());
  }
  ui.endPaint();
}

}  // namespace gallop
