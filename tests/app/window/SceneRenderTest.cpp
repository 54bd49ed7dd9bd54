#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "WindowTestSupport.h"
#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture2D.h"
#include "platform/outline/Outline.h"
#include "platform/painting/Brush.h"
#include "platform/painting/PaintableTexture.h"

namespace {

using window_test::ColourDistance;
using window_test::Frame;

class SceneRender : public window_test::WindowTest {
 protected:
  // An engine whose scene 0 is built by `build`, loaded and run for one frame.
  std::unique_ptr<engine::Engine> Scene(std::function<void(engine::Engine&)> build) {
    auto e = window_test::QuietEngine();
    e->RegisterScene(0, "Test", std::move(build));
    e->LoadScene(0);
    e->Step(1.0 / 60.0);
    return e;
  }

  // A camera at `at` looking along +z, and a light shining the same way.
  static engine::Camera* Camera(engine::Engine& e, engine::Vector3 at, float nearPlane) {
    auto* o = e.CreateGameObject("Main Camera");
    o->setTag(engine::Camera::kMainCameraTag);
    o->transform().setPosition(at);
    auto* camera = o->AddComponent<engine::Camera>();
    camera->nearClipPlane = nearPlane;
    camera->clearFlags = engine::Camera::ClearFlags::SolidColor;
    camera->backgroundColor = {0, 0, 0, 1};
    e.CreateGameObject("Sun")->AddComponent<engine::Light>();
    return camera;
  }

  static engine::MeshRenderer* Box(engine::Engine& e, const char* name, engine::Vector3 size,
                                   engine::Vector3 at, engine::Color color,
                                   engine::Transform* parent = nullptr) {
    auto* o = e.CreateGameObject(name, parent);
    if (parent)
      o->transform().setLocalPosition(at);
    else
      o->transform().setPosition(at);
    return o->AddComponent<engine::MeshRenderer>(engine::Mesh::Box(size),
                                                 engine::Material::Create(name, color));
  }

  app::GameView view;

  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string error;
    ASSERT_TRUE(view.Init(error)) << error;
  }
};

void CopyMask(const platform::painting::PaintableTexture& mask, engine::Texture2D& texture) {
  auto pixels = texture.EditPixels();
  ASSERT_EQ(pixels.size() * 4, mask.rgba().size());
  std::memcpy(pixels.data(), mask.rgba().data(), mask.rgba().size());
}

// Sanding in the workshop is not wired to the parts' overlays yet, so this drives the same path
// by hand: a part-like box with its look in slot 0 and a painting mask in slot 1.
TEST_F(SceneRender, OverlayPixelsChangeAfterTheMaskIsSandedAndUploadOnlyThen) {
  engine::Log log;
  platform::painting::PaintableTexture::Settings settings;
  settings.width = settings.height = 64;
  settings.rust.amount = 1.0f;
  platform::painting::PaintableTexture mask(log, settings);
  auto overlay = engine::Texture2D::Create(64, 64, "Overlay");
  CopyMask(mask, *overlay);
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, -3}, 0.3f);
    auto* part = Box(en, "Part", {2, 2, 0.2f}, {0, 0, 0}, {0.2f, 0.35f, 0.15f});
    auto overlayMaterial = engine::Material::Create("Overlay");
    overlayMaterial->setMainTexture(overlay);
    overlayMaterial->setBlendMode(engine::Material::BlendMode::Transparent);
    part->setMaterials({part->sharedMaterial(), overlayMaterial});
  });
  const engine::Rect centre{static_cast<float>(width()) / 2 - 30,
                            static_cast<float>(height()) / 2 - 30, 60, 60};
  Frame rusty = Draw(view, *e);
  const int uploads = view.scene().textureUploads();
  // Drawing again without a change uploads nothing.
  Frame again = Draw(view, *e);
  EXPECT_EQ(view.scene().textureUploads(), uploads);
  EXPECT_EQ(again.ChangedPixels(rusty, centre, 0), 0);

  const auto sander = platform::painting::Brush::Sander(0.5f, 1.0f);
  for (int i = 0; i < 6; ++i)
    mask.Stamp(sander, platform::painting::UvFootprint::Circle({0.5f, 0.5f}, 0.45f));
  ASSERT_LT(mask.remaining(), mask.texelCount() / 2);
  CopyMask(mask, *overlay);
  e->Step(1.0 / 60.0);
  Frame sanded = Draw(view, *e);
  EXPECT_EQ(view.scene().textureUploads(), uploads + 1);
  // Every pixel of the middle of the part moved from rust towards bare metal: greyer, lighter.
  EXPECT_EQ(sanded.ChangedPixels(rusty, centre, 12), 60 * 60);
  const auto before = rusty.At(width() / 2, height() / 2);
  const auto after = sanded.At(width() / 2, height() / 2);
  EXPECT_GT(before.r - before.b, 40) << "rust is red-brown";
  EXPECT_LT(std::abs(after.r - after.b), std::abs(before.r - before.b) - 20);
}

TEST_F(SceneRender, GpuCopiesOfWhatTheGameLetGoAreFreed) {
  engine::MeshRenderer* box = nullptr;
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, -3}, 0.3f);
    box = Box(en, "Box", {1, 1, 1}, {0, 0, 0}, {1, 1, 1});
    box->sharedMaterial()->setMainTexture(engine::Texture2D::Create(8, 8, "Look"));
  });
  Draw(view, *e);
  EXPECT_EQ(view.scene().cachedTextures(), 1u);
  EXPECT_EQ(view.scene().cachedMeshes(), 1u);
  // A scene load drops every texture and mesh of the old scene; here the box gets new ones.
  box->setSharedMaterial(engine::Material::Create("Plain"));
  box->setMesh(engine::Mesh::Box({2, 2, 2}));
  e->Step(1.0 / 60.0);
  Draw(view, *e);
  Draw(view, *e);
  EXPECT_EQ(view.scene().cachedTextures(), 0u);
  EXPECT_EQ(view.scene().cachedMeshes(), 1u);
}

TEST_F(SceneRender, CarriedToolDrawsOverAWallInFrontAndInsideTheNearPlane) {
  engine::MeshRenderer* tool = nullptr;
  auto e = Scene([&](engine::Engine& en) {
    auto* camera = Camera(en, {0, 0, 0}, 0.3f);
    // The wall is nearer than the tool: in the world it would hide it.
    Box(en, "Wall", {6, 6, 0.05f}, {0, 0, 0.4f}, {0.9f, 0.1f, 0.1f});
    tool = Box(en, "Tool", {0.05f, 0.05f, 0.05f}, {0, 0, 0.6f}, {0.1f, 0.2f, 0.95f},
               &camera->transform());
  });
  Frame f = Draw(view, *e);
  EXPECT_EQ(view.scene().viewModelDraws(), 1);
  auto mid = f.At(width() / 2, height() / 2);
  EXPECT_GT(mid.b, mid.r + 60) << "the tool, not the wall";
  auto edge = f.At(20, height() / 2);
  EXPECT_GT(edge.r, edge.b + 60) << "the wall around it";

  // Closer than the camera's own near plane (0.3): still drawn, not cut away.
  tool->transform().setLocalPosition({0, 0, 0.12f});
  tool->transform().setLocalScale({0.2f, 0.2f, 0.2f});
  e->Step(1.0 / 60.0);
  f = Draw(view, *e);
  mid = f.At(width() / 2, height() / 2);
  EXPECT_GT(mid.b, mid.r + 60);
}

TEST_F(SceneRender, BackFacesAreCulledButMirroredObjectsStayVisible) {
  engine::MeshRenderer* box = nullptr;
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, -4}, 0.3f);
    box = Box(en, "Box", {1, 1, 1}, {0, 0, 0}, {0.9f, 0.9f, 0.2f});
  });
  Frame upright = Draw(view, *e);
  auto mid = upright.At(width() / 2, height() / 2);
  EXPECT_GT(mid.r, 100);
  const int calls = view.scene().drawCalls();
  EXPECT_EQ(calls, 1);
  // A negative scale turns the winding over; the renderer turns its culling with it.
  box->transform().setLocalScale({-1, 1, 1});
  e->Step(1.0 / 60.0);
  Frame mirrored = Draw(view, *e);
  EXPECT_EQ(mirrored.ChangedPixels(
                upright, {0, 0, static_cast<float>(width()), static_cast<float>(height())}, 4),
            0);
}

TEST_F(SceneRender, OutlineShowsOnlyWhileEnabledAndParticlesAreDrawn) {
  platform::outline::Outline* outline = nullptr;
  engine::ParticleSystem* spray = nullptr;
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, -4}, 0.3f);
    auto* box = Box(en, "Box", {1, 1, 1}, {0, 0, 0}, {0.3f, 0.3f, 0.3f});
    outline = box->gameObject().AddComponent<platform::outline::Outline>();
    outline->outlineColor = {0, 1, 0, 1};
    outline->outlineWidth = 8;
    outline->setEnabled(false);
    auto* nozzle = en.CreateGameObject("Nozzle");
    nozzle->transform().setPosition({1.2f, 0, -1});
    spray = nozzle->AddComponent<engine::ParticleSystem>();
    spray->main.playOnAwake = false;
    spray->main.startSize = 0.08f;
    spray->main.startSpeed = 0.01f;
    spray->main.startLifetime = 10;
    spray->main.startColor = {1, 0, 1, 1};
    spray->collision.enabled = false;
  });
  auto count = [&](const Frame& f, engine::Color32 c) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) n += ColourDistance(f.At(x, y), c) < 10 ? 1 : 0;
    return n;
  };
  Frame plain = Draw(view, *e);
  EXPECT_EQ(count(plain, {0, 255, 0, 255}), 0);
  EXPECT_EQ(count(plain, {255, 0, 255, 255}), 0);
  outline->setEnabled(true);
  spray->Emit(20);
  e->Step(1.0 / 60.0);
  Frame lit = Draw(view, *e);
  EXPECT_GT(count(lit, {0, 255, 0, 255}), 200) << "outline ring";
  EXPECT_GT(count(lit, {255, 0, 255, 255}), 20) << "droplets";
}

TEST_F(SceneRender, FogFadesFarSurfacesToTheFogColour) {
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, 0}, 0.3f);
    Box(en, "Near", {0.5f, 0.5f, 0.5f}, {-0.6f, 0, 3}, {1, 1, 1});
    Box(en, "Far", {20, 20, 1}, {12, 0, 60}, {1, 1, 1});
    auto& rs = en.Get<engine::RenderSettings>();
    rs.fog = true;
    rs.fogColor = {0, 0, 1, 1};
    rs.fogDensity = 0.05f;
  });
  Frame f = Draw(view, *e);
  auto nearPx = f.At(width() / 2 - 150, height() / 2);
  auto farPx = f.At(width() / 2 + 130, height() / 2);
  EXPECT_GT(nearPx.r, 150) << "little fog at 3 m";
  EXPECT_LT(farPx.r, 40) << "fog colour at 60 m";
  EXPECT_GT(farPx.b, 200);
}

TEST_F(SceneRender, SmoothPlainSurfacesShineWhereTheSunGlancesOffThemRoughOnesDoNot) {
  // The sun shines from behind the camera: each box's face sends its light straight back.
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, 0}, 0.3f);
    Box(en, "Rough", {0.5f, 0.5f, 0.5f}, {-0.6f, 0, 3}, {0.5f, 0, 0})
        ->sharedMaterial()
        ->setSmoothness(0);
    Box(en, "Smooth", {0.5f, 0.5f, 0.5f}, {0.6f, 0, 3}, {0.5f, 0, 0})
        ->sharedMaterial()
        ->setSmoothness(0.9f);
  });
  Frame f = Draw(view, *e);
  const auto rough = f.At(width() / 2 - 150, height() / 2);
  const auto smooth = f.At(width() / 2 + 150, height() / 2);
  EXPECT_GT(rough.r, 60) << "lit red";
  EXPECT_LT(rough.g, 30) << "no highlight on a rough face";
  EXPECT_GT(smooth.g, 150) << "the sun's white highlight on a smooth face";
}

TEST_F(SceneRender, WhatLiesWhollyOutsideTheViewIsNotDrawnWhatReachesIntoItIs) {
  auto e = Scene([&](engine::Engine& en) {
    Camera(en, {0, 0, 0}, 0.3f);
    Box(en, "Ahead", {0.5f, 0.5f, 0.5f}, {0, 0, 3}, {1, 1, 1});
    Box(en, "Behind", {0.5f, 0.5f, 0.5f}, {2, 0, -3}, {1, 1, 1});
    Box(en, "Far Above", {0.5f, 0.5f, 0.5f}, {0, 40, 3}, {1, 1, 1});
    // Its centre is well off to the left; its right end is on screen.
    Box(en, "Long", {20, 0.5f, 0.5f}, {-10.5f, -0.6f, 3}, {1, 1, 1});
  });
  Frame f = Draw(view, *e);
  EXPECT_EQ(view.scene().drawCalls(), 2);
  EXPECT_GT(f.At(width() / 2, height() / 2).r, 100) << "the box ahead";
  EXPECT_GT(f.At(2, height() / 2 - 100).r, 100) << "the long box at the screen's left edge";
}

TEST_F(SceneRender, ShadowsDarkenWhatTheSunCannotReachButNeverTheCarriedTool) {
  engine::GameObject* awning = nullptr;
  engine::Camera* camera = nullptr;
  auto e = Scene([&](engine::Engine& en) {
    camera = Camera(en, {0, 3, -6}, 0.3f);
    camera->transform().setRotation(engine::Quaternion::Euler(20, 0, 0));
    // The sun shines down and ahead, the way the camera looks.
    en.Find("Sun")->transform().setRotation(engine::Quaternion::Euler(45, 0, 0));
    Box(en, "Floor", {20, 0.1f, 20}, {0, -0.05f, 4}, {0.8f, 0.8f, 0.8f});
    Box(en, "Caster", {1, 0.2f, 1}, {0, 1.5f, 2}, {0.8f, 0.8f, 0.8f});
    auto* tool =
        Box(en, "Tool", {0.1f, 0.1f, 0.1f}, {0, 0, 0.6f}, {0.2f, 0.3f, 0.9f}, &camera->transform());
    // Between the sun and the carried tool: in the world it would throw its shadow on it.
    const engine::Vector3 at = tool->transform().position() + engine::Vector3{0, 1, -1};
    awning = &Box(en, "Awning", {3, 0.05f, 3}, at, {0.8f, 0.8f, 0.8f})->gameObject();
  });
  auto screen = [&](engine::Vector3 world) {
    const engine::Vector3 p = camera->WorldToScreenPoint(world);
    return engine::Vector2{p.x, p.y};
  };
  Frame f = Draw(view, *e);
  // The caster's shadow falls 1.5 m further on (the sun comes down at 45 degrees).
  const auto shaded = f.At(screen({0, 0, 3.5f}).x, screen({0, 0, 3.5f}).y);
  const auto open = f.At(screen({2.5f, 0, 3.5f}).x, screen({2.5f, 0, 3.5f}).y);
  EXPECT_GT(open.r, shaded.r + 40) << "the floor in the caster's shadow";
  const auto tool = f.At(width() / 2, height() / 2);
  EXPECT_GT(tool.b, tool.r + 60) << "the tool at the middle of the view";

  awning->SetActive(false);
  e->Step(1.0 / 60.0);
  Frame bare = Draw(view, *e);
  EXPECT_LT(ColourDistance(bare.At(width() / 2, height() / 2), tool), 3)
      << "the tool looks the same with or without something between it and the sun";
}

// A rust mask over a rough look (the rust stage): its opaque texels are rust, its
// half-transparent ones metal the sander laid bare. The rust stays rough, the metal shines, both
// when the mask is laid over a plain look in the same pass and when it is blended over a
// textured one.
TEST_F(SceneRender, UnderARustMaskTheBareMetalShinesAndTheRustDoesNot) {
  for (const bool texturedLook : {false, true}) {
    SCOPED_TRACE(texturedLook ? "over a textured look" : "over a plain look");
    auto mask = engine::Texture2D::Create(2, 1, "Mask");
    mask->SetPixel(0, 0, {150, 0, 0, 255});  // rust
    mask->SetPixel(1, 0, {120, 0, 0, 100});  // bare metal
    auto e = Scene([&](engine::Engine& en) {
      Camera(en, {0, 0, 0}, 0.3f);
      auto* part = Box(en, "Part", {2, 1, 0.2f}, {0, 0, 3}, {0.5f, 0, 0});
      part->sharedMaterial()->setSmoothness(0.1f);
      if (texturedLook) {
        auto white = engine::Texture2D::Create(4, 4, "Look");
        white->Fill({255, 255, 255, 255});
        part->sharedMaterial()->setMainTexture(white);
      }
      auto overlay = engine::Material::Create("Overlay");
      overlay->setMainTexture(mask);
      overlay->setBlendMode(engine::Material::BlendMode::Transparent);
      part->setMaterials({part->sharedMaterial(), overlay});
    });
    Frame f = Draw(view, *e);
    // The mask's left texel on the screen's left.
    const auto rust = f.At(width() / 2 - 100, height() / 2);
    const auto metal = f.At(width() / 2 + 100, height() / 2);
    EXPECT_GT(rust.r, 40) << "lit rust";
    EXPECT_LT(rust.g, 10) << "no highlight on rust";
    EXPECT_GT(metal.g, 40) << "the sun's highlight on the bare metal";
  }
}

}  // namespace
