// Materials shared between renderers, and a renderer's own copy for run-time changes.
#include <gtest/gtest.h>

#include "platform/render.h"
#include "platform/world.h"

namespace gallop {
namespace {

TEST(RenderTest, ARenderersOwnMaterialLeavesTheSharedOneAlone) {
  World world;
  auto track = makeMaterial("racetrack1", Color::white(), "track");
  auto& a = world.createObject("a").add<Renderer>(RendererKind::Mesh, nullptr, track);
  auto& b = world.createObject("b").add<Renderer>(RendererKind::Mesh, nullptr, track);

  auto own = a.ownMaterial();
  ASSERT_NE(own, nullptr);
  own->setTextureOffset("_MainTex", {0.25F, 0.0F});
  EXPECT_EQ(a.ownMaterial(), own);  // made once
  EXPECT_EQ(a.material(), own);
  EXPECT_EQ(own->mainTextureOffset(), (Vec2{0.25F, 0.0F}));
  EXPECT_EQ(track->mainTextureOffset(), (Vec2{0.0F, 0.0F}));
  EXPECT_EQ(b.material(), track);
  EXPECT_EQ(own->mainTexture, "track");

  // A new material replaces the copy; the next own copy is of the new one.
  auto other = makeMaterial("racetrack2");
  a.setMaterial(other);
  EXPECT_EQ(a.material(), other);
  EXPECT_EQ(a.ownMaterial()->name, "racetrack2 (Instance)");

  Renderer& none = world.createObject("c").add<Renderer>();
  EXPECT_EQ(none.material(), nullptr);
  EXPECT_EQ(none.ownMaterial(), nullptr);
}

TEST(RenderTest, TextureOffsetsByPropertyAndTheMainTexture) {
  Material m("scroll");
  EXPECT_EQ(m.textureOffset("_DetailTex"), (Vec2{0.0F, 0.0F}));
  m.setMainTextureOffset({0.5F, 0.1F});
  EXPECT_EQ(m.textureOffset("_MainTex"), (Vec2{0.5F, 0.1F}));
  m.setTextureOffset("_DetailTex", {1.0F, 2.0F});
  m.mainTextureProperty = "_BaseMap";
  EXPECT_EQ(m.mainTextureOffset(), (Vec2{0.0F, 0.0F}));
  EXPECT_EQ(m.textureOffset("_DetailTex"), (Vec2{1.0F, 2.0F}));
}

}  // namespace
}  // namespace gallop
