// The procedural textures: every name the scenes' materials use is made, and the textures
// that repeat across the ground tile without seams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "app/game_session.h"
#include "content/game_scenes.h"
#include "content/textures.h"
#include "menu/menu_manager.h"
#include "platform/render.h"
#include "platform/world.h"
#include "support/race_fixture.h"
#include "support/temp_dir.h"
#include "support/test_session.h"

namespace gallop {
namespace {

// The texture names of every renderer in the loaded scene, shown or hidden.
void collectTextureNames(World& world, std::set<std::string>& names) {
  for (Renderer* r : world.findObjectsOfType<Renderer>(true)) {
    for (const MaterialRef& m : r->materials) {
      if (m && !m->mainTexture.empty()) names.insert(m->mainTexture);
    }
  }
}

TEST(Textures, EveryNameTheScenesUseIsMade) {
  test::resetRaceStatics();
  test::TempDir dir;
  auto session = test::openTestSession(dir / "save.db");
  ASSERT_TRUE(session);
  World& world = session->world();

  std::set<std::string> names;
  world.loadSceneNow(kSplashScene);
  collectTextureNames(world, names);
  world.loadSceneNow(kMenuScene);
  collectTextureNames(world, names);
  for (int level = 1; level <= 20; ++level) {
    MenuManager::currentLevel = level;
    world.loadSceneNow(kRaceScene);
    collectTextureNames(world, names);
  }
  test::resetRaceStatics();

  // The ground and the finish at least, or the scenes were not looked at.
  EXPECT_TRUE(names.count("dirt") && names.count("checker"));
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(hasTexture(name));
    const auto img = makeTexture(name);
    ASSERT_TRUE(img.has_value());
    EXPECT_GT(img->width, 0);
    EXPECT_EQ(img->rgba.size(), static_cast<std::size_t>(img->width * img->height * 4));
  }
}

TEST(Textures, UnknownNameMakesNothing) {
  EXPECT_FALSE(hasTexture("no-such-texture"));
  EXPECT_FALSE(makeTexture("no-such-texture").has_value());
  EXPECT_FALSE(hasTexture(""));
}

// Mean brightness step between neighbouring pixels across the texture's wrap (last column to
// first, top row to bottom) and inside it; a seam makes the wrap step far larger.
struct Steps {
  double inside = 0.0;
  double wrap = 0.0;
};

Steps stepsOf(const TextureImage& img) {
  auto lum = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + static_cast<std::size_t>(x)) * 4U;
    return (img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2] + img.rgba[i + 3]) / 4.0;
  };
  Steps s;
  const int w = img.width;
  const int h = img.height;
  for (int y = 0; y < h; ++y) {
    s.wrap += std::abs(lum(w - 1, y) - lum(0, y));
    s.inside += std::abs(lum(w / 2, y) - lum(w / 2 - 1, y));
  }
  for (int x = 0; x < w; ++x) {
    s.wrap += std::abs(lum(x, h - 1) - lum(x, 0));
    s.inside += std::abs(lum(x, h / 2) - lum(x, h / 2 - 1));
  }
  return s;
}

TEST(Textures, RepeatingTexturesTileWithoutSeams) {
  for (const std::string& name : textureNames()) {
    SCOPED_TRACE(name);
    const auto img = makeTexture(name);
    ASSERT_TRUE(img.has_value());
    if (!img->repeat || name == "checker") continue;  // the checker's edges are meant
    const Steps s = stepsOf(*img);
    EXPECT_LT(s.wrap, s.inside * 2.0 + 1.0);
    // Not one flat colour: the ground carries grain.
    EXPECT_GT(s.inside, 0.0);
  }
}

}  // namespace
}  // namespace gallop

namespace gallop {
namespace {

// A hoof print's alpha in every fading column: nothing at the column's border (the quad it is
// drawn on never shows), and no hard step anywhere (a soft dent, not a cut-out).
TEST(Textures, HoofPrintsHaveSoftEdgesAndNoVisibleSquare) {
  const auto img = makeTexture("hoofprint");
  ASSERT_TRUE(img);
  const auto alpha = [&](int x, int y) {
    return static_cast<int>(img->rgba[static_cast<std::size_t>((y * img->width + x) * 4 + 3)]);
  };
  int border = 0;
  int steepest = 0;
  int strongest = 0;
  const int column = img->width / 8;
  for (int y = 0; y < img->height; ++y) {
    for (int x = 0; x < img->width; ++x) {
      strongest = std::max(strongest, alpha(x, y));
      const int inColumn = x % column;
      if (inColumn == 0 || inColumn == column - 1 || y == 0 || y == img->height - 1) {
        border = std::max(border, alpha(x, y));
      }
      if (inColumn > 0) steepest = std::max(steepest, std::abs(alpha(x, y) - alpha(x - 1, y)));
      if (y > 0) steepest = std::max(steepest, std::abs(alpha(x, y) - alpha(x, y - 1)));
    }
  }
  EXPECT_GT(strongest, 100) << "the print is there to see";
  EXPECT_LE(border, 2) << "the print's square shows at its edge";
  EXPECT_LT(steepest, strongest / 2) << "a hard edge inside the print";
}

}  // namespace
}  // namespace gallop
