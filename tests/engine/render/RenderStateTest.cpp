/*
 * Checks the data that rendering reads: texture pixels and versions, sprite rectangles, material
 * slots, generated meshes, camera rays and scene-wide settings. Textures, sprites, materials and
 * mesh data are tested directly, while renderers, cameras and settings use an engine fixture for
 * objects and scenes. Expected values are worked out by hand from sizes, angles and rectangles.
 * Refused input must leave the previous state as it was, and settings changed by one scene must
 * not carry over to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ExpectNear.h"
#include "engine/core/EngineFixture.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"

namespace {

using namespace engine;
using enginetest::EngineTest;

using enginetest::ExpectNear;

TEST(Texture2DTest, EveryChangeBumpsTheVersionAndBadWritesChangeNothing) {
  Texture2D tex(4, 2, "mask", {0, 0, 0, 0});
  auto v0 = tex.version();
  EXPECT_TRUE(tex.SetPixel(3, 1, {255, 0, 0, 255}));
  EXPECT_GT(tex.version(), v0);
  EXPECT_EQ(tex.GetPixel(3, 1), (Color32{255, 0, 0, 255}));

  auto v1 = tex.version();
  EXPECT_FALSE(tex.SetPixel(4, 0, {1, 1, 1, 1}));
  EXPECT_FALSE(tex.SetPixel(-1, 0, {1, 1, 1, 1}));
  // A 4 by 2 image needs 8 pixels; a list of 7 is refused whole and not copied in part.
  EXPECT_FALSE(tex.SetPixels(std::vector<Color32>(7)));
  EXPECT_EQ(tex.version(), v1);
  EXPECT_EQ(tex.GetPixel(0, 0), (Color32{0, 0, 0, 0}));

  tex.Fill({9, 9, 9, 9});
  auto v2 = tex.version();
  EXPECT_GT(v2, v1);
  // The version rises because EditPixels was called, not because of the value stored, so a caller
  // that merely wants to read should use pixels instead.
  tex.EditPixels()[0] = {1, 2, 3, 4};
  EXPECT_GT(tex.version(), v2);
  EXPECT_EQ(tex.GetPixel(0, 0), (Color32{1, 2, 3, 4}));
  // Reads outside clamp to the edge.
  EXPECT_EQ(tex.GetPixel(-5, -5), (Color32{1, 2, 3, 4}));
}

TEST(Texture2DTest, SizesAreClampedAndColoursConvert) {
  // Zero and negative sizes both become 1, so a texture always has at least one pixel to read or
  // clamp to.
  Texture2D tex(0, -3);
  EXPECT_EQ(tex.width(), 1);
  EXPECT_EQ(tex.height(), 1);
  EXPECT_EQ(tex.pixels().size(), 1u);
  // 0.5 * 255 = 127.5 rounds up to 128, and values outside 0 to 1 are clamped. NaN becomes 0.
  EXPECT_EQ(ToColor32(Color(1, 0.5f, 0, 2)), (Color32{255, 128, 0, 255}));
  EXPECT_EQ(ToColor32(Color(NAN, -1, 0, 0)), (Color32{0, 0, 0, 0}));
}

TEST(Texture2DTest, MissingFileIsOneErrorAndNoTexture) {
  Log log;
  log.SetEcho(nullptr);
  // Capture starts before the load so that its error is among the captured entries.
  log.StartCapture();
  EXPECT_EQ(Texture2D::Load("/nonexistent/picture.png", log), nullptr);
  ASSERT_EQ(log.Captured().size(), 1u);
  EXPECT_EQ(log.Captured()[0].level, LogLevel::Error);
}

TEST(SpriteTest, RectIsClippedToTheTexture) {
  auto tex = Texture2D::Create(64, 32, "atlas");
  auto s = Sprite::Create(tex, Rect(48, 16, 32, 32));
  // The right edge would be 48 + 32 = 80 on a texture 64 wide, leaving 16; the top would be 16 +
  // 32 = 48 on a height of 32, leaving 16 as well.
  EXPECT_EQ(s->rect(), Rect(48, 16, 16, 16));
  // The clipped rectangle divided by the texture size: 48/64, 16/32, 16/64 and 16/32.
  EXPECT_EQ(s->uvRect(), Rect(0.75f, 0.5f, 0.25f, 0.5f));
  EXPECT_EQ(s->name(), "atlas");
}

class RendererTest : public EngineTest {};

TEST_F(RendererTest, SwappingALookPutsAnotherSharedMaterialIntoTheSlot) {
  auto worn = Material::Create("Worn", Color(0.4f, 0.3f, 0.2f));
  auto overlay = Material::Create("Rust");
  auto painted = Material::Create("Painted", Color(0.1f, 0.5f, 0.1f));
  GameObject* a = engine_.CreateGameObject("a");
  GameObject* b = engine_.CreateGameObject("b");
  auto* ra = a->AddComponent<MeshRenderer>(Mesh::Box());
  auto* rb = b->AddComponent<MeshRenderer>(Mesh::Box());
  ra->setMaterials({worn, overlay});
  rb->setMaterials({worn});

  // Replaces slot 0 and leaves the overlay in slot 1. The worn material is not edited, so the
  // other renderer keeps its look.
  ra->setSharedMaterial(painted);
  EXPECT_EQ(ra->materials(), (std::vector<MaterialPtr>{painted, overlay}));
  EXPECT_EQ(rb->sharedMaterial(), worn) << "another renderer's slot must not change";
  EXPECT_EQ(worn->name(), "Worn");

  // The material is shared by handle: editing it shows on every renderer that uses it.
  auto tex = Texture2D::Create(2, 2);
  overlay->setMainTexture(tex);
  EXPECT_EQ(ra->material(1)->mainTexture(), tex);

  // An index past the end is refused; it does not grow the list.
  EXPECT_FALSE(ra->setMaterial(5, worn));
  EXPECT_EQ(ra->materialCount(), 2u);
  // Setting a shorter list removes the slots beyond it.
  ra->setMaterials({ra->materials()[0]});
  EXPECT_EQ(ra->materials(), (std::vector<MaterialPtr>{painted}));

  MeshRenderer empty;
  EXPECT_EQ(empty.sharedMaterial(), nullptr);
  // With no slots yet, setting the shared material creates the first one, where setMaterial with
  // an index out of range would refuse.
  empty.setSharedMaterial(worn);
  EXPECT_EQ(empty.materialCount(), 1u);
}

TEST(MaterialTest, CloneIsIndependent) {
  auto m = Material::Create("Paint", Color(1, 0, 0));
  auto c = m->Clone("Paint (copy)");
  c->setColor(Color(0, 0, 1));
  EXPECT_EQ(m->color(), Color(1, 0, 0));
  EXPECT_EQ(c->name(), "Paint (copy)");
}

// Every primitive's triangles face outwards with the documented winding, and its vertices stay
// inside its size.
class PrimitiveMeshTest : public ::testing::TestWithParam<PrimitiveType> {};

TEST_P(PrimitiveMeshTest, TrianglesFaceOutwardsWithinTheBounds) {
  // The three sizes differ so that a shape with two axes swapped breaks a bound.
  const Vector3 size{2, 3, 1.5f};
  MeshData d = Mesh::Build(GetParam(), size, 16);
  // Stops here on an empty mesh, because the loops below would otherwise pass without checking a
  // triangle.
  ASSERT_FALSE(d.indices.empty());
  ASSERT_EQ(d.indices.size() % 3, 0u);
  ASSERT_EQ(d.normals.size(), d.positions.size());
  ASSERT_EQ(d.uvs.size(), d.positions.size());
  for (const Vector3& p : d.positions) {
    EXPECT_LE(std::fabs(p.x), size.x * 0.5f + 1e-4f);
    EXPECT_LE(std::fabs(p.y), size.y * 0.5f + 1e-4f);
    EXPECT_LE(std::fabs(p.z), size.z * 0.5f + 1e-4f);
  }
  for (std::size_t i = 0; i < d.indices.size(); i += 3) {
    ASSERT_LT(d.indices[i + 2], d.positions.size());
    const Vector3& a = d.positions[d.indices[i]];
    const Vector3& b = d.positions[d.indices[i + 1]];
    const Vector3& c = d.positions[d.indices[i + 2]];
    // The cross product follows the winding a, b, c, so swapping two indices turns it round and
    // makes the dot product below negative.
    Vector3 face = Vector3::Cross(b - a, c - a);
    Vector3 centroid = (a + b + c) / 3.0f;
    // The solid shapes are convex and centred on the origin, so a triangle's centroid points away
    // from the middle. The flat ones pass through the origin, where the centroid gives no side, so
    // they use a fixed direction.
    Vector3 outward = GetParam() == PrimitiveType::Plane  ? Vector3::up()
                      : GetParam() == PrimitiveType::Quad ? Vector3::back()
                                                          : centroid;
    // Strictly greater than zero, so a triangle without area fails as well as one facing inwards.
    EXPECT_GT(Vector3::Dot(face, outward), 0) << "triangle " << i / 3;
  }
}

INSTANTIATE_TEST_SUITE_P(All, PrimitiveMeshTest,
                         ::testing::Values(PrimitiveType::Box, PrimitiveType::Cylinder,
                                           PrimitiveType::Sphere, PrimitiveType::Capsule,
                                           PrimitiveType::Plane, PrimitiveType::Quad));

TEST(MeshTest, CapsuleReachesItsFullHeightAndSphereItsRadius) {
  MeshData capsule = Mesh::Build(PrimitiveType::Capsule, {1, 3, 1});
  // The top starts far below any vertex so that the first one replaces it.
  float top = -1e9f, side = 0;
  for (const auto& p : capsule.positions) {
    top = std::max(top, p.y);
    side = std::max(side, p.x);
  }
  // The size is the full extent, caps included: a height of 3 gives a top at 1.5 and a width of 1
  // gives a radius of 0.5.
  EXPECT_NEAR(top, 1.5f, 1e-4f);
  EXPECT_NEAR(side, 0.5f, 1e-4f);
  for (const auto& p : Mesh::Build(PrimitiveType::Sphere, {2, 2, 2}).positions)
    EXPECT_NEAR(p.magnitude(), 1.0f, 1e-4f);
}

class CameraTest : public EngineTest {
 protected:
  // Makes an object with a camera on it. The tag is what lets Camera::main consider it, so tests
  // choose per camera.
  Camera* MakeCamera(const std::string& name, bool tagged) {
    GameObject* o = engine_.CreateGameObject(name);
    if (tagged) o->setTag(Camera::kMainCameraTag);
    return o->AddComponent<Camera>();
  }
};

TEST_F(CameraTest, CentreRayRunsAlongForwardFromTheNearPlane) {
  engine_.SetScreenSize(800, 600);
  Camera* cam = MakeCamera("cam", true);
  cam->transform().setPosition({1, 2, 3});
  // A yaw of 90 degrees turns forward from +z to +x, which is why the ray is compared with right.
  cam->transform().setRotation(Quaternion::Euler(0, 90, 0));
  Ray r = cam->ScreenPointToRay(Vector2{400, 300});
  ExpectNear(r.direction, cam->transform().forward());
  ExpectNear(r.direction, Vector3::right());
  ExpectNear(r.origin, Vector3{1, 2, 3} + Vector3::right() * cam->nearClipPlane);
}

TEST_F(CameraTest, ScreenCornersAndWorldToScreenAgree) {
  engine_.SetScreenSize(1000, 500);
  Camera* cam = MakeCamera("cam", true);
  // The field of view is vertical: half of 90 degrees has a tangent of 1, and the 1000 by 500
  // screen doubles that to 2 sideways.
  cam->fieldOfView = 90;
  // Top edge of a 90 degree view: 45 degrees up.
  Ray up = cam->ScreenPointToRay(Vector2{500, 500});
  ExpectNear(up.direction, Vector3{0, 1, 1}.normalized());
  // Right edge: the horizontal half-angle follows the aspect (tan = 2).
  Ray right = cam->ScreenPointToRay(Vector2{1000, 250});
  ExpectNear(right.direction, Vector3{2, 0, 1}.normalized());
  // Projecting a point on the ray has to give back the pixel the ray came from. The z of the
  // result tells front from back by its sign.
  Vector3 s = cam->WorldToScreenPoint(right.GetPoint(10));
  EXPECT_NEAR(s.x, 1000, 1e-2f);
  EXPECT_NEAR(s.y, 250, 1e-2f);
  EXPECT_GT(s.z, 0);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0) << "behind the camera";
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
  // Created before the tagged cameras, so it would be found first if the tag were not checked.
  Camera* untagged = MakeCamera("side", false);
  Camera* first = MakeCamera("first", true);
  Camera* second = MakeCamera("second", true);
  (void)untagged;
  EXPECT_EQ(Camera::main(engine_), first);
  first->setEnabled(false);
  EXPECT_EQ(Camera::main(engine_), second);
  second->gameObject().SetActive(false);
  EXPECT_EQ(Camera::main(engine_), nullptr);
}

TEST_F(EngineTest, RenderSettingsReturnToDefaultsOnASceneLoad) {
  // The reference is kept across both loads, so the settings have to be reset in place and not
  // replaced by a new object.
  auto& rs = engine_.Get<RenderSettings>();
  engine_.RegisterScene(0, "a", [](Engine& e) {
    auto& s = e.Get<RenderSettings>();
    s.fog = true;
    s.fogColor = Color(1, 0, 0);
    s.lightmaps.push_back({Texture2D::Create(1, 1), Texture2D::Create(1, 1)});
  });
  // Scene b sets nothing up, so the defaults seen after it come from the load itself.
  engine_.RegisterScene(1, "b", [](Engine&) {});
  engine_.LoadScene(0);
  // The settings are looked at after a step has run, once the requested load has taken effect.
  engine_.Step(0.016);
  EXPECT_TRUE(rs.fog);
  EXPECT_EQ(rs.lightmaps.size(), 1u);
  engine_.LoadScene(1);
  engine_.Step(0.016);
  EXPECT_FALSE(rs.fog);
  // Compared with newly built settings, so the test does not have to repeat the default colour.
  EXPECT_EQ(rs.fogColor, RenderSettings(engine_).fogColor);
  EXPECT_TRUE(rs.lightmaps.empty());
}

}  // namespace
