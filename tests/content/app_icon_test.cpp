// The game's icon: the framed tile leaves its corners clear (the desktop's background shows
// round it) while full bleed paints the whole square, at every size the package and the web
// app ask for, and the SVG is a whole document whose groups close.
#include <gtest/gtest.h>

#include <string>

#include "content/app_icon.h"

namespace gallop {
namespace {

int alphaAt(const SpriteImage& img, int x, int y) {
  return img.rgba[static_cast<std::size_t>((y * img.width + x) * 4 + 3)];
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

TEST(AppIcon, FramedCornersAreClearFullBleedIsPaintedToTheEdge) {
  struct Case {
    int size;
    bool fullBleed;
  };
  for (const Case c : {Case{16, false}, Case{48, false}, Case{256, false}, Case{512, false}, Case{48, true},
                       Case{192, true}}) {
    SCOPED_TRACE(std::to_string(c.size) + (c.fullBleed ? " full bleed" : " framed"));
    const SpriteImage img = drawAppIcon(c.size, {c.fullBleed});
    ASSERT_EQ(img.width, c.size);
    ASSERT_EQ(img.height, c.size);
    ASSERT_EQ(img.rgba.size(), static_cast<std::size_t>(c.size * c.size * 4));
    const int last = c.size - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{last, 0}, std::pair{0, last}, std::pair{last, last}}) {
      EXPECT_EQ(alphaAt(img, x, y), c.fullBleed ? 255 : 0) << "corner " << x << "," << y;
    }
    // The middle of every edge (the framed tile keeps a small margin) and the centre are painted.
    const int in = c.fullBleed ? 0 : c.size / 16;
    for (const auto& [x, y] : {std::pair{c.size / 2, in}, std::pair{in, c.size / 2}, std::pair{c.size / 2, last - in},
                               std::pair{last - in, c.size / 2}, std::pair{c.size / 2, c.size / 2}}) {
      EXPECT_EQ(alphaAt(img, x, y), 255) << "at " << x << "," << y;
    }
  }
}

TEST(AppIcon, SvgIsOneDocumentOnTheSameCanvas) {
  for (const bool fullBleed : {false, true}) {
    const std::string svg = appIconSvg({fullBleed});
    EXPECT_EQ(svg.rfind("<?xml", 0), 0U);
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    EXPECT_EQ(count(svg, "<svg"), 1U);
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    EXPECT_EQ(count(svg, "<g "), count(svg, "</g>"));
    EXPECT_EQ(count(svg, "<g "), fullBleed ? 1U : 0U);
    // Every gradient a shape names is defined.
    for (std::size_t at = svg.find("url(#g"); at != std::string::npos; at = svg.find("url(#g", at + 1)) {
      const std::string id = svg.substr(at + 5, svg.find(')', at) - at - 5);
      EXPECT_NE(svg.find("id=\"" + id + "\""), std::string::npos) << id;
    }
  }
}

}  // namespace
}  // namespace gallop
