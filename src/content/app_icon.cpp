#include "content/app_icon.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "content/raster.h"

namespace gallop {

namespace {

using namespace sdf;

constexpr float kCanvas = 256.0F;

// A flat colour or a top-to-bottom gradient over canvas rows y0…y1.
struct Paint {
  Color top;
  std::optional<Color> bottom;
  float y0 = 0.0F;
  float y1 = kCanvas;
};
Paint flat(const char* c) { return {hex(c), std::nullopt}; }
Paint fade(const char* top, const char* bottom, float y0, float y1) { return {hex(top), hex(bottom), y0, y1}; }

// One filled shape of the icon, in canvas units (y runs down).
struct Shape {
  enum class Kind { Circle, Box, Capsule, Polygon } kind;
  std::vector<Vec2> points;  // circle/box: the centre; capsule: its two ends; polygon: corners
  Vec2 half{0.0F};           // box half size
  float radius = 0.0F;       // circle and capsule radius, box corner radius
  Paint paint;
  float outline = 0.0F;      // circle and box: only a band this wide inside the edge
  bool clipToTile = false;   // kept inside the tile (the sky and the turf)
  bool backdrop = false;     // the tile, its rim, sky and turf: full bleed paints them edge to edge
};

// Full bleed keeps the art in the middle 80 % of the canvas.
constexpr float kBleedScale = 0.8F;

Shape circleShape(Vec2 c, float r, Paint paint) { return {Shape::Kind::Circle, {c}, {}, r, paint}; }
Shape boxShape(Vec2 c, Vec2 half, float r, Paint paint) { return {Shape::Kind::Box, {c}, half, r, paint}; }
Shape capsule(Vec2 a, Vec2 b, float r, Paint paint) { return {Shape::Kind::Capsule, {a, b}, {}, r, paint}; }
Shape poly(std::vector<Vec2> pts, Paint paint) { return {Shape::Kind::Polygon, std::move(pts), {}, 0.0F, paint}; }

float distance(const Shape& s, Vec2 p) {
  switch (s.kind) {
    case Shape::Kind::Circle: {
      const float d = circle(p, s.points[0], s.radius);
      return s.outline > 0.0F ? ring(d, s.outline) : d;
    }
    case Shape::Kind::Box: {
      const float d = roundBox(p, s.points[0], s.half, s.radius);
      return s.outline > 0.0F ? ring(d, s.outline) : d;
    }
    case Shape::Kind::Capsule: return segment(p, s.points[0], s.points[1], s.radius);
    case Shape::Kind::Polygon: return polygon(p, s.points);
  }
  return 1.0F;
}

// The tile everything sits on: a rounded square, or the whole canvas when full bleed.
Shape tile(const AppIconStyle& style) {
  return style.fullBleed ? boxShape({128, 128}, {128, 128}, 0.0F, flat("#5b2c0f"))
                         : boxShape({128, 128}, {120, 120}, 46.0F, flat("#5b2c0f"));
}

// The picture, back to front. The colours are the game's own: the chestnut coat and its dark
// points, the hurdle's red and white, the interface's gold and brown.
std::vector<Shape> iconShapes(const AppIconStyle& style) {
  std::vector<Shape> v;
  const Shape t = tile(style);
  v.push_back(t);
  if (!style.fullBleed) {
    Shape rim = boxShape({128, 128}, {114, 114}, 40.0F, fade("#ffe08a", "#c4801c", 14, 242));
    rim.outline = 7.0F;
    v.push_back(rim);
  }
  // Sky and turf inside the rim.
  const float inset = style.fullBleed ? 0.0F : 21.0F;
  Shape sky = boxShape({128, 128}, {128 - inset, 128 - inset}, style.fullBleed ? 0.0F : 33.0F,
                       fade("#5fb8f0", "#d8f1ff", inset, 190));
  v.push_back(sky);
  Shape turf = poly({{0, 196}, {256, 182}, {256, 256}, {0, 256}}, fade("#74c84c", "#2f7d27", 182, 240));
  turf.clipToTile = true;
  v.push_back(turf);
  Shape stripe = poly({{0, 214}, {256, 204}, {256, 218}, {0, 230}}, flat("#8fd86280"));
  stripe.clipToTile = true;
  v.push_back(stripe);
  if (!style.fullBleed) {
    // The sky and turf stop at the rim: repaint the rim's inner edge over them.
    Shape edge = boxShape({128, 128}, {108, 108}, 34.0F, flat("#5b2c0f"));
    edge.outline = 2.0F;
    v.push_back(edge);
  }
  for (Shape& s : v) s.backdrop = true;

  // The hurdle: two white wings and a striped bar, standing on the turf.
  v.push_back(boxShape({128, 232}, {76, 5}, 3.0F, flat("#00000030")));  // its shadow
  for (float x : {54.0F, 202.0F}) {
    v.push_back(boxShape({x, 196}, {7, 36}, 3.0F, flat("#f4f1ea")));
    v.push_back(boxShape({x + 2.0F, 198}, {3, 34}, 2.0F, flat("#d6d0c2")));
  }
  v.push_back(boxShape({128, 180}, {80, 10}, 5.0F, flat("#7a1d24")));
  for (int i = 0; i < 8; ++i) {
    const float x0 = 52.0F + static_cast<float>(i) * 19.0F;
    v.push_back(poly({{x0 + 6, 172}, {x0 + 16, 172}, {x0 + 10, 188}, {x0, 188}},
                     flat(i % 2 == 0 ? "#e63946" : "#fafafa")));
  }
  v.push_back(boxShape({128, 208}, {70, 4}, 3.0F, flat("#e6e0d0")));

  // The horse, leaping to the right: hind legs stretched back, forelegs folded under.
  const Paint coat = fade("#b0602c", "#7a3d1a", 60, 160);
  const Paint points = flat("#4a2210");
  v.push_back(capsule({70, 100}, {48, 108}, 8.0F, points));  // tail
  v.push_back(capsule({48, 108}, {30, 126}, 6.0F, points));
  v.push_back(capsule({92, 124}, {66, 142}, 10.0F, coat));  // far hind leg
  v.push_back(capsule({66, 142}, {40, 150}, 6.0F, coat));
  v.push_back(capsule({40, 150}, {30, 152}, 5.0F, points));
  v.push_back(capsule({164, 118}, {184, 136}, 8.0F, coat));  // far foreleg
  v.push_back(capsule({184, 136}, {172, 154}, 6.0F, coat));
  v.push_back(capsule({172, 154}, {168, 160}, 5.5F, points));
  v.push_back(circleShape({90, 112}, 28.0F, coat));  // quarters
  v.push_back(capsule({92, 112}, {156, 102}, 25.0F, coat));  // barrel
  v.push_back(circleShape({158, 100}, 25.0F, coat));  // chest
  v.push_back(poly({{140, 92}, {166, 56}, {186, 48}, {192, 70}, {182, 100}, {168, 118}}, coat));  // neck
  v.push_back(capsule({184, 58}, {214, 86}, 12.0F, coat));  // head
  v.push_back(circleShape({212, 84}, 11.0F, fade("#8a4520", "#6a3416", 74, 96)));  // muzzle
  v.push_back(poly({{176, 50}, {184, 30}, {192, 50}}, coat));  // ear
  v.push_back(circleShape({195, 64}, 3.5F, flat("#1a0d06")));  // eye
  v.push_back(capsule({150, 86}, {182, 46}, 6.0F, points));  // mane
  v.push_back(capsule({96, 128}, {76, 156}, 10.0F, coat));  // near hind leg
  v.push_back(capsule({76, 156}, {52, 168}, 6.5F, coat));
  v.push_back(capsule({52, 168}, {42, 170}, 5.5F, points));
  v.push_back(capsule({156, 120}, {180, 142}, 8.5F, coat));  // near foreleg
  v.push_back(capsule({180, 142}, {164, 160}, 6.5F, coat));
  v.push_back(capsule({164, 160}, {158, 166}, 6.0F, points));
  // Saddle cloth in racing blue with a white band, and the number-one mark.
  v.push_back(boxShape({124, 104}, {20, 16}, 4.0F, flat("#1d4fd8")));
  v.push_back(boxShape({124, 117}, {20, 3}, 1.5F, flat("#ffffff")));
  v.push_back(capsule({126, 94}, {126, 110}, 2.6F, flat("#ffffff")));
  v.push_back(capsule({126, 94}, {121, 98}, 2.2F, flat("#ffffff")));
  // The rider, crouched forward: yellow silks with red sleeves and cap, white breeches.
  v.push_back(capsule({126, 86}, {142, 102}, 7.5F, flat("#fafafa")));  // thigh
  v.push_back(capsule({142, 102}, {132, 112}, 5.5F, flat("#222222")));  // boot
  v.push_back(capsule({120, 74}, {150, 64}, 11.0F, fade("#ffd84a", "#f0a81c", 52, 86)));  // body
  v.push_back(capsule({146, 70}, {172, 82}, 5.5F, flat("#e63946")));  // arm to the reins
  v.push_back(circleShape({160, 52}, 9.5F, flat("#f1c27d")));  // face
  v.push_back(poly({{150, 50}, {154, 40}, {166, 38}, {172, 46}, {170, 50}}, flat("#e63946")));  // cap
  v.push_back(capsule({168, 48}, {178, 50}, 2.5F, flat("#b0222f")));  // peak
  v.push_back(capsule({172, 82}, {196, 72}, 1.5F, flat("#2a1408")));  // reins
  return v;
}

Color paintAt(const Paint& paint, Vec2 p) {
  return paint.bottom ? mix(paint.top, *paint.bottom, (p.y - paint.y0) / (paint.y1 - paint.y0)) : paint.top;
}

std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

SpriteImage drawAppIcon(int size, AppIconStyle style) {
  size = std::clamp(size, 1, 4096);
  Raster r(size, size);
  const float scale = static_cast<float>(size) / kCanvas;
  const Shape t = tile(style);
  const auto shrunk = [&](const Shape& s) { return style.fullBleed && !s.backdrop; };
  const auto toCanvas = [&](const Shape& s, Vec2 p) {
    const Vec2 q = p / scale;
    return shrunk(s) ? (q - Vec2{128.0F}) / kBleedScale + Vec2{128.0F} : q;
  };
  for (const Shape& s : iconShapes(style)) {
    // Distances are measured on the canvas and turned into pixels, so edges stay one pixel
    // soft at every size.
    r.fill(
        [&](Vec2 p) {
          const Vec2 q = toCanvas(s, p);
          const float d = s.clipToTile ? std::max(distance(s, q), distance(t, q)) : distance(s, q);
          return d * scale * (shrunk(s) ? kBleedScale : 1.0F);
        },
        [&](Vec2 p) { return paintAt(s.paint, toCanvas(s, p)); });
  }
  return r.finish("app_icon");
}

std::string appIconSvg(AppIconStyle style) {
  const std::vector<Shape> shapes = iconShapes(style);
  const Shape t = tile(style);
  std::string defs;
  std::string body;
  const auto fillOf = [&](const Paint& p, std::size_t index, const char* attr) {
    if (!p.bottom) {
      std::string out = std::string(" ") + attr + "=\"" + p.top.hex() + "\"";
      if (p.top.a < 1.0F) out += std::string(" ") + attr + "-opacity=\"" + num(p.top.a) + "\"";
      return out;
    }
    const std::string id = std::string("g").append(std::to_string(index));
    defs += "<linearGradient id=\"" + id + "\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"" + num(p.y0) +
            "\" x2=\"0\" y2=\"" + num(p.y1) + "\"><stop offset=\"0\" stop-color=\"" + p.top.hex() +
            "\"/><stop offset=\"1\" stop-color=\"" + p.bottom->hex() + "\"/></linearGradient>";
    return std::string(" ") + attr + "=\"url(#" + id + ")\"";
  };
  const auto boxRect = [](Vec2 c, Vec2 h, float r) {
    return "x=\"" + num(c.x - h.x) + "\" y=\"" + num(c.y - h.y) + "\" width=\"" + num(h.x * 2) + "\" height=\"" +
           num(h.y * 2) + "\" rx=\"" + num(r) + "\"";
  };
  defs += "<clipPath id=\"tile\"><rect " + boxRect(t.points[0], t.half, t.radius) + "/></clipPath>";
  bool inArt = false;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Shape& s = shapes[i];
    if (style.fullBleed && !s.backdrop && !inArt) {
      body += "<g transform=\"translate(" + num(128.0F * (1.0F - kBleedScale)) + " " +
              num(128.0F * (1.0F - kBleedScale)) + ") scale(" + num(kBleedScale) + ")\">\n";
      inArt = true;
    }
    const std::string clip = s.clipToTile ? " clip-path=\"url(#tile)\"" : "";
    const float w = s.outline;
    switch (s.kind) {
      case Shape::Kind::Circle:
        body += "<circle cx=\"" + num(s.points[0].x) + "\" cy=\"" + num(s.points[0].y) + "\" r=\"" +
                num(s.radius - w * 0.5F) + "\"" +
                (w > 0.0F ? " fill=\"none\" stroke-width=\"" + num(w) + "\"" + fillOf(s.paint, i, "stroke")
                          : fillOf(s.paint, i, "fill")) +
                clip + "/>";
        break;
      case Shape::Kind::Box:
        body += "<rect " + boxRect(s.points[0], s.half - Vec2{w * 0.5F}, std::max(s.radius - w * 0.5F, 0.0F)) +
                (w > 0.0F ? " fill=\"none\" stroke-width=\"" + num(w) + "\"" + fillOf(s.paint, i, "stroke")
                          : fillOf(s.paint, i, "fill")) +
                clip + "/>";
        break;
      case Shape::Kind::Capsule:
        body += "<line x1=\"" + num(s.points[0].x) + "\" y1=\"" + num(s.points[0].y) + "\" x2=\"" +
                num(s.points[1].x) + "\" y2=\"" + num(s.points[1].y) + "\" stroke-width=\"" + num(s.radius * 2) +
                "\" stroke-linecap=\"round\"" + fillOf(s.paint, i, "stroke") + clip + "/>";
        break;
      case Shape::Kind::Polygon: {
        std::string pts;
        for (const Vec2& p : s.points) {
          if (!pts.empty()) pts += ' ';
          pts.append(num(p.x)).append(",").append(num(p.y));
        }
        body += "<polygon points=\"" + pts + "\"" + fillOf(s.paint, i, "fill") + clip + "/>";
        break;
      }
    }
    body += "\n";
  }
  if (inArt) body += "</g>\n";
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
         "<title>Gallop</title>\n<defs>" +
         defs + "</defs>\n" + body + "</svg>\n";
}

}  // namespace gallop
