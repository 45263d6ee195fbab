/*
 * Paints the user interface's images in code: each one is drawn on a Raster by fills laid from
 * back to front, then turned into a named SpriteImage by finish. A shape is a function giving a
 * point's signed distance from an outline, negative inside, so min joins shapes, max keeps their
 * overlap and a negated distance cuts a hole. Coordinates are canvas pixels with y growing
 * downwards. makeSprites runs the drawing helpers and collects their results; the first call to
 * uiSprites or findSprite triggers it, and the finished list serves later calls.
 */
#include "content/sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <utility>

#include "content/raster.h"
#include "platform/color.h"
#include "platform/math.h"

namespace gallop {

namespace {

using namespace sdf;

constexpr float kPi = 3.14159265358979F;

// ---- frames --------------------------------------------------------------------------------

struct FrameLook {
  // makeSprites fills these fields by position, so their order matters: swapping two colours or
  // two floats still compiles but changes every frame.
  Color top, bottom;       // body gradient
  Color border;            // outer rim
  Color shine = hex("#ffffff40");  // the lit upper edge inside the rim
  float radius = 22.0F;
  float rim = 4.0F;
  float shadow = 6.0F;     // drop shadow below the body; 0 for none
};

// A rounded frame nine-sliced at `border` pixels; the corners are drawn at `scale` canvas
// pixels per sprite pixel.
SpriteImage frame(const std::string& name, const FrameLook& look, int size = 96, int border = 36,
                  float scale = 0.75F) {
  Raster r(size, size);
  const float s = static_cast<float>(size);
  // The inset leaves room for the shadow, and the body is raised by half the drop to balance the
  // two. With size 96 and shadow 6 the inset is 8, the centre (48, 45) and the half size 40, so
  // the body spans y 5 to 85 and the shadow's box 11 to 91. Without a shadow the body is centred
  // with a 2 pixel margin.
  const float inset = look.shadow > 0.0F ? look.shadow + 2.0F : 2.0F;
  const Vec2 c{s * 0.5F, s * 0.5F - (look.shadow > 0.0F ? look.shadow * 0.5F : 0.0F)};
  const Vec2 half{s * 0.5F - inset, s * 0.5F - inset};
  if (look.shadow > 0.0F) {
    r.fill([&](Vec2 p) { return roundBox(p, c + Vec2{0.0F, look.shadow}, half, look.radius); }, hex("#00000066"),
           look.shadow);
  }
  r.fill([&](Vec2 p) { return roundBox(p, c, half, look.radius); }, look.border);
  const Vec2 inner = half - Vec2{look.rim};
  // Taking the rim off the radius keeps the inner corner concentric with the outer one; the floor
  // of 2 keeps it rounded when the rim is nearly as wide as the radius. This value also sets how
  // far down the lit line reaches: for "button", the inner top is at y 9 and the radius 20, so the
  // line stops at y 29.
  const float ir = std::max(look.radius - look.rim, 2.0F);
  r.fill([&](Vec2 p) { return roundBox(p, c, inner, ir); },
         vertical(look.top, look.bottom, c.y - inner.y, c.y + inner.y));
  // A thin lit line just inside the rim along the top.
  r.fill([&](Vec2 p) { return std::max(ring(roundBox(p, c, inner, ir), 2.0F), p.y - (c.y - inner.y + ir)); },
         look.shine);
  // The slice border has to contain the whole corner arc, or stretching would distort it. On a 96
  // canvas with shadow 6 and radius 24, the lower arc starts at y 61, just past the slice at 60.
  // "bar" has no slack: margin 2 plus radius 18 is exactly its border of 20. A larger radius needs
  // a larger border, as "window" has.
  return r.finish(name, border, scale);
}

// A distance of -10 everywhere puts each pixel well inside the shape, so the canvas is covered
// right to its edges with no softened outline. The border of 3 leaves a 2 pixel middle to stretch.
SpriteImage solid(const std::string& name) {
  Raster r(8, 8);
  r.fill([](Vec2) { return -10.0F; }, Color::white());
  return r.finish(name, 3, 1.0F);
}

// A soft vertical vignette for full-screen backdrops (tinted by the panel's colour).
SpriteImage backdrop(const std::string& name) {
  Raster r(8, 64);
  r.fill([](Vec2) { return -10.0F; }, [](Vec2 p) {
    // Brightest at 0.45 of the height (y 28.8) and darker towards both ends; at the top edge t is
    // 0.9, giving a mix of 0.81. Squaring keeps the middle band nearly flat. The colour depends on
    // y alone, so 8 columns are enough for any width.
    const float t = std::abs(p.y / 64.0F - 0.45F) * 2.0F;
    return mix(Color::white(), hex("#b0b0b0"), t * t);
  });
  return r.finish(name);
}

// ---- icons (128×128, stretched whole) -------------------------------------------------------

constexpr int kIcon = 128;
// Many icon shapes below use literal coordinates on the 128 pixel canvas, so changing kIcon alone
// would move some parts and leave others behind.
constexpr float kMid = kIcon * 0.5F;

// Ten corners, 36 degrees apart, alternate between the outer and inner radius. Corner 0 is an
// outer one straight above the centre, because the cosine is negated while y grows downwards.
std::vector<Vec2> starPoints(Vec2 c, float outer, float inner) {
  std::vector<Vec2> v;
  for (int i = 0; i < 10; ++i) {
    const float a = kPi * static_cast<float>(i) / 5.0F;
    const float rad = i % 2 == 0 ? outer : inner;
    v.push_back(c + Vec2{std::sin(a), -std::cos(a)} * rad);
  }
  return v;
}

SpriteImage star() {
  Raster r(kIcon, kIcon);
  const Vec2 c{kMid, kMid + 4.0F};
  const auto pts = starPoints(c, 58.0F, 25.0F);
  // Sampling the shape at p minus an offset draws it moved by plus that offset, so the shadow
  // falls 4 pixels lower. It has to be filled before the star itself, which then covers all but
  // its lower edge.
  r.fill([&](Vec2 p) { return polygon(p - Vec2{0.0F, 4.0F}, pts); }, hex("#00000055"), 4.0F);
  r.fill([&](Vec2 p) { return polygon(p, pts); }, hex("#a0a0a0"));
  const auto in = starPoints(c, 48.0F, 20.0F);
  r.fill([&](Vec2 p) { return polygon(p, in); }, vertical(Color::white(), hex("#d8d8d8"), 10.0F, 110.0F));
  r.fill([&](Vec2 p) { return circle(p, c + Vec2{-12.0F, -16.0F}, 7.0F); }, hex("#ffffffcc"));
  return r.finish("star");
}

// The disc of radius 58 shows as a 6 pixel rim around the face of radius 52. With its shadow
// dropped by 4, the coin reaches y 126, so there is almost no room left to enlarge it.
SpriteImage coin() {
  Raster r(kIcon, kIcon);
  const Vec2 c{kMid, kMid};
  r.fill([&](Vec2 p) { return circle(p, c + Vec2{0.0F, 4.0F}, 58.0F); }, hex("#00000050"), 4.0F);
  r.fill([&](Vec2 p) { return circle(p, c, 58.0F); }, hex("#a8670c"));
  r.fill([&](Vec2 p) { return circle(p, c, 52.0F); }, vertical(hex("#ffe48a"), hex("#f0a81c"), 10.0F, 118.0F));
  r.fill([&](Vec2 p) { return ring(circle(p, c, 40.0F), 5.0F); }, hex("#c07a10"));
  // A horseshoe embossed on the face.
  r.fill([&](Vec2 p) {
    const float arc = ring(circle(p, c + Vec2{0.0F, 4.0F}, 22.0F), 9.0F);
    return std::max(arc, -(p.y - (c.y + 16.0F)) > 0.0F ? arc : -1.0F);
  }, hex("#c07a10"));
  r.fill([&](Vec2 p) { return segment(p, c + Vec2{-20.0F, -30.0F}, c + Vec2{-34.0F, -8.0F}, 4.0F); }, hex("#ffffffaa"));
  return r.finish("coin");
}

SpriteImage horseshoe(const std::string& name, Color colour) {
  Raster r(kIcon, kIcon);
  const Vec2 c{kMid, kMid + 6.0F};
  const auto shape = [c](Vec2 p) {
    // A ring with its bottom cut open between the two heels.
    const float arc = ring(circle(p, c, 46.0F), 18.0F);
    // Below the centre, max removes every point less than 22 pixels from the middle line, which
    // opens a straight gap 44 pixels wide. The upper half keeps the full arc.
    return p.y > c.y ? std::max(arc, 22.0F - std::abs(p.x - c.x)) : arc;
  };
  r.fill([&](Vec2 p) { return shape(p - Vec2{0.0F, 3.0F}); }, hex("#00000055"), 3.0F);
  r.fill(shape, colour);
  for (int i = 0; i < 6; ++i) {
    // Spreads six nail holes evenly from 207 to 333 degrees. Adding kPi makes the sine negative,
    // which puts them on the upper arc, clear of the open heels.
    const float a = kPi * (0.15F + 0.7F * static_cast<float>(i) / 5.0F) + kPi;
    const Vec2 at = c + Vec2{std::cos(a), std::sin(a)} * 37.0F;
    r.fill([&](Vec2 p) { return circle(p, at, 3.5F); }, hex("#00000060"));
  }
  return r.finish(name);
}

SpriteImage lock() {
  Raster r(kIcon, kIcon);
  const Vec2 body{kMid, 82.0F};
  // The shackle is a closed ring reaching down to y 70, while the body starts at y 50. Drawing the
  // body afterwards hides the lower part and leaves only the arch visible.
  r.fill([&](Vec2 p) { return ring(roundBox(p, {kMid, 44.0F}, {22.0F, 26.0F}, 22.0F), 11.0F); }, hex("#8d8d8d"));
  r.fill([&](Vec2 p) { return roundBox(p, body + Vec2{0.0F, 3.0F}, {40.0F, 32.0F}, 10.0F); }, hex("#00000050"), 3.0F);
  r.fill([&](Vec2 p) { return roundBox(p, body, {40.0F, 32.0F}, 10.0F); }, hex("#7a4a12"));
  r.fill([&](Vec2 p) { return roundBox(p, body, {35.0F, 27.0F}, 7.0F); },
         vertical(hex("#ffd77a"), hex("#d9921c"), 55.0F, 110.0F));
  r.fill([&](Vec2 p) { return std::min(circle(p, body + Vec2{0.0F, -6.0F}, 8.0F),
                                       segment(p, body, body + Vec2{0.0F, 14.0F}, 4.0F)); },
         hex("#5b3510"));
  return r.finish("lock");
}

SpriteImage hurdle() {
  Raster r(kIcon, kIcon);
  const Color post = hex("#f4f1ea");
  r.fill([](Vec2 p) { return std::min(segment(p, {22, 30}, {22, 112}, 7.0F), segment(p, {106, 30}, {106, 112}, 7.0F)); },
         post);
  r.fill([](Vec2 p) { return roundBox(p, {kMid, 56.0F}, {54.0F, 11.0F}, 5.0F); }, [](Vec2 p) {
    // Slanted stripes come from the parity of 18 pixel bands measured along x + 0.6y. At (30, 50)
    // the sum is 60, band 3, so white; at (45, 50) it is 75, band 4, so red.
    return static_cast<int>(std::floor((p.x + p.y * 0.6F) / 18.0F)) % 2 == 0 ? hex("#e63946") : hex("#fafafa");
  });
  r.fill([](Vec2 p) { return ring(roundBox(p, {kMid, 56.0F}, {54.0F, 11.0F}, 5.0F), 2.0F); }, hex("#7a1d24"));
  r.fill([](Vec2 p) { return roundBox(p, {kMid, 90.0F}, {50.0F, 5.0F}, 4.0F); }, hex("#e6e0d0"));
  return r.finish("hurdle");
}

// A white glyph for a HUD control; the control's own colour shows behind it.
SpriteImage glyph(const std::string& name, const std::function<float(Vec2)>& shape) {
  Raster r(kIcon, kIcon);
  r.fill([&](Vec2 p) { return shape(p - Vec2{0.0F, 4.0F}); }, hex("#00000070"), 4.0F);
  r.fill(shape, Color::white());
  return r.finish(name);
}

// Two thick strokes from the arms at y 28 and 100 meet at the tip. dir is 1 to point right and -1
// to point left, and dx slides the whole mark: with dir 1 and dx 0 the arms start at x 48 and the
// tip is at 86.
float chevron(Vec2 p, float dir, float dx = 0.0F) {
  const Vec2 tip{kMid + dir * 22.0F + dx, kMid};
  const Vec2 a{kMid - dir * 16.0F + dx, kMid - 36.0F};
  const Vec2 b{kMid - dir * 16.0F + dx, kMid + 36.0F};
  return std::min(segment(p, a, tip, 11.0F), segment(p, b, tip, 11.0F));
}

float speaker(Vec2 p) {
  const std::vector<Vec2> cone{{20, 50}, {42, 50}, {70, 24}, {70, 104}, {42, 78}, {20, 78}};
  // Subtracting from a distance grows the shape, here by 2 pixels, and rounds its corners. The
  // cone stays on the left of the canvas, leaving the right side for the waves switchIcon adds.
  return polygon(p, cone) - 2.0F;
}

float note(Vec2 p) {
  return std::min({circle(p, {44, 92}, 14.0F), circle(p, {92, 82}, 14.0F), segment(p, {55, 90}, {55, 30}, 5.0F),
                   segment(p, {103, 80}, {103, 22}, 5.0F), segment(p, {55, 30}, {103, 22}, 7.0F)});
}

// A round switch button carrying a glyph; "off" greys the button and strikes the glyph out.
SpriteImage switchIcon(const std::string& name, const std::function<float(Vec2)>& g, bool on) {
  Raster r(kIcon, kIcon);
  const Vec2 c{kMid, kMid - 2.0F};
  r.fill([&](Vec2 p) { return circle(p, c + Vec2{0.0F, 5.0F}, 58.0F); }, hex("#00000060"), 4.0F);
  r.fill([&](Vec2 p) { return circle(p, c, 58.0F); }, on ? hex("#5b2c0f") : hex("#3d3833"));
  r.fill([&](Vec2 p) { return circle(p, c, 53.0F); }, on ? vertical(hex("#ffd166"), hex("#e07a1f"), 10.0F, 116.0F)
                                                         : vertical(hex("#a39c94"), hex("#6d665f"), 10.0F, 116.0F));
  // Scaling the sample point by 1.35 shrinks the glyph by that factor about the button's centre; x
  // 20 in the glyph lands near 31. Dividing the result by 1.35 turns the distance back into canvas
  // pixels, so the edge keeps its normal sharpness.
  r.fill([&](Vec2 p) { return g((p - c) * 1.35F + Vec2{kMid}) / 1.35F; }, hex("#fff8e7"));
  if (on) {
    // Adding 100 pushes points left of the limit far outside, leaving only the right-hand arcs of
    // two rings as sound waves. The sprite's name decides whether they show: names starting with
    // "Sound" get a visible colour, others a clear one, so renaming a switch can change its
    // picture.
    r.fill([&](Vec2 p) {
      return std::min(ring(circle(p, c + Vec2{-4.0F, 0.0F}, 30.0F), 5.0F) + (p.x < c.x + 14.0F ? 100.0F : 0.0F),
                      ring(circle(p, c + Vec2{-4.0F, 0.0F}, 42.0F), 5.0F) + (p.x < c.x + 22.0F ? 100.0F : 0.0F));
    }, name.rfind("Sound", 0) == 0 ? hex("#fff8e7") : Color::clear());
  } else {
    r.fill([&](Vec2 p) { return segment(p, c + Vec2{-36.0F, -36.0F}, c + Vec2{36.0F, 36.0F}, 6.0F); }, hex("#e63946"));
  }
  return r.finish(name);
}

// Names should stay unique, since findSprite returns the first match and a later duplicate could
// not be reached through it.
std::vector<SpriteImage> makeSprites() {
  std::vector<SpriteImage> out;
  const Color rim = hex("#5b2c0f");

  // Frames and panels.
  out.push_back(frame("window", {hex("#6b4a2f"), hex("#3e2a1b"), hex("#e0a93b"), hex("#ffe7a040"), 30.0F, 5.0F, 8.0F},
                      128, 48, 0.75F));
  // Frames that give no further arguments use the defaults: a 96 pixel canvas, border 36 and scale
  // 0.75.
  out.push_back(frame("card_frame", {hex("#5a3d26"), hex("#3a2718"), hex("#c48a36"), hex("#ffffff30"), 24.0F, 3.0F, 5.0F}));
  out.push_back(frame("notice", {hex("#9b2f2f"), hex("#5e1b1b"), hex("#ffd166"), hex("#ffffff40"), 24.0F, 4.0F, 6.0F}));
  out.push_back(frame("button", {hex("#ffc24a"), hex("#e0661c"), rim, hex("#fff2c060"), 24.0F, 4.0F, 6.0F}));
  out.push_back(frame("video_button", {hex("#7fdc5a"), hex("#2f8f34"), hex("#1d4a17"), hex("#ffffff60"), 24.0F, 4.0F, 6.0F}));
  out.push_back(frame("level_button", {hex("#9a6a3a"), hex("#6b4220"), hex("#e0a93b"), hex("#ffffff40"), 20.0F, 4.0F, 6.0F}));
  out.push_back(frame("scroll_view", {hex("#2a1c12"), hex("#3a281a"), hex("#7a5530"), hex("#00000040"), 24.0F, 3.0F, 0.0F}));
  // Bars and tracks are neutral, so their tint gives them their colour.
  out.push_back(frame("bar", {hex("#ffffff"), hex("#dddddd"), hex("#ffffff"), hex("#ffffff00"), 18.0F, 2.0F, 0.0F}, 48, 20, 1.0F));
  out.push_back(frame("barfill", {hex("#ffffff"), hex("#c8c8c8"), hex("#8a8a8a"), hex("#ffffff90"), 16.0F, 2.0F, 0.0F}, 48, 20, 1.0F));
  out.push_back(frame("progress", {hex("#3a281a"), hex("#2a1c12"), hex("#e0a93b"), hex("#ffffff20"), 14.0F, 3.0F, 0.0F}, 48, 20, 1.0F));
  out.push_back(frame("scrollbar", {hex("#2a1c12"), hex("#3a281a"), hex("#7a5530"), hex("#ffffff10"), 14.0F, 2.0F, 0.0F}, 48, 20, 1.0F));
  out.push_back(frame("scrollbar_handle", {hex("#ffd166"), hex("#d9921c"), rim, hex("#ffffff60"), 14.0F, 2.0F, 0.0F}, 48, 20, 1.0F));
  {
    // Highlights and the focus ring: a bright rim with a soft glow, hollow inside.
    for (const char* name : {"highlight", "focus_ring"}) {
      // The canvas, border and scale match the defaults of frame, so this outline's corners slice
      // at the same size as those of an ordinary button or card.
      Raster r(96, 96);
      const Vec2 c{48.0F, 48.0F};
      r.fill([&](Vec2 p) { return ring(roundBox(p, c, {44.0F, 44.0F}, 26.0F), 10.0F); }, hex("#ffffff70"), 4.0F);
      r.fill([&](Vec2 p) { return ring(roundBox(p, c, {40.0F, 40.0F}, 24.0F), 5.0F); }, Color::white());
      out.push_back(r.finish(name, 36, 0.75F));
    }
  }
  for (const char* name : {"panel", "dim", "fade"}) out.push_back(solid(name));
  for (const char* name : {"menu_background", "garage_overlay", "level_background", "loading_background", "backdrop_meadow"}) {
    out.push_back(backdrop(name));
  }
  {
    // The round HUD control: see-through dark glass with a gold rim, the track visible behind.
    Raster r(kIcon, kIcon);
    const Vec2 c{kMid, kMid};
    r.fill([&](Vec2 p) { return circle(p, c, 60.0F); }, hex("#e0a93bdd"));
    r.fill([&](Vec2 p) { return circle(p, c, 55.0F); }, vertical(hex("#4a3320cc"), hex("#1e140ccc"), 8.0F, 120.0F));
    // The max with p.y - 50 keeps only the part of the ring above y 50, which reads as light
    // catching the upper edge.
    r.fill([&](Vec2 p) { return std::max(ring(circle(p, c, 51.0F), 3.0F), p.y - 50.0F); }, hex("#ffffff50"));
    out.push_back(r.finish("roundbutton"));
  }
  for (const auto& [name, dir] : {std::pair{"arrow_left", -1.0F}, std::pair{"arrow_right", 1.0F}}) {
    Raster r(kIcon, kIcon);
    const Vec2 c{kMid, kMid};
    r.fill([&](Vec2 p) { return circle(p, c + Vec2{0.0F, 5.0F}, 58.0F); }, hex("#00000060"), 4.0F);
    r.fill([&](Vec2 p) { return circle(p, c, 58.0F); }, rim);
    r.fill([&](Vec2 p) { return circle(p, c, 53.0F); }, vertical(hex("#ffc24a"), hex("#e0661c"), 10.0F, 116.0F));
    (void)dir;
    out.push_back(r.finish(name));
  }
  {
    Raster r(kIcon, kIcon);
    const Vec2 c{kMid, kMid};
    r.fill([&](Vec2 p) { return circle(p, c, 60.0F); }, rim);
    r.fill([&](Vec2 p) { return circle(p, c, 52.0F); }, vertical(hex("#fff1c4"), hex("#ffc24a"), 10.0F, 116.0F));
    out.push_back(r.finish("slider_handle"));
  }
  {
    Raster r(96, 24);
    // The corner radius equals the half height of 8, which makes the ends full half circles.
    r.fill([](Vec2 p) { return roundBox(p, {48.0F, 12.0F}, {44.0F, 8.0F}, 8.0F); }, hex("#ffd166"));
    r.fill([](Vec2 p) { return roundBox(p, {48.0F, 10.0F}, {38.0F, 3.0F}, 3.0F); }, hex("#fff8e7"));
    out.push_back(r.finish("marker"));
  }

  // Icons.
  out.push_back(star());
  out.push_back(coin());
  out.push_back(lock());
  out.push_back(hurdle());
  out.push_back(horseshoe("horseshoe", hex("#e6e6e6")));
  out.push_back(switchIcon("SoundOn", speaker, true));
  out.push_back(switchIcon("SoundOff", speaker, false));
  out.push_back(switchIcon("MusicOn", note, true));
  out.push_back(switchIcon("MusicOff", note, false));
  out.push_back(glyph("icon_left", [](Vec2 p) { return chevron(p, -1.0F); }));
  out.push_back(glyph("icon_right", [](Vec2 p) { return chevron(p, 1.0F); }));
  out.push_back(glyph("icon_sprint", [](Vec2 p) {
    // Shifts of -16 and 18 put the two tips at x 70 and 104. Adding 2 to the distance thins the
    // strokes, so the chevrons stay apart.
    return std::min(chevron(p, 1.0F, -16.0F), chevron(p, 1.0F, 18.0F)) + 2.0F;
  }));
  out.push_back(glyph("icon_jump", [](Vec2 p) {
    const float arrow = std::min({segment(p, {kMid, 88}, {kMid, 26}, 10.0F), segment(p, {kMid, 26}, {36, 52}, 10.0F),
                                  segment(p, {kMid, 26}, {92, 52}, 10.0F)});
    return std::min(arrow, roundBox(p, {kMid, 108.0F}, {44.0F, 7.0F}, 6.0F));
  }));
  out.push_back(glyph("icon_pause", [](Vec2 p) {
    return std::min(roundBox(p, {44.0F, kMid}, {12.0F, 38.0F}, 5.0F), roundBox(p, {84.0F, kMid}, {12.0F, 38.0F}, 5.0F));
  }));
  out.push_back(glyph("icon_settings", [](Vec2 p) {
    const Vec2 d = p - Vec2{kMid};
    const float a = std::atan2(d.y, d.x);
    // The outer radius switches between 44 and 34 as the angle turns, and cos(8a) peaks eight
    // times a turn, giving eight teeth. The threshold of 0.2 rather than 0 makes each tooth a
    // little narrower than the gap beside it.
    const float teeth = std::cos(a * 8.0F) > 0.2F ? 44.0F : 34.0F;
    // The negated second distance cuts a hole of radius 15 through the hub, where the control's
    // colour shows.
    return std::max(glm::length(d) - teeth, -(glm::length(d) - 15.0F));
  }));
  out.push_back(glyph("icon_camera", [](Vec2 p) {
    // A camera's body with its viewfinder on top, the lens a ring with a dot in it.
    const float body = std::min(roundBox(p, {kMid, 72.0F}, {46.0F, 30.0F}, 8.0F),
                                roundBox(p, {kMid - 16.0F, 38.0F}, {16.0F, 8.0F}, 4.0F));
    const float lens = circle(p, {kMid, 72.0F}, 19.0F);
    // The order matters: max first cuts the lens, radius 19, out of the body, then min puts the
    // dot of radius 10 back inside the hole. Joining the dot before the cut would erase it.
    return std::min(std::max(body, -lens), circle(p, {kMid, 72.0F}, 10.0F));
  }));
  out.push_back(glyph("icon_tilt", [](Vec2 p) {
    // A phone turned a little, with the arcs of its swing.
    const Vec2 d = p - Vec2{kMid};
    const float c = std::cos(0.35F);
    const float s = std::sin(0.35F);
    // Rotating the sample point by 0.35 radians turns the phone the opposite way, so it leans
    // about 20 degrees to the left. q is relative to the canvas centre, hence the box centred on
    // zero.
    const Vec2 q{c * d.x - s * d.y, s * d.x + c * d.y};
    const float phone = ring(roundBox(q, Vec2{0.0F}, {22.0F, 38.0F}, 7.0F), 7.0F);
    // Keeps the ring only within 30 pixels either side of the middle; the extra 100 rules out
    // everything below the centre.
    const float arcs = std::max(ring(circle(p, {kMid, kMid}, 54.0F), 5.0F), std::abs(d.x) - 30.0F + (d.y > 0 ? 100.0F : 0.0F));
    return std::min(phone, arcs);
  }));
  out.push_back(glyph("icon_buttons", [](Vec2 p) {
    // The scale and the -0.4 term together shrink each chevron by 1.4 about the canvas centre,
    // then move it 26 pixels sideways: x 38 maps to 64, the middle of the left chevron. Dividing
    // by 1.4 restores distances to canvas pixels.
    return std::min(chevron((p - Vec2{-26.0F, 0.0F}) * 1.4F + Vec2{kMid} * -0.4F, -1.0F) / 1.4F,
                    chevron((p - Vec2{26.0F, 0.0F}) * 1.4F + Vec2{kMid} * -0.4F, 1.0F) / 1.4F);
  }));
  out.push_back(glyph("icon_play", [](Vec2 p) { return polygon(p, {{40, 24}, {104, 64}, {40, 104}}) - 4.0F; }));
  out.push_back(glyph("icon_stamina", [](Vec2 p) { return polygon(p, {{72, 8}, {30, 72}, {60, 72}, {50, 120}, {98, 52}, {66, 52}}); }));
  out.push_back(glyph("icon_health", [](Vec2 p) {
    // Two overlapping discs form the lobes and a downward triangle the point; its top edge at y 58
    // lies inside the discs' height, so the three merge without a gap.
    return std::min({circle(p, {44, 48}, 26.0F), circle(p, {84, 48}, 26.0F),
                     polygon(p, {{20, 58}, {108, 58}, {kMid, 114}})});
  }));
  return out;
}

}  // namespace

// The local static is built once, on the first call, and that call pays for drawing every sprite.
// The list is never changed afterwards, so references and pointers into it stay valid until the
// program shuts down.
const std::vector<SpriteImage>& uiSprites() {
  static const std::vector<SpriteImage> sprites = makeSprites();
  return sprites;
}

// A linear search for an exact, case-sensitive name. An unknown name gives nullptr, which callers
// must check; a found sprite still belongs to the shared list and must not be freed.
const SpriteImage* findSprite(std::string_view name) {
  for (const SpriteImage& s : uiSprites()) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

}  // namespace gallop
